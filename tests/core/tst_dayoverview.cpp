// QXR_BOTH_ENGINES
// The start view's day against plain statements written here, for an ordinary user, an
// administrator and users without the rights of some blocks.
#include "TestEnv.h"

#include "accounts/AccountAgeing.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "schedule/PlanReminders.h"
#include "today/DayOverview.h"

#include <QtTest>
#include <algorithm>
#include <cmath>

using namespace DayOverview;

namespace {

// Early in a month after a short one, so that "last month" and the 30-day bound both matter.
const QDate kToday(2028, 3, 5);

QVariant day(const QDate &d) { return Database::dialect().toDb(d, ColType::Date); }

void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

void addCustomer(const QString &id, const QDate &created, const QString &owner)
{
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, CreateDate, SUser) VALUES (:i, :n, :d, :u)"),
         {{QStringLiteral("i"), id}, {QStringLiteral("n"), QStringLiteral("客户") + id},
          {QStringLiteral("d"), day(created)}, {QStringLiteral("u"), owner}});
}

void addOperation(const QString &id, const QString &cust, const QString &kind, const QVariant &rmb,
                  const QDate &created, const QDate &end, const QString &owner)
{
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, InOrOut, RMB, CreateDate, WriteDate, "
                        "EndDate, SUser) VALUES (:i, :t, :c, :k, :r, :d, :d2, :e, :u)"),
         {{QStringLiteral("i"), id}, {QStringLiteral("t"), QStringLiteral("业务") + id}, {QStringLiteral("c"), cust},
          {QStringLiteral("k"), kind}, {QStringLiteral("r"), rmb}, {QStringLiteral("d"), day(created)},
          {QStringLiteral("d2"), day(created)}, {QStringLiteral("e"), day(end)}, {QStringLiteral("u"), owner}});
}

void addSubItem(const QString &operation, double rmb)
{
    exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, RMB) VALUES (:o, '1', :r)"),
         {{QStringLiteral("o"), operation}, {QStringLiteral("r"), rmb}});
}

int addPlan(const QDate &d, const QString &time)
{
    exec(QStringLiteral("INSERT INTO tblPlan (PlanDate, PlanTime, Address, CustID) VALUES (:d, :t, '现场', 'C01')"),
         {{QStringLiteral("d"), day(d)}, {QStringLiteral("t"), time}});
    return Sql::scalar(QStringLiteral("SELECT max(PlanID) FROM tblPlan")).toInt();
}

