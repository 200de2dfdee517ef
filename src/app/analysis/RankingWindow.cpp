#include "RankingWindow.h"
#include "AnalysisChart.h"

#include "CommandRunner.h"

#include <QHBoxLayout>

using Rankings::Member;

QString RankingWindow::caption(Member member)
{
    switch (member) {
    case Member::Operations: return QStringLiteral("业务排行榜");
    case Member::Customers: return QStringLiteral("客户排行榜");
    case Member::Operaters: return QStringLiteral("业务员绩效排行榜");
    }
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
{
    addPeriodInputs();
    if (member != Member::Operaters)
        addKindInput();
    selectors()->addStretch();
}

void RankingWindow::refresh()
{
    CommandRunner::guarded(this, [this] {
        const Analysis::Result result = Rankings::refresh(m_member, period(), kind());
        showSummary(result.lines);
        chart()->showBars(result.title, AnalysisChart::fromRows(result.chart));
    });
}
