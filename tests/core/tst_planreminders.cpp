// QXR_BOTH_ENGINES
// Schedule reminders with a clock the test moves: when a reminder falls due, snoozing, completing,
// the reminders missed while the program was closed, and whose reminders a user meets.
#include "TestEnv.h"

#include "db/Database.h"
#include "db/Sql.h"
#include "schedule/PlanReminders.h"
#include "session/Clock.h"

#include <QtTest>

using namespace PlanReminders;

namespace {

// A clock that moves only when the test advances it, so each poll of a Watch sees a known moment.
class FakeClock : public Clock
{
public:
    explicit FakeClock(const QDateTime &start) : m_now(start) {}
    QDateTime now() const override { return m_now; }
    // 60LL makes the product 64-bit before addSecs, so long spans cannot overflow an int.
    void advanceMinutes(int minutes) { m_now = m_now.addSecs(60LL * minutes); }

private:
    QDateTime m_now;
};

// Late in the evening, so that a reminder a day ahead lies on another date.
const QDateTime kNow(QDate(2028, 2, 28), QTime(23, 30, 0));

// Stores an entry on at's date with PlanTime either formatted from at as "HH:mm:ss" or, when
// timeText is not null, taken verbatim, so unreadable times can be stored too; returns the new
// PlanID.
int addPlan(const QDateTime &at, const QString &timeText = QString())
{
    const QString time = timeText.isNull() ? at.time().toString(QStringLiteral("HH:mm:ss")) : timeText;
    Sql::exec(QStringLiteral("INSERT INTO tblPlan (PlanDate, PlanTime, Address, CustID) VALUES (:d, :t, '会议室', 'C1')"),
              {{QStringLiteral("d"), Database::dialect().toDb(at.date(), ColType::Date)}, {QStringLiteral("t"), time}});
    // Takes the largest PlanID as the row just inserted, which relies on ids growing with each
    // insert.
    return Sql::scalar(QStringLiteral("SELECT max(PlanID) FROM tblPlan")).toInt();
}

// Keeps the order of the list, so comparisons check both which reminders came and in what order.
QList<int> ids(const QList<Reminder> &list)
{
    QList<int> out;
    for (const Reminder &r : list)
        out << r.planId;
    return out;
}

// The second field is seesAll, as the braced Viewer built from user and seesAll below shows; false
// keeps "u1" to his own reminders.
const Viewer kU1{QStringLiteral("u1"), false};

} // namespace

class TestPlanReminders : public QObject
{
    Q_OBJECT
private slots:
    void dueByOffset_data();
    void dueByOffset();
    void snoozeAndComplete();
    void missedWhileClosed();
    void ownerRule_data();
    void ownerRule();
    void movedEntryAndNewSettings();
    void unreadableTimeAndOrphans();
};

// A reminder falls due once now reaches the entry's moment minus the offset: reaching it exactly
// counts, one minute short does not.
void TestPlanReminders::dueByOffset_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("minutesAhead"); // the entry's moment, from now
    QTest::addColumn<bool>("due");
    QTest::newRow("at the time, now") << int(AtTime) << 0 << true;
    QTest::newRow("at the time, a minute ahead") << int(AtTime) << 1 << false;
    QTest::newRow("at the time, long past") << int(AtTime) << -600 << true;
    QTest::newRow("15 min, exactly") << int(Minutes15) << 15 << true;
    QTest::newRow("15 min, one minute early") << int(Minutes15) << 16 << false;
    QTest::newRow("1 h, exactly") << int(Hour1) << 60 << true;
    QTest::newRow("1 h, one minute early") << int(Hour1) << 61 << false;
    // With kNow at 23:30, an entry 1440 minutes ahead is at 23:30 tomorrow and a Day1 reminder for
    // it is due exactly now.
    QTest::newRow("1 day, tomorrow exactly") << int(Day1) << 1440 << true;
    QTest::newRow("1 day, one minute early") << int(Day1) << 1441 << false;
    // 25 hours ahead lands after midnight two dates on; its Day1 reminder is due at 00:30
    // tomorrow, still an hour away.
    QTest::newRow("1 day, the day after tomorrow") << int(Day1) << 1440 + 60 << false;
}

void TestPlanReminders::dueByOffset()
{
    QFETCH(int, offset);
    QFETCH(int, minutesAhead);
    QFETCH(bool, due);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    const QDateTime at = kNow.addSecs(60LL * minutesAhead);
    const int plan = addPlan(at);
    set(plan, QStringLiteral("u1"), offset, at);
    // offsetOf reads back the offset stored for this plan and user.
    QCOMPARE(offsetOf(plan, QStringLiteral("u1")), offset);

    const QList<Reminder> found = PlanReminders::due(kU1, kNow);
    QCOMPARE(ids(found), due ? QList<int>{plan} : QList<int>{});
    if (due) {
        QCOMPARE(found.first().planAt, at);
        // dueAt is the entry's moment less offset minutes, so the offset values here count
        // minutes: Minutes15 is due 15 minutes ahead.
        QCOMPARE(found.first().dueAt(), at.addSecs(-60LL * offset));
        QCOMPARE(found.first().address, QStringLiteral("会议室"));
    }
}

