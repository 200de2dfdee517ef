#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>

#include "analysis/Distribution.h"
#include "analysis/Rankings.h"

class AnalysisWindow;
class CustStyleWindow;
class DistributionWindow;
class RankingWindow;
class Shell;

// The distribution and ranking windows of one main window, each made on first use and living
// as long as it. Every open*() is one main-window command's effect after its log line and
// right check: it hosts the window on the "图表分析" page (the date-range windows first get the
// period from today minus 30 days to today) and computes nothing; "关闭" returns to the
// schedule list with the navigation left on "图表分析".
class AnalysisWindows : public QObject
{
    Q_OBJECT
public:
    static AnalysisWindows &of(Shell &shell);

    void openRegionAnalyse();        // Act_RegionAnalyse
    void openCustLevelAnalyse();     // Act_CustLevelAnalyse
    void openCustStyleAnalyse();     // Act_CustStyleAnalyse (hidden menu entry; computes nothing)
    void openCustOriginAnalyse();    // Act_CustOriginAnalyse
    void openCustStateAnalyse();     // Act_CustStateAnalyse
    void openCustVocationAnalyse();  // Act_CustVocationAnalyse
    void openOperateOriginAnalyse(); // Act_OperateOriginAnalyse
    void openOperateStyleAnalyse();  // Act_OperateStyleAnalyse
    void openOperateSortAnalyse();   // Act_OperateSortAnalyse
    void openCustomerSortAnalyse();  // Act_CustomerSortAnalyse
    void openOperaterSortAnalyse();  // Act_OperaterSortAnalyse

    DistributionWindow *distribution(Distribution::Member member);
    RankingWindow *ranking(Rankings::Member member);
    CustStyleWindow *custStyle();

private:
    explicit AnalysisWindows(Shell &shell);
    void open(AnalysisWindow *window);
    void adopt(AnalysisWindow *window);

    Shell &m_shell;
    QHash<int, QPointer<DistributionWindow>> m_distributions;
    QHash<int, QPointer<RankingWindow>> m_rankings;
    QPointer<CustStyleWindow> m_custStyle;
};
