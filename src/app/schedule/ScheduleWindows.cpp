#include "ScheduleWindows.h"
#include "PlanEditor.h"
#include "PlanList.h"

#include "main/MainWindow.h"
#include "maintenance/FileArea.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "schedule/PlanService.h"

#include <QAction>

namespace {
const QString kPage = QStringLiteral("业务管理");
}

ScheduleWindows &ScheduleWindows::of(TfrmMain &main)
{
    if (auto *existing = main.findChild<ScheduleWindows *>(QStringLiteral("ScheduleWindows"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ScheduleWindows(main);
}

ScheduleWindows::ScheduleWindows(TfrmMain &main) : QObject(&main), m_main(main)
{
    setObjectName(QStringLiteral("ScheduleWindows"));
    m_list = new TfrmPlan(&main);
    m_editor = new TfrmPlanNew(&main);
    m_list->hide();
    m_editor->hide();
    m_main.setScheduleWindow(m_list);
    connect(m_list, &TfrmPlan::editorRequested, this, [this] { showEditor(); });
    connect(m_editor, &TfrmPlanNew::listRequested, this, [this] { showList(); });
}

TfrmPlan *ScheduleWindows::list() const { return m_list; }
TfrmPlanNew *ScheduleWindows::editor() const { return m_editor; }

void ScheduleWindows::openList()
{
    PlanService::prepareList();
    m_main.showFileAreaUnlessClosed();
    m_main.host(m_list, kPage);
    FileArea::instance().pointAtPlans();
}

void ScheduleWindows::showEditor()
{
    m_main.host(m_editor, kPage);
    m_editor->focusDate();
}

void ScheduleWindows::showList() { m_main.host(m_list, kPage); }

bool ScheduleWindows::openEntry(int planId)
{
    if (!m_editor->settle(false))
        return false;
    openList();
    if (!m_list->plans()->locate(QStringLiteral("PlanID"), planId))
        return false;
    m_list->commands()->run(QStringLiteral("修改"));
    return true;
}
