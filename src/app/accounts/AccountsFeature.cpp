/*
 * Registers the receivables and payables commands after a separator. Each has its own right code,
 * shortcut and navigation entry, and running it opens that direction's list.
 */
#include "AccountsFeature.h"
#include "AccountsWindow.h"

#include "shell/CommandTable.h"

using namespace MainCommands;

void AccountsFeature::registerWith(CommandTable &table)
{
    const QString menu = QStringLiteral("客户业务管理");
    table.separator();
    // The effect looks up the window set only when it runs, so registering makes no window. The
    // first run of either command creates both lists at once.
    table.add(QStringLiteral("Act_Gathering"), QStringLiteral("应收账款"), menu, QStringLiteral("客户业务管理-应收账款"))
        .needsRight(QStringLiteral("306"))
        .key(QKeySequence(QStringLiteral("Ctrl+Alt+M")))
        .onNavigation(QStringLiteral("业务管理"), Art::Money, QStringLiteral("应收账款的统计"))
        .effect = [](Shell &shell) { AccountWindows::of(shell).open(DataModule::Direction::Receivable); };
    table.add(QStringLiteral("Act_Payment"), QStringLiteral("应付账款"), menu, QStringLiteral("客户业务管理-应付账款"))
        .needsRight(QStringLiteral("307"))
        .key(QKeySequence(QStringLiteral("Ctrl+Alt+N")))
        .onNavigation(QStringLiteral("业务管理"), Art::Bank, QStringLiteral("应付账款的统计"))
        .effect = [](Shell &shell) { AccountWindows::of(shell).open(DataModule::Direction::Payable); };
}
