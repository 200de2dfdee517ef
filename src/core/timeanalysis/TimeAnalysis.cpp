/*
 * Builds the summary lines and pie slices of the time analysis for a year, a quarter or a date
 * range. Each run combines small Where conditions, made of SQL text with the values it binds, over
 * the CreateDate column. It runs grouped or aggregate statements on tblCustomers and tblOperates
 * and formats the returned figures through figureText, ratioText and the unit helpers. The slice
 * statement is built last, from a condition on the operations' qualified date column. Nothing is
 * kept between runs.
 */
#include "TimeAnalysis.h"

#include "analysis/AnalysisProgress.h"

#include "db/Database.h"
#include "db/Sql.h"

#include <QSqlQuery>

namespace TimeAnalysis {
namespace {

// Indexed by quarter minus one.
const QString kQuarterNames[4] = {QStringLiteral("第一季度"), QStringLiteral("第二季度"), QStringLiteral("第三季度"),
                                  QStringLiteral("第四季度")};

// A condition with the values it binds, so the pieces of one statement can be combined.
struct Where {
    QString text;
    QVariantMap params;

    // The parts are joined with a bare AND and no parentheses, and QVariantMap::insert overwrites
    // equal keys. The two conditions must therefore use different placeholder names, as
    // :CreateYear and :Month1/:Month2 do.
    Where operator&&(const Where &other) const
    {
        Where out{text + QStringLiteral(" AND ") + other.text, params};
        out.params.insert(other.params);
        return out;
    }
};

Where inYear(const QString &column, int year)
{
    return {Database::dialect().yearOf(column) + QStringLiteral(" = :CreateYear"), {{QStringLiteral("CreateYear"), year}}};
}

// Quarters are month ranges of the calendar year, tested on the month number.
Where inQuarter(const QString &column, int quarter)
{
    const QString month = Database::dialect().monthOf(column);
    // Quarter 2 binds months 4 to 6; %1 stands for the month expression in both tests.
    return {QStringLiteral("%1 >= :Month1 AND %1 <= :Month2").arg(month),
            {{QStringLiteral("Month1"), quarter * 3 - 2}, {QStringLiteral("Month2"), quarter * 3}}};
}

Where between(const QString &column, const QDate &from, const QDate &to)
{
    const SqlDialect &d = Database::dialect();
    // Both bounds are included.
    return {column + QStringLiteral(" BETWEEN :CreateDate1 AND :CreateDate2"),
            {{QStringLiteral("CreateDate1"), d.toDb(from, ColType::Date)},
             {QStringLiteral("CreateDate2"), d.toDb(to, ColType::Date)}}};
}

QVariant customers(const Where &where)
{
    // The condition's column is read on tblCustomers, so it must exist there. The count comes back
    // as the engine typed it.
    return Sql::scalar(QStringLiteral("SELECT count(CustID) FROM tblCustomers WHERE ") + where.text, where.params);
}

// Operations under the condition and, per kind, the sum of their RMB, in one pass: a statement
// per figure would read the table once per figure.
struct Totals {
    QVariant count;
    // Index 0 is Income and index 1 is Expense. A sum is null when no operation of that kind under
    // the condition has an RMB.
    QVariant sum[2]; // by Kind
};

QString kindSum(Kind kind, QVariantMap &params)
{
    // Income and Expense get Kind0 and Kind1, so both sums can share one parameter map.
    const QString name = QStringLiteral("Kind%1").arg(static_cast<int>(kind));
    params.insert(name, kindText(kind));
    return QStringLiteral("sum(CASE WHEN InOrOut = :%1 THEN RMB END)").arg(name);
}

Totals totals(const Where &where)
{
    // Copied, so the extra kind parameters never reach the caller's Where.
    QVariantMap params = where.params;
    const QString sql = QStringLiteral("SELECT count(OperateID), %1, %2 FROM tblOperates WHERE ")
                            .arg(kindSum(Kind::Income, params), kindSum(Kind::Expense, params)) +
                        where.text;
    QSqlQuery q = Sql::exec(sql, params);
    Totals t;
    // An aggregate without GROUP BY returns one row even when nothing matches. The fields stay
    // invalid only if no row is read.
    if (q.next()) {
        t.count = q.value(0);
        t.sum[0] = q.value(1);
        t.sum[1] = q.value(2);
    }
    return t;
}

// The quarter (1..4) of a date column, from its month number.
QString quarterOf(const QString &column)
{
    // Integer division of month + 2 by 3: months 1 to 3 give 1, 4 to 6 give 2, and 12 gives 14 / 3
    // = 4.
    return QStringLiteral("(%1 + 2) / 3").arg(Database::dialect().monthOf(column));
}

// An empty figure leaves just the unit, as in " 个".
QString count(const QVariant &v) { return figureText(v) + QStringLiteral(" 个"); }
QString yuan(const QVariant &v) { return figureText(v) + QStringLiteral(" 元"); }

// The pie: one slice per customer with operations of the kind under the condition. The kind is
// tested inside the sums rather than in the condition, and the operations are summed per
// customer before the join: otherwise the engine walks half the table through the kind's index.
// The grouping key is an expression so that the engine reads the year's rows in table order and
// sorts them, rather than visiting every operation through the customer index (three times slower).
QList<Slice> slices(const Where &period, Kind kind)
{
    // The same kind is bound under two names because each placeholder appears once in the
    // statement.
    QVariantMap params = period.params;
    params.insert(QStringLiteral("Kind0"), kindText(kind));
    params.insert(QStringLiteral("Kind1"), kindText(kind));
    // x.n > 0 drops customers who only have operations of the other kind. A customer whose
    // operations of this kind all lack an amount still gets a slice, and its null sum reads as 0.
    // The join drops CustIDs without a customer, and slices come ordered by CustID.
    QSqlQuery q = Sql::exec(
        QStringLiteral("SELECT x.CustID, tblCustomers.CustName, x.sumIn FROM (SELECT tblOperates.CustID || '' AS CustID, "
                       "sum(CASE WHEN tblOperates.InOrOut = :Kind0 THEN tblOperates.RMB END) AS sumIn, "
                       "count(CASE WHEN tblOperates.InOrOut = :Kind1 THEN 1 END) AS n FROM tblOperates WHERE ") +
            period.text +
            QStringLiteral(" GROUP BY tblOperates.CustID || '') x INNER JOIN tblCustomers ON x.CustID = tblCustomers.CustID "
                           "WHERE x.n > 0 ORDER BY x.CustID"),
        params);
    QList<Slice> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()});
    return out;
}