void TestPlanReminders::snoozeAndComplete()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    FakeClock clock(kNow);
    // Each entry gets a 15-minute reminder: the first, 20 minutes ahead, falls due at kNow+5; the
    // second, 25 minutes ahead, at kNow+10.
    const QDateTime at = kNow.addSecs(60 * 20);
    const int plan = addPlan(at);
    const int other = addPlan(at.addSecs(60 * 5));
    set(plan, QStringLiteral("u1"), Minutes15, at);
    set(other, QStringLiteral("u1"), Minutes15, at.addSecs(60 * 5));

    Watch watch(clock, kU1);
    // Nothing is overdue when the Watch starts, so its startup list is empty.
    QVERIFY(watch.missed().isEmpty());
    // At kNow+4 neither reminder has reached its due moment.
    clock.advanceMinutes(4);
    QVERIFY(watch.poll().isEmpty());
    clock.advanceMinutes(1); // 15 minutes before the first entry
    QList<Reminder> told = watch.poll();
    QCOMPARE(ids(told), QList<int>{plan});
    clock.advanceMinutes(1);
    QVERIFY2(watch.poll().isEmpty(), "a reminder is told once");

    // Snoozed at kNow+6, the reminder comes back ten minutes later, at kNow+16, which dueAt
    // confirms below.
    watch.snooze(told.first());
    clock.advanceMinutes(4); // the second entry falls due; the snoozed one does not yet
    QCOMPARE(ids(watch.poll()), QList<int>{other});
    clock.advanceMinutes(5); // 9 minutes after snoozing
    QVERIFY(watch.poll().isEmpty());
    clock.advanceMinutes(1); // 10 minutes after snoozing
    told = watch.poll();
    QCOMPARE(ids(told), QList<int>{plan});
    QCOMPARE(told.first().dueAt(), kNow.addSecs(60 * 16));

    // A completed reminder is never told again, neither by later polls nor by a new Watch.
    watch.complete(told.first());
    clock.advanceMinutes(600);
    QVERIFY(watch.poll().isEmpty());
    // A new program run does not bring it back either; the other one, never dealt with, does.
    Watch again(clock, kU1);
    QCOMPARE(ids(again.missed()), QList<int>{other});
}

void TestPlanReminders::missedWhileClosed()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    FakeClock clock(kNow);
    // kNow is 23:30 on the 28th, so yesterday is 23:30 on the 27th.
    const QDateTime yesterday = kNow.addDays(-1);
    const int missed1 = addPlan(yesterday);
    const int missed2 = addPlan(kNow.addSecs(-60 * 5));
    const int done = addPlan(yesterday.addSecs(60));
    const int opened = addPlan(yesterday.addSecs(120));
    const int later = addPlan(kNow.addSecs(60 * 90));
    // Stored moments as the editor stores them: read from the entries themselves.
    for (int p : {missed1, missed2, done, opened, later}) {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT PlanDate, PlanTime FROM tblPlan WHERE PlanID = :p"), {{QStringLiteral("p"), p}});
        QVERIFY(q.next());
        set(p, QStringLiteral("u1"), Hour1, planMoment(SqlDialect::fromDb(q.value(0), ColType::Date).toDate(), q.value(1).toString()));
    }
    {
        Watch first(clock, kU1);
        const QList<Reminder> all = first.missed();
        // With Hour1 each is due an hour before its entry: missed1, done and opened a minute apart
        // yesterday, then missed2 at kNow-65 minutes; later is due only at kNow+30.
        QCOMPARE(ids(all), (QList<int>{missed1, done, opened, missed2}));
        // all.at(1) is done and all.at(2) is opened; the block ends first's lifetime before the
        // next run starts.
        first.complete(all.at(1));
        first.dismiss(all.at(2));
    }
    // The program was closed; at the next login the ones not dealt with are listed again.
    clock.advanceMinutes(60 * 12);
    Watch second(clock, kU1);
    // Twelve hours on, later is overdue too; done (completed) and opened (dismissed) stay away,
    // the rest come in due order.
    QCOMPARE(ids(second.missed()), (QList<int>{missed1, missed2, later}));
    // All overdue reminders were listed by missed(), so this poll tells nothing more.
    QVERIFY(second.poll().isEmpty());
}

