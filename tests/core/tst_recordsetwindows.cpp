// QXR_BOTH_ENGINES
// Sets held in windows: a tiny window and threshold so that every path crosses window borders,
// and every answer checked against the engine's own statement over the same rows.
#include "OtherWorkstation.h"
#include "TestEnv.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "db/Sql.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

// 23 customers: names with repeats (ties broken by the key), City NULL on every fourth,
// levels over three codes.
void seed()
{
    TransactionGuard tx;
    for (int i = 0; i < 23; ++i)
        Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, City, LevelID, SUser) "
                                 "VALUES (:i, :n, :c, :l, :u)"),
                  {{QStringLiteral("i"), QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'))},
                   {QStringLiteral("n"), QStringLiteral("名%1").arg((i * 7) % 9)},
                   {QStringLiteral("c"), i % 4 == 0 ? QVariant() : QVariant(QStringLiteral("城%1").arg(i % 3))},
                   {QStringLiteral("l"), QStringLiteral("L%1").arg(i % 3)},
                   {QStringLiteral("u"), i % 2 ? QStringLiteral("u1") : QStringLiteral("u2")}});
    tx.commit();
}

// The codes in the engine's order for this ORDER BY and WHERE.
QStringList engineCodes(const QString &order, const QString &where = QString(), const QVariantMap &params = {})
{
    // The WHERE text is pasted into the statement, and its named values are bound by Sql::exec.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustId FROM tblCustomers%1 ORDER BY %2")
                                .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where, order),
                            params);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList codesForward(const RecordSet &rs)
{
    QStringList out;
    // Reads rows in order 0 to n−1, so a windowed set fetches its windows front to back.
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.value(r, QStringLiteral("CustId")).toString();
    return out;
}

// The windowing setting is shared by every set, so each test that changes it holds one of these
// for its whole body. The destructor puts back 5000, 200, 24 when the test returns or fails.
struct Windows {
    Windows(int threshold, int rows, int held = 24) { RecordSet::setWindowing(threshold, rows, held); }
    ~Windows() { RecordSet::setWindowing(5000, 200, 24); }
};

} // namespace

class TestRecordSetWindows : public QObject
{
    Q_OBJECT
private slots:
    void orderMatchesTheEngine_data();
    void orderMatchesTheEngine();
    void smallSetsStayInMemory();
    void navigationAndFindAcrossWindows();
    void editMovesTheRowToItsPlace();
    void insertAndDeleteOutsideHeldWindows();
    void filterAndGroupCounts();
    void otherWorkstationSeenOnRefresh();
    void saveComparesWithWhatWasShown();
    void namesOfLargeTablesComeWithTheRows();
    void statementWithAKeyIsHeldInWindows();
};

void TestRecordSetWindows::orderMatchesTheEngine_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("engineOrder"); // with the key as the set adds it (the first term's way)
    // With no order, the set orders by its key alone.
    QTest::newRow("no order") << QString() << QStringLiteral("CustId");
    QTest::newRow("name, ties by key") << QStringLiteral("CustName") << QStringLiteral("CustName, CustId");
    // The key is added in the direction of the first order term, so here it is descending.
    QTest::newRow("descending with NULLs") << QStringLiteral("City DESC") << QStringLiteral("City DESC, CustId DESC");
    // The first term is ascending, so the key is added ascending even though CustName is DESC.
    QTest::newRow("two columns") << QStringLiteral("City, CustName DESC") << QStringLiteral("City, CustName DESC, CustId");
    // Not a plain column: windows are read by offset, positions through the key.
    QTest::newRow("expression") << QStringLiteral("CASE WHEN City IS NULL THEN 1 ELSE 0 END, CustName")
                                << QStringLiteral("CASE WHEN City IS NULL THEN 1 ELSE 0 END, CustName, CustId");
}

