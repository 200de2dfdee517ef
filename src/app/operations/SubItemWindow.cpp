/*
 * A modal window that edits one row of a sub-item set, the one passed in or else the data module's
 * "tblOperateDetail". It lays out one input per column with a number hint and a rates button, a
 * command bar and a navigator. The totals DTotal and RMB come from SubItemRules::recompute(), run
 * when the quantity loses the focus, when the currency is edited and before every post. Saving
 * checks the required columns, recomputes and posts; closing goes through mayClose(), which drops,
 * or checks and stores, a pending change.
 */
#include "SubItemWindow.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/FormGrid.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"
#include "operations/SubItemRules.h"
#include "reference/ReferenceEditor.h"
#include "reference/ReferenceLists.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kNumber = QStringLiteral("DetailNo");
const QString kAmount = QStringLiteral("Amount");
const QString kCurrency = QStringLiteral("CurrID");
} // namespace

TfrmOperateNewChild::TfrmOperateNewChild(QWidget *parent, RecordSet *subItems)
    : ClosingDialog(parent)
    , m_records(subItems ? subItems : DataModule::instance().set(QStringLiteral("tblOperateDetail")))
    , m_form(new RecordForm(m_records, this))
    , m_bar(new CommandBar(this))
    , m_nav(new RecordNavigator(this))
{
    setObjectName(QStringLiteral("frmOperateNewChild"));
    setWindowTitle(QStringLiteral("业务子项"));
    using Kind = FormInput::Kind;
    RecordForm &f = *m_form;
    f.add(kNumber, QStringLiteral("子项编号："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("OperateDate"), QStringLiteral("发生日期："), InputSpec::of(Kind::Date));
    f.add(QStringLiteral("DTitle"), QStringLiteral("子项主题："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("InOut"), QStringLiteral("收支描述："), InputSpec::pick(SubItemRules::kinds()));
    f.add(kCurrency, QStringLiteral("币    别："),
          InputSpec::lookup(QStringLiteral("tblCurrencyRate"), QStringLiteral("CurrID"), QStringLiteral("CurrName")));
    f.add(QStringLiteral("Price"), QStringLiteral("单    价："), InputSpec::of(Kind::Number));
    f.add(kAmount, QStringLiteral("数    量："), InputSpec::of(Kind::Number));
    f.add(QStringLiteral("DTotal"), QStringLiteral("总　　计："), InputSpec::of(Kind::ReadOnly));
    f.add(QStringLiteral("RMB"), QStringLiteral("折人民币："), InputSpec::of(Kind::ReadOnly));
    f.add(QStringLiteral("Memo"), QStringLiteral("描　　述："), InputSpec::of(Kind::Memo));
    // The required columns and their messages come from SubItemRules; checkRequired() tests them
    // before each post.
    for (const SubItemRules::Required &r : SubItemRules::required())
        f.addRequired(r.column, r.message);

    m_bar->setRecordSet(m_records);
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), {}, RightFlag::None, {}, {},
                [this] { insertSubItem(); }});
    QPushButton *saveButton = m_bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), {},
                                          RightFlag::None, {}, [](const CommandContext &c) { return c.editing; },
                                          [this] { save(); }});
    m_bar->add({QStringLiteral("删除"), {}, {}, RightFlag::None, {}, {}, [this] { deleteCurrent(this, m_records); }});
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { requestClose(); }});
    m_bar->addStretch();
    m_nav->setRecordSet(m_records);
    f.setLastTarget(saveButton);

    m_rateButton = new QPushButton(QStringLiteral("汇率查询"), this);
    // Without autoDefault the rates button cannot become the default and take Enter away from the
    // inputs.
    m_rateButton->setAutoDefault(false);
    connect(m_rateButton, &QPushButton::clicked, this, &TfrmOperateNewChild::showRates);

    // The totals follow the quantity when the focus leaves it and the currency when it changes
    // (after the form has written the new currency into the row).
    f.input(kAmount)->focusTarget()->installEventFilter(this);
    connect(f.input(kCurrency), &FormInput::edited, this, [this] {
        CommandRunner::guarded(this, [this] { recompute(); });
    });

    auto *grid = new QGridLayout;
    int row = 0;
    // Rows follow the order the columns were added in; the number gets its hint label and the
    // currency the rates button beside it.
    for (const QString &c : f.columns()) {
        QWidget *w = f.input(c)->widget();
        if (c == kNumber)
            w = withHelper(w, new QLabel(SubItemRules::numberHint(), this), this);
        else if (c == kCurrency)
            w = withHelper(w, m_rateButton, this);
        grid->addWidget(f.label(c), row, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(w, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    f.input(QStringLiteral("Memo"))->widget()->setMaximumHeight(80);

    auto *navRow = new QHBoxLayout;
    navRow->addWidget(new QLabel(QStringLiteral("业务子项："), this));
    navRow->addWidget(m_nav);
    navRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(navRow);
    layout->addLayout(grid);
    resize(480, 460);
}

void TfrmOperateNewChild::openTables(RecordSet *subItems)
{
    DataModule &dm = DataModule::instance();
    // The currency table is opened on every call, even when the sub-item set is already active, so
    // the currency input can look up its names.
    dm.set(QStringLiteral("tblCurrencyRate"));
    if (subItems->isActive())
        return;
    // A shared detail opens through the data module, which opens its master first.
    if (dm.isKnown(subItems->objectName()))
        dm.set(subItems->objectName());
    else
        subItems->open();
}

// Static so the tab and this window delete the same way: nothing happens for a null, empty or
// rowless set, and the row is removed only on OK.
void TfrmOperateNewChild::deleteCurrent(QWidget *parent, RecordSet *subItems)
{
    if (!subItems || subItems->isEmpty() || subItems->currentRow() < 0)
        return;
    if (Prompter::okCancel(parent, SubItemRules::deleteQuestion()))
        subItems->remove();
}

void TfrmOperateNewChild::showEvent(QShowEvent *event)
{
    ClosingDialog::showEvent(event);
    // Each time the window is shown the focus starts on the sub-item number.
    m_form->focus(kNumber);
}

bool TfrmOperateNewChild::eventFilter(QObject *watched, QEvent *event)
{
    // Only a move of the focus inside the window counts: a message box or the window closing
    // takes the focus too, and must not put a dropped or stored sub-item back into edit.
    if (event->type() == QEvent::FocusOut && isVisible()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            CommandRunner::guarded(this, [this] { recompute(); });
    }
    return ClosingDialog::eventFilter(watched, event);
}

void TfrmOperateNewChild::recompute()
{
    // The rules fill DTotal and RMB in the current row from its price, quantity and currency.
    SubItemRules::recompute(m_records);
}

void TfrmOperateNewChild::insertSubItem()
{
    // The tables are opened first because a "新增" may come while the set is closed.
    openTables(m_records);
    // A pending sub-item is saved the way "保存" saves it (checks and totals) before the next
    // one starts, so that none reaches the table unchecked or with stale totals.
    if (m_records->isEditing() && m_records->isModified()) {
        if (!save())
            return;
    } else {
        // An edit without changes, or no edit at all, is dropped so append() starts from a clean
        // row.
        m_records->cancel();
    }
    m_records->append();
    m_form->focus(kNumber);
}

bool TfrmOperateNewChild::save()
{
    // The required check runs before the recompute, so a missing value stops the save without
    // touching the totals.
    if (!m_form->checkRequired())
        return false;
    if (!CommandRunner::guarded(this, [this] { recompute(); }))
        return false;
    try {
        // RecordConflict is caught before the general DbError clause, so a conflict gets the
        // reload offer instead of the duplicate message.
        m_records->post();
    } catch (const RecordConflict &e) {
        RecordForm::offerReload(this, e);
        return false;
    } catch (const DbError &) {
        // Whatever the engine's reason, the key (operation and number) is what a user can change.
        Prompter::warn(this, SubItemRules::duplicateMessage());
        m_form->focus(kNumber);
        return false;
    }
    return true;
}

void TfrmOperateNewChild::showRates()
{
    // If no reference list is registered for "tblCurrencyRate", the button does nothing.
    if (const ReferenceLists::List *list = ReferenceLists::byTable(QStringLiteral("tblCurrencyRate")))
        ReferenceEditor::open(list->objectName, this);
}

// Unchanged rows and a No are both cancelled and the window closes, dropping the edit; after a
// Yes, a missing required value keeps it open. Otherwise the recompute and post run under
// CommandRunner::guarded, whose result decides the close, so a failed post leaves the window open
// with the row still in edit.
bool TfrmOperateNewChild::mayClose()
{
    if (!m_form->isPending()) {
        m_records->cancel(); // an edit without changes
        return true;
    }
    if (!Prompter::yesNo(this, SubItemRules::closeQuestion())) {
        m_records->cancel();
        return true;
    }
    if (!m_form->checkRequired())
        return false;
    return CommandRunner::guarded(this, [this] {
        recompute();
        m_records->post();
    });
}
