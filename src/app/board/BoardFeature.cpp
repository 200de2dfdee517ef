/*
 * Registers the 公告板 command under 工具: right 501 is required, F7 triggers it, and its effect opens
 * the board modally over the shell's window parent.
 */
#include "BoardFeature.h"
#include "BoardWindow.h"

#include "shell/CommandTable.h"
#include "shell/Shell.h"

using namespace MainCommands;

void BoardFeature::registerWith(CommandTable &table)
{
    table.add(QStringLiteral("Act_Board"), QStringLiteral("公告板"), QStringLiteral("工具"), QStringLiteral("工具-公告板"))
        .needsRight(QStringLiteral("501"))
        .key(QKeySequence(Qt::Key_F7))
        .effect = [](Shell &shell) { TfrmBoard::open(shell.windowParent()); };
}
