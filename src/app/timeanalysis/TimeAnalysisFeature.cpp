/*
 * Registers the three analysis commands under the "图表分析" menu, with separators between them. Each
 * command needs its right, and each effect fetches the feature's window manager from the shell and
 * hosts one window. Only the time analysis gets a navigation entry, and the trend command is
 * marked hidden.
 */
#include "TimeAnalysisFeature.h"
#include "MoneyAnalysisWindow.h"
#include "TimeAnalysisWindow.h"

#include "shell/CommandTable.h"

using namespace MainCommands;

void TimeAnalysisFeature::registerWith(CommandTable &table)
{
    const QString menu = QStringLiteral("图表分析");
    table.add(QStringLiteral("Act_TimeAnalyse"), QStringLiteral("按时间分析"), menu, QStringLiteral("图表分析-按时间分析"))
        .needsRight(QStringLiteral("402"))
        .onNavigation(menu, Art::Clock, QStringLiteral("按年、季度或时间段分析业务"))
        .effect = [](Shell &shell) { TimeAnalysisWindows::of(shell).timeAnalyse(); };
    table.separator();
    {
        Command &c = table.add(QStringLiteral("Act_InOutAnalyse"), QStringLiteral("收支趋势分析"), menu,
                               QStringLiteral("图表分析-收支趋势分析"))
                         .needsRight(QStringLiteral("407"));
        c.hidden = true;
        c.effect = [](Shell &shell) { TimeAnalysisWindows::of(shell).inOutAnalyse(); };
    }
    table.separator();
    table.add(QStringLiteral("Act_FinanceAnalyse"), QStringLiteral("资金分配分析"), menu, QStringLiteral("图表分析-资金分配分析"))
        .needsRight(QStringLiteral("414"))
        .effect = [](Shell &shell) { TimeAnalysisWindows::of(shell).financeAnalyse(); };
}
