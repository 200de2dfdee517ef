/*
 * The main window's start page, showing the schedule in its own grid with the list's columns but
 * "业务内容" as the operation caption. Every command except refresh looks up the hosted schedule list
 * through ScheduleWindows when it runs and calls that list's method. So insert and modify go
 * through the list's record set and its editorRequested signal. The record set is bound only in
 * load(); before that, the bar and grid have none. of() finds the single instance by its object
 * name.
 */
#include "PlanStartView.h"
#include "PlanList.h"
#include "ScheduleWindows.h"

#include "CommandRunner.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "shell/Shell.h"
#include "maintenance/FileArea.h"
#include "schedule/PlanService.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kCode = QStringLiteral("305");
const QString kLog = QStringLiteral("客户业务管理-日程安排");
} // namespace

PlanStartView::PlanStartView(Shell &shell, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlanStartView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *title = new QLabel(QStringLiteral("日程安排"), this);
    title->setObjectName(QStringLiteral("StartTitle"));
    title->setStyleSheet(QStringLiteral("QLabel#StartTitle { font-size: 16px; font-weight: bold; padding: 4px 8px; }"));
    layout->addWidget(title);

    // The lambdas capture the Shell pointer, not the list, so each command looks up the list at
    // the moment it runs; the shell must outlive the bar.
    Shell *w = &shell;
    const auto list = [w] { return ScheduleWindows::of(*w).list(); };
    m_bar = new CommandBar(this);
    const auto notEmpty = [](const CommandContext &c) { return !c.empty; };
    // No shortcuts are set on this bar, unlike the list's.
    m_bar->add({QStringLiteral("新增"), {}, kCode, RightFlag::Insert, kLog + QStringLiteral("-新增"), {},
                [list] { list()->insertPlan(); }});
    m_bar->add({QStringLiteral("修改"), {}, kCode, RightFlag::Modify, kLog + QStringLiteral("-修改"), notEmpty,
                [list] { list()->modifyPlan(); }});
    m_bar->add({QStringLiteral("删除"), {}, kCode, RightFlag::Delete, kLog + QStringLiteral("-删除"), {},
                [list] { list()->deletePlan(); }});
    // Refresh reloads here instead of calling the list; on first use it also binds the record set.
    m_bar->add({QStringLiteral("刷新"), {}, {}, RightFlag::None, kLog + QStringLiteral("-刷新"), {},
                [this] { load(); }});
    m_bar->add({QStringLiteral("查询"), {}, kCode, RightFlag::Query, kLog + QStringLiteral("-查询"), {},
                [list] { list()->queryPlans(); }});
    // Prints through the list with the start view's own catalogue entry.
    m_bar->add({QStringLiteral("打印"), {}, kCode, RightFlag::Print, kLog + QStringLiteral("-打印"), {},
                [list] { list()->printList(QStringLiteral("StartViewPlan")); }});
    m_bar->addStretch();
    layout->addWidget(m_bar);

    m_grid = new DataGrid(this);
    m_grid->setExportRight(kCode, kLog + QStringLiteral("-导出"));
    m_grid->view()->setAccessibleName(QStringLiteral("日程安排"));
    layout->addWidget(m_grid, 1);

    connect(m_grid, &DataGrid::activated, this, [this] { m_bar->run(QStringLiteral("修改")); });
    connect(m_grid, &DataGrid::currentRowClicked, this,
            [this] { CommandRunner::guarded(this, [] { FileArea::instance().pointAtPlans(); }); });
}

PlanStartView *PlanStartView::of(Shell &shell)
{
    // Found by the object name set in the constructor; findChild returns nullptr when no such view
    // exists.
    return shell.windowParent()->findChild<PlanStartView *>(QStringLiteral("PlanStartView"));
}

void PlanStartView::load()
{
    // Bound on first use: the window is built before the database may be reached.
    if (!m_plans) {
        m_plans = DataModule::instance().set(QStringLiteral("qryPlan"));
        m_bar->setRecordSet(m_plans);
        TfrmPlan::showPlans(m_grid, m_plans, QStringLiteral("业务内容"));
    }
    // Every load shows all entries, so a date range set earlier through the query dialog is
    // dropped.
    PlanService::showAll(m_plans);
}