void TestRecordSetWindows::orderMatchesTheEngine()
{
    QFETCH(QString, order);
    QFETCH(QString, engineOrder);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // Threshold 0 windows every set, and 3-row windows split 23 rows over 8 windows.
    const Windows small(0, 3);
    RecordSet rs(QStringLiteral("tblCustomers"));
    // The tester checks the model's signals and counts on every change the set makes below.
    QAbstractItemModelTester tester(&rs, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rs.setOrderBy(order);
    rs.open();
    QVERIFY(rs.isWindowed());
    const QStringList expected = engineCodes(engineOrder);
    QCOMPARE(rs.recordCount(), expected.size());
    QCOMPARE(codesForward(rs), expected);
    // Backwards from the end (windows read from the far end and by keyset before a window).
    rs.setOrderBy(order); // reload: no window held
    QStringList backwards;
    for (int r = rs.recordCount() - 1; r >= 0; --r)
        backwards.prepend(rs.value(r, QStringLiteral("CustId")).toString());
    QCOMPARE(backwards, expected);
    // Jumps.
    rs.refresh();
    for (int r : {17, 2, 22, 9, 0, 12})
        QCOMPARE(rs.value(r, QStringLiteral("CustId")).toString(), expected.at(r));
    // The row of every key, each one's place in the order.
    for (int r = 0; r < expected.size(); ++r)
        QCOMPARE(rs.rowOfKey({expected.at(r)}), r);
}

void TestRecordSetWindows::smallSetsStayInMemory()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // With threshold 23, exactly 23 rows stay in memory and a 24th makes the set windowed.
    const Windows windows(23, 3);
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.open();
    QVERIFY(!rs.isWindowed());
    QCOMPARE(rs.recordCount(), 23);
    // Inserted behind the set's back, so only the refresh sees it.
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('K900', 'x')"));
    rs.refresh();
    QVERIFY(rs.isWindowed());
    QCOMPARE(rs.recordCount(), 24);
    rs.setFilter(QStringLiteral("CustId < :c"), {{QStringLiteral("c"), QStringLiteral("K005")}});
    // K000..K004 are 5 rows, at or below the threshold, so the filtered set is held in memory
    // again.
    QVERIFY(!rs.isWindowed());
    QCOMPARE(rs.recordCount(), 5);
}

void TestRecordSetWindows::navigationAndFindAcrossWindows()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // 4-row windows put 23 rows in 6 windows.
    const Windows small(0, 4);
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.setOrderBy(QStringLiteral("CustName"));
    rs.open();
    const QStringList expected = engineCodes(QStringLiteral("CustName, CustId"));
    QVERIFY(rs.last());
    QCOMPARE(rs.currentRow(), 22);
    QCOMPARE(rs.value(QStringLiteral("CustId")).toString(), expected.last());
    // next() fails on the last row.
    QVERIFY(!rs.next());
    int steps = 0;
    while (rs.prior())
        ++steps;
    // From row 22, prior() succeeds 22 times before failing on row 0.
    QCOMPARE(steps, 22);
    QCOMPARE(rs.value(QStringLiteral("CustId")).toString(), expected.first());

    // Equal values over several windows: find goes on from a given row.
    const QString name = QStringLiteral("名3");
    QList<int> rows;
    // Each search starts one past the last hit; −1 ends the loop.
    for (int at = rs.find(QStringLiteral("CustName"), name); at >= 0; at = rs.find(QStringLiteral("CustName"), name, at + 1))
        rows << at;
    QList<int> wanted;
    for (int r = 0; r < expected.size(); ++r)
        if (Sql::scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = :c"),
                        {{QStringLiteral("c"), expected.at(r)}}).toString() == name)
            wanted << r;
    // 名3 belongs to i = 3, 12 and 21, so its rows span several 4-row windows.
    QVERIFY(wanted.size() > 1);
    QCOMPARE(rows, wanted);
    QVERIFY(rs.locate(QStringLiteral("CustId"), expected.at(15)));
    QCOMPARE(rs.currentRow(), 15);
    QCOMPARE(rs.find(QStringLiteral("CustId"), QStringLiteral("nobody")), -1);
    // Searching for an empty QVariant finds the first NULL City. The loop below checks that no
    // earlier row is NULL.
    const int firstWithoutCity = rs.find(QStringLiteral("City"), QVariant());
    QVERIFY(firstWithoutCity >= 0);
    QVERIFY(rs.value(firstWithoutCity, QStringLiteral("City")).isNull());
    for (int r = 0; r < firstWithoutCity; ++r)
        QVERIFY(!rs.value(r, QStringLiteral("City")).isNull());
}

