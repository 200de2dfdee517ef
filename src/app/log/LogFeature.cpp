/*
 * Registers the 系统日志 command after a separator, with right 105, Ctrl+L and an entry on the 系统设置
 * navigation page. Its effect shows the log dialog modally.
 */
#include "LogFeature.h"
#include "SysLogDialog.h"

#include "session/AppPaths.h"
#include "shell/CommandTable.h"
#include "shell/Shell.h"

using namespace MainCommands;

void LogFeature::registerWith(CommandTable &table)
{
    table.separator();
    Command &c = table.add(QStringLiteral("Act_SysLog"), QStringLiteral("系统日志"), QStringLiteral("系统设置"),
                           QStringLiteral("系统设置-系统日志"))
                     .needsRight(QStringLiteral("105"))
                     .key(QKeySequence(QStringLiteral("Ctrl+L")))
                     .onNavigation(QStringLiteral("系统设置"), Art::Log, QStringLiteral("查看、保存和清空操作日志"));
    // adminCheck is set on the command in addition to the right chained above.
    c.adminCheck = true;
    c.effect = [](Shell &shell) {
        // The navigation switches to 系统设置 before the dialog runs, and one level of the log folder
        // is created, so the dialog's save step starts in a folder that exists.
        shell.setNavigationPage(QStringLiteral("系统设置"));
        AppPaths::createOneLevel(AppPaths::logDir());
        TfrmSysLog dialog(shell.windowParent());
        dialog.exec();
    };
}
