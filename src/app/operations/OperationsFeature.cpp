/*
 * Adds the "业务资料" main command, gated by right 304, on F5 and on the "业务管理" navigation page; its
 * effect opens the list through OperationWindows::of(), which makes the windows on first use.
 */
#include "OperationsFeature.h"
#include "OperationWindows.h"

#include "shell/CommandTable.h"

using namespace MainCommands;

void OperationsFeature::registerWith(CommandTable &table)
{
    table.separator();
    table.add(QStringLiteral("Act_OperatesInfo"), QStringLiteral("业务资料"), QStringLiteral("客户业务管理"),
              QStringLiteral("客户业务管理-业务资料"))
        .needsRight(QStringLiteral("304"))
        .key(QKeySequence(Qt::Key_F5))
        .onNavigation(QStringLiteral("业务管理"), Art::Briefcase, QStringLiteral("业务（合同、订单）的查看、新增和修改"))
        .effect = [](Shell &shell) { OperationWindows::of(shell).openList(); };
}
