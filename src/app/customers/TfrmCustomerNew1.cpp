#include "TfrmCustomerNew1.h"
#include "CustomerActions.h"
#include "CustomerForm.h"
#include "TfrmCustomers.h"

#include "customers/CustomerRules.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"

#include <QCloseEvent>
#include <QVBoxLayout>

TfrmCustomerNew1::TfrmCustomerNew1(QWidget *parent)
    : QDialog(parent)
    , m_records(DataModule::instance().set(QStringLiteral("tblCustomers2")))
    , m_fields(new CustomerForm(m_records, true, this))
    , m_bar(new CommandBar(this))
{
    setObjectName(QStringLiteral("frmCustomerNew1"));
    setWindowTitle(QStringLiteral("客户资料"));
    using F = RightFlag::Flag;
    const QString right = QStringLiteral("301");
    m_bar->setRecordSet(m_records);
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), right, F::Insert,
                TfrmCustomers::logText(QStringLiteral("新增")),
                [](const CommandContext &c) { return !c.inserting; }, [this] {
                    if (m_fields->form()->isPending())
                        m_records->post();
                    else
                        m_records->cancel();
                    m_records->append();
                    m_fields->focusCode();
                    m_fields->updateRegion();
                }});
    QPushButton *save = m_bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), QString(), F::None, QString(),
                                    [](const CommandContext &c) { return c.editing; },
                                    [this] { m_fields->form()->save(TfrmCustomers::logText(QStringLiteral("保存"))); }});
    m_bar->add({QStringLiteral("删除"), QKeySequence(), right, F::Delete, TfrmCustomers::logText(QStringLiteral("删除")), {},
                [this] { CustomerActions::deleteCurrent(this, m_records); }});
    m_bar->add({QStringLiteral("关闭"), QKeySequence(), QString(), F::None, QString(), {}, [this] { requestClose(); }});
    m_bar->addStretch();
    m_fields->form()->setLastTarget(save);
    // Here the region stays enabled whatever country is chosen; only "新增" sets it.
    m_fields->setRegionEnabled(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_fields);
    resize(720, 520);
}

void TfrmCustomerNew1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_fields->focusCode();
}

bool TfrmCustomerNew1::requestClose()
{
    if (!m_fields->form()->confirmClose(this, CustomerRules::customerCloseQuestion()))
        return false;
    m_closing = true;
    done(QDialog::Accepted);
    m_closing = false;
    return true;
}

void TfrmCustomerNew1::reject() { requestClose(); }

void TfrmCustomerNew1::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    requestClose();
}
