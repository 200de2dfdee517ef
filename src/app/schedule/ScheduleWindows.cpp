/*
 * Keeps one schedule list and one editor per main window. Both are created on first use, found
 * again as a direct child of the window parent, and hidden until hosted. The list's
 * editorRequested and the editor's listRequested switch which one the shell hosts on the "业务管理"
 * page. openEntry chains settle, openList, locate and "修改".
 */
#include "ScheduleWindows.h"
#include "PlanEditor.h"
#include "PlanList.h"

#include "shell/Shell.h"
#include "maintenance/FileArea.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "schedule/PlanService.h"

#include <QAction>

namespace {
// The page that both the list and the editor are hosted on.
const QString kPage = QStringLiteral("业务管理");
}

ScheduleWindows &ScheduleWindows::of(Shell &shell)
{
    if (auto *existing = shell.windowParent()->findChild<ScheduleWindows *>(QStringLiteral("ScheduleWindows"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ScheduleWindows(shell);
}

ScheduleWindows::ScheduleWindows(Shell &shell) : QObject(shell.windowParent()), m_shell(shell)
{
    // The lookup key used by of().
    setObjectName(QStringLiteral("ScheduleWindows"));
    m_list = new TfrmPlan(shell.windowParent());
    m_editor = new TfrmPlanNew(shell.windowParent());
    m_list->hide();
    m_editor->hide();
    connect(m_list, &TfrmPlan::editorRequested, this, [this] { showEditor(); });
    connect(m_editor, &TfrmPlanNew::listRequested, this, [this] { showList(); });
}

TfrmPlan *ScheduleWindows::list() const { return m_list; }
TfrmPlanNew *ScheduleWindows::editor() const { return m_editor; }

void ScheduleWindows::openList()
{
    PlanService::prepareList();
    m_shell.showFileAreaUnlessClosed();
    m_shell.host(m_list, kPage);
    FileArea::instance().pointAtPlans();
}

void ScheduleWindows::showEditor()
{
    m_shell.host(m_editor, kPage);
    m_editor->focusDate();
}

void ScheduleWindows::showList() { m_shell.host(m_list, kPage); }

bool ScheduleWindows::openEntry(int planId)
{
    // A false result from settle stops here, before the list is touched.
    if (!m_editor->settle(false))
        return false;
    openList();
    // False when no row's PlanID matches, for example when the entry has been deleted.
    if (!m_list->plans()->locate(QStringLiteral("PlanID"), planId))
        return false;
    // Runs "修改" through the command bar, so its own enabling rules apply.
    m_list->commands()->run(QStringLiteral("修改"));
    return true;
}