QString analysisSuffix(Kind kind)
{
    return kind == Kind::Income ? QStringLiteral("收入业务分析") : QStringLiteral("支出业务分析");
}

} // namespace

QString kindText(Kind kind) { return kind == Kind::Income ? QStringLiteral("收款") : QStringLiteral("付款"); }
QString kindCaption(Kind kind) { return kind == Kind::Income ? QStringLiteral("收入") : QStringLiteral("支出"); }

QString figureText(const QVariant &value)
{
    // A null or invalid figure gives an empty string, which the lines show as a bare unit.
    if (value.isNull() || !value.isValid())
        return {};
    // Integer types are written whole. Everything else goes through double with 15 significant
    // digits, so decimal text "1234.50" shows as "1234.5".
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        // Engines return sums as floating or decimal text; both are shown the same way.
        return QString::number(value.toDouble(), 'g', 15);
    }
}

QString ratioText(double part, const QVariant &total)
{
    const double t = total.toDouble();
    // A null total reads as 0, but it is tested on its own as well, so both give an empty ratio.
    if (total.isNull() || t == 0)
        return {};
    // This cuts the text rather than rounding it. 1 of 3 gives "33.3333333333333", which becomes
    // "33.33", and 2 of 3 gives "66.66". 1 of 8 stays "12.5".
    return QString::number(part * 100 / t, 'g', 15).left(5);
}

