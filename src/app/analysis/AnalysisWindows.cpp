/*
 * Keeps one AnalysisWindows per main window, found again by its object name among the window
 * parent's direct children, and creates each analysis window on first request. The windows are
 * tracked through QPointer, so a deleted window is made anew on its next request. Each new window
 * is hidden and wired so that closing it returns the shell to the schedule list.
 */
#include "AnalysisWindows.h"
#include "DistributionWindow.h"
#include "RankingWindow.h"

#include "shell/Shell.h"

namespace {
const QString kPage = QStringLiteral("图表分析");
}

AnalysisWindows &AnalysisWindows::of(Shell &shell)
{
    // Only a direct child with the name the constructor sets is found, so that name must stay as
    // it is for the lookup to return the same instance.
    if (auto *existing = shell.windowParent()->findChild<AnalysisWindows *>(QStringLiteral("AnalysisWindows"), Qt::FindDirectChildrenOnly))
        return *existing;
    // The new object is a child of the window parent, which owns it, so the returned reference
    // lives as long as that parent.
    return *new AnalysisWindows(shell);
}

AnalysisWindows::AnalysisWindows(Shell &shell) : QObject(shell.windowParent()), m_shell(shell)
{
    setObjectName(QStringLiteral("AnalysisWindows"));
}

void AnalysisWindows::adopt(AnalysisWindow *window)
{
    window->hide();
    connect(window, &HostedWindow::closeRequested, this, [this] {
        m_shell.setNavigationPage(kPage);
        m_shell.returnToSchedule();
    });
}

DistributionWindow *AnalysisWindows::distribution(Distribution::Member member)
{
    if (member == Distribution::Member::Country)
        member = Distribution::Member::Region; // one window for both lists
    // operator[] inserts a null pointer on first use, and the pointer also reads null after its
    // window is deleted, so both cases build a new window. Country and Region share Region's slot.
    QPointer<DistributionWindow> &w = m_distributions[static_cast<int>(member)];
    if (!w) {
        w = new DistributionWindow(member, m_shell.windowParent());
        adopt(w);
    }
    return w;
}

RankingWindow *AnalysisWindows::ranking(Rankings::Member member)
{
    QPointer<RankingWindow> &w = m_rankings[static_cast<int>(member)];
    if (!w) {
        w = new RankingWindow(member, m_shell.windowParent());
        adopt(w);
    }
    return w;
}

CustStyleWindow *AnalysisWindows::custStyle()
{
    if (!m_custStyle) {
        m_custStyle = new CustStyleWindow(m_shell.windowParent());
        adopt(m_custStyle);
    }
    return m_custStyle;
}

void AnalysisWindows::open(AnalysisWindow *window)
{
    // The dates are reset on every open, not only the first, so a reopened window shows the last
    // 30 days again. Windows without date inputs ignore this.
    window->presetPeriod();
    m_shell.host(window, kPage);
}

void AnalysisWindows::openRegionAnalyse() { open(distribution(Distribution::Member::Region)); }
void AnalysisWindows::openCustLevelAnalyse() { open(distribution(Distribution::Member::CustLevel)); }
void AnalysisWindows::openCustStyleAnalyse() { open(custStyle()); }
void AnalysisWindows::openCustOriginAnalyse() { open(distribution(Distribution::Member::CustOrigin)); }
void AnalysisWindows::openCustStateAnalyse() { open(distribution(Distribution::Member::CustState)); }
void AnalysisWindows::openCustVocationAnalyse() { open(distribution(Distribution::Member::CustVocation)); }
void AnalysisWindows::openOperateOriginAnalyse() { open(distribution(Distribution::Member::OperateOrigin)); }
void AnalysisWindows::openOperateStyleAnalyse() { open(distribution(Distribution::Member::OperateType)); }
void AnalysisWindows::openOperateSortAnalyse() { open(ranking(Rankings::Member::Operations)); }
void AnalysisWindows::openCustomerSortAnalyse() { open(ranking(Rankings::Member::Customers)); }
void AnalysisWindows::openOperaterSortAnalyse() { open(ranking(Rankings::Member::Operaters)); }
