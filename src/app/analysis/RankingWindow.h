#pragma once
#include "DistributionWindow.h"

#include "analysis/Rankings.h"

class QTreeView;
class RankingModel;

// One of the three ranking windows (frmOperateSortAnalyse, frmCustomerSortAnalyse,
// frmOperaterSortAnalyse): the totals and maxima, and the operations, customers or
// salespeople of the period, highest first: a bar for each of the first ones (as many as the
// setting Settings::rankingBars()) and, under the chart, the table of all of them with the
// rest summed.
class RankingWindow : public AnalysisWindow
{
    Q_OBJECT
public:
    explicit RankingWindow(Rankings::Member member, QWidget *parent = nullptr);

    Rankings::Member member() const { return m_member; }
    RankingModel *table() const { return m_table; }
    QTreeView *tableView() const { return m_tableView; }
    void refresh() override;

    static QString caption(Rankings::Member member);
    static QString objectNameOf(Rankings::Member member);

private:
    Rankings::Member m_member;
    RankingModel *m_table;
    QTreeView *m_tableView;
};