QString currentYearText() { return QString::number(QDate::currentDate().year()); }

// Runs three statements (customers per quarter, operations per quarter and kind, and the year's
// totals), then the slices. It builds the lines from the cached arrays in a fixed order.
Result yearRun(int year, Kind kind)
{
    Analysis::Progress progress;
    const QString y = QString::number(year);
    const QString created = QStringLiteral("CreateDate");
    const Where inY = inYear(created, year);
    // The year's figures per quarter come from one grouped statement per table, not from a
    // statement per quarter and figure.
    qint64 customersOf[5] = {};
    {
        // GROUP BY 1 groups on the first selected column, the quarter expression. The year
        // condition supplies the only parameter.
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1, count(CustID) FROM tblCustomers WHERE %2 GROUP BY 1")
                                    .arg(quarterOf(created), inY.text),
                                inY.params);
        // Rows whose quarter reads outside 1 to 4, for example a null month read as 0, are
        // skipped.
        while (q.next())
            if (const int quarter = q.value(0).toInt(); quarter >= 1 && quarter <= 4)
                customersOf[quarter] += q.value(1).toLongLong();
    }
    progress.step();
    // Per quarter and kind: operations and the sum of their RMB (null when none has an amount).
    QVariant operationsOf[5][2], sumOf[5][2];
    {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1, InOrOut, count(OperateID), sum(RMB) FROM tblOperates WHERE %2 "
                                               "GROUP BY 1, 2")
                                    .arg(quarterOf(created), inY.text),
                                inY.params);
        while (q.next()) {
            const int quarter = q.value(0).toInt();
            const QString kindOf = q.value(1).toString();
            // InOrOut values other than the two kind texts give -1 and are left out of the
            // quarters. The year's count from totals still includes them.
            const int k = kindOf == kindText(Kind::Income) ? 0 : kindOf == kindText(Kind::Expense) ? 1 : -1;
            if (k >= 0 && quarter >= 1 && quarter <= 4) {
                operationsOf[quarter][k] = q.value(2);
                sumOf[quarter][k] = q.value(3);
            }
        }
    }
    progress.step();
    const Totals yearTotals = totals(inY);
    progress.step();

    Result r;
    // The four quarter counts are summed as qint64, so the result prints as a whole number.
    r.lines << y + QStringLiteral("年度新增客户数量： ") +
                   count(customersOf[1] + customersOf[2] + customersOf[3] + customersOf[4]);
    r.lines << QStringLiteral("其中：");
    for (int q = 1; q <= 4; ++q)
        r.lines << QStringLiteral("    ") + kQuarterNames[q - 1] + QStringLiteral("：") + count(customersOf[q]);
    r.lines << QString();
    r.lines << y + QStringLiteral("年度新增业务数量： ") + count(yearTotals.count);
    for (Kind k : {Kind::Income, Kind::Expense}) {
        const int ki = static_cast<int>(k);
        const QVariant total = yearTotals.sum[ki];
        r.lines << (k == Kind::Income ? QStringLiteral("收入合同金额总计：") : QStringLiteral("支出合同金额总计：")) + yuan(total);
        r.lines << QStringLiteral("其中：");
        for (int q = 1; q <= 4; ++q) {
            // A quarter without operations of the kind shows "0 个" rather than a bare unit.
            const QVariant n = operationsOf[q][ki].isValid() ? operationsOf[q][ki] : QVariant(0);
            r.lines << QStringLiteral("    ") + kQuarterNames[q - 1] + QStringLiteral("：") + count(n);
            const QVariant sum = sumOf[q][ki];
            r.lines << QStringLiteral("        合同金额合计：") + yuan(sum);
            // The ratio line is left out when the quarter has no sum or the year's total is empty
            // or zero.
            const QString ratio = sum.isNull() ? QString() : ratioText(sum.toDouble(), total);
            if (!ratio.isEmpty())
                r.lines << QStringLiteral("        占总金额比率：") + ratio + QStringLiteral("%");
        }
        r.lines << QString();
    }
    // The same year condition, on the operations' qualified date column.
    r.slices = slices(inYear(QStringLiteral("tblOperates.CreateDate"), year), kind);
    r.title = y + QStringLiteral("年度") + analysisSuffix(kind);
    return r;
}

