/*
 * Computes the figures of the distribution analyses. The Analysis helpers count customers and
 * operations, total amounts, and format numbers and shares. The Distribution functions count or
 * sum facts per entry of a lookup list such as regions or operation types. A Member picks its
 * list, fact table and joined code column from one table of definitions. The Result builders at
 * the end run the queries, write the text lines, choose the chart rows and set the title, each
 * keeping one Analysis::Progress alive throughout and calling step() between statements.
 */
#include "Distribution.h"
#include "AnalysisProgress.h"

#include "db/Database.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"

#include <QSqlQuery>
#include <array>
#include <cmath>

namespace {
// Both bounds are whole days; an invalid date binds NULL, so the period matches nothing.
QVariantMap periodParams(const Analysis::Period &p)
{
    const SqlDialect &d = Database::dialect();
    return {{QStringLiteral(":CreateDate1"), d.toDb(p.from, ColType::Date)},
            {QStringLiteral(":CreateDate2"), d.toDb(p.to, ColType::Date)}};
}
} // namespace

namespace Analysis {

QString kindText(Kind kind) { return kind == Kind::Income ? QStringLiteral("收款") : QStringLiteral("付款"); }

QString periodColumn(const QString &column, const Period &period)
{
    // A unary + leaves the value as it is but keeps SQLite from using an index on the column. It
    // is added only off PostgreSQL and only when the period spans more than 62 days: bounds 63
    // days apart give "+CreateDate", 62 apart give "CreateDate".
    const bool scan = !Database::dialect().isPostgres() && period.from.isValid() && period.to.isValid()
        && period.from.daysTo(period.to) > 62;
    return scan ? QLatin1Char('+') + column : column;
}

QString numberText(const QVariant &value)
{
    // NULL and invalid values show as an empty text.
    if (value.isNull() || !value.isValid())
        return QString();
    bool ok = false;
    const double d = value.toDouble(&ok); // NUMERIC may arrive as text from the server engine
    if (!ok)
        return value.toString();
    // Up to 15 significant digits without a fixed number of decimals, e.g. 1234.5 stays "1234.5".
    return QString::number(d, 'g', 15);
}

QString shareText(const QVariant &part, const QVariant &total)
{
    const double t = total.toDouble();
    // There is no share without a usable total: a NULL, zero or infinite total gives an empty
    // text.
    if (total.isNull() || t == 0.0 || !std::isfinite(t))
        return QString();
    // The percentage is cut, not rounded, to four characters: 1 of 3 gives 33.333… and shows
    // "33.3", 2 of 3 shows "66.6", and 1 of 1 shows "100".
    return QString::number(part.toDouble() * 100.0 / t, 'g', 15).left(4);
}

namespace {

const QString kBetween = QStringLiteral("CreateDate between :CreateDate1 and :CreateDate2");

} // namespace

QVariant customerCount(const Period *period)
{
    // Without a period every customer counts; with one, only those whose CreateDate lies between
    // both bounds, inclusive.
    if (!period)
        return Sql::scalar(QStringLiteral("select Count(CustID) as sumIn from tblCustomers"));
    return Sql::scalar(QStringLiteral("select Count(CustID) as sumIn from tblCustomers where ") + kBetween,
                       periodParams(*period));
}

QVariant operationCount(const Period *period)
{
    if (!period)
        return Sql::scalar(QStringLiteral("select Count(OperateID) as sumIn from tblOperates"));
    return Sql::scalar(QStringLiteral("select Count(OperateID) as sumIn from tblOperates where ") + kBetween,
                       periodParams(*period));
}

QVariant amountTotal(Kind kind, const Period *period)
{
    QVariantMap params{{QStringLiteral(":Kind"), kindText(kind)}};
    QString sql = QStringLiteral("select sum(RMB) as sumIn from tblOperates where InorOut=:Kind");
    if (period) {
        sql += QStringLiteral(" and (") + kBetween + QLatin1Char(')');
        params.insert(periodParams(*period));
    }
    return Sql::scalar(sql, params);
}

OperationTotals operationTotals(const Period *period)
{
    // One parameter per use: a name bound twice is not portable across the drivers.
    QVariantMap params;
    // Each use gets the next free name from the map's size: the Income figures bind :K0 to :K2,
    // the Expense ones :K3 to :K5.
    const auto of = [&params](Kind k, const QString &column, const QString &fn) {
        const QString name = QStringLiteral(":K%1").arg(params.size());
        params.insert(name, kindText(k));
        return QStringLiteral("%1(case when InorOut=%2 then %3 end)").arg(fn, name, column);
    };
    // Column order is the count, then for each kind its sum of RMB, largest RMB and largest
    // CompactAmount; the reads below rely on it.
    QStringList figures{QStringLiteral("count(OperateID)")};
    for (Kind k : {Kind::Income, Kind::Expense})
        figures << of(k, QStringLiteral("RMB"), QStringLiteral("sum")) << of(k, QStringLiteral("RMB"), QStringLiteral("max"))
                << of(k, QStringLiteral("CompactAmount"), QStringLiteral("max"));
    QString sql = QStringLiteral("select ") + figures.join(QLatin1Char(',')) + QStringLiteral(" from tblOperates");
    if (period) {
        sql += QStringLiteral(" where ") + periodColumn(QStringLiteral("CreateDate"), *period)
            + QStringLiteral(" between :CreateDate1 and :CreateDate2");
        params.insert(periodParams(*period));
    }
    QSqlQuery q = Sql::exec(sql, params);
    OperationTotals t;
    // With no row the totals stay empty QVariants, which numberText shows as empty text.
    if (!q.next())
        return t;
    t.count = q.value(0);
    for (int k = 0; k < 2; ++k) {
        // Kind k's three figures start at column 1 + 3k: for Expense (k = 1) the sum is column 4
        // and the maxima are columns 5 and 6.
        t.sum[k] = q.value(1 + 3 * k);
        t.maxRmb[k] = q.value(2 + 3 * k);
        t.maxCompact[k] = q.value(3 + 3 * k);
    }
    return t;
}

} // namespace Analysis

