/*
 * Builds the receivables or payables list window, its date-range query dialog, and the
 * per-main-window set that owns both lists and their ageing views. TfrmAccounts shows a record set
 * that DataModule builds for its direction, with a command bar and a grid over that same set.
 * queryList stores the direction's caption in Session as the account mode before showing
 * TfrmInOutQuery, whose confirm queries whatever mode Session holds. AccountWindows hosts a list
 * or an ageing view in the shell's work area, and their close signals route back to the schedule
 * or to the list.
 */
#include "AccountsWindow.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "AgeingWindow.h"
#include "accounts/AccountAgeing.h"
#include "accounts/AccountRules.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "shell/Shell.h"
#include "report/ReportJob.h"
#include "reports/PrintCatalogue.h"
#include "reports/ReportData.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include "form/DateEdit.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using Direction = DataModule::Direction;

namespace {
// The navigation page every window here is hosted on; a list's close also selects it before
// returning to the schedule.
const QString kPage = QStringLiteral("业务管理");
} // namespace

// Everything that differs by direction comes from AccountRules or a receivable test: object name,
// title, right code, log text and two column captions.
TfrmAccounts::TfrmAccounts(Direction direction, QWidget *parent) : HostedWindow(parent), m_direction(direction)
{
    const bool receivable = direction == Direction::Receivable;
    const QString title = AccountRules::caption(direction);
    const QString code = AccountRules::rightCode(direction);
    const QString log = AccountRules::logText(direction);
    setObjectName(receivable ? QStringLiteral("frmGathering") : QStringLiteral("frmPayment"));
    setWindowTitle(title);
    // Opening the list reads it (AccountRules::showAll); reading it here too counted the rows twice.
    m_rows = DataModule::instance().built(DataModule::accountsSetName(direction));

    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *banner = windowBanner(title, contentPanel());
    layout->addWidget(banner);

    m_bar = new CommandBar(contentPanel());
    // Bar and grid share m_rows, so a refresh or query on that set shows in both without further
    // wiring.
    m_bar->setRecordSet(m_rows);
    // 刷新 and 关闭 carry no right code and RightFlag::None. 查询 and 打印 are tied to the direction's
    // code with their own flag.
    m_bar->add({QStringLiteral("刷新"), {}, {}, RightFlag::None, log + QStringLiteral("-刷新"), {},
                [this] { refreshList(); }});
    m_bar->add({QStringLiteral("查询"), {}, code, RightFlag::Query, log + QStringLiteral("-查询"), {},
                [this] { queryList(); }});
    m_bar->add({QStringLiteral("打印"), {}, code, RightFlag::Print, log + QStringLiteral("-打印"), {},
                [this] { printList(); }});
    // Logged under the ageing view's text rather than the list's. It only emits ageingRequested;
    // AccountWindows answers by opening the ageing view.
    m_bar->add({QStringLiteral("账龄分析"), {}, code, RightFlag::None, AccountAgeing::logText(direction), {},
                [this] { emit ageingRequested(); }});
    m_bar->addStretch();
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { emit closeRequested(); }});
    layout->addWidget(m_bar);

    m_grid = new DataGrid(contentPanel());
    // Export is gated by the same right code and logged as the list's log text plus "-导出".
    m_grid->setExportRight(code, log + QStringLiteral("-导出"));
    // Each column is field, caption and width. Only the settled-sum caption and the balance field
    // and caption change with direction; the balance field name comes from
    // AccountRules::balanceColumn.
    m_grid->setRecordSet(m_rows, {{QStringLiteral("OperateID"), QStringLiteral("业务编码"), 100},
                                  {QStringLiteral("OperateTitle"), QStringLiteral("业务标题"), 150},
                                  {QStringLiteral("CustID"), QStringLiteral("客户代码"), 90},
                                  {QStringLiteral("CustName"), QStringLiteral("客户名称"), 180},
                                  {QStringLiteral("WriteDate"), QStringLiteral("签约日期"), 90},
                                  {QStringLiteral("CurrID"), QStringLiteral("币别"), 60},
                                  {QStringLiteral("CompactAmount"), QStringLiteral("合同金额"), 90},
                                  {QStringLiteral("RMB"), QStringLiteral("折人民币"), 90},
                                  {QStringLiteral("EndDate"), QStringLiteral("截止日期"), 90},
                                  {QStringLiteral("sumRMB"), receivable ? QStringLiteral("已收账款") : QStringLiteral("已付账款"), 90},
                                  {AccountRules::balanceColumn(direction),
                                   receivable ? QStringLiteral("未收账款") : QStringLiteral("未付账款"), 90}});
    m_grid->setGroupingEnabled(true);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setAccessibleName(title + QStringLiteral("列表"));
    layout->addWidget(m_grid, 1);
}

// Re-reads the shared record set in place, so grid and bar follow without being reset.
void TfrmAccounts::refreshList() { m_rows->refresh(); }

void TfrmAccounts::queryList()
{
    // The dialog takes no direction, so the mode must be stored before it runs; confirm reads it
    // back from Session.
    Session::setAccountMode(AccountRules::caption(m_direction));
    // A local dialog run by exec: it blocks until closed and is destroyed on return.
    TfrmInOutQuery dialog(this);
    dialog.exec();
}

