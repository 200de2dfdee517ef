/*
 * Builds one bound statement per block of the start view and runs those the viewer holds the right
 * for, filling a Day. currentViewer gathers the user, the administrator flag, the reminder setting
 * and the held block rights. statement picks the builder for a block, and compute runs the blocks
 * in a fixed order. compute reads each row by column position, so each builder and its reader in
 * compute must agree on column order. monthStart, lastMonthStart and changeText provide the month
 * bounds and the change text for the money block.
 */
#include "DayOverview.h"

#include "accounts/AccountAgeing.h"
#include "db/Database.h"
#include "db/Sql.h"
#include "schedule/PlanReminders.h"
#include "security/CurrentRights.h"
#include "security/OwnerFilter.h"
#include "security/RightCatalogue.h"
#include "session/Session.h"
#include "timeanalysis/TimeAnalysis.h"

#include <QSqlQuery>
#include <cmath>

namespace DayOverview {

namespace {

QVariant day(const QDate &d) { return Database::dialect().toDb(d, ColType::Date); }

// The owner rule of the customer and operation lists, on a column of an aliased table.
QString ownerCondition(const Viewer &viewer, const QString &alias, QVariantMap &params)
{
    // An empty rule adds no condition. Otherwise its parameters join the caller's map, and its
    // condition is prefixed with the alias, as in "c." plus the rule's text.
    const OwnerFilter rule = ListRowOwnerFilter(viewer.userId, viewer.administrator);
    if (rule.isEmpty())
        return {};
    params.insert(rule.params);
    return alias + QStringLiteral(".") + rule.where;
}

Statement plans(const Viewer &viewer, const QDate &today)
{
    // Today's entries by the date index; the overdue ones through the user's pending reminders,
    // which are few, rather than a walk over every past entry.
    const QString columns = QStringLiteral(
        "p.PlanID, p.PlanDate, p.PlanTime, p.Address, c.CustName, p.Linkman, p.Memo");
    const QString from = QStringLiteral(" FROM tblPlan p LEFT JOIN tblCustomers c ON c.CustId = p.CustID ");
    Statement s;
    // The same date is bound under two names because each name appears once in the UNION.
    s.params = {{QStringLiteral("today1"), day(today)}, {QStringLiteral("today2"), day(today)}};
    QString pending = QStringLiteral("SELECT r.PlanID FROM qxrPlanReminder r WHERE r.State = 0");
    // When the viewer has remindersOfAll, pending reminders of every owner make entries overdue.
    if (!viewer.remindersOfAll) {
        pending += QStringLiteral(" AND r.Owner = :Owner");
        s.params.insert(QStringLiteral("Owner"), viewer.userId);
    }
    // The from text starts and ends with a space, hence "Overdue%2WHERE". Column 8 is the Overdue
    // flag, so overdue entries come first, then by date, time and id.
    s.sql = QStringLiteral("SELECT %1, 0 AS Overdue%2WHERE p.PlanDate = :today1 UNION ALL "
                           "SELECT %1, 1 AS Overdue%2WHERE p.PlanDate < :today2 AND p.PlanID IN (%3) "
                           "ORDER BY 8 DESC, 2, 3, 1")
                .arg(columns, from, pending);
    return s;
}

Statement receivables(const QDate &today)
{
    using Direction = DataModule::Direction;
    // No owner rule applies here; the rows are capped at kListRows and limited to balances overdue
    // by kOverdueDays.
    return {AccountAgeing::overdueStatement(kListRows),
            AccountAgeing::overdueParams(Direction::Receivable, today, kOverdueDays)};
}

Statement money(const Viewer &viewer, const QDate &today)
{
    using TimeAnalysis::Kind;
    Statement s;
    // For a today of 2026-03-15, thisMonth is 03-01, lastMonth is 02-01, and the range ends 03-31.
    const QDate thisMonth = monthStart(today), lastMonth = lastMonthStart(today);
    // Each month start and kind is bound once per occurrence. Within the two months, rows from m1
    // onward count for this month and earlier rows count for last month.
    s.params = {{QStringLiteral("in1"), TimeAnalysis::kindText(Kind::Income)},
                {QStringLiteral("in2"), TimeAnalysis::kindText(Kind::Income)},
                {QStringLiteral("out1"), TimeAnalysis::kindText(Kind::Expense)},
                {QStringLiteral("out2"), TimeAnalysis::kindText(Kind::Expense)},
                {QStringLiteral("m1"), day(thisMonth)},
                {QStringLiteral("m2"), day(thisMonth)},
                {QStringLiteral("m3"), day(thisMonth)},
                {QStringLiteral("m4"), day(thisMonth)},
                {QStringLiteral("from"), day(lastMonth)},
                {QStringLiteral("to"), day(thisMonth.addMonths(1).addDays(-1))}};
    QString where = QStringLiteral("o.CreateDate >= :from AND o.CreateDate <= :to");
    // Two months of creation days, read from the index that holds kind, owner and amount too;
    // the owner as an expression keeps the engine off the owner's index.
    const OwnerFilter rule = ListRowOwnerFilter(viewer.userId, viewer.administrator);
    if (!rule.isEmpty()) {
        where += QStringLiteral(" AND o.SUser || '' = :SUser");
        s.params.insert(rule.params);
    }
    s.sql = QStringLiteral(
                "SELECT SUM(CASE WHEN o.InOrOut = :in1 AND o.CreateDate >= :m1 THEN o.RMB END), "
                "SUM(CASE WHEN o.InOrOut = :in2 AND o.CreateDate < :m2 THEN o.RMB END), "
                "SUM(CASE WHEN o.InOrOut = :out1 AND o.CreateDate >= :m3 THEN o.RMB END), "
                "SUM(CASE WHEN o.InOrOut = :out2 AND o.CreateDate < :m4 THEN o.RMB END) "
                "FROM tblOperates o WHERE %1")
                .arg(where);
    return s;
}

Statement customers(const Viewer &viewer, const QDate &today)
{
    Statement s;
    const QDate first = monthStart(today);
    s.params = {{QStringLiteral("from"), day(first)}, {QStringLiteral("to"), day(first.addMonths(1).addDays(-1))}};
    QString where = QStringLiteral("c.CreateDate >= :from AND c.CreateDate <= :to");
    const QString owner = ownerCondition(viewer, QStringLiteral("c"), s.params);
    // count(*) OVER () is computed before LIMIT, so Total is the month's full count even though at
    // most kListRows rows come back.
    if (!owner.isEmpty())
        where += QStringLiteral(" AND ") + owner;
    // The count of the month rides along with its latest rows.
    s.sql = QStringLiteral("SELECT c.CustId, c.CustName, c.CreateDate, count(*) OVER () AS Total FROM tblCustomers c "
                           "WHERE %1 ORDER BY c.CreateDate DESC, c.CNo DESC LIMIT %2")
                .arg(where)
                .arg(kListRows);
    return s;
}

Statement operations(const Viewer &viewer)
{
    Statement s;
    // Undated operations are left out: the engines disagree on where NULLs sort.
    QString where = QStringLiteral("o.CreateDate IS NOT NULL");
    // The owner is tested as an expression, so that the engine walks the creation days backwards
    // (the owner is in that index too) and stops at the tenth row, rather than sorting every
    // operation of the user found through the owner index.
    const OwnerFilter rule = ListRowOwnerFilter(viewer.userId, viewer.administrator);
    if (!rule.isEmpty()) {
        where += QStringLiteral(" AND o.SUser || '' = :SUser");
        s.params.insert(rule.params);
    }
    // Ties on the date go to the higher OperateID.
    s.sql = QStringLiteral("SELECT o.OperateID, o.OperateTitle, c.CustName, o.CreateDate, o.RMB, o.InOrOut "
                           "FROM tblOperates o LEFT JOIN tblCustomers c ON c.CustId = o.CustID WHERE %1 "
                           "ORDER BY o.CreateDate DESC, o.OperateID DESC LIMIT %2")
                .arg(where)
                .arg(kListRows);
    return s;
}

QDate dateOf(const QVariant &v) { return SqlDialect::fromDb(v, ColType::Date).toDate(); }

} // namespace

Viewer currentViewer()
{
    // Only the rights of the five blocks are collected; the shared code 304 lands once in the set.
    const CurrentRights &rights = CurrentRights::instance();
    Viewer v;
    v.userId = Session::currentUserId();
    v.administrator = rights.isAdmin();
    // Reminders of all entries apply only to an administrator.
    v.remindersOfAll = v.administrator && PlanReminders::adminSeesAll();
    for (const Block b : {Block::Plans, Block::Receivables, Block::Money, Block::Customers, Block::Operations})
        if (rights.holds(rightOf(b)))
            v.rights.insert(rightOf(b));
    return v;
}

QString rightOf(Block block)
{
    // Money and Operations share the code 304.
    switch (block) {
    case Block::Plans:
        return QStringLiteral("305");
    case Block::Receivables:
        return QStringLiteral("306");
    case Block::Customers:
        return QStringLiteral("301");
    case Block::Money:
    case Block::Operations:
        return QStringLiteral("304");
    }
    return {};
}

Statement statement(Block block, const Viewer &viewer, const QDate &today)
{
    switch (block) {
    case Block::Plans:
        return plans(viewer, today);
    case Block::Receivables:
        return receivables(today);
    case Block::Money:
        return money(viewer, today);
    case Block::Customers:
        return customers(viewer, today);
    case Block::Operations:
        return operations(viewer);
    }
    return {};
}

Day compute(const Viewer &viewer, const QDate &today)
{
    Day d;
    d.today = today;
    // A missing right gives a default QSqlQuery, which is not active, so the block's reader is
    // skipped. A shown block is marked before its statement runs, and a DbError from exec ends
    // compute.
    const auto run = [&](Block b) {
        if (!viewer.holds(rightOf(b)))
            return QSqlQuery();
        d.shown.insert(b);
        const Statement s = statement(b, viewer, today);
        return Sql::exec(s.sql, s.params);
    };
    // Columns 0 to 6 follow the plans column list, and column 7 is the Overdue flag.
    if (QSqlQuery q = run(Block::Plans); q.isActive()) {
        while (q.next())
            d.plans << PlanItem{q.value(0).toInt(), dateOf(q.value(1)), q.value(2).toString(), q.value(3).toString(),
                                q.value(4).toString(), q.value(5).toString(), q.value(6).toString(),
                                q.value(7).toInt() != 0};
    }
    if (QSqlQuery q = run(Block::Receivables); q.isActive()) {
        while (q.next())
            d.receivables << ReceivableItem{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()};
    }
    // The money statement returns a single row; null sums read as 0.
    if (QSqlQuery q = run(Block::Money); q.isActive() && q.next()) {
        d.money = {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()};
    }
    if (QSqlQuery q = run(Block::Customers); q.isActive()) {
        while (q.next()) {
            d.customers << CustomerItem{q.value(0).toString(), q.value(1).toString(), dateOf(q.value(2))};
            // Every row carries the same Total, so the last one read sets it. A month without
            // customers leaves it at 0.
            d.newCustomers = q.value(3).toInt();
        }
    }
    if (QSqlQuery q = run(Block::Operations); q.isActive()) {
        while (q.next())
            d.operations << OperationItem{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                          q.value(5).toString(), dateOf(q.value(3)),
                                          q.value(4).isNull() ? QVariant() : QVariant(q.value(4).toDouble())};
    }
    return d;
}

QDate monthStart(const QDate &today) { return QDate(today.year(), today.month(), 1); }
QDate lastMonthStart(const QDate &today) { return monthStart(today).addMonths(-1); }

QString changeText(double thisMonth, double lastMonth)
{
    // A last month below half a cent in either sign gives "—".
    if (std::abs(lastMonth) < 0.005)
        return QStringLiteral("—");
    // Dividing by the absolute value keeps the sign meaningful. 150 against 120 gives +25.0%, 90
    // against 120 gives -25.0%, and -50 against -100 gives +50.0%.
    const double change = (thisMonth - lastMonth) / std::abs(lastMonth) * 100.0;
    // A change of exactly 0 is written "+0.0%".
    return (change >= 0 ? QStringLiteral("+") : QString()) + QString::number(change, 'f', 1) + QLatin1Char('%');
}

} // namespace DayOverview