namespace Distribution {

using Analysis::Kind;
using Analysis::Period;
using Analysis::Result;
using Analysis::Row;

namespace {

// One lookup list and where its codes are used: its table, code, name and colour columns, then the
// fact table and that table's code column.
struct ListDef {
    const char *table;
    const char *id;
    const char *name;
    const char *color;
    const char *fact;       // tblCustomers or tblOperates
    const char *factColumn; // the code column joined
};

const ListDef &defOf(Member m)
{
    static const ListDef defs[] = {
        {"tblCustDist", "DistID", "DistName", "DistColor", "tblCustomers", "DistID"},
        {"tblCountry", "CountryID", "CountryName", "CountryColor", "tblCustomers", "CountryID"},
        {"tblCustLevel", "LevelID", "LevelName", "LevelColor", "tblCustomers", "LevelID"},
        {"tblCustOrigin", "OriginID", "OriginName", "OriginColor", "tblCustomers", "OriginID"},
        {"tblCustState", "StateID", "StateName", "StateColor", "tblCustomers", "StateID"},
        {"tblVocation", "VocationID", "VocationName", "VocationColor", "tblCustomers", "VocationID"},
        {"tblOperateOrigin", "OriginID", "OriginName", "OriginColor", "tblOperates", "OriginID"},
        {"tblOperateType", "TypeID", "TypeName", "TypeColor", "tblOperates", "TypeID"},
    };
    // Indexed by the Member's integer value, so the entries must stay in the order of Member.
    return defs[static_cast<int>(m)];
}

QString L(const char *s) { return QString::fromLatin1(s); }

QList<Row> rowsOf(QSqlQuery &q)
{
    QList<Row> out;
    // Columns arrive as code, name, measure and colour; the first two become text and the others
    // are kept as read.
    while (q.next())
        out << Row{q.value(0).toString(), q.value(1).toString(), q.value(2), q.value(3)};
    return out;
}

// Every entry of the list with the measure of its facts. A period keeps only entries that have
// facts in it. The facts are grouped by code first and only then joined to the list: joined the
// other way round, the engine walks the facts entry by entry through the code index.
QList<Row> perEntry(Member member, const QString &measure, bool isCount, const Period *period)
{
    const ListDef &d = defOf(member);
    const QString t = L(d.table), f = L(d.fact);
    // The facts subquery yields one row per code: the code and the measure of its facts.
    QString facts = QStringLiteral("select %1.%2 as code, %3 as m from %1").arg(f, L(d.factColumn), measure);
    QVariantMap params;
    if (period) {
        facts += QStringLiteral(" where %1 between :CreateDate1 and :CreateDate2")
                     .arg(Analysis::periodColumn(f + QStringLiteral(".CreateDate"), *period));
        params = periodParams(*period);
    }
    facts += QStringLiteral(" group by %1.%2").arg(f, L(d.factColumn));
    // Without a period every entry shows, one without facts with a count of 0 or an empty sum.
    const QString sql = QStringLiteral("select %1.%2, %1.%3, %4 as sumIn, %1.%5 from %1 %6 join (%7) x on x.code=%1.%2"
                                       " order by %1.%2")
                            .arg(t, L(d.id), L(d.name),
                                 period || !isCount ? QStringLiteral("x.m") : QStringLiteral("coalesce(x.m, 0)"),
                                 L(d.color), period ? QStringLiteral("inner") : QStringLiteral("left outer"), facts);
    // With a period the join is inner and keeps only entries with facts. Without one the left
    // outer join keeps every entry, and only a count turns NULL into 0. A region without customers
    // thus shows 0, while an empty sum stays NULL.
    QSqlQuery q = Sql::exec(sql, params);
    return rowsOf(q);
}

// Operations joined to their existing customer and its list entry, grouped by the entry's code
// before the join to the list (see perEntry): per kind, the entries that have operations of it
// with their sums of RMB, read in one pass.
std::array<QList<Row>, 2> amountsPerCustomerEntry(Member member)
{
    const ListDef &d = defOf(member);
    const QString t = L(d.table);
    QString facts = QStringLiteral("select tblCustomers.%1 as code").arg(L(d.factColumn));
    QVariantMap params;
    for (Kind k : {Kind::Income, Kind::Expense}) {
        // Two names per kind, one for the sum and one for the count: :K0 and :K1 for Income, :K2
        // and :K3 for Expense.
        const QString name = QStringLiteral(":K%1").arg(params.size());
        const QString name2 = QStringLiteral(":K%1").arg(params.size() + 1);
        params.insert(name, Analysis::kindText(k));
        params.insert(name2, Analysis::kindText(k));
        facts += QStringLiteral(", sum(case when tblOperates.InorOut=%1 then tblOperates.RMB end) as s%3,"
                                " count(case when tblOperates.InorOut=%2 then 1 end) as n%3")
                     .arg(name, name2, QString::number(static_cast<int>(k)));
    }
    // The inner join leaves out operations whose customer does not exist.
    facts += QStringLiteral(" from tblOperates inner join tblCustomers on tblOperates.CustID=tblCustomers.CustID"
                            " group by tblCustomers.%1")
                 .arg(L(d.factColumn));
    // Result columns: code 0, name 1, colour 2, then x.*: code 3, the first kind's sum 4 and count
    // 5, the second kind's sum 6 and count 7.
    const QString sql = QStringLiteral("select %1.%2, %1.%3, %1.%4, x.* from (%5) x inner join %1 on %1.%2=x.code"
                                       " order by %1.%2")
                            .arg(t, L(d.id), L(d.name), L(d.color), facts);
    QSqlQuery q = Sql::exec(sql, params);
    std::array<QList<Row>, 2> out;
    // An entry is listed for a kind only when it has at least one operation of that kind, even if
    // their RMB sum is NULL.
    while (q.next())
        for (int k = 0; k < 2; ++k)
            if (q.value(5 + 2 * k).toLongLong() > 0)
                out[k] << Row{q.value(0).toString(), q.value(1).toString(), q.value(4 + 2 * k), q.value(2)};
    return out;
}

// Operations per entry of their existing customer's list; only entries with operations.
QList<Row> operationsPerCustomerEntry(Member member)
{
    const ListDef &d = defOf(member);
    const QString t = L(d.table);
    // count(tblOperates.CustID) counts the operations with a customer, grouped by the customer's
    // list code.
    const QString facts = QStringLiteral("select tblCustomers.%1 as code, count(tblOperates.CustID) as m from tblOperates"
                                         " inner join tblCustomers on tblOperates.CustID=tblCustomers.CustID"
                                         " group by tblCustomers.%1")
                              .arg(L(d.factColumn));
    QSqlQuery q = Sql::exec(QStringLiteral("select %1.%2, %1.%3, x.m as sumIn, %1.%4 from (%5) x inner join %1"
                                           " on %1.%2=x.code order by %1.%2")
                                .arg(t, L(d.id), L(d.name), L(d.color), facts));
    return rowsOf(q);
}

// A NULL count or amount leaves the number out but keeps the unit.
QString countLine(const QString &prefix, const QVariant &n) { return prefix + Analysis::numberText(n) + QStringLiteral(" 个"); }
QString amountLine(const QString &prefix, const QVariant &v) { return prefix + Analysis::numberText(v) + QStringLiteral(" 元"); }

void entryCountLines(QStringList &lines, const QList<Row> &rows)
{
    for (const Row &r : rows)
        lines << countLine(QStringLiteral("  ") + r.label + QStringLiteral("："), r.value);
}

const QString kOf = QStringLiteral("其中：");

} // namespace

QStringList modeTexts() { return {modeText(Mode::Customers), modeText(Mode::Operations), modeText(Mode::Amounts)}; }

QString modeText(Mode mode)
{
    switch (mode) {
    case Mode::Customers: return QStringLiteral("按客户数量分析");
    case Mode::Operations: return QStringLiteral("按业务数量分析");
    case Mode::Amounts: return QStringLiteral("按合同金额分析");
    }
    // Reached only with a value outside the three modes.
    return QString();
}

QList<Row> customersPerCategory(Member member, const Period *period)
{
    return perEntry(member, QStringLiteral("count(tblCustomers.CustID)"), true, period);
}

QList<Row> operationsPerCustomerCategory(Member member) { return operationsPerCustomerEntry(member); }

QList<Row> amountsPerCustomerCategory(Member member, Kind kind)
{
    // Both kinds are read in one query, and the other kind is dropped.
    return amountsPerCustomerEntry(member)[static_cast<int>(kind)];
}

QList<Row> operationsPerCategory(Member member, const Period *period)
{
    return perEntry(member, QStringLiteral("count(tblOperates.OperateID)"), true, period);
}

QList<Row> amountsPerCategory(Member member, const Period &period)
{
    return perEntry(member, QStringLiteral("sum(tblOperates.RMB)"), false, &period);
}

Result region(bool country)
{
    const Analysis::Progress progress;
    Result r;
    // No step(): the progress covers this single statement.
    r.chart = customersPerCategory(country ? Member::Country : Member::Region);
    r.title = country ? QStringLiteral("国家分布分析") : QStringLiteral("地区分布分析");
    return r;
}

Result customerMode(Member member, Mode mode, Kind kind)
{
    Analysis::Progress progress;
    Result r;
    QStringList &lines = r.lines;
    switch (mode) {
    case Mode::Customers:
        // Each block is the total, a blank line and "其中：", then one indented line per list entry.
        lines << countLine(QStringLiteral("客户数量总计： "), Analysis::customerCount()) << QString() << kOf;
        progress.step();
        r.chart = customersPerCategory(member);
        entryCountLines(lines, r.chart);
        r.title = modeText(mode);
        break;
    case Mode::Operations:
        lines << countLine(QStringLiteral("业务数量总计："), Analysis::operationCount()) << QString() << kOf;
        progress.step();
        r.chart = operationsPerCustomerCategory(member);
        entryCountLines(lines, r.chart);
        r.title = modeText(mode);
        break;
    case Mode::Amounts: {
        // The customer-origin window names "其中：" once, before both kind blocks.
        const bool ofOnce = member == Member::CustOrigin;
        lines << countLine(QStringLiteral("客户数量总计： "), Analysis::customerCount()) << QString();
        if (ofOnce)
            lines << kOf;
        progress.step();
        const Analysis::OperationTotals totals = Analysis::operationTotals();
        progress.step();
        const std::array<QList<Row>, 2> perKind = amountsPerCustomerEntry(member);
        for (Kind k : {Kind::Income, Kind::Expense}) {
            // Shares are taken of the kind's total over all operations. The entries count only
            // operations with an existing customer and list entry, so the shares need not add up
            // to 100%.
            const QVariant total = totals.sum[static_cast<int>(k)];
            lines << amountLine(k == Kind::Income ? QStringLiteral("收入合同金额总计：") : QStringLiteral("支出合同金额总计："), total)
                  << QString();
            if (!ofOnce)
                lines << kOf;
            for (const Row &row : perKind[static_cast<int>(k)])
                lines << amountLine(QStringLiteral("  ") + row.label + QStringLiteral("："), row.value)
                      << QStringLiteral("    所占比率：") + Analysis::shareText(row.value, total) + QStringLiteral("%")
                      << QString();
        }
        // The lines cover both kinds, but the chart shows only the kind asked for.
        r.chart = perKind[static_cast<int>(kind)];
        r.title = kind == Kind::Income ? QStringLiteral("按收入合同金额分析") : QStringLiteral("按支出合同金额分析");
        break;
    }
    }
    return r;
}

namespace {
void periodHead(QStringList &lines, const Period &p)
{
    lines << QString() << p.fromText + QStringLiteral(" 至") << p.toText + QStringLiteral(" 期间：");
}
} // namespace

Result customerPeriod(Member member, const Period &period)
{
    Analysis::Progress progress;
    Result r;
    QStringList &lines = r.lines;
    // First the all-time counts per entry, then the same block for the period; only the period's
    // rows go to the chart.
    lines << countLine(QStringLiteral("客户数量总计： "), Analysis::customerCount()) << QString() << kOf;
    progress.step();
    entryCountLines(lines, customersPerCategory(member));
    progress.step();
    periodHead(lines, period);
    lines << countLine(QStringLiteral("客户数量总计："), Analysis::customerCount(&period)) << QString() << kOf;
    progress.step();
    r.chart = customersPerCategory(member, &period);
    entryCountLines(lines, r.chart);
    // The title's ending is chosen by member: one text for CustVocation, another for every other
    // member.
    r.title = period.fromText + QStringLiteral("至") + period.toText
        + (member == Member::CustVocation ? QStringLiteral("期间客户行业分析") : QStringLiteral("期间客户状态分析"));
    return r;
}

Result operationPeriod(Member member, const Period &period)
{
    Analysis::Progress progress;
    Result r;
    QStringList &lines = r.lines;
    // Writes the count and both amount totals of one span, nullptr meaning all time; t.sum[0] is
    // Income and t.sum[1] Expense, in the order operationTotals fills them.
    const auto totals = [&lines, &progress](const Period *p, const QString &countPrefix) {
        const Analysis::OperationTotals t = Analysis::operationTotals(p);
        progress.step();
        lines << countLine(countPrefix, t.count) << QString()
              << amountLine(QStringLiteral("收入合同金额总计："), t.sum[0]) << QString()
              << amountLine(QStringLiteral("支出合同金额总计："), t.sum[1]) << QString() << kOf;
    };
    totals(nullptr, QStringLiteral("业务数量总计： "));
    entryCountLines(lines, operationsPerCategory(member));
    progress.step();
    periodHead(lines, period);
    totals(&period, QStringLiteral("业务数量总计："));
    // The period's counts are read once and used for the lines and, for members other than
    // OperateType, as the chart.
    const QList<Row> inPeriod = operationsPerCategory(member, &period);
    progress.step();
    entryCountLines(lines, inPeriod);
    const bool type = member == Member::OperateType;
    // For OperateType the chart shows the period's RMB sums per type instead of counts.
    r.chart = type ? amountsPerCategory(member, period) : inPeriod;
    r.title = period.fromText + QStringLiteral("至") + period.toText
        + (type ? QStringLiteral("期间业务类型分析") : QStringLiteral("期间业务来源分析"));
    return r;
}

} // namespace Distribution