void TestRecordSetWindows::editMovesTheRowToItsPlace()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    const Windows small(0, 3);
    RecordSet rs(QStringLiteral("tblCustomers"));
    QAbstractItemModelTester tester(&rs, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rs.setOrderBy(QStringLiteral("CustName"));
    rs.open();
    QVERIFY(rs.locate(QStringLiteral("CustId"), QStringLiteral("K017")));
    // K017 had 名2. "名99" sorts after "名8" as text, so the row moves to the end.
    rs.setValue(QStringLiteral("CustName"), QStringLiteral("名99"));
    QVERIFY(rs.post());
    const QStringList expected = engineCodes(QStringLiteral("CustName, CustId"));
    QCOMPARE(expected.last(), QStringLiteral("K017"));
    // The current row follows the stored row to its new place, row 22.
    QCOMPARE(rs.currentRow(), 22);
    QCOMPARE(rs.value(QStringLiteral("CustName")).toString(), QStringLiteral("名99"));
    QCOMPARE(codesForward(rs), expected);

    // Moving away from a pending edit stores it and lands on the row asked for, wherever the
    // stored row went.
    QVERIFY(rs.locate(QStringLiteral("CustId"), QStringLiteral("K004")));
    // "名" is a prefix of every other name, so it sorts first.
    rs.setValue(QStringLiteral("CustName"), QStringLiteral("名"));
    // The target code is taken before the move, because storing K004 shifts the rows between.
    const QString target = rs.value(20, QStringLiteral("CustId")).toString();
    // Moving with an edit pending stores it first, then lands on the code that was at row 20.
    rs.setCurrentRow(20);
    QVERIFY(!rs.isEditing());
    QCOMPARE(rs.value(QStringLiteral("CustId")).toString(), target);
    QCOMPARE(rs.value(0, QStringLiteral("CustId")).toString(), QStringLiteral("K004"));
}

void TestRecordSetWindows::insertAndDeleteOutsideHeldWindows()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    const Windows small(0, 3);
    RecordSet rs(QStringLiteral("tblCustomers"));
    QAbstractItemModelTester tester(&rs, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rs.setOrderBy(QStringLiteral("CustName DESC"));
    rs.open();
    rs.append();
    // The pending row sits at the end and is counted before it is stored.
    QCOMPARE(rs.currentRow(), 23);
    QCOMPARE(rs.recordCount(), 24);
    rs.setValue(QStringLiteral("CustId"), QStringLiteral("K500"));
    // In descending text order, "名45" goes between "名5" and "名4".
    rs.setValue(QStringLiteral("CustName"), QStringLiteral("名45"));
    QCOMPARE(rs.find(QStringLiteral("CustId"), QStringLiteral("K500")), 23); // pending, not stored yet
    QVERIFY(rs.post());
    // The engine order adds the key descending, like the first term of CustName DESC.
    QStringList expected = engineCodes(QStringLiteral("CustName DESC, CustId DESC"));
    QCOMPARE(rs.recordCount(), 24);
    // After post, the current row is wherever K500 now sits in that order.
    QCOMPARE(rs.currentRow(), expected.indexOf(QStringLiteral("K500")));
    QCOMPARE(codesForward(rs), expected);

    // A cancelled insert leaves nothing behind.
    rs.append();
    rs.cancel();
    // 23 stored rows plus K500 make 24, with no row left by the cancelled append.
    QCOMPARE(rs.recordCount(), 24);

    // Delete a row far from the first windows: the next row takes its place.
    rs.first();
    QVERIFY(rs.locate(QStringLiteral("CustId"), expected.at(19)));
    rs.remove();
    expected.removeAt(19);
    QCOMPARE(rs.recordCount(), 23);
    // The removed row's place is taken by the next row, so the current row stays 19.
    QCOMPARE(rs.currentRow(), 19);
    QCOMPARE(rs.value(QStringLiteral("CustId")).toString(), expected.at(19));
    QCOMPARE(codesForward(rs), expected);
    // The delete reached the table: 24 − 1 = 23.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")).toInt(), 23);
}