void TestPlanReminders::ownerRule_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("seesAll");
    // Reminder owners met, sorted; admin owns no reminder on the entry.
    QTest::addColumn<QStringList>("owners"); // whose reminders he meets
    QTest::newRow("ordinary user: his own") << QStringLiteral("u1") << false << QStringList{QStringLiteral("u1")};
    QTest::newRow("another user: his own") << QStringLiteral("u2") << false << QStringList{QStringLiteral("u2")};
    QTest::newRow("administrator who keeps to his own") << QStringLiteral("admin") << false << QStringList{};
    QTest::newRow("administrator who sees all")
        << QStringLiteral("admin") << true << QStringList{QStringLiteral("u1"), QStringLiteral("u2")};
}

void TestPlanReminders::ownerRule()
{
    QFETCH(QString, user);
    QFETCH(bool, seesAll);
    QFETCH(QStringList, owners);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // One entry at kNow carries u1's AtTime reminder and u2's Minutes15 reminder, both already due
    // at kNow.
    const int plan = addPlan(kNow);
    set(plan, QStringLiteral("u1"), AtTime, kNow);
    set(plan, QStringLiteral("u2"), Minutes15, kNow);
    QStringList met;
    for (const Reminder &r : PlanReminders::due({user, seesAll}, kNow))
        met << r.owner;
    // Sorted, so only the set of owners is compared, not the order due returns them in.
    met.sort();
    QCOMPARE(met, owners);
    // Each user's own reminder of the same entry.
    QCOMPARE(offsetOf(plan, QStringLiteral("u1")), int(AtTime));
    QCOMPARE(offsetOf(plan, QStringLiteral("u2")), int(Minutes15));
    // A user with no reminder on the entry gets None.
    QCOMPARE(offsetOf(plan, QStringLiteral("admin")), int(None));
}

void TestPlanReminders::movedEntryAndNewSettings()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    FakeClock clock(kNow);
    const int plan = addPlan(kNow);
    set(plan, QStringLiteral("u1"), AtTime, kNow);
    Watch watch(clock, kU1);
    QList<Reminder> told = watch.missed();
    QCOMPARE(ids(told), QList<int>{plan});
    // Completing marks this reminder dealt with; the steps below check what survives saving and
    // moving the entry.
    watch.complete(told.first());

    // Saved again at the same moment: what was done with it stands.
    set(plan, QStringLiteral("u1"), AtTime, kNow);
    QVERIFY(PlanReminders::due(kU1, kNow).isEmpty());
    // Moved to tomorrow: a new reminder, due a day ahead of the new moment.
    const QDateTime tomorrow = kNow.addDays(1);
    // The entry's date is changed first and set is called with the new moment, as an editor saving
    // the moved entry would.
    Sql::exec(QStringLiteral("UPDATE tblPlan SET PlanDate = :d WHERE PlanID = :p"),
              {{QStringLiteral("d"), Database::dialect().toDb(tomorrow.date(), ColType::Date)}, {QStringLiteral("p"), plan}});
    set(plan, QStringLiteral("u1"), Day1, tomorrow);
    clock.advanceMinutes(1);
    QCOMPARE(ids(watch.poll()), QList<int>{plan});
    // "无" removes it.
    set(plan, QStringLiteral("u1"), None, tomorrow);
    QCOMPARE(offsetOf(plan, QStringLiteral("u1")), int(None));
    // None deletes the stored reminder row instead of keeping one with no offset.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM qxrPlanReminder")).toInt(), 0);
}

void TestPlanReminders::unreadableTimeAndOrphans()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // An entry whose time cannot be read reminds from the start of its day.
    const int plan = addPlan(kNow, QStringLiteral("下午"));
    // Time text that cannot be read falls back to midnight; "0930" is read as 09:30 without a
    // colon.
    QCOMPARE(planMoment(kNow.date(), QStringLiteral("下午")), QDateTime(kNow.date(), QTime(0, 0)));
    QCOMPARE(planMoment(kNow.date(), QStringLiteral("0930")), QDateTime(kNow.date(), QTime(9, 30)));
    set(plan, QStringLiteral("u1"), AtTime, planMoment(kNow.date(), QStringLiteral("下午")));
    // The AtTime reminder of the unreadable entry is due from midnight of its day.
    QCOMPARE(ids(PlanReminders::due(kU1, QDateTime(kNow.date(), QTime(0, 0)))), QList<int>{plan});

    const int gone = addPlan(kNow);
    set(gone, QStringLiteral("u1"), AtTime, kNow);
    // The entry goes but its reminder row stays; due skips it, and removeOrphans deletes it and
    // returns how many it removed, leaving only the first entry's reminder.
    Sql::exec(QStringLiteral("DELETE FROM tblPlan WHERE PlanID = :p"), {{QStringLiteral("p"), gone}});
    QCOMPARE(ids(PlanReminders::due(kU1, kNow)), QList<int>{plan});
    QCOMPARE(removeOrphans(), 1);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM qxrPlanReminder")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestPlanReminders)
#include "tst_planreminders.moc"