// Two owners over both months and the months around them; fourteen customers with
// receivables of every age so that the top ten leaves some out.
void seed()
{
    const QString in = QStringLiteral("收款"), out = QStringLiteral("付款");
    const QString u1 = QStringLiteral("u1"), u2 = QStringLiteral("u2");
    for (int i = 1; i <= 14; ++i) {
        const QString id = QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
        // Created this month, last month, the month before; the month's first and last day included.
        const QDate created = i % 3 == 0 ? QDate(2028, 3, 1) : i % 3 == 1 ? QDate(2028, 2, 29) : QDate(2028, 3, 31);
        addCustomer(id, i == 14 ? QDate(2028, 1, 31) : created, i % 2 ? u1 : u2);
        // A receivable per customer, its due day 20 to 85 days back, partly settled.
        const QString op = QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0'));
        addOperation(op, id, in, 1000.0 * i, kToday.addDays(-100), kToday.addDays(-(15 + 5 * i)), i % 2 ? u1 : u2);
        addSubItem(op, 100.0);
    }
    addCustomer(QStringLiteral("N1"), QDate(), u1); // no creation day
    // What the accounts statement leaves out or keeps oddly: an unknown customer, an operation
    // without amount, a sub-item without amount beside one with, a payable.
    addOperation(QStringLiteral("X1"), QStringLiteral("C99"), in, 99999.0, kToday.addDays(-200), kToday.addDays(-90), u1);
    addSubItem(QStringLiteral("X1"), 1.0);
    addOperation(QStringLiteral("X2"), QStringLiteral("C05"), in, QVariant(), kToday.addDays(-200), kToday.addDays(-90), u1);
    addSubItem(QStringLiteral("X2"), 1.0);
    addOperation(QStringLiteral("X3"), QStringLiteral("C06"), in, 7000.0, kToday.addDays(-200), QDate(), u2); // due by its sign day
    exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, RMB) VALUES ('X3', '1', NULL), ('X3', '2', 500)"));
    addOperation(QStringLiteral("X4"), QStringLiteral("C07"), out, 50000.0, kToday.addDays(-200), kToday.addDays(-90), u1);
    addSubItem(QStringLiteral("X4"), 1.0);
    // Income and expense over three months, both owners, one without amount and one undated.
    const QList<std::tuple<QString, QString, QVariant, QDate, QString>> ops = {
        {QStringLiteral("M1"), in, 500.5, QDate(2028, 3, 1), u1},
        {QStringLiteral("M2"), in, 300.0, QDate(2028, 3, 31), u2},
        {QStringLiteral("M3"), in, 250.0, QDate(2028, 2, 1), u1},
        {QStringLiteral("M4"), in, 120.0, QDate(2028, 2, 29), u2},
        {QStringLiteral("M5"), out, 80.25, QDate(2028, 3, 4), u1},
        {QStringLiteral("M6"), out, 60.0, QDate(2028, 2, 10), u1},
        {QStringLiteral("M7"), out, 999.0, QDate(2028, 1, 31), u1},
        {QStringLiteral("M8"), in, 999.0, QDate(2028, 4, 1), u1},
        {QStringLiteral("M9"), in, QVariant(), QDate(2028, 3, 2), u1},
        {QStringLiteral("MA"), in, 10.0, QDate(), u1},
    };
    for (const auto &[id, kind, rmb, created, owner] : ops)
        addOperation(id, QStringLiteral("C01"), kind, rmb, created, created, owner);

    // Today's entries, an old one, and past ones whose reminders are pending, done or another's.
    addPlan(kToday, QStringLiteral("15:00:00"));
    addPlan(kToday, QStringLiteral("09:00:00"));
    addPlan(kToday.addDays(1), QStringLiteral("09:00:00"));
    addPlan(kToday.addDays(-3), QStringLiteral("10:00:00")); // no reminder: not listed
    const int pending = addPlan(kToday.addDays(-2), QStringLiteral("10:00:00"));
    const int done = addPlan(kToday.addDays(-1), QStringLiteral("10:00:00"));
    const int others = addPlan(kToday.addDays(-1), QStringLiteral("11:00:00"));
    const QDateTime at(kToday.addDays(-2), QTime(10, 0));
    PlanReminders::set(pending, u1, PlanReminders::AtTime, at);
    PlanReminders::set(done, u1, PlanReminders::AtTime, at.addDays(1));
    PlanReminders::set(others, u2, PlanReminders::AtTime, at.addDays(1).addSecs(3600));
    exec(QStringLiteral("UPDATE qxrPlanReminder SET State = 1 WHERE PlanID = :p"), {{QStringLiteral("p"), done}});
}

double sumOf(const QString &sql, const QVariantMap &params) { return Sql::scalar(sql, params).toDouble(); }

bool near(double a, double b) { return std::abs(a - b) < 0.005; }

QSet<QString> allRights()
{
    return {QStringLiteral("301"), QStringLiteral("304"), QStringLiteral("305"), QStringLiteral("306")};
}

} // namespace

class TestDayOverview : public QObject
{
    Q_OBJECT
private slots:
    void figuresAgainstStatements_data();
    void figuresAgainstStatements();
    void blocksFollowRights();
    void changeText_data();
    void changeText();
};

void TestDayOverview::figuresAgainstStatements_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<bool>("remindersOfAll");
    QTest::newRow("ordinary user") << QStringLiteral("u1") << false << false;
    QTest::newRow("other ordinary user") << QStringLiteral("u2") << false << false;
    QTest::newRow("administrator") << QStringLiteral("admin") << true << false;
    QTest::newRow("administrator reminded of all") << QStringLiteral("admin") << true << true;
}