void TestRecordSetWindows::filterAndGroupCounts()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // 2-row windows split the eleven u1 rows over 6 windows.
    const Windows small(0, 2);
    RecordSet rs(QStringLiteral("tblCustomers"));
    // The owner rule is a filter with bound values, as the lists set it.
    rs.setOrderBy(QStringLiteral("LevelID, City DESC"));
    rs.setFilter(QStringLiteral("SUser = :owner"), {{QStringLiteral("owner"), QStringLiteral("u1")}});
    QVERIFY(rs.isWindowed());
    // The engine's statement writes u1 into the text, where the set binds it as a value.
    const QStringList expected = engineCodes(QStringLiteral("LevelID, City DESC, CustId"), QStringLiteral("SUser = 'u1'"));
    QCOMPARE(rs.recordCount(), expected.size());
    QCOMPARE(codesForward(rs), expected);

    // The flags line up with the set's order, LevelID ascending then City DESC. The loop relies on
    // the groups coming in that order.
    const QList<RecordSet::Group> groups = rs.groupCounts({QStringLiteral("LevelID"), QStringLiteral("City")}, {false, true});
    int total = 0;
    int position = 0;
    for (const RecordSet::Group &g : groups) {
        // Each group is the run of rows at its place in the set's order.
        for (int r = position; r < position + g.count; ++r) {
            QCOMPARE(rs.value(r, QStringLiteral("LevelID")), g.values.at(0));
            // NULL City is matched by nullness alone; other values are then compared.
            QCOMPARE(rs.value(r, QStringLiteral("City")).isNull(), g.values.at(1).isNull());
            if (!g.values.at(1).isNull())
                QCOMPARE(rs.value(r, QStringLiteral("City")), g.values.at(1));
        }
        position += g.count;
        total += g.count;
    }
    QCOMPARE(total, rs.recordCount());
    // The groups must cover exactly the levels the engine finds among u1's rows.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(DISTINCT LevelID) FROM tblCustomers WHERE SUser = 'u1'")).toInt(),
             [&] {
                 QSet<QString> levels;
                 for (const RecordSet::Group &g : groups)
                     levels << g.values.at(0).toString();
                 return int(levels.size());
             }());
    QVERIFY_THROWS_EXCEPTION(DbError, rs.groupCounts({QStringLiteral("NoSuchColumn")}, {false}));
}

void TestRecordSetWindows::otherWorkstationSeenOnRefresh()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    const Windows small(0, 3);
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.setOrderBy(QStringLiteral("CustId"));
    rs.open();
    QVERIFY(rs.locate(QStringLiteral("CustId"), QStringLiteral("K010")));
    OtherWorkstation other;
    // The other workstation inserts and deletes rows behind this set.
    other.exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('K0005', 'new')"));
    // "K0005" sorts between K000 and K001, before K010. K020 lies after it.
    other.exec(QStringLiteral("DELETE FROM tblCustomers WHERE CustId = 'K020'"));
    // Before refresh the set still counts its own rows. After it, +1 −1 leaves 23 again.
    QCOMPARE(rs.recordCount(), 23);
    rs.refresh();
    QCOMPARE(rs.recordCount(), 23);
    QCOMPARE(rs.value(QStringLiteral("CustId")).toString(), QStringLiteral("K010"));
    // K010 was row 10; the insert before it moves it to 11, and the delete after it does not.
    QCOMPARE(rs.currentRow(), 11); // one row more before it
    QCOMPARE(codesForward(rs), engineCodes(QStringLiteral("CustId")));
}

void TestRecordSetWindows::saveComparesWithWhatWasShown()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // One-row windows with four held mean the scroll below replaces every window except the
    // current row's.
    const Windows small(0, 1, 4);
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.setOrderBy(QStringLiteral("CustId"));
    rs.open();
    QVERIFY(rs.locate(QStringLiteral("CustId"), QStringLiteral("K019")));
    // Scroll far away: the current row's window is kept although others come and go.
    for (int r = 0; r < rs.recordCount(); ++r)
        rs.value(r, QStringLiteral("CustName"));
    OtherWorkstation other;
    other.exec(QStringLiteral("UPDATE tblCustomers SET CustName = 'theirs' WHERE CustId = 'K019'"));
    rs.setValue(QStringLiteral("City"), QStringLiteral("mine"));
    // CustName differs from the value the set showed, so storing City is refused with
    // RecordConflict.
    QVERIFY_THROWS_EXCEPTION(RecordConflict, rs.post());
    // The other workstation's value stays in the table.
    QCOMPARE(other.scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = 'K019'")).toString(),
             QStringLiteral("theirs"));
}

