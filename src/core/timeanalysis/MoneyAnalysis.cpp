/*
 * Reads the data behind two money charts and formats their figures. The income/expense trend gives
 * daily totals of one kind over a date range, and the fund allocation gives the open amount of
 * each receivable or payable. Each reader runs one bound statement through Sql::exec and turns its
 * rows into plain structs, with stored values converted by SqlDialect::fromDb. The title helpers
 * and valueText are pure functions, and nothing is shared between calls.
 */
#include "MoneyAnalysis.h"

#include "analysis/AnalysisProgress.h"

#include "db/Database.h"
#include "db/Sql.h"

#include <QLocale>
#include <QSqlQuery>

namespace MoneyAnalysis {

QList<TrendPoint> trend(const QDate &from, const QDate &to, TimeAnalysis::Kind kind)
{
    // The dialect turns both dates into the engine's stored form, and BETWEEN keeps both bounds
    // in.
    const SqlDialect &d = Database::dialect();
    const Analysis::Progress progress;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT tblOperates.CreateDate, sum(tblOperates.RMB) AS sumIn FROM tblOperates "
                                           "WHERE tblOperates.CreateDate BETWEEN :CreateDate1 AND :CreateDate2 "
                                           "AND tblOperates.InOrOut = :InOrOut "
                                           "GROUP BY tblOperates.CreateDate ORDER BY tblOperates.CreateDate"),
                            {{QStringLiteral("CreateDate1"), d.toDb(from, ColType::Date)},
                             {QStringLiteral("CreateDate2"), d.toDb(to, ColType::Date)},
                             {QStringLiteral("InOrOut"), TimeAnalysis::kindText(kind)}});
    QList<TrendPoint> out;
    // Days without an operation of the kind have no point, so the list can have gaps; a null sum
    // reads as 0.
    while (q.next())
        out.append({SqlDialect::fromDb(q.value(0), ColType::Date).toDate(), q.value(1).toDouble()});
    return out;
}

QString trendTitle(const QString &fromText, const QString &toText, TimeAnalysis::Kind kind)
{
    // For example, "2026-01-01", "2026-03-31" and Income give "2026-01-01至2026-03-31收入趋势分析"; every
    // other kind gets the expense suffix.
    return fromText + QStringLiteral("至") + toText +
           (kind == TimeAnalysis::Kind::Income ? QStringLiteral("收入趋势分析") : QStringLiteral("支出趋势分析"));
}

QList<AllocationBar> allocation(DataModule::Direction direction)
{
    // The open amounts of the receivables and payables lists (amount minus the sum of the
    // sub-items, operations with sub-items and an existing customer only), with the sub-items
    // summed per operation before the join: the lists' statement groups every joined sub-item
    // row by all the operation's columns, twice as slow for the two columns drawn here.
    const Analysis::Progress progress;
    // The inner joins drop operations without sub-items and those whose CustID matches no
    // customer. The first ORDER BY key is false (0) for a real surplus, so null surpluses sort
    // last on every engine.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT o.OperateID, o.OperateTitle, o.RMB - d.settled AS surplus "
                                           "FROM (SELECT OperateID, sum(RMB) AS settled FROM tblOperateDetail "
                                           "GROUP BY OperateID) d "
                                           "INNER JOIN tblOperates o ON o.OperateID = d.OperateID "
                                           "INNER JOIN tblCustomers c ON c.CustId = o.CustID "
                                           "WHERE o.InOrOut = :InOrOut "
                                           "ORDER BY (o.RMB - d.settled IS NULL), o.RMB - d.settled DESC, o.OperateID"),
                            {{QStringLiteral("InOrOut"), DataModule::directionText(direction)}});
    QList<AllocationBar> out;
    while (q.next()) {
        const QVariant surplus = q.value(2);
        // A null surplus stays an invalid QVariant, so an empty amount can be told apart from a
        // zero surplus.
        out.append({q.value(0).toString(), q.value(1).toString(),
                    surplus.isNull() ? QVariant() : QVariant(SqlDialect::fromDb(surplus, ColType::Money).toDouble())});
    }
    return out;
}

QString allocationTitle(DataModule::Direction direction)
{
    return direction == DataModule::Direction::Receivable ? QStringLiteral("应收账款分析") : QStringLiteral("应付账款分析");
}

QString valueText(double value)
{
    // With English grouping, 1234.5 becomes "1,234.500" and then "1,234.5", and 3.0 becomes "3".
    // Trimming stops at the dot, so "100.000" keeps its zeros as "100". A tiny negative such as
    // -0.0004 ends as "-0" and is shown as "0".
    QString text = QLocale(QLocale::English).toString(value, 'f', 3);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace MoneyAnalysis