Result quarterRun(int year, int quarter, Kind kind)
{
    const QString y = QString::number(year);
    const QString q = QString::number(quarter);
    const QString created = QStringLiteral("CreateDate");
    // The year and quarter pieces use distinct placeholders, so && merges them without
    // overwriting.
    const Where inQ = inYear(created, year) && inQuarter(created, quarter);
    Analysis::Progress progress;
    // The year's totals are the base of the quarter's ratios, and the quarter's totals give its
    // own figures.
    const Totals yearTotals = totals(inYear(created, year));
    progress.step();
    const Totals quarterTotals = totals(inQ);
    progress.step();
    Result r;
    // Customers are counted on their own CreateDate within the quarter.
    r.lines << y + QStringLiteral("年度") + q + QStringLiteral("季度新增客户数量： ") + count(customers(inQ)) << QString();
    progress.step();
    r.lines << y + QStringLiteral("年度新增业务数量： ") + count(yearTotals.count) << QString();
    const QVariant incomeTotal = yearTotals.sum[0];
    r.lines << QStringLiteral("收入合同金额总计：") + yuan(incomeTotal) << QString();
    const QVariant expenseTotal = yearTotals.sum[1];
    r.lines << QStringLiteral("支出合同金额总计：") + yuan(expenseTotal) << QString();
    r.lines << y + QStringLiteral("年度") + q + QStringLiteral("季度新增业务数量： ") + count(quarterTotals.count);
    r.lines << QStringLiteral("其中：");
    for (Kind k : {Kind::Income, Kind::Expense}) {
        const bool income = k == Kind::Income;
        const QVariant sum = quarterTotals.sum[static_cast<int>(k)];
        r.lines << (income ? QStringLiteral("收入合同金额合计：") : QStringLiteral("支出合同金额合计：")) + yuan(sum);
        // The ratio is taken against the year's sum of the same kind: a quarter income of 250
        // against a year's 1000 gives "25".
        const QString ratio = sum.isNull() ? QString() : ratioText(sum.toDouble(), income ? incomeTotal : expenseTotal);
        if (!ratio.isEmpty())
            r.lines << (income ? QStringLiteral("占年总收入金额比率：") : QStringLiteral("占年总支出金额比率：")) + ratio +
                           QStringLiteral("%");
        r.lines << QString();
    }
    const QString opDate = QStringLiteral("tblOperates.CreateDate");
    r.slices = slices(inYear(opDate, year) && inQuarter(opDate, quarter), kind);
    r.title = y + QStringLiteral("年度第") + q + QStringLiteral("季度") + analysisSuffix(kind);
    return r;
}

Result rangeRun(const QDate &from, const QDate &to, const QString &fromText, const QString &toText, Kind kind)
{
    // The bare column name serves both the customers count and the operations totals.
    const Where period = between(QStringLiteral("CreateDate"), from, to);
    Analysis::Progress progress;
    Result r;
    // The texts are only displayed; the statements bind from and to as dates.
    r.lines << fromText + QStringLiteral(" 至 ") + toText + QStringLiteral(" 间：");
    r.lines << QStringLiteral("新增客户数量： ") + count(customers(period)) << QString();
    progress.step();
    const Totals t = totals(period);
    progress.step();
    r.lines << QStringLiteral("新增业务数量： ") + count(t.count) << QStringLiteral("其中：");
    r.lines << QStringLiteral("收入合同金额合计：") + yuan(t.sum[0]) << QString();
    r.lines << QStringLiteral("支出合同金额合计：") + yuan(t.sum[1]) << QString();
    r.slices = slices(between(QStringLiteral("tblOperates.CreateDate"), from, to), kind);
    r.title = fromText + QStringLiteral("至") + toText + analysisSuffix(kind);
    return r;
}

} // namespace TimeAnalysis
