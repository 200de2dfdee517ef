#pragma once
#include "db/DataModule.h"
#include "timeanalysis/TimeAnalysis.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

// The income/expense trend (daily totals over a period) and the fund allocation (outstanding
// amount of every open receivable or payable, largest first). Reads only; values are bound.
namespace MoneyAnalysis {

struct TrendPoint {
    QDate day;
    double value = 0;
};

// One point per creation day that has operations of the kind, in date order; both bounds in.
QList<TrendPoint> trend(const QDate &from, const QDate &to, TimeAnalysis::Kind kind);
QString trendTitle(const QString &fromText, const QString &toText, TimeAnalysis::Kind kind);

struct AllocationBar {
    QString operateId;
    QString title;   // OperateTitle, the bar's label
    QVariant surplus; // amount minus the settled sub-items; null when the amount is empty
};

// The open amounts of the receivables / payables lists, largest outstanding amount first (empty
// amounts last, ties by operation code).
QList<AllocationBar> allocation(DataModule::Direction direction);
QString allocationTitle(DataModule::Direction direction); // "应收账款分析" / "应付账款分析"

// "#,##0.###": grouped thousands, at most three decimals.
QString valueText(double value);

} // namespace MoneyAnalysis