void TfrmAccounts::printList()
{
    // When the catalogue has no entry for this direction, nothing is printed and nothing is
    // reported.
    if (const PrintEntry *entry = PrintCatalogue::find(AccountRules::printEntry(m_direction)))
        ReportJob::preview(this, *entry, ReportData::fromModel(*m_rows));
}

TfrmInOutQuery::TfrmInOutQuery(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInOutQuery"));
    setWindowTitle(QStringLiteral("查询"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("按起止时间查询："), this);
    auto *grid = new QGridLayout(group);
    // Makes a date input inside the group box that refuses an empty date, so confirm always has
    // two dates.
    const auto dateInput = [group] {
        auto *edit = new DateEdit(group);
        edit->setAllowEmpty(false);
        return edit;
    };
    m_from = dateInput();
    m_to = dateInput();
    auto *fromLabel = new QLabel(QStringLiteral("起始时间："), group);
    auto *toLabel = new QLabel(QStringLiteral("截止时间："), group);
    labelInput(fromLabel, m_from);
    labelInput(toLabel, m_to);
    grid->addWidget(fromLabel, 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(toLabel, 1, 0);
    grid->addWidget(m_to, 1, 1);
    layout->addWidget(group);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    // The default button, so Enter in the dialog confirms.
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Wired to confirm rather than accept, so a failed query leaves the dialog open.
    connect(ok, &QPushButton::clicked, this, &TfrmInOutQuery::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A new window for every "查询", so the range is today's each time it shows.
    const QDate today = QDate::currentDate();
    // The defaults are worked out from today by AccountRules each time a dialog is built.
    m_from->setDate(AccountRules::defaultFrom(today));
    m_to->setDate(AccountRules::defaultTo(today));
}

void TfrmInOutQuery::confirm()
{
    // Commits a date still being edited in the focused input first. If that fails, nothing is
    // queried and the dialog stays open.
    if (!DateEdit::commitFocused())
        return;
    // AccountMode naming neither list: the window only closes.
    if (CommandRunner::guarded(this, [this] {
            // accept runs only when guarded reports success; otherwise the dialog keeps its dates
            // for another try.
            AccountRules::queryByMode(Session::accountMode(), m_from->date(), m_to->date());
        }))
        accept();
}

// One set per window parent. It is found by object name among that parent's direct children, or
// else created as a child of it, so it lives as long as the parent. The constructor's
// setObjectName is what makes the lookup succeed; without it each call would build a new set.
AccountWindows &AccountWindows::of(Shell &shell)
{
    if (auto *existing = shell.windowParent()->findChild<AccountWindows *>(QStringLiteral("AccountWindows"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new AccountWindows(shell);
}

// Both lists are made here, hidden until open hosts one of them.
AccountWindows::AccountWindows(Shell &shell) : QObject(shell.windowParent()), m_shell(shell)
{
    setObjectName(QStringLiteral("AccountWindows"));
    m_receivables = new TfrmAccounts(Direction::Receivable, shell.windowParent());
    m_payables = new TfrmAccounts(Direction::Payable, shell.windowParent());
    for (TfrmAccounts *list : {m_receivables.data(), m_payables.data()}) {
        list->hide();
        // The page is set before returning to the schedule.
        connect(list, &HostedWindow::closeRequested, this, [this] {
            m_shell.setNavigationPage(kPage);
            m_shell.returnToSchedule();
        });
        // The list is passed as guarded's window, and openAgeing runs inside it.
        connect(list, &TfrmAccounts::ageingRequested, this, [this, list] {
            CommandRunner::guarded(list, [this, list] { openAgeing(list->direction()); });
        });
    }
}

// Null until openAgeing first made that direction's view.
TfrmAgeing *AccountWindows::ageing(Direction direction) const
{
    return direction == Direction::Receivable ? m_receivablesAgeing : m_payablesAgeing;
}

void AccountWindows::openAgeing(Direction direction)
{
    // A reference to the member itself, so the assignment below stores the new view in it.
    QPointer<TfrmAgeing> &view = direction == Direction::Receivable ? m_receivablesAgeing : m_payablesAgeing;
    // Each view is made once per direction and reused after that, so its close connection is also
    // made only once.
    if (!view) {
        view = new TfrmAgeing(direction, m_shell.windowParent());
        view->hide();
        // Its "关闭" goes back to the list it was opened from.
        connect(view, &HostedWindow::closeRequested, this, [this, direction] { m_shell.host(list(direction), kPage); });
    }
    // Re-read on every opening, so the view is as of today before it is shown.
    view->reload();
    m_shell.host(view, kPage);
}

TfrmAccounts *AccountWindows::list(Direction direction) const
{
    return direction == Direction::Receivable ? m_receivables : m_payables;
}

// Order matters: showAll reads the list before it is hosted. If showAll throws, host is never
// reached and the current view stays.
void AccountWindows::open(Direction direction)
{
    m_shell.hideFileArea(false);
    AccountRules::showAll(direction);
    m_shell.host(list(direction), kPage);
}
