#include "Distribution.h"

#include "db/Database.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"

#include <QSqlQuery>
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

QString numberText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    bool ok = false;
    const double d = value.toDouble(&ok); // NUMERIC may arrive as text from the server engine
    if (!ok)
        return value.toString();
    return QString::number(d, 'g', 15);
}

QString shareText(const QVariant &part, const QVariant &total)
{
    const double t = total.toDouble();
    if (total.isNull() || t == 0.0 || !std::isfinite(t))
        return QString();
    return QString::number(part.toDouble() * 100.0 / t, 'g', 15).left(4);
}

namespace {

const QString kBetween = QStringLiteral("CreateDate between :CreateDate1 and :CreateDate2");

} // namespace

QVariant customerCount(const Period *period)
{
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

} // namespace Analysis

namespace Distribution {

using Analysis::Kind;
using Analysis::Period;
using Analysis::Result;
using Analysis::Row;

namespace {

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
    return defs[static_cast<int>(m)];
}

QString L(const char *s) { return QString::fromLatin1(s); }

QList<Row> rowsOf(QSqlQuery &q)
{
    QList<Row> out;
    while (q.next())
        out << Row{q.value(0).toString(), q.value(1).toString(), q.value(2), q.value(3)};
    return out;
}

// Every entry of the list with the measure of its facts. A period keeps only entries that have
// facts in it (the condition is on the fact side of the outer join).
QList<Row> perEntry(Member member, const QString &measure, const Period *period)
{
    const ListDef &d = defOf(member);
    const QString t = L(d.table), f = L(d.fact);
    QString sql = QStringLiteral("select %1.%2, %1.%3, %4 as sumIn, %1.%5 from %1 left outer join %6 on %6.%7=%1.%2")
                      .arg(t, L(d.id), L(d.name), measure, L(d.color), f, L(d.factColumn));
    QVariantMap params;
    if (period) {
        sql += QStringLiteral(" where %1.CreateDate between :CreateDate1 and :CreateDate2").arg(f);
        params = periodParams(*period);
    }
    sql += QStringLiteral(" group by %1.%2, %1.%3, %1.%4 order by %1.%2").arg(t, L(d.id), L(d.name), L(d.color));
    QSqlQuery q = Sql::exec(sql, params);
    return rowsOf(q);
}

// Operations joined to their existing customer and its list entry; only entries with operations.
QList<Row> perCustomerEntry(Member member, const QString &measure, const Kind *kind)
{
    const ListDef &d = defOf(member);
    const QString t = L(d.table);
    QString sql = QStringLiteral("select %1.%2, %1.%3, %4 as sumIn, %1.%5 from (tblOperates inner join tblCustomers"
                                 " on tblOperates.CustID=tblCustomers.CustID) inner join %1 on tblCustomers.%6=%1.%2")
                      .arg(t, L(d.id), L(d.name), measure, L(d.color), L(d.factColumn));
    QVariantMap params;
    if (kind) {
        sql += QStringLiteral(" where tblOperates.InorOut=:Kind");
        params.insert(QStringLiteral(":Kind"), Analysis::kindText(*kind));
    }
    sql += QStringLiteral(" group by %1.%2, %1.%3, %1.%4 order by %1.%2").arg(t, L(d.id), L(d.name), L(d.color));
    QSqlQuery q = Sql::exec(sql, params);
    return rowsOf(q);
}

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
    return QString();
}

QList<Row> customersPerCategory(Member member, const Period *period)
{
    return perEntry(member, QStringLiteral("count(tblCustomers.CustID)"), period);
}

QList<Row> operationsPerCustomerCategory(Member member)
{
    return perCustomerEntry(member, QStringLiteral("count(tblOperates.CustID)"), nullptr);
}

QList<Row> amountsPerCustomerCategory(Member member, Kind kind)
{
    return perCustomerEntry(member, QStringLiteral("sum(tblOperates.RMB)"), &kind);
}

QList<Row> operationsPerCategory(Member member, const Period *period)
{
    return perEntry(member, QStringLiteral("count(tblOperates.OperateID)"), period);
}

