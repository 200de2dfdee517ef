/*
 * Builds the hosted schedule list over the shared qryPlan record set: a command bar and a grid
 * that both work on that one record set. Insert and modify first have PlanService open the
 * editor's tables, then put qryPlan into append or edit state and emit editorRequested, so the
 * editor takes over on the row left pending. Delete, refresh and query change the record set in
 * place. Print previews a report built from its current rows. A row click and the insert command
 * point the file area at schedule files.
 */
#include "PlanList.h"
#include "PlanQuery.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "maintenance/FileArea.h"
#include "report/ReportJob.h"
#include "reports/ReportData.h"
#include "schedule/PlanService.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// kCode is the right code that gates the commands and the grid export. kLog is the log prefix, to
// which each command appends its own caption.
const QString kCode = QStringLiteral("305");
const QString kLog = QStringLiteral("客户业务管理-日程安排");
} // namespace

// Static so the start view can give its own grid the same nine columns; only the caption of the
// OperateId column is passed in.
void TfrmPlan::showPlans(DataGrid *grid, RecordSet *plans, const QString &operationCaption)
{
    grid->setRecordSet(plans, {{QStringLiteral("PlanID"), QStringLiteral("序号"), 60},
                               {QStringLiteral("PlanDate"), QStringLiteral("日期"), 90},
                               {QStringLiteral("PlanTime"), QStringLiteral("时间"), 70},
                               {QStringLiteral("Address"), QStringLiteral("地址"), 150},
                               {QStringLiteral("CustName"), QStringLiteral("客户"), 180},
                               {QStringLiteral("Linkman"), QStringLiteral("联系人"), 80},
                               {QStringLiteral("OperateId"), operationCaption, 100},
                               {QStringLiteral("AttendMan"), QStringLiteral("参加人员"), 100},
                               {QStringLiteral("Memo"), QStringLiteral("备注"), 160}});
    grid->setGroupingEnabled(true);
    // Whole-row selection makes a click pick an entry rather than a single cell.
    grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
}

TfrmPlan::TfrmPlan(QWidget *parent) : HostedWindow(parent)
{
    setObjectName(QStringLiteral("frmPlan"));
    setWindowTitle(QStringLiteral("日程安排"));
    // Taken by name from the data module, so the list works on the same qryPlan that the editor
    // and the start view name.
    m_plans = DataModule::instance().set(QStringLiteral("qryPlan"));

    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *banner = windowBanner(QStringLiteral("日程安排"), contentPanel());
    layout->addWidget(banner);

    m_bar = new CommandBar(contentPanel());
    // Binding the bar to the record set is what supplies CommandContext::empty to the enable
    // predicates.
    m_bar->setRecordSet(m_plans);
    // Only "修改" uses this predicate; "删除" stays enabled on an empty list and deletePlan returns
    // early itself.
    const auto notEmpty = [](const CommandContext &c) { return !c.empty; };
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N), kCode, RightFlag::Insert,
                kLog + QStringLiteral("-新增"), {}, [this] { insertPlan(); }});
    m_bar->add({QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_M), kCode, RightFlag::Modify,
                kLog + QStringLiteral("-修改"), notEmpty, [this] { modifyPlan(); }});
    m_bar->add({QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D), kCode, RightFlag::Delete,
                kLog + QStringLiteral("-删除"), {}, [this] { deletePlan(); }});
    // "刷新" has no right code and RightFlag::None, so no right gates it, unlike the other five.
    m_bar->add({QStringLiteral("刷新"), {}, {}, RightFlag::None, kLog + QStringLiteral("-刷新"), {},
                [this] { refreshList(); }});
    m_bar->add({QStringLiteral("查询"), QKeySequence(Qt::CTRL | Qt::Key_Q), kCode, RightFlag::Query,
                kLog + QStringLiteral("-查询"), {}, [this] { queryPlans(); }});
    m_bar->add({QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), kCode, RightFlag::Print,
                kLog + QStringLiteral("-打印"), {}, [this] { printList(); }});
    m_bar->addStretch();
    layout->addWidget(m_bar);

    m_grid = new DataGrid(contentPanel());
    // Exporting from the grid is gated by the same right 305 and writes its own log line.
    m_grid->setExportRight(kCode, kLog + QStringLiteral("-导出"));
    showPlans(m_grid, m_plans, QStringLiteral("业务项"));
    m_grid->view()->setAccessibleName(QStringLiteral("日程安排列表"));
    layout->addWidget(m_grid, 1);

    // A double click is "修改" while that command is enabled.
    connect(m_grid, &DataGrid::activated, this, [this] { m_bar->run(QStringLiteral("修改")); });
    connect(m_grid, &DataGrid::currentRowClicked, this,
            [this] { CommandRunner::guarded(this, [] { FileArea::instance().pointAtPlans(); }); });
}

// A pending edit is cancelled before append, so half-changed values are dropped rather than
// carried into the new row. The editor is requested before FilePath is read, and the file area
// falls back to the general schedule area when the row has no own path.
void TfrmPlan::insertPlan()
{
    PlanService::openEditorTables();
    if (m_plans->isEditing())
        m_plans->cancel();
    m_plans->append();
    emit editorRequested(true);
    const QString own = m_plans->value(QStringLiteral("FilePath")).toString();
    if (!own.isEmpty())
        FileArea::instance().pointAt(own);
    else
        FileArea::instance().pointAtPlans();
}

void TfrmPlan::modifyPlan()
{
    // currentRow() is -1 with no row, so nothing enters edit state and no editor is requested.
    if (m_plans->currentRow() < 0)
        return;
    PlanService::openEditorTables();
    m_plans->edit();
    emit editorRequested(false);
    FileArea::instance().pointAtPlans();
}

void TfrmPlan::deletePlan()
{
    if (m_plans->isEmpty())
        return;
    // The current row is removed only when the user confirms with OK.
    if (Prompter::okCancel(this, PlanService::deleteQuestion()))
        m_plans->remove();
}

// Shows every entry again, dropping any date range set through the query dialog.
void TfrmPlan::refreshList() { PlanService::showAll(m_plans); }

void TfrmPlan::queryPlans()
{
    // The modal dialog narrows m_plans itself, so nothing is read back after exec().
    TfrmPlanQuery dialog(m_plans, this);
    dialog.exec();
}

// entryId picks the catalogue entry ("PlanList" here, "StartViewPlan" from the start view). An
// unknown id previews nothing. The report data comes from the record set's current rows, so an
// active date range limits it.
void TfrmPlan::printList(const QString &entryId)
{
    if (const PrintEntry *entry = PrintCatalogue::find(entryId))
        ReportJob::preview(this, *entry, ReportData::fromModel(*m_plans));
}
