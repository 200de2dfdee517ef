/*
 * Registers the schedule with the command table. The "日程安排" command gets right 305, the F6 key and
 * a navigation entry, and opens the schedule list. The schedule-window hook returns that list, and
 * the start-view factory builds a PlanStartView. A started hook begins reminder watching on the
 * system clock.
 */
#include "ScheduleFeature.h"
#include "PlanList.h"
#include "PlanStartView.h"
#include "ReminderNotice.h"
#include "ScheduleWindows.h"

#include "session/Clock.h"
#include "shell/CommandTable.h"

using namespace MainCommands;

void ScheduleFeature::registerWith(CommandTable &table)
{
    table.separator();
    table.add(QStringLiteral("Act_Plan"), QStringLiteral("日程安排"), QStringLiteral("客户业务管理"),
              QStringLiteral("客户业务管理-日程安排"))
        .needsRight(QStringLiteral("305"))
        .key(QKeySequence(Qt::Key_F6))
        .onNavigation(QStringLiteral("业务管理"), Art::Calendar, QStringLiteral("拜访和工作的日程安排"))
        .effect = [](Shell &shell) { ScheduleWindows::of(shell).openList(); };

    table.windows().schedule = [](Shell &shell) -> HostedWindow * { return ScheduleWindows::of(shell).list(); };
    table.windows().startView = [](Shell &shell, QWidget *parent) {
        auto *view = new PlanStartView(shell, parent);
        // The view is built here, but its load is deferred into the returned callback.
        return StartView{view, [view] { view->load(); }};
    };
    // The reminders missed while the program was closed, then the due ones as they come.
    table.windows().started << [](Shell &shell) { ReminderWatcher::of(shell).start(Clock::system()); };
}
