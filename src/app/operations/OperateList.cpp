/*
 * Builds the hosted operation list: a banner, a command bar and a grid, all over the operation
 * cursor the data module hands out as "tblOperates2". The commands work on that one cursor: "新增"
 * and "修改" put a row into append or edit and emit editorRequested() for the editor to take over,
 * "删除" asks OperationRules whether the row may go and then asks the user, "刷新" reloads it with the
 * sub-item set, and "打印" previews a catalogue entry over its rows. A row click points the file
 * area at the operation's customer.
 */
#include "OperateList.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "maintenance/FileArea.h"
#include "operations/OperationRules.h"
#include "report/ReportJob.h"
#include "reports/ReportData.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The right code shared by every gated command and by the grid's export; kLog is the prefix that
// each command's log line extends.
const QString kCode = QStringLiteral("304");
const QString kLog = QStringLiteral("客户业务管理-业务资料");
} // namespace

TfrmOperates::TfrmOperates(QWidget *parent) : HostedWindow(parent)
{
    setObjectName(QStringLiteral("frmOperates"));
    setWindowTitle(QStringLiteral("业务资料"));
    // The cursor held here is also what operations() returns, so the query window and the editor
    // work on the same rows the grid shows.
    m_ops = DataModule::instance().set(QStringLiteral("tblOperates2"));

    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *banner = windowBanner(QStringLiteral("业务资料"), contentPanel());
    layout->addWidget(banner);

    m_bar = new CommandBar(contentPanel());
    m_bar->setRecordSet(m_ops);
    // Each entry is caption, shortcut, right code, right flag, log line, enable predicate and
    // action; empty braces leave that slot unused.
    m_bar->add({QStringLiteral("新增"), {}, kCode, RightFlag::Insert, kLog + QStringLiteral("-新增"), {},
                [this] { insertOperation(); }});
    m_bar->add({QStringLiteral("修改"), {}, kCode, RightFlag::Modify, kLog + QStringLiteral("-修改"), {},
                [this] { modifyOperation(); }});
    m_bar->add({QStringLiteral("删除"), {}, kCode, RightFlag::Delete, kLog + QStringLiteral("-删除"), {},
                [this] { deleteOperation(); }});
    // Unlike the commands around it, "刷新" names no right code and RightFlag::None.
    m_bar->add({QStringLiteral("刷新"), {}, {}, RightFlag::None, kLog + QStringLiteral("-刷新"), {},
                [this] { refreshList(); }});
    // The operation query window comes with its own windows; until then the command is greyed.
    m_bar->add({QStringLiteral("查询"), {}, kCode, RightFlag::Query, kLog + QStringLiteral("-查询"),
                [this](const CommandContext &) { return isSignalConnected(QMetaMethod::fromSignal(&TfrmOperates::queryRequested)); },
                [this] { emit queryRequested(); }});
    m_bar->add({QStringLiteral("打印"), {}, kCode, RightFlag::Print, kLog + QStringLiteral("-打印"), {},
                [this] { printList(); }});
    m_bar->addStretch();
    // "关闭" writes no log line; it only emits closeRequested(), which OperationWindows answers by
    // going back to the schedule.
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { emit closeRequested(); }});
    layout->addWidget(m_bar);

    m_grid = new DataGrid(contentPanel());
    m_grid->setExportRight(kCode, kLog + QStringLiteral("-导出"));
    // Each column is given as field name, caption and width.
    m_grid->setRecordSet(m_ops, {{QStringLiteral("OperateID"), QStringLiteral("业务代码"), 100},
                                 {QStringLiteral("OperateTitle"), QStringLiteral("业务标题"), 150},
                                 {QStringLiteral("CustName"), QStringLiteral("客户名称"), 180},
                                 {QStringLiteral("OperaterName"), QStringLiteral("业务员"), 70},
                                 {QStringLiteral("CreateDate"), QStringLiteral("建档日期"), 90},
                                 {QStringLiteral("CompactAmount"), QStringLiteral("合同金额"), 90},
                                 {QStringLiteral("CurrName"), QStringLiteral("币别"), 60},
                                 {QStringLiteral("InOrOut"), QStringLiteral("收支类型"), 70},
                                 {QStringLiteral("WriteDate"), QStringLiteral("签约日期"), 90},
                                 {QStringLiteral("EndDate"), QStringLiteral("截止日期"), 90},
                                 {QStringLiteral("OperateStateName"), QStringLiteral("业务状态"), 80}});
    m_grid->setGroupingEnabled(true);
    m_grid->sortBy(QStringLiteral("OperateID"), Qt::AscendingOrder);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setAccessibleName(QStringLiteral("业务资料列表"));
    layout->addWidget(m_grid, 1);

    // A double-click runs the bar's "修改" command instead of calling modifyOperation() directly, so
    // it is handled like a click on that button.
    connect(m_grid, &DataGrid::activated, this, [this] { m_bar->run(QStringLiteral("修改")); });
    // Runs under CommandRunner::guarded because pointing at the customer may have to make the
    // folder first.
    connect(m_grid, &DataGrid::currentRowClicked, this, [this] { CommandRunner::guarded(this, [this] { pointFiles(); }); });
}

// The file area is reset to the root first, so an empty list, no current row or an operation with
// an empty CustID leaves it at the root rather than at the previous customer's folder.
void TfrmOperates::pointFiles()
{
    FileArea::instance().pointAtRoot();
    if (m_ops->currentRow() >= 0) {
        const QString custId = m_ops->value(QStringLiteral("CustID")).toString();
        if (!custId.isEmpty())
            FileArea::instance().pointAtCustomer(custId);
    }
}

void TfrmOperates::insertOperation()
{
    // The editor is prepared for a new operation before the cursor changes; cancel() drops any
    // edit still pending on the cursor so that append() starts from a clean row.
    OperationRules::prepareEditor(false);
    m_ops->cancel();
    m_ops->append();
    emit editorRequested(true);
}

void TfrmOperates::modifyOperation()
{
    // With an empty list, append() is used and editorRequested(true) tells the editor it has a new
    // operation; the files are pointed only for an existing row, since a fresh one has no customer
    // yet.
    OperationRules::prepareEditor(true);
    const bool empty = m_ops->currentRow() < 0;
    // An empty list cannot put a row into edit: a new operation is started instead.
    if (empty)
        m_ops->append();
    else
        m_ops->edit();
    emit editorRequested(empty);
    if (!empty)
        pointFiles();
}

void TfrmOperates::deleteOperation()
{
    // Nothing happens without a current row. deleteRefusal() returns an empty string when the
    // delete is allowed, otherwise the message shown; the row is removed only on OK.
    if (m_ops->isEmpty() || m_ops->currentRow() < 0)
        return;
    const QString refusal = OperationRules::deleteRefusal(m_ops->value(QStringLiteral("OperateID")).toString());
    if (!refusal.isEmpty()) {
        Prompter::warn(this, refusal);
        return;
    }
    if (Prompter::okCancel(this, OperationRules::listDeleteQuestion()))
        m_ops->remove();
}

void TfrmOperates::refreshList()
{
    m_ops->refresh();
    // The sub-item set is reloaded with the operations so that the two agree.
    DataModule::instance().set(QStringLiteral("tblOperateDetail"))->refresh();
}

void TfrmOperates::printList()
{
    // When the catalogue has no "OperateList" entry nothing is shown. The report takes the
    // cursor's current rows, so a narrowing by the query carries over to the print.
    if (const PrintEntry *entry = PrintCatalogue::find(QStringLiteral("OperateList")))
        ReportJob::preview(this, *entry, ReportData::fromModel(*m_ops));
}