QList<Row> amountsPerCategory(Member member, const Period &period)
{
    return perEntry(member, QStringLiteral("sum(tblOperates.RMB)"), &period);
}

Result region(bool country)
{
    Result r;
    r.chart = customersPerCategory(country ? Member::Country : Member::Region);
    r.title = country ? QStringLiteral("国家分布分析") : QStringLiteral("地区分布分析");
    return r;
}

Result customerMode(Member member, Mode mode, Kind kind)
{
    Result r;
    QStringList &lines = r.lines;
    switch (mode) {
    case Mode::Customers:
        lines << countLine(QStringLiteral("客户数量总计： "), Analysis::customerCount()) << QString() << kOf;
        entryCountLines(lines, customersPerCategory(member));
        r.chart = customersPerCategory(member);
        r.title = modeText(mode);
        break;
    case Mode::Operations:
        lines << countLine(QStringLiteral("业务数量总计："), Analysis::operationCount()) << QString() << kOf;
        entryCountLines(lines, operationsPerCustomerCategory(member));
        r.chart = operationsPerCustomerCategory(member);
        r.title = modeText(mode);
        break;
    case Mode::Amounts: {
        // The customer-origin window names "其中：" once, before both kind blocks.
        const bool ofOnce = member == Member::CustOrigin;
        lines << countLine(QStringLiteral("客户数量总计： "), Analysis::customerCount()) << QString();
        if (ofOnce)
            lines << kOf;
        for (Kind k : {Kind::Income, Kind::Expense}) {
            const QVariant total = Analysis::amountTotal(k);
            lines << amountLine(k == Kind::Income ? QStringLiteral("收入合同金额总计：") : QStringLiteral("支出合同金额总计："), total)
                  << QString();
            if (!ofOnce)
                lines << kOf;
            for (const Row &row : amountsPerCustomerCategory(member, k))
                lines << amountLine(QStringLiteral("  ") + row.label + QStringLiteral("："), row.value)
                      << QStringLiteral("    所占比率：") + Analysis::shareText(row.value, total) + QStringLiteral("%")
                      << QString();
        }
        r.chart = amountsPerCustomerCategory(member, kind);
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
    Result r;
    QStringList &lines = r.lines;
    lines << countLine(QStringLiteral("客户数量总计： "), Analysis::customerCount()) << QString() << kOf;
    entryCountLines(lines, customersPerCategory(member));
    periodHead(lines, period);
    lines << countLine(QStringLiteral("客户数量总计："), Analysis::customerCount(&period)) << QString() << kOf;
    entryCountLines(lines, customersPerCategory(member, &period));
    r.chart = customersPerCategory(member, &period);
    r.title = period.fromText + QStringLiteral("至") + period.toText
        + (member == Member::CustVocation ? QStringLiteral("期间客户行业分析") : QStringLiteral("期间客户状态分析"));
    return r;
}

Result operationPeriod(Member member, const Period &period)
{
    Result r;
    QStringList &lines = r.lines;
    const auto totals = [&lines](const Period *p, const QString &countPrefix) {
        lines << countLine(countPrefix, Analysis::operationCount(p)) << QString()
              << amountLine(QStringLiteral("收入合同金额总计："), Analysis::amountTotal(Kind::Income, p)) << QString()
              << amountLine(QStringLiteral("支出合同金额总计："), Analysis::amountTotal(Kind::Expense, p)) << QString()
              << kOf;
    };
    totals(nullptr, QStringLiteral("业务数量总计： "));
    entryCountLines(lines, operationsPerCategory(member));
    periodHead(lines, period);
    totals(&period, QStringLiteral("业务数量总计："));
    entryCountLines(lines, operationsPerCategory(member, &period));
    const bool type = member == Member::OperateType;
    r.chart = type ? amountsPerCategory(member, period) : operationsPerCategory(member, &period);
    r.title = period.fromText + QStringLiteral("至") + period.toText
        + (type ? QStringLiteral("期间业务类型分析") : QStringLiteral("期间业务来源分析"));
    return r;
}

} // namespace Distribution
