/*
 * Registers the 联系人资料 command: right 302, F3, a card entry on the 业务管理 navigation page, and an
 * effect that opens the contact list of that main window.
 */
#include "ContactsFeature.h"
#include "ContactWindows.h"

#include "shell/CommandTable.h"

using namespace MainCommands;

void ContactsFeature::registerWith(CommandTable &table)
{
    table.add(QStringLiteral("Act_Linkman"), QStringLiteral("联系人资料"), QStringLiteral("客户业务管理"),
              QStringLiteral("客户业务管理-联系人资料"))
        .needsRight(QStringLiteral("302"))
        .key(QKeySequence(Qt::Key_F3))
        .onNavigation(QStringLiteral("业务管理"), Art::Card, QStringLiteral("客户联系人的查看、新增和修改"))
        .effect = [](Shell &shell) { ContactWindows::of(shell).openList(); };
}
