/*
 * Registers the chart-analysis commands with the main command table. Each entry of a fixed list
 * becomes one command in the "图表分析" group, logged as "图表分析-" plus its caption. A command needs a
 * right only when its entry has a code, and is put on the navigation with a picture and hint only
 * when its entry asks for it. Running it calls a member of the shell's AnalysisWindows.
 */
#include "AnalysisFeature.h"
#include "AnalysisWindows.h"

#include "shell/CommandTable.h"

using namespace MainCommands;

void AnalysisFeature::registerWith(CommandTable &table)
{
    using Opener = void (AnalysisWindows::*)();
    // One command per entry: sepBefore puts a separator in front of it, code is the right it needs
    // (nullptr: none), art and hint are used only when onNav is set, and open is the
    // AnalysisWindows member the command runs.
    struct Chart { const char *name; const char *code; QString caption; bool hidden; bool onNav; Art art; QString hint; bool sepBefore; Opener open; };
    // The list order is the order the commands are added in, so separators fall between neighbours
    // here.
    const QList<Chart> charts = {
        {"Act_RegionAnalyse", "401", QStringLiteral("地区分布分析"), false, true, Art::Pie, QStringLiteral("客户按地区的分布"), false, &AnalysisWindows::openRegionAnalyse},
        {"Act_CustLevelAnalyse", "403", QStringLiteral("客户级别分析"), false, true, Art::Pie, QStringLiteral("客户按级别的分布"), true, &AnalysisWindows::openCustLevelAnalyse},
        {"Act_CustStyleAnalyse", nullptr, QStringLiteral("客户类型分析"), true, false, Art::None, {}, false, &AnalysisWindows::openCustStyleAnalyse},
        {"Act_CustOriginAnalyse", "404", QStringLiteral("客户来源分析"), false, false, Art::None, {}, false, &AnalysisWindows::openCustOriginAnalyse},
        {"Act_CustStateAnalyse", "405", QStringLiteral("客户状态分析"), false, false, Art::None, {}, false, &AnalysisWindows::openCustStateAnalyse},
        {"Act_CustVocationAnalyse", "406", QStringLiteral("客户行业分析"), false, false, Art::None, {}, false, &AnalysisWindows::openCustVocationAnalyse},
        {"Act_OperateOriginAnalyse", "408", QStringLiteral("业务来源分析"), false, true, Art::Pie, QStringLiteral("业务按来源的分布"), true, &AnalysisWindows::openOperateOriginAnalyse},
        {"Act_OperateStyleAnalyse", "409", QStringLiteral("业务类型分析"), false, true, Art::Bars, QStringLiteral("业务按类型的分布"), false, &AnalysisWindows::openOperateStyleAnalyse},
        {"Act_OperateSortAnalyse", "410", QStringLiteral("业务排行榜"), false, true, Art::Ranking, QStringLiteral("业务金额排行"), true, &AnalysisWindows::openOperateSortAnalyse},
        {"Act_CustomerSortAnalyse", "411", QStringLiteral("客户排行榜"), false, true, Art::Ranking, QStringLiteral("客户业务金额排行"), false, &AnalysisWindows::openCustomerSortAnalyse},
        {"Act_OperaterSortAnalyse", "413", QStringLiteral("业务员绩效排行榜"), false, true, Art::Ranking, QStringLiteral("业务员业绩排行"), false, &AnalysisWindows::openOperaterSortAnalyse},
    };
    for (const Chart &ch : charts) {
        // The separator is added before the command, so it splits this entry from the one above.
        if (ch.sepBefore)
            table.separator();
        Command &c = table.add(QString::fromLatin1(ch.name), ch.caption, QStringLiteral("图表分析"),
                               QStringLiteral("图表分析-") + ch.caption);
        // Only entries with a code are gated by a right; Act_CustStyleAnalyse has none and is also
        // hidden.
        if (ch.code)
            c.needsRight(QString::fromLatin1(ch.code));
        c.hidden = ch.hidden;
        if (ch.onNav)
            c.onNavigation(QStringLiteral("图表分析"), ch.art, ch.hint);
        // Only the member pointer is captured; the AnalysisWindows object is looked up from the
        // shell each time the command runs, not at registration.
        c.effect = [open = ch.open](Shell &shell) { (AnalysisWindows::of(shell).*open)(); };
    }
}
