/*
 * Edits one customer contact record in a dialog. A RecordForm binds nine columns of the record set
 * to inputs, a CommandBar offers add, save, delete and close, and a RecordNavigator moves between
 * records. The set is the caller's own or, when none is given, the shared tblCustomerState set.
 * Moving, adding and closing all ask the same close question through the form's confirmClose, so a
 * pending change is settled before it can be lost.
 */
#include "TfrmCustStateNew.h"
#include "CustomerActions.h"

#include "Prompter.h"
#include "customers/CustomerRules.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

QString TfrmCustStateNew::deleteQuestion() { return QStringLiteral("您真的要删除该接触机会信息吗？"); }

// m_form, m_bar and m_nav are built after m_records because the header declares it first; the form
// is bound to whichever set was chosen here.
TfrmCustStateNew::TfrmCustStateNew(QWidget *parent, RecordSet *records)
    : ClosingDialog(parent)
    , m_records(records ? records : DataModule::instance().set(QStringLiteral("tblCustomerState")))
    , m_form(new RecordForm(m_records, this))
    , m_bar(new CommandBar(this))
    , m_nav(new RecordNavigator(this))
{
    setObjectName(QStringLiteral("frmCustStateNew"));
    setWindowTitle(QStringLiteral("客户接触"));
    using Kind = FormInput::Kind;
    RecordForm &f = *m_form;
    f.add(QStringLiteral("LinkDate"), QStringLiteral("联系日期："), InputSpec::of(Kind::Date));
    f.add(QStringLiteral("LinkTime"), QStringLiteral("联系时间："), InputSpec::of(Kind::Time));
    f.add(QStringLiteral("LinkType"), QStringLiteral("联系方式："), InputSpec::pick(CustomerRules::linkTypes()));
    f.add(QStringLiteral("Linkman"), QStringLiteral("联 系 人："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("Duty"), QStringLiteral("职　　务："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("LinkContent"), QStringLiteral("联系内容："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("Address"), QStringLiteral("地　　点："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("Charge"), QStringLiteral("费用开销："), InputSpec::of(Kind::Number));
    f.add(QStringLiteral("Memo"), QStringLiteral("备注："), InputSpec::of(Kind::Memo));
    // Each required column registered here is checked, with its own message, by checkRequired when
    // saving.
    for (const CustomerRules::Required &r : CustomerRules::contactRecordRequired())
        f.addRequired(r.column, r.message);

    using F = RightFlag::Flag;
    const QString right = QStringLiteral("301");
    m_bar->setRecordSet(m_records);
    // The enabling check returns !c.inserting, so "新增" is off while a record is being inserted.
    // appendAfterPending is given the close question for a pending change, and the focus moves to
    // the date only when it returns true.
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), right, F::Insert, QString(),
                [](const CommandContext &c) { return !c.inserting; }, [this] {
                    if (CustomerActions::appendAfterPending(this, m_form, m_records,
                                                            CustomerRules::contactRecordCloseQuestion()))
                        m_form->focus(QStringLiteral("LinkDate"));
                }});
    // The save button is kept so it can be handed to the form below; it is enabled only while a
    // record is in editing.
    QPushButton *saveButton = m_bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), QString(), F::None, QString(),
                                          [](const CommandContext &c) { return c.editing; }, [this] { save(); }});
    m_bar->add({QStringLiteral("删除"), QKeySequence(), right, F::Delete, QString(), {}, [this] {
                    // On an empty set or with no current row nothing is asked or removed;
                    // answering Cancel keeps the record.
                    if (!m_records->isEmpty() && m_records->currentRow() >= 0 && Prompter::okCancel(this, deleteQuestion()))
                        m_records->remove();
                }});
    m_bar->add({QStringLiteral("关闭"), QKeySequence(), QString(), F::None, QString(), {}, [this] { requestClose(); }});
    m_nav->setRecordSet(m_records);
    // Every move first asks confirmClose; a false answer leaves the navigator on the current
    // record.
    m_nav->setBeforeMove([this] { return m_form->confirmClose(this, CustomerRules::contactRecordCloseQuestion()); });
    f.setLastTarget(saveButton);

    auto *grid = new QGridLayout;
    int row = 0;
    // Each form column gets one grid row in the order it was added, with the label right-aligned
    // in column 0 and the input in column 1, which takes all spare width.
    for (const QString &c : f.columns()) {
        grid->addWidget(f.label(c), row, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(f.input(c)->widget(), row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    auto *navRow = new QHBoxLayout;
    navRow->addWidget(new QLabel(QStringLiteral("客户接触："), this));
    navRow->addWidget(m_nav);
    navRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(navRow);
    layout->addLayout(grid);
    resize(460, 420);
}

void TfrmCustStateNew::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The focus goes to the date every time the dialog is shown, after the base show has run.
    m_form->focus(QStringLiteral("LinkDate"));
}

bool TfrmCustStateNew::save()
{
    // When a required column is empty, save returns false and nothing is stored.
    if (!m_form->checkRequired())
        return false;
    m_form->store(false);
    return true;
}

bool TfrmCustStateNew::mayClose()
{
    // Closing asks the same question as moving and adding, so every way off a record behaves
    // alike.
    return m_form->confirmClose(this, CustomerRules::contactRecordCloseQuestion());
}
