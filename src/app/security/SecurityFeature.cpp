/*
 * Registers the security commands under the menu "系统设置": password change, user management and
 * company profile, each with a required right code, a shortcut and a navigation entry, and
 * installs the start-up login as the table's login window. Each command's effect switches to the
 * navigation page and opens its dialog modally.
 */
#include "SecurityFeature.h"
#include "LoginDialog.h"
#include "PasswordDialog.h"
#include "UserDialog.h"
#include "UserInfoDialog.h"

#include "shell/CommandTable.h"
#include "shell/Shell.h"

using namespace MainCommands;

void SecurityFeature::registerWith(CommandTable &table)
{
    const QString menu = QStringLiteral("系统设置");
    const QString page = QStringLiteral("系统设置");
    table.add(QStringLiteral("Act_Password"), QStringLiteral("口令设置"), menu, QStringLiteral("系统设置-口令设置"))
        .needsRight(QStringLiteral("101"))
        .key(QKeySequence(QStringLiteral("Ctrl+K")))
        .onNavigation(page, Art::Key, QStringLiteral("修改当前操作员的登录口令"))
        .effect = [page](Shell &shell) {
        shell.setNavigationPage(page);
        TfrmPassword dialog(shell.windowParent());
        dialog.exec();
    };
    {
        Command &c = table.add(QStringLiteral("Act_UserManage"), QStringLiteral("用户管理"), menu, QStringLiteral("系统设置-用户管理"))
                         .needsRight(QStringLiteral("102"))
                         .key(QKeySequence(QStringLiteral("Ctrl+U")))
                         .onNavigation(page, Art::Users, QStringLiteral("增加、删除操作员并分配权限"));
        // Of the three commands, only user management sets adminCheck.
        c.adminCheck = true;
        c.effect = [page](Shell &shell) {
            shell.setNavigationPage(page);
            TfrmUser dialog(shell.windowParent());
            dialog.exec();
            // The rights editor inside may have changed the current user's own rights.
            shell.refreshEnabling();
        };
    }
    table.add(QStringLiteral("Act_UserRegist"), QStringLiteral("用户信息"), menu, QStringLiteral("系统设置-用户信息"))
        .needsRight(QStringLiteral("106"))
        .key(QKeySequence(QStringLiteral("Ctrl+I")))
        .onNavigation(page, Art::Card, QStringLiteral("登记本公司的名称、地址和联系方式"))
        .effect = [page](Shell &shell) {
        shell.setNavigationPage(page);
        TfrmUserInfo dialog(shell.windowParent());
        dialog.exec();
    };

    // The login hook passes on TfrmLogin::run's answer, false when no user logged in.
    table.windows().login = [] { return TfrmLogin::run(); };
}
