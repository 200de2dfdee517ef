/*
 * Registers the customer command in the shell's command table under right 301, with F2, a
 * navigation entry and an effect that opens the customer list through the shell's
 * CustomerController.
 */
#include "CustomersFeature.h"
#include "CustomerController.h"

#include "shell/CommandTable.h"

using namespace MainCommands;

void CustomersFeature::registerWith(CommandTable &table)
{
    table.add(QStringLiteral("Act_Customers"), QStringLiteral("客户资料"), QStringLiteral("客户业务管理"),
              QStringLiteral("客户业务管理-客户资料"))
        .needsRight(QStringLiteral("301"))
        .key(QKeySequence(Qt::Key_F2))
        .onNavigation(QStringLiteral("业务管理"), Art::Person, QStringLiteral("客户资料的查看、新增和修改"))
        .effect = [](Shell &shell) { CustomerController::of(shell).openList(); };
}
