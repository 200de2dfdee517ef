/*
 * Adds the "导入客户/联系人..." command under 系统设置, in its 数据导入 submenu and behind right 108. Running it
 * opens the import window modally over the shell's window.
 */
#include "ImportingFeature.h"
#include "ImportWindow.h"

#include "shell/CommandTable.h"
#include "shell/Shell.h"

using namespace MainCommands;

void ImportingFeature::registerWith(CommandTable &table)
{
    Command &c = table.add(QStringLiteral("Act_ImportRecords"), QStringLiteral("导入客户/联系人..."),
                           QStringLiteral("系统设置"), QStringLiteral("系统设置-数据导入-导入客户/联系人"))
                     .needsRight(QStringLiteral("108"));
    c.submenu = QStringLiteral("数据导入");
    c.hint = QStringLiteral("从 CSV 或 Excel 文件导入客户和联系人");
    // The effect runs after the command's log line, so TfrmImport::open only shows the window.
    c.effect = [](Shell &shell) { TfrmImport::open(shell.windowParent()); };
}
