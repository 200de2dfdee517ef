/*
 * Builds the SQL text and bound values of the ageing analysis over DataModule's accounts statement
 * and reads them into record sets. conditions() and dayParams() derive matching parameter names
 * from one prefix. "d" serves the per-customer sums of statement() and params(), "g" the
 * per-operation captions of operationsStatement() and showOperations(), so each statement must be
 * bound with the map of its own prefix. create() and createOperations() build sets over the
 * receivable statement with no values; show() and showOperations() close the set, replace
 * statement and values for the chosen direction and reopen it. overdueStatement() reads
 * tblOperates and tblOperateDetail directly.
 */
#include "AccountAgeing.h"

#include "AccountRules.h"
#include "db/Database.h"
#include "db/LookupCache.h"
#include "db/RecordSet.h"

#include <algorithm>

namespace AccountAgeing {

namespace {

// Upper ends (days overdue, inclusive) of the dated buckets; past the last is "90天以上".
constexpr int kBounds[] = {0, 30, 60, 90};

// The statement's rows, with the operation's salesperson when the list is narrowed to one.
QString source(Direction direction, bool bySalesperson)
{
    // The accounts statement becomes a subquery aliased a, which every column reference here goes
    // through.
    QString from = QStringLiteral("(%1) a").arg(DataModule::accountsStatement(direction));
    // The join needs :OperaterID bound; callers pass bySalesperson exactly when a non-empty
    // operaterId puts it into baseParams.
    if (bySalesperson)
        from += QStringLiteral(" INNER JOIN tblOperates o ON o.OperateID = a.OperateID AND o.OperaterID = :OperaterID");
    return from;
}

QString balanceOf(Direction direction) { return QStringLiteral("a.") + AccountRules::balanceColumn(direction); }

// The due day: the expiry date EndDate, or the sign date WriteDate when EndDate is NULL.
const QString kDue = QStringLiteral("COALESCE(a.EndDate, a.WriteDate)");

// Bucket conditions over the due day, by bound days rather than date arithmetic so both engines
// compare plain dates (and an index on EndDate would stay usable). A row without any date is
// not overdue. Each use of a day has its own name: not every driver takes one name twice.
QStringList conditions(const QString &prefix)
{
    // Example: prefix "d", bucket 2, second bound gives ":d2_1".
    const auto p = [&prefix](int bucket, int n) { return QStringLiteral(":%1%2_%3").arg(prefix).arg(bucket).arg(n); };
    // The five conditions never overlap and together cover every row. They are: due on or after
    // today (or undated), then [today-30, today), [today-60, today-30), [today-90, today-60), and
    // before today-90. So the bucket sums add up to the balance.
    return {QStringLiteral("(%1 IS NULL OR %1 >= %2)").arg(kDue, p(0, 0)),
            QStringLiteral("(%1 < %2 AND %1 >= %3)").arg(kDue, p(1, 0), p(1, 1)),
            QStringLiteral("(%1 < %2 AND %1 >= %3)").arg(kDue, p(2, 0), p(2, 1)),
            QStringLiteral("(%1 < %2 AND %1 >= %3)").arg(kDue, p(3, 0), p(3, 1)),
            QStringLiteral("(%1 < %2)").arg(kDue, p(4, 0))};
}

// Bucket b covers due days in [today - upper(b), today - lower(b)); the names match conditions().
QVariantMap dayParams(const QString &prefix, const QDate &today)
{
    const SqlDialect &d = Database::dialect();
    // Each day is converted by the dialect's toDb as a Date value before it is bound.
    const auto day = [&](int daysBack) { return d.toDb(today.addDays(-daysBack), ColType::Date); };
    const auto name = [&prefix](int bucket, int n) { return QStringLiteral("%1%2_%3").arg(prefix).arg(bucket).arg(n); };
    QVariantMap out;
    out.insert(name(0, 0), day(0));
    for (int b = 1; b <= 3; ++b) {
        // Bucket b takes its later day from bound b-1 and its earlier day from bound b. For b = 2
        // these are today-30 and today-60, so an operation due 45 days ago lands in 31–60天.
        out.insert(name(b, 0), day(kBounds[b - 1]));
        out.insert(name(b, 1), day(kBounds[b]));
    }
    out.insert(name(4, 0), day(kBounds[3]));
    return out;
}

QVariantMap baseParams(Direction direction, const QString &operaterId)
{
    QVariantMap p{{QStringLiteral("InOrOut"), DataModule::directionText(direction)}};
    if (!operaterId.isEmpty())
        p.insert(QStringLiteral("OperaterID"), operaterId);
    return p;
}

QString operationsStatement(Direction direction, bool bySalesperson)
{
    const QStringList when = conditions(QStringLiteral("g"));
    const QStringList captions = bucketCaptions();
    QString ageing = QStringLiteral("CASE");
    for (int b = 0; b < when.size(); ++b)
        ageing += QStringLiteral(" WHEN %1 THEN '%2'").arg(when[b], captions[b]); // our own captions, not user text
    ageing += QStringLiteral(" END");
    // Rows with a zero balance are left out, and so are rows whose balance is NULL, since the
    // comparison is then not true.
    return QStringLiteral("SELECT a.*, %1 AS DueDate, %2 AS Ageing FROM %3 WHERE a.CustID = :CustID AND %4 <> 0")
        .arg(kDue, ageing, source(direction, bySalesperson), balanceOf(direction));
}

} // namespace

QStringList bucketColumns()
{
    return {QStringLiteral("NotDue"), QStringLiteral("Days1to30"), QStringLiteral("Days31to60"),
            QStringLiteral("Days61to90"), QStringLiteral("Over90")};
}

QStringList bucketCaptions()
{
    return {QStringLiteral("未到期"), QStringLiteral("1–30天"), QStringLiteral("31–60天"), QStringLiteral("61–90天"),
            QStringLiteral("90天以上")};
}

QString balanceColumn() { return QStringLiteral("Balance"); }

// Example: 0 or less gives 0, 30 gives 1, 31 gives 2 and 91 gives 4, the same split that
// conditions() makes over due days.
int bucketOf(int daysOverdue)
{
    for (int b = 0; b < 4; ++b)
        if (daysOverdue <= kBounds[b])
            return b;
    return 4;
}

QString logText(Direction direction) { return AccountRules::logText(direction) + QStringLiteral("-账龄分析"); }

QString title(Direction direction) { return AccountRules::caption(direction) + QStringLiteral("账龄分析"); }

QString templateFile() { return QStringLiteral("frAgeing.frf"); }

QString statement(Direction direction, bool bySalesperson)
{
    const QString balance = balanceOf(direction);
    const QStringList when = conditions(QStringLiteral("d"));
    const QStringList columns = bucketColumns();
    QStringList sums;
    // Each bucket sums only the balances whose due day meets its condition; Balance sums them all.
    for (int b = 0; b < when.size(); ++b)
        sums << QStringLiteral("SUM(CASE WHEN %1 THEN %2 ELSE 0 END) AS %3").arg(when[b], balance, columns[b]);
    return QStringLiteral("SELECT a.CustID, a.CustName, %1, SUM(%2) AS %3 FROM %4 GROUP BY a.CustID, a.CustName")
        .arg(sums.join(QStringLiteral(", ")), balance, balanceColumn(), source(direction, bySalesperson));
}

// The due-day expression is rewritten to read tblOperates' own columns, and the limit is written
// into the text as a number.
QString overdueStatement(int limit)
{
    // The accounts statement's rows are operations with at least one sub-item and a known
    // customer; an operation or sub-item sum without amount leaves the balance empty, which the
    // sum skips, as there.
    return QStringLiteral(
               "SELECT c.CustId AS CustID, c.CustName, t.Overdue FROM ("
               "SELECT o.CustID, SUM(o.RMB - s.sumRMB) AS Overdue FROM tblOperates o INNER JOIN "
               "(SELECT OperateID, SUM(RMB) AS sumRMB FROM tblOperateDetail GROUP BY OperateID) s "
               "ON s.OperateID = o.OperateID WHERE o.InOrOut = :InOrOut AND %1 < :overdueFrom GROUP BY o.CustID) t "
               "INNER JOIN tblCustomers c ON c.CustId = t.CustID WHERE t.Overdue > 0 "
               "ORDER BY t.Overdue DESC, c.CustId LIMIT %2")
        .arg(QString(kDue).replace(QStringLiteral("a."), QStringLiteral("o.")))
        .arg(limit);
}

QVariantMap overdueParams(Direction direction, const QDate &today, int days)
{
    // overdueFrom is the day `days` before today; the statement keeps due days strictly before it.
    return {{QStringLiteral("InOrOut"), DataModule::directionText(direction)},
            {QStringLiteral("overdueFrom"), Database::dialect().toDb(today.addDays(-days), ColType::Date)}};
}

QVariantMap params(Direction direction, const QDate &today, const QString &operaterId)
{
    QVariantMap p = baseParams(direction, operaterId);
    p.insert(dayParams(QStringLiteral("d"), today));
    return p;
}

RecordSet *create(QObject *parent)
{
    // Starts as the receivable statement without the salesperson join; show() later replaces the
    // statement and its values.
    auto *rs = RecordSet::fromQuery(statement(Direction::Receivable, false), {}, parent);
    rs->setObjectName(QStringLiteral("qryAgeing"));
    const QStringList money = bucketColumns() << balanceColumn();
    for (const QString &c : money)
        rs->setColumnType(c, ColType::Money);
    rs->setOrderBy(QStringLiteral("CustID"));
    return rs;
}

void show(RecordSet *rows, Direction direction, const QDate &today, const QString &operaterId)
{
    rows->close();
    rows->setSelect(statement(direction, !operaterId.isEmpty()), params(direction, today, operaterId));
    rows->open();
}

RecordSet *createOperations(QObject *parent)
{
    auto *rs = RecordSet::fromQuery(operationsStatement(Direction::Receivable, false), {}, parent);
    rs->setObjectName(QStringLiteral("qryAgeingOperates"));
    // Undated first on both engines (they disagree on where NULLs sort).
    rs->setOrderBy(QStringLiteral("CASE WHEN DueDate IS NULL THEN 0 ELSE 1 END, DueDate, OperateID"));
    return rs;
}

void showOperations(RecordSet *rows, Direction direction, const QDate &today, const QString &operaterId,
                    const QString &custId)
{
    QVariantMap p = baseParams(direction, operaterId);
    p.insert(dayParams(QStringLiteral("g"), today));
    p.insert(QStringLiteral("CustID"), custId);
    rows->close();
    rows->setSelect(operationsStatement(direction, !operaterId.isEmpty()), p);
    // Column types are set after setSelect and before open, for the balance column of this
    // direction.
    for (const QString &c : {QStringLiteral("sumRMB"), AccountRules::balanceColumn(direction)})
        rows->setColumnType(c, ColType::Money);
    rows->setColumnType(QStringLiteral("DueDate"), ColType::Date);
    rows->open();
}

QList<double> totals(const RecordSet &rows)
{
    QStringList columns = bucketColumns() << balanceColumn();
    QList<double> out(columns.size(), 0.0);
    // A NULL value converts to 0, so it adds nothing.
    for (int r = 0; r < rows.recordCount(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            out[c] += rows.value(r, columns[c]).toDouble();
    return out;
}

QList<QPair<QString, QString>> salespeople()
{
    const auto map = LookupCache::instance().map(QStringLiteral("tblOperaters"), QStringLiteral("OperaterID"),
                                                 QStringLiteral("Name"));
    QList<QPair<QString, QString>> out;
    for (auto it = map->cbegin(); it != map->cend(); ++it)
        out.append({it.key(), it.value().toString()});
    // Pairs sort by OperaterID first, then by name.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace AccountAgeing