void TestDayOverview::figuresAgainstStatements()
{
    QFETCH(QString, user);
    QFETCH(bool, administrator);
    QFETCH(bool, remindersOfAll);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    const Viewer viewer{user, administrator, remindersOfAll, allRights()};
    const Day d = compute(viewer, kToday);
    QCOMPARE(d.shown.size(), 5);

    // Owner rule, written out plainly: an administrator sees every row.
    const QString mine = administrator ? QStringLiteral("1 = 1") : QStringLiteral("SUser = :u");
    const QVariantMap u = administrator ? QVariantMap{} : QVariantMap{{QStringLiteral("u"), user}};
    const auto money = [&](const QString &kind, const QDate &from, const QDate &to) {
        QVariantMap p = u;
        p.insert({{QStringLiteral("k"), kind}, {QStringLiteral("f"), day(from)}, {QStringLiteral("t"), day(to)}});
        return sumOf(QStringLiteral("SELECT sum(RMB) FROM tblOperates WHERE InOrOut = :k AND CreateDate BETWEEN :f AND :t AND ") + mine, p);
    };
    const QDate march(2028, 3, 1), feb(2028, 2, 1);
    QVERIFY(near(d.money.incomeThisMonth, money(QStringLiteral("收款"), march, QDate(2028, 3, 31))));
    QVERIFY(near(d.money.incomeLastMonth, money(QStringLiteral("收款"), feb, QDate(2028, 2, 29))));
    QVERIFY(near(d.money.expenseThisMonth, money(QStringLiteral("付款"), march, QDate(2028, 3, 31))));
    QVERIFY(near(d.money.expenseLastMonth, money(QStringLiteral("付款"), feb, QDate(2028, 2, 29))));
    if (user == QLatin1String("u1"))
        QVERIFY(near(d.money.incomeThisMonth, 500.5)); // the amountless and the April one stay out

    // Customers of this month: the count, and the latest of them newest first.
    QVariantMap p = u;
    p.insert({{QStringLiteral("f"), day(march)}, {QStringLiteral("t"), day(QDate(2028, 3, 31))}});
    QCOMPARE(d.newCustomers,
             Sql::scalar(QStringLiteral("SELECT count(*) FROM tblCustomers WHERE CreateDate BETWEEN :f AND :t AND ") + mine, p).toInt());
    QVERIFY(d.newCustomers > 0);
    QCOMPARE(d.customers.size(), std::min(d.newCustomers, kListRows));
    for (int i = 0; i < d.customers.size(); ++i) {
        QCOMPARE(d.customers[i].created.month(), 3);
        if (i > 0)
            QVERIFY(d.customers[i - 1].created >= d.customers[i].created);
    }

    // Latest operations: the first ten by creation day of what the operation list shows.
    QStringList expectedOps;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT OperateID FROM tblOperates WHERE CreateDate IS NOT NULL AND ") + mine +
                                QStringLiteral(" ORDER BY CreateDate DESC, OperateID DESC"),
                            u);
    while (q.next() && expectedOps.size() < kListRows)
        expectedOps << q.value(0).toString();
    QStringList gotOps;
    for (const OperationItem &o : d.operations)
        gotOps << o.operateId;
    QCOMPARE(gotOps, expectedOps);
    QCOMPARE(d.operations.first().operateId, user == QLatin1String("u2") ? QStringLiteral("M2") : QStringLiteral("M8"));
    QVERIFY(!administrator || gotOps.contains(QStringLiteral("M2")));
    if (!administrator)
        for (const QString &id : gotOps)
            QCOMPARE(Sql::scalar(QStringLiteral("SELECT SUser FROM tblOperates WHERE OperateID = :i"), {{QStringLiteral("i"), id}}).toString(), user);

    // Receivables: the ageing view's rows, buckets past 30 days, the ten largest; no owner rule.
    RecordSet *ageing = AccountAgeing::create(this);
    AccountAgeing::show(ageing, DataModule::Direction::Receivable, kToday, QString());
    QList<QPair<double, QString>> overdue;
    for (int r = 0; r < ageing->recordCount(); ++r) {
        const double v = ageing->value(r, QStringLiteral("Days31to60")).toDouble()
                         + ageing->value(r, QStringLiteral("Days61to90")).toDouble()
                         + ageing->value(r, QStringLiteral("Over90")).toDouble();
        if (v > 0)
            overdue.append({-v, ageing->value(r, QStringLiteral("CustID")).toString()});
    }
    std::sort(overdue.begin(), overdue.end());
    QVERIFY(overdue.size() > kListRows);
    QCOMPARE(d.receivables.size(), kListRows);
    for (int i = 0; i < kListRows; ++i) {
        QCOMPARE(d.receivables[i].custId, overdue[i].second);
        QVERIFY(near(d.receivables[i].overdue, -overdue[i].first));
    }
    // Customer 3's receivable is 30 days past due, customer 4's 35: only the latter counts.
    const auto listed = [&](const QString &id) {
        return std::any_of(overdue.cbegin(), overdue.cend(), [&](const auto &o) { return o.second == id; });
    };
    QVERIFY(!listed(QStringLiteral("C03")));
    QVERIFY(listed(QStringLiteral("C04")));

    // Schedule: every user's entries of today by time, then the past ones whose reminder the
    // viewer (or, reminded of all, anybody) has not dealt with.
    QStringList plans;
    for (const PlanItem &i : d.plans)
        plans << QStringLiteral("%1 %2%3").arg(i.day.toString(Qt::ISODate), i.time, i.overdue ? QStringLiteral(" 过期") : QString());
    QStringList expected;
    if (user == QLatin1String("u1") || remindersOfAll)
        expected << QStringLiteral("2028-03-03 10:00:00 过期");
    if (user == QLatin1String("u2") || remindersOfAll)
        expected << QStringLiteral("2028-03-04 11:00:00 过期");
    expected << QStringLiteral("2028-03-05 09:00:00") << QStringLiteral("2028-03-05 15:00:00");
    QCOMPARE(plans, expected);
}

