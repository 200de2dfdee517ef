/*
 * Builds the three ranking windows, each picked by a Rankings::Member that fixes its caption,
 * object name and selectors. The constructor puts the ranking table inside the chart. refresh()
 * computes the result, then feeds the summary, the bar chart and the table from the same ranked
 * rows.
 */
#include "RankingWindow.h"
#include "AnalysisChart.h"
#include "RankingModel.h"

#include "CommandRunner.h"
#include "session/Settings.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QTreeView>

using Rankings::Member;

QString RankingWindow::caption(Member member)
{
    switch (member) {
    case Member::Operations: return QStringLiteral("业务排行榜");
    case Member::Customers: return QStringLiteral("客户排行榜");
    case Member::Operaters: return QStringLiteral("业务员绩效排行榜");
    }
    // An enum value outside the switch gives an empty caption.
    return QString();
}

QString RankingWindow::objectNameOf(Member member)
{
    switch (member) {
    case Member::Operations: return QStringLiteral("frmOperateSortAnalyse");
    case Member::Customers: return QStringLiteral("frmCustomerSortAnalyse");
    case Member::Operaters: return QStringLiteral("frmOperaterSortAnalyse");
    }
    return QString();
}

RankingWindow::RankingWindow(Member member, QWidget *parent)
    : AnalysisWindow(objectNameOf(member), caption(member), QStringLiteral("请选择时间段分析："), true, parent)
    , m_member(member)
    , m_table(new RankingModel(this))
{
    addPeriodInputs();
    // The salesperson ranking has no income/expense selector.
    if (member != Member::Operaters)
        addKindInput();
    selectors()->addStretch();
    m_tableView = newRankingView(m_table, chart());
    chart()->useTable(m_tableView);
    // The array is indexed by the member's integer value, so its order has to follow the enum's
    // order.
    static const QString names[] = {QStringLiteral("业务"), QStringLiteral("客户"), QStringLiteral("业务员")};
    chart()->setMeasure(QStringLiteral("金额"), QStringLiteral("元"), names[static_cast<int>(member)]);
}

void RankingWindow::refresh()
{
    CommandRunner::guarded(this, [this] {
        const Analysis::Result result = Rankings::refresh(m_member, period(), kind());
        showSummary(result.lines);
        const QList<AnalysisChart::Item> ranked = AnalysisChart::fromRows(result.chart);
        // The setting is read once, so the chart and the table agree on how many rows get their
        // own bar. The rows after that are summed in the table.
        const int bars = Settings::rankingBars();
        chart()->showBars(result.title, ranked, bars);
        m_table->setRows(ranked, bars);
    });
}
