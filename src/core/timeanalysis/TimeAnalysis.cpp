#include "TimeAnalysis.h"

#include "db/Database.h"
#include "db/Sql.h"

#include <QSqlQuery>

namespace TimeAnalysis {
namespace {

const QString kQuarterNames[4] = {QStringLiteral("第一季度"), QStringLiteral("第二季度"), QStringLiteral("第三季度"),
                                  QStringLiteral("第四季度")};

// A condition with the values it binds, so the pieces of one statement can be combined.
struct Where {
    QString text;
    QVariantMap params;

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
    return {QStringLiteral("%1 >= :Month1 AND %1 <= :Month2").arg(month),
            {{QStringLiteral("Month1"), quarter * 3 - 2}, {QStringLiteral("Month2"), quarter * 3}}};
}

Where between(const QString &column, const QDate &from, const QDate &to)
{
    const SqlDialect &d = Database::dialect();
    return {column + QStringLiteral(" BETWEEN :CreateDate1 AND :CreateDate2"),
            {{QStringLiteral("CreateDate1"), d.toDb(from, ColType::Date)},
             {QStringLiteral("CreateDate2"), d.toDb(to, ColType::Date)}}};
}

Where ofKind(Kind kind, const QString &column = QStringLiteral("InOrOut"))
{
    return {column + QStringLiteral(" = :InOrOut"), {{QStringLiteral("InOrOut"), kindText(kind)}}};
}

QVariant customers(const Where &where)
{
    return Sql::scalar(QStringLiteral("SELECT count(CustID) FROM tblCustomers WHERE ") + where.text, where.params);
}

QVariant operations(const Where &where)
{
    return Sql::scalar(QStringLiteral("SELECT count(OperateID) FROM tblOperates WHERE ") + where.text, where.params);
}

QVariant amount(const Where &where)
{
    return Sql::scalar(QStringLiteral("SELECT sum(RMB) FROM tblOperates WHERE ") + where.text, where.params);
}

QString count(const QVariant &v) { return figureText(v) + QStringLiteral(" 个"); }
QString yuan(const QVariant &v) { return figureText(v) + QStringLiteral(" 元"); }

// The pie: one slice per customer with operations of the kind under the condition.
QList<Slice> slices(const Where &period, Kind kind)
{
    const Where where = period && ofKind(kind, QStringLiteral("tblOperates.InOrOut"));
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT tblOperates.CustID, tblCustomers.CustName, sum(tblOperates.RMB) AS sumIn "
                                           "FROM tblOperates INNER JOIN tblCustomers ON tblOperates.CustID = tblCustomers.CustID "
                                           "WHERE ") + where.text +
                                QStringLiteral(" GROUP BY tblOperates.CustID, tblCustomers.CustName ORDER BY tblOperates.CustID"),
                            where.params);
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
    if (value.isNull() || !value.isValid())
        return {};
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
    if (total.isNull() || t == 0)
        return {};
    return QString::number(part * 100 / t, 'g', 15).left(5);
}

QString currentYearText() { return QString::number(QDate::currentDate().year()); }

Result yearRun(int year, Kind kind)
{
    const QString y = QString::number(year);
    const QString created = QStringLiteral("CreateDate");
    Result r;
    r.lines << y + QStringLiteral("年度新增客户数量： ") + count(customers(inYear(created, year)));
    r.lines << QStringLiteral("其中：");
    for (int q = 1; q <= 4; ++q)
        r.lines << QStringLiteral("    ") + kQuarterNames[q - 1] + QStringLiteral("：") +
                       count(customers(inYear(created, year) && inQuarter(created, q)));
    r.lines << QString();
    r.lines << y + QStringLiteral("年度新增业务数量： ") + count(operations(inYear(created, year)));
    for (Kind k : {Kind::Income, Kind::Expense}) {
        const QVariant total = amount(inYear(created, year) && ofKind(k));
        r.lines << (k == Kind::Income ? QStringLiteral("收入合同金额总计：") : QStringLiteral("支出合同金额总计：")) + yuan(total);
        r.lines << QStringLiteral("其中：");
        for (int q = 1; q <= 4; ++q) {
            const Where quarter = inYear(created, year) && inQuarter(created, q) && ofKind(k);
            r.lines << QStringLiteral("    ") + kQuarterNames[q - 1] + QStringLiteral("：") + count(operations(quarter));
            const QVariant sum = amount(quarter);
            r.lines << QStringLiteral("        合同金额合计：") + yuan(sum);
            const QString ratio = sum.isNull() ? QString() : ratioText(sum.toDouble(), total);
            if (!ratio.isEmpty())
                r.lines << QStringLiteral("        占总金额比率：") + ratio + QStringLiteral("%");
        }
        r.lines << QString();
    }
    r.slices = slices(inYear(QStringLiteral("tblOperates.CreateDate"), year), kind);
    r.title = y + QStringLiteral("年度") + analysisSuffix(kind);
    return r;
}

Result quarterRun(int year, int quarter, Kind kind)
{
    const QString y = QString::number(year);
    const QString q = QString::number(quarter);
    const QString created = QStringLiteral("CreateDate");
    const Where inQ = inYear(created, year) && inQuarter(created, quarter);
    Result r;
    r.lines << y + QStringLiteral("年度") + q + QStringLiteral("季度新增客户数量： ") + count(customers(inQ)) << QString();
    r.lines << y + QStringLiteral("年度新增业务数量： ") + count(operations(inYear(created, year))) << QString();
    const QVariant incomeTotal = amount(inYear(created, year) && ofKind(Kind::Income));
    r.lines << QStringLiteral("收入合同金额总计：") + yuan(incomeTotal) << QString();
    const QVariant expenseTotal = amount(inYear(created, year) && ofKind(Kind::Expense));
    r.lines << QStringLiteral("支出合同金额总计：") + yuan(expenseTotal) << QString();
    r.lines << y + QStringLiteral("年度") + q + QStringLiteral("季度新增业务数量： ") + count(operations(inQ));
    r.lines << QStringLiteral("其中：");
    for (Kind k : {Kind::Income, Kind::Expense}) {
        const bool income = k == Kind::Income;
        const QVariant sum = amount(inQ && ofKind(k));
        r.lines << (income ? QStringLiteral("收入合同金额合计：") : QStringLiteral("支出合同金额合计：")) + yuan(sum);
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
    const Where period = between(QStringLiteral("CreateDate"), from, to);
    Result r;
    r.lines << fromText + QStringLiteral(" 至 ") + toText + QStringLiteral(" 间：");
    r.lines << QStringLiteral("新增客户数量： ") + count(customers(period)) << QString();
    r.lines << QStringLiteral("新增业务数量： ") + count(operations(period)) << QStringLiteral("其中：");
    r.lines << QStringLiteral("收入合同金额合计：") + yuan(amount(period && ofKind(Kind::Income))) << QString();
    r.lines << QStringLiteral("支出合同金额合计：") + yuan(amount(period && ofKind(Kind::Expense))) << QString();
    r.slices = slices(between(QStringLiteral("tblOperates.CreateDate"), from, to), kind);
    r.title = fromText + QStringLiteral("至") + toText + analysisSuffix(kind);
    return r;
}

} // namespace TimeAnalysis