void TestDayOverview::blocksFollowRights()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // Only the schedule right: the other blocks are neither shown nor read.
    Viewer viewer{QStringLiteral("u1"), false, false, {QStringLiteral("305")}};
    Day d = compute(viewer, kToday);
    QCOMPARE(d.shown, QSet<Block>{Block::Plans});
    QVERIFY(!d.plans.isEmpty());
    QVERIFY(d.receivables.isEmpty() && d.customers.isEmpty() && d.operations.isEmpty());
    QCOMPARE(d.newCustomers, 0);
    QCOMPARE(d.money.incomeThisMonth, 0.0);

    viewer.rights = {QStringLiteral("306")};
    d = compute(viewer, kToday);
    QCOMPARE(d.shown, QSet<Block>{Block::Receivables});
    QCOMPARE(d.receivables.size(), kListRows);
    QVERIFY(d.plans.isEmpty());
}

void TestDayOverview::changeText_data()
{
    QTest::addColumn<double>("thisMonth");
    QTest::addColumn<double>("lastMonth");
    QTest::addColumn<QString>("text");
    QTest::newRow("up") << 1125.0 << 1000.0 << QStringLiteral("+12.5%");
    QTest::newRow("down") << 970.0 << 1000.0 << QStringLiteral("-3.0%");
    QTest::newRow("same") << 10.0 << 10.0 << QStringLiteral("+0.0%");
    QTest::newRow("nothing last month") << 10.0 << 0.0 << QStringLiteral("—");
}

void TestDayOverview::changeText()
{
    QFETCH(double, thisMonth);
    QFETCH(double, lastMonth);
    QFETCH(QString, text);
    QCOMPARE(DayOverview::changeText(thisMonth, lastMonth), text);
}

QTEST_GUILESS_MAIN(TestDayOverview)
#include "tst_dayoverview.moc"
