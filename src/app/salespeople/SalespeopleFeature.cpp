/*
 * Registers the "业务员资料" main command under right 303 with key F4 and a navigation entry on "业务管理".
 * Running it opens the salesperson list of the shell it runs in.
 */
#include "SalespeopleFeature.h"
#include "SalespersonWindows.h"

#include "shell/CommandTable.h"

using namespace MainCommands;

void SalespeopleFeature::registerWith(CommandTable &table)
{
    table.add(QStringLiteral("Act_Operaters"), QStringLiteral("业务员资料"), QStringLiteral("客户业务管理"),
              QStringLiteral("客户业务管理-业务员资料"))
        .needsRight(QStringLiteral("303"))
        .key(QKeySequence(Qt::Key_F4))
        .onNavigation(QStringLiteral("业务管理"), Art::People, QStringLiteral("业务员的资料"))
        .effect = [](Shell &shell) { SalespersonWindows::of(shell).openList(); };
}
