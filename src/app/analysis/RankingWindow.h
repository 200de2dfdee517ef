#pragma once
#include "DistributionWindow.h"

#include "analysis/Rankings.h"

// One of the three ranking windows (frmOperateSortAnalyse, frmCustomerSortAnalyse,
// frmOperaterSortAnalyse): a bar per operation, customer or salesperson of the period, highest
// first, beside the totals and maxima.
class RankingWindow : public AnalysisWindow
{
    Q_OBJECT
public:
    explicit RankingWindow(Rankings::Member member, QWidget *parent = nullptr);

    Rankings::Member member() const { return m_member; }
    void refresh() override;

    static QString caption(Rankings::Member member);
    static QString objectNameOf(Rankings::Member member);

private:
    Rankings::Member m_member;
};
