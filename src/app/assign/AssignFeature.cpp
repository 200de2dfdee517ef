/*
 * Registers the two administrator-only commands of the "客户业务管理" menu after a separator. Each one
 * opens its modal window on the shell's window parent.
 */
#include "AssignFeature.h"
#include "AssignWindow.h"
#include "TrackingWindow.h"

#include "shell/CommandTable.h"
#include "shell/Shell.h"

using namespace MainCommands;

void AssignFeature::registerWith(CommandTable &table)
{
    const QString menu = QStringLiteral("客户业务管理");
    table.separator();
    {
        Command &c = table.add(QStringLiteral("Act_Assign"), QStringLiteral("客户业务工作分配"), menu,
                               QStringLiteral("客户业务管理-客户业务工作分配"));
        c.gate = Gate::Admin;
        c.effect = [](Shell &shell) { TfrmAssign::open(shell.windowParent()); };
    }
    {
        Command &c = table.add(QStringLiteral("Act_OperaterTrack"), QStringLiteral("业务员跟踪管理"), menu,
                               QStringLiteral("客户业务管理-业务员跟踪管理"));
        c.gate = Gate::Admin;
        c.effect = [](Shell &shell) { TfrmOperaterTrack::open(shell.windowParent()); };
    }
}
