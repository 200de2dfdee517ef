/*
 * Adds the "重复客户" command after a separator in the command table; it needs right 308 and opens the
 * duplicates window modally over the shell's window parent.
 */
#include "DuplicatesFeature.h"
#include "TfrmDuplicates.h"

#include "shell/CommandTable.h"
#include "shell/Shell.h"

using namespace MainCommands;

void DuplicatesFeature::registerWith(CommandTable &table)
{
    table.separator();
    table.add(QStringLiteral("Act_Duplicates"), QStringLiteral("重复客户"), QStringLiteral("客户业务管理"),
              QStringLiteral("客户业务管理-重复客户"))
        .needsRight(QStringLiteral("308"))
        .effect = [](Shell &shell) { TfrmDuplicates::open(shell.windowParent()); };
}