void TestRecordSetWindows::namesOfLargeTablesComeWithTheRows()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    for (int i = 0; i < 7; ++i)
        Sql::exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID) VALUES (:o, :c)"),
                  {{QStringLiteral("o"), QStringLiteral("O%1").arg(i)},
                   {QStringLiteral("c"), i == 6 ? QStringLiteral("nobody") : QStringLiteral("K%1").arg(i * 3, 3, 10, QLatin1Char('0'))}});
    const Windows small(0, 2);
    RecordSet ops(QStringLiteral("tblOperates"));
    // CustName is filled in from tblCustomers by matching this table's CustID to CustId there.
    ops.addLookup(QStringLiteral("CustName"), QStringLiteral("tblCustomers"), QStringLiteral("CustID"),
                  QStringLiteral("CustId"), QStringLiteral("CustName"));
    ops.setOrderBy(QStringLiteral("OperateID DESC"));
    ops.open();
    QVERIFY(ops.isWindowed());
    const auto nameOf = [](const QVariant &code) {
        return Sql::scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = :c"), {{QStringLiteral("c"), code}});
    };
    for (int r = 0; r < ops.recordCount(); ++r)
        QCOMPARE(ops.value(r, QStringLiteral("CustName")).toString(), nameOf(ops.value(r, QStringLiteral("CustID"))).toString());
    // A code with no customer gives a NULL name.
    QVERIFY(ops.value(ops.find(QStringLiteral("OperateID"), QStringLiteral("O6")), QStringLiteral("CustName")).isNull());

    // A code being typed shows its name at once.
    QVERIFY(ops.locate(QStringLiteral("OperateID"), QStringLiteral("O2")));
    ops.setValue(QStringLiteral("CustID"), QStringLiteral("K010"));
    // The pending code's name is shown before any post.
    QCOMPARE(ops.value(QStringLiteral("CustName")).toString(), nameOf(QStringLiteral("K010")).toString());
    // Cancelling drops the typed code, so O2 keeps its stored customer.
    ops.cancel();

    // A customer renamed through its own set: the name beside the code follows.
    RecordSet customers(QStringLiteral("tblCustomers"));
    customers.open();
    QVERIFY(customers.locate(QStringLiteral("CustId"), QStringLiteral("K003")));
    customers.setValue(QStringLiteral("CustName"), QStringLiteral("改名"));
    QVERIFY(customers.post());
    // O1 points at K003 (1 * 3), so its name follows the rename without ops being refreshed.
    QCOMPARE(ops.value(ops.find(QStringLiteral("OperateID"), QStringLiteral("O1")), QStringLiteral("CustName")).toString(),
             QStringLiteral("改名"));
}

// A grouped statement (as the receivables list is) with the column that tells its rows apart.
void TestRecordSetWindows::statementWithAKeyIsHeldInWindows()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    const Windows small(0, 2);
    const QString statement = QStringLiteral("SELECT LevelID, COUNT(*) AS n FROM tblCustomers GROUP BY LevelID");
    std::unique_ptr<RecordSet> rs(RecordSet::fromQuery(statement));
    // A grouped statement has no table key, so LevelID is named as the column that tells rows
    // apart.
    rs->setKeyColumns({QStringLiteral("LevelID")});
    rs->setOrderBy(QStringLiteral("n DESC"));
    rs->open();
    QVERIFY(rs->isWindowed());
    // The key is added descending after n DESC. L0 and L1 both have 8 rows and L2 has 7, so the
    // order is L1, L0, L2.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT LevelID FROM (%1) x ORDER BY n DESC, LevelID DESC").arg(statement));
    QStringList expected;
    while (q.next())
        expected << q.value(0).toString();
    QCOMPARE(rs->recordCount(), expected.size());
    QStringList shown;
    // Reading from the end fetches windows from the far end first.
    for (int r = rs->recordCount() - 1; r >= 0; --r)
        shown.prepend(rs->value(r, QStringLiteral("LevelID")).toString());
    QCOMPARE(shown, expected);
    QVERIFY(rs->locate(QStringLiteral("LevelID"), expected.last()));
    // The last code, L2, sits at row 2.
    QCOMPARE(rs->currentRow(), expected.size() - 1);
    rs->refresh();
    // After refresh the current row is still the one with the same key.
    QCOMPARE(rs->value(QStringLiteral("LevelID")).toString(), expected.last());
    // n is a computed count, so setValue on it throws DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, rs->setValue(QStringLiteral("n"), 1));
}

QTEST_GUILESS_MAIN(TestRecordSetWindows)
#include "tst_recordsetwindows.moc"
