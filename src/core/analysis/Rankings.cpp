/*
 * Builds the ranking window's refresh. It first gives summary figures over the whole operation
 * table, then the same figures over the period, then one ranked list chosen by member. Each list
 * is a single select over tblOperates joined to customers or salespeople, restricted by
 * periodKind's condition and bound through params, and turned into Rows by rows. refresh reads the
 * operation totals twice, once without and once with the period, and steps the progress between
 * the reads.
 */
#include "Rankings.h"
#include "AnalysisProgress.h"

#include "db/Database.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"

#include <QSqlQuery>

namespace Rankings {

using Analysis::Kind;
using Analysis::Period;
using Analysis::Result;
using Analysis::Row;

namespace {

// The three names match those used in periodKind and in maxAmount's period form, so this one map
// serves every period statement here; the dialect converts both bounds to the database's date
// form.
QVariantMap params(const Period &p, Kind kind)
{
    const SqlDialect &d = Database::dialect();
    return {{QStringLiteral(":CreateDate1"), d.toDb(p.from, ColType::Date)},
            {QStringLiteral(":CreateDate2"), d.toDb(p.to, ColType::Date)},
            {QStringLiteral(":Kind"), Analysis::kindText(kind)}};
}

// Columns 0, 1 and 2 become id, label and value in select order, and colour stays null, so every
// select here must list id, label and figure first.
QList<Row> rows(const QString &sql, const QVariantMap &values)
{
    QSqlQuery q = Sql::exec(sql, values);
    QList<Row> out;
    while (q.next())
        out << Row{q.value(0).toString(), q.value(1).toString(), q.value(2), QVariant()};
    return out;
}

// The period and kind condition of the ranked rows (see Analysis::periodColumn).
QString periodKind(const Period &p)
{
    // InorOut goes through periodColumn as well, so over a period longer than two months neither
    // column's index drives the scan.
    return QStringLiteral(" where (%1 between :CreateDate1 and :CreateDate2) and %2=:Kind")
        .arg(Analysis::periodColumn(QStringLiteral("tblOperates.CreateDate"), p),
             Analysis::periodColumn(QStringLiteral("tblOperates.InorOut"), p));
}

} // namespace

QVariant maxAmount(MaxOf column, Kind kind, const Period *period)
{
    // The column name is pasted rather than bound because a column cannot be a parameter, and only
    // the two fixed literals can reach it.
    QString sql = QStringLiteral("select max(%1) as maxIn from tblOperates where InorOut=:Kind")
                      .arg(column == MaxOf::CompactAmount ? QStringLiteral("CompactAmount") : QStringLiteral("RMB"));
    QVariantMap values{{QStringLiteral(":Kind"), Analysis::kindText(kind)}};
    if (period) {
        sql += QStringLiteral(" and (CreateDate between :CreateDate1 and :CreateDate2)");
        // Replacing values loses nothing, because params binds :Kind again along with both bounds.
        values = params(*period, kind);
    }
    return Sql::scalar(sql, values);
}

// Counts every OperaterID row in tblOperaters, whether or not that salesperson has operations.
QVariant operaterCount() { return Sql::scalar(QStringLiteral("select count(OperaterID) as sumIn from tblOperaters")); }

// The inner join drops operations whose customer is missing, and the list is ordered by RMB with
// the largest first.
QList<Row> operations(const Period &period, Kind kind)
{
    return rows(QStringLiteral("select tblOperates.OperateID, tblOperates.OperateTitle, tblOperates.RMB"
                               " from tblOperates inner join tblCustomers on tblOperates.CustID=tblCustomers.CustID")
                    + periodKind(period) + QStringLiteral(" order by tblOperates.RMB desc"),
                params(period, kind));
}

QList<Row> customers(const Period &period, Kind kind)
{
    // Grouping by both CustID and CustName lets the name be selected alongside sum(RMB), giving
    // one row per customer.
    return rows(QStringLiteral("select tblOperates.CustID, tblCustomers.CustName, sum(tblOperates.RMB) as sumIn"
                               " from tblOperates inner join tblCustomers on tblOperates.CustID=tblCustomers.CustID")
                    + periodKind(period)
                    + QStringLiteral(" group by tblOperates.CustID, tblCustomers.CustName order by sum(tblOperates.RMB) desc"),
                params(period, kind));
}

QList<Row> operaters(const Period &period)
{
    // Always bound with Kind::Income, so salespeople are ranked by income operations only.
    return rows(QStringLiteral("select tblOperates.OperaterID, tblOperaters.Name, sum(tblOperates.RMB) as sumIn"
                               " from tblOperates inner join tblOperaters on tblOperates.OperaterID=tblOperaters.OperaterID")
                    + periodKind(period)
                    + QStringLiteral(" group by tblOperates.OperaterID, tblOperaters.Name order by sum(tblOperates.RMB) desc"),
                params(period, Kind::Income));
}

Result refresh(Member member, const Period &period, Kind kind)
{
    using Analysis::numberText;
    Analysis::Progress progress;
    Result r;
    QStringList &lines = r.lines;
    // Each add appends two items, the text and a blank. For example, head "客户数量总计： ", value 12 and
    // unit " 个" give "客户数量总计： 12 个" followed by an empty line.
    const auto add = [&lines](const QString &head, const QVariant &value, const QString &unit) {
        lines << head + numberText(value) + unit << QString();
    };
    const QString units = QStringLiteral(" 个"), yuan = QStringLiteral(" 元");
    const QString maxHead = QStringLiteral("    最高合同金额：");

    const Analysis::OperationTotals all = Analysis::operationTotals();
    progress.step();
    // Only the salesperson ranking shows the salesperson count. The customer count appears for
    // Customers and Operaters but not for Operations, so the progress takes two steps for
    // Operations and three for the others.
    if (member == Member::Operaters)
        add(QStringLiteral("业务人员数量总计： "), operaterCount(), QStringLiteral(" 人次"));
    if (member != Member::Operations) {
        add(QStringLiteral("客户数量总计： "), Analysis::customerCount(), units);
        progress.step();
    }
    add(QStringLiteral("业务数量总计： "), all.count, units);

    // The operation ranking's all-time maximum is of the contract in its own currency.
    for (int k : {0, 1}) {
        add(k == 0 ? QStringLiteral("收入合同金额总计：") : QStringLiteral("支出合同金额总计："), all.sum[k], yuan);
        add(maxHead, member == Member::Operations ? all.maxCompact[k] : all.maxRmb[k], yuan);
    }

    // These three lines have no blank between them: a heading, the from text with " 至", and the to
    // text with " 期间：".
    lines << QStringLiteral("其中：") << period.fromText + QStringLiteral(" 至") << period.toText + QStringLiteral(" 期间：");
    const Analysis::OperationTotals inPeriod = Analysis::operationTotals(&period);
    progress.step();
    add(QStringLiteral("业务数量总计："), inPeriod.count, units);
    for (int k : {0, 1}) {
        add(k == 0 ? QStringLiteral("收入合同金额总计：") : QStringLiteral("支出合同金额总计："), inPeriod.sum[k], yuan);
        // Within the period the maximum is always RMB, even for the operation ranking, unlike the
        // all-time maximum above.
        add(maxHead, inPeriod.maxRmb[k], yuan);
    }

    // The title joins the date texts with "至" and no spaces, unlike the summary lines.
    const QString span = period.fromText + QStringLiteral("至") + period.toText;
    const bool income = kind == Kind::Income;
    switch (member) {
    case Member::Operations:
        r.chart = operations(period, kind);
        r.title = span + (income ? QStringLiteral("期间收入业务排行榜") : QStringLiteral("期间支出业务排行榜"));
        break;
    case Member::Customers:
        r.chart = customers(period, kind);
        r.title = span + (income ? QStringLiteral("期间客户收入排行榜") : QStringLiteral("期间客户支出排行榜"));
        break;
    case Member::Operaters:
        r.chart = operaters(period);
        r.title = span + QStringLiteral("期间业务人员绩效排行榜");
        break;
    }
    return r;
}

} // namespace Rankings
