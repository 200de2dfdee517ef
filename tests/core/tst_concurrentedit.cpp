// QXR_BOTH_ENGINES
// Two workstations on one database: this program's connection, and a second connection of the
// same location standing for another copy of the program.
#include "OtherWorkstation.h"
#include "TestEnv.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "security/RightCatalogue.h"
#include "security/RightsService.h"

#include <QtTest>
#include <cmath>
#include <optional>

namespace {

// Inserts through this program's own connection. Address starts as 'Old Street 1' and City as
// NULL, the values the other workstation's updates later change. The date goes through the dialect
// so that each engine gets its own date form.
void addCustomer(const QString &id, const QString &name)
{
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, Address, City, CreateDate) "
                             "VALUES (:i, :n, 'Old Street 1', NULL, :d)"),
              {{QStringLiteral("i"), id},
               {QStringLiteral("n"), name},
               {QStringLiteral("d"), Database::dialect().toDb(QDate(2024, 2, 29), ColType::Date)}});
}

// Opens tblCustomers ordered by CustId, so the current row after open is 'A'; tests that never
// call locate rely on this.
struct Customers {
    RecordSet rs{QStringLiteral("tblCustomers")};
    Customers()
    {
        rs.setOrderBy(QStringLiteral("CustId"));
        rs.open();
    }
};

// Turns a RecordConflict thrown by post into a value so that a test can check both outcomes; any
// other exception still passes through.
std::optional<RecordConflict> postConflict(RecordSet &rs)
{
    try {
        rs.post();
    } catch (const RecordConflict &e) {
        return e;
    }
    return std::nullopt;
}

// Same as postConflict, for remove.
std::optional<RecordConflict> removeConflict(RecordSet &rs)
{
    try {
        rs.remove();
    } catch (const RecordConflict &e) {
        return e;
    }
    return std::nullopt;
}

// Expected result for a row: stored without conflict, or refused because it was changed or deleted
// elsewhere.
enum class Outcome { Stored, Changed, Deleted };

} // namespace

// Registered so that Outcome can be a column of the data tables.
Q_DECLARE_METATYPE(Outcome)

class TestConcurrentEdit : public QObject
{
    Q_OBJECT
private slots:
    void saveAfterOtherWorkstation_data();
    void saveAfterOtherWorkstation();
    void deleteAfterOtherWorkstation_data();
    void deleteAfterOtherWorkstation();
    void reloadAfterRefusalThenSave();
    void reloadOfDeletedRowDropsIt();
    void storedValuesCompareExactly_data();
    void storedValuesCompareExactly();
    void rightsSavedElsewhereAreNotOverwritten();
};

void TestConcurrentEdit::saveAfterOtherWorkstation_data()
{
    QTest::addColumn<QString>("otherDoes");
    QTest::addColumn<Outcome>("outcome");
    // Any field of the row changed elsewhere refuses the save, even one this edit did not touch.
    // NULL and empty text count as different values, while an UPDATE that writes the same value
    // does not count as a change.
    QTest::newRow("nothing") << QString() << Outcome::Stored;
    QTest::newRow("same field changed") << QStringLiteral("UPDATE tblCustomers SET CustName = 'theirs' WHERE CustId = 'A'")
                                        << Outcome::Changed;
    QTest::newRow("other field changed") << QStringLiteral("UPDATE tblCustomers SET Address = 'New Road 9' WHERE CustId = 'A'")
                                         << Outcome::Changed;
    QTest::newRow("field emptied") << QStringLiteral("UPDATE tblCustomers SET Address = NULL WHERE CustId = 'A'")
                                   << Outcome::Changed;
    QTest::newRow("empty field filled") << QStringLiteral("UPDATE tblCustomers SET City = '' WHERE CustId = 'A'")
                                        << Outcome::Changed;
    QTest::newRow("saved unchanged") << QStringLiteral("UPDATE tblCustomers SET CustName = CustName WHERE CustId = 'A'")
                                     << Outcome::Stored;
    QTest::newRow("other row changed") << QStringLiteral("UPDATE tblCustomers SET CustName = 'theirs' WHERE CustId = 'B'")
                                       << Outcome::Stored;
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM tblCustomers WHERE CustId = 'A'") << Outcome::Deleted;
}

void TestConcurrentEdit::saveAfterOtherWorkstation()
{
    QFETCH(QString, otherDoes);
    QFETCH(Outcome, outcome);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("a"));
    addCustomer(QStringLiteral("B"), QStringLiteral("b"));
    OtherWorkstation other;
    Customers c;
    // locate makes A current. The edit starts with setValue and is posted only later, so the other
    // workstation can act in between.
    QVERIFY(c.rs.locate(QStringLiteral("CustId"), QStringLiteral("A")));
    c.rs.setValue(QStringLiteral("CustName"), QStringLiteral("mine"));
    if (!otherDoes.isEmpty())
        other.exec(otherDoes);
    // Read before the post, so that after a refusal the check can show the stored name is still
    // what the other workstation left.
    const QString storedName = other.scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = 'A'")).toString();

    const std::optional<RecordConflict> conflict = postConflict(c.rs);
    if (outcome == Outcome::Stored) {
        QVERIFY(!conflict);
        QCOMPARE(c.rs.state(), RecordSet::State::Browse);
        QCOMPARE(other.scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = 'A'")).toString(),
                 QStringLiteral("mine"));
        return;
    }
    QVERIFY(conflict);
    QCOMPARE(conflict->kind(), outcome == Outcome::Changed ? RecordConflict::Kind::Changed : RecordConflict::Kind::Deleted);
    QCOMPARE(conflict->message(), outcome == Outcome::Changed ? QStringLiteral("该记录已被其他用户修改，请刷新后再修改。")
                                                              : QStringLiteral("该记录已被其他用户删除，请刷新。"));
    // The conflict offers the reload that reloadAfterRefusalThenSave goes on to use.
    QVERIFY(conflict->canReload());
    // Nothing stored, nothing typed lost.
    QCOMPARE(c.rs.state(), RecordSet::State::Edit);
    QVERIFY(c.rs.isModified());
    QCOMPARE(c.rs.value(QStringLiteral("CustName")).toString(), QStringLiteral("mine"));
    QCOMPARE(other.scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = 'A'")).toString(), storedName);
    // Moving away posts first, and is refused the same way: the edit stays on its row.
    QVERIFY_THROWS_EXCEPTION(RecordConflict, c.rs.next());
    // Still on A after the refused move, with the typed value kept.
    QCOMPARE(c.rs.value(QStringLiteral("CustId")).toString(), QStringLiteral("A"));
    QCOMPARE(c.rs.value(QStringLiteral("CustName")).toString(), QStringLiteral("mine"));
}

void TestConcurrentEdit::deleteAfterOtherWorkstation_data()
{
    QTest::addColumn<QString>("otherDoes");
    QTest::addColumn<Outcome>("outcome");
    // A delete is refused the same way as a save when the row was changed or removed in between.
    QTest::newRow("nothing") << QString() << Outcome::Stored;
    QTest::newRow("changed") << QStringLiteral("UPDATE tblCustomers SET Address = 'New Road 9' WHERE CustId = 'A'")
                             << Outcome::Changed;
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM tblCustomers WHERE CustId = 'A'") << Outcome::Deleted;
}

void TestConcurrentEdit::deleteAfterOtherWorkstation()
{
    QFETCH(QString, otherDoes);
    QFETCH(Outcome, outcome);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("a"));
    addCustomer(QStringLiteral("B"), QStringLiteral("b"));
    OtherWorkstation other;
    Customers c;
    QVERIFY(c.rs.locate(QStringLiteral("CustId"), QStringLiteral("A")));
    if (!otherDoes.isEmpty())
        other.exec(otherDoes);
    const std::optional<RecordConflict> conflict = removeConflict(c.rs);
    // Counted through the other connection, so it shows what is stored and not what the record set
    // holds.
    const int left = other.scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")).toInt();
    if (outcome == Outcome::Stored) {
        QVERIFY(!conflict);
        // Both rows existed before, so 1 left means A was deleted.
        QCOMPARE(left, 1);
        QCOMPARE(c.rs.recordCount(), 1);
        return;
    }
    QVERIFY(conflict);
    QCOMPARE(conflict->kind(), outcome == Outcome::Changed ? RecordConflict::Kind::Changed : RecordConflict::Kind::Deleted);
    // The changed row is still there for the other workstation; the list still shows it here.
    QCOMPARE(left, outcome == Outcome::Changed ? 2 : 1);
    QCOMPARE(c.rs.recordCount(), 2);
    QCOMPARE(c.rs.value(QStringLiteral("CustId")).toString(), QStringLiteral("A"));
}

void TestConcurrentEdit::reloadAfterRefusalThenSave()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("a"));
    OtherWorkstation other;
    Customers c;
    // No locate here: the record set opens on A, the first row by CustId.
    c.rs.setValue(QStringLiteral("CustName"), QStringLiteral("mine"));
    other.exec(QStringLiteral("UPDATE tblCustomers SET Address = 'New Road 9', City = 'Hangzhou' WHERE CustId = 'A'"));
    // The spy is set up after the edit, so it records only the changes made by the reload.
    QSignalSpy shown(&c.rs, &RecordSet::valueChanged);
    std::optional<RecordConflict> conflict = postConflict(c.rs);
    QVERIFY(conflict);
    conflict->reload();
    // What the user typed stays pending; the rest is what the other workstation stored.
    QCOMPARE(c.rs.state(), RecordSet::State::Edit);
    QVERIFY(c.rs.isModified());
    QCOMPARE(c.rs.value(QStringLiteral("CustName")).toString(), QStringLiteral("mine"));
    QCOMPARE(c.rs.value(QStringLiteral("Address")).toString(), QStringLiteral("New Road 9"));
    QCOMPARE(c.rs.value(QStringLiteral("City")).toString(), QStringLiteral("Hangzhou"));
    QList<int> columns;
    for (const QList<QVariant> &args : std::as_const(shown))
        columns << args.at(0).toInt();
    std::sort(columns.begin(), columns.end());
    QList<int> expected{c.rs.fieldIndex(QStringLiteral("City")), c.rs.fieldIndex(QStringLiteral("Address"))};
    std::sort(expected.begin(), expected.end());
    // Only City and Address are signalled; CustName keeps the typed value, so it does not change.
    QCOMPARE(columns, expected);

    // The post after the reload compares against the reloaded values, so it goes through.
    QVERIFY(c.rs.post());
    QCOMPARE(other.scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = 'A'")).toString(),
             QStringLiteral("mine"));
    QCOMPARE(other.scalar(QStringLiteral("SELECT Address FROM tblCustomers WHERE CustId = 'A'")).toString(),
             QStringLiteral("New Road 9"));
    // And the next change of the other workstation is caught again.
    other.exec(QStringLiteral("UPDATE tblCustomers SET CustName = 'theirs' WHERE CustId = 'A'"));
    c.rs.setValue(QStringLiteral("City"), QStringLiteral("Suzhou"));
    // The reload refreshed the values compared on post, so the next change made elsewhere is
    // refused again.
    QVERIFY(postConflict(c.rs));
}

void TestConcurrentEdit::reloadOfDeletedRowDropsIt()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("a"));
    addCustomer(QStringLiteral("B"), QStringLiteral("b"));
    OtherWorkstation other;
    Customers c;
    c.rs.setValue(QStringLiteral("CustName"), QStringLiteral("mine"));
    other.exec(QStringLiteral("DELETE FROM tblCustomers WHERE CustId = 'A'"));
    std::optional<RecordConflict> conflict = postConflict(c.rs);
    QVERIFY(conflict);
    QCOMPARE(conflict->kind(), RecordConflict::Kind::Deleted);
    // Reloading a row that no longer exists drops it and ends the edit; the set moves on to B.
    conflict->reload();
    QCOMPARE(c.rs.state(), RecordSet::State::Browse);
    QCOMPARE(c.rs.recordCount(), 1);
    QCOMPARE(c.rs.value(QStringLiteral("CustId")).toString(), QStringLiteral("B"));
    QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")).toInt(), 1);
}

// Values another copy of the program (or an older version of it) may have stored, read here and
// written back: none may be taken for someone else's change.
void TestConcurrentEdit::storedValuesCompareExactly_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("sqliteOnly");
    // Values such as 1/3 and 0.1 + 0.2 compare equal only if the full double survives the round
    // trip through the database.
    QTest::newRow("third") << QStringLiteral("CompactAmount") << QVariant(1.0 / 3.0) << false;
    QTest::newRow("sum of tenths") << QStringLiteral("Profit") << QVariant(0.1 + 0.2) << false;
    QTest::newRow("large with fraction") << QStringLiteral("CompactAmount") << QVariant(123456789.123456789) << false;
    QTest::newRow("tiny") << QStringLiteral("Rate") << QVariant(1e-300) << false;
    QTest::newRow("negative") << QStringLiteral("Rate") << QVariant(-2.5e17) << false;
    QTest::newRow("money four decimals") << QStringLiteral("RMB") << QVariant(98765432.1234) << false;
    QTest::newRow("money more decimals") << QStringLiteral("RMB") << QVariant(1.23456789) << false;
    QTest::newRow("day") << QStringLiteral("EndDate") << QVariant(QDate(2024, 2, 29)) << false;
    // Only SQLite can hold a time part in a day column; on the server this row is skipped.
    QTest::newRow("day with time as text") << QStringLiteral("EndDate") << QVariant(QStringLiteral("2024-02-29 00:00:00"))
                                           << true;
    QTest::newRow("true") << QStringLiteral("Link") << QVariant(true) << false;
    QTest::newRow("text with spaces") << QStringLiteral("InOrOut") << QVariant(QStringLiteral(" 收入 \t")) << false;
    QTest::newRow("empty text") << QStringLiteral("InOrOut") << QVariant(QStringLiteral("")) << false;
}

void TestConcurrentEdit::storedValuesCompareExactly()
{
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    QFETCH(bool, sqliteOnly);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    if (sqliteOnly && env.isPostgres())
        QSKIP("a day column of the server holds days only");
    OtherWorkstation other;
    QVariant bound = stored;
    // Bool and date values go through the dialect as the program itself would store them; numbers
    // and text are bound as they are.
    if (stored.metaType().id() == QMetaType::Bool)
        bound = Database::dialect().toDb(stored, ColType::Bool);
    else if (stored.metaType().id() == QMetaType::QDate)
        bound = Database::dialect().toDb(stored, ColType::Date);
    // Inserted through the other workstation, so the value arrives as that connection stored it.
    other.exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, %1) VALUES ('OP1', 't', ?)").arg(column),
               {bound});
    RecordSet ops(QStringLiteral("tblOperates"));
    ops.open();
    QCOMPARE(ops.recordCount(), 1);
    // A save of another field of that row.
    ops.setValue(QStringLiteral("OperateTitle"), QStringLiteral("t2"));
    // Posting another field compares the whole row, including the stored value of the tested
    // column.
    QVERIFY(!postConflict(ops));
    // A value written here is read back equal as well: saved again, and deleted.
    ops.setValue(QStringLiteral("CompactAmount"), 2.0 / 3.0);
    ops.setValue(QStringLiteral("Profit"), 1e16 + 2.0);
    ops.setValue(QStringLiteral("RMB"), 0.1 + 0.7);
    QVERIFY(!postConflict(ops));
    ops.setValue(QStringLiteral("OperateTitle"), QStringLiteral("t3"));
    QVERIFY(!postConflict(ops));
    QCOMPARE(other.scalar(QStringLiteral("SELECT OperateTitle FROM tblOperates")).toString(), QStringLiteral("t3"));
    // remove compares the row as well; zero rows left shows that it went through.
    QVERIFY(!removeConflict(ops));
    QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM tblOperates")).toInt(), 0);
}

void TestConcurrentEdit::rightsSavedElsewhereAreNotOverwritten()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // Bool goes through the dialect because the engines store it differently.
    Sql::exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES ('U1', 'U1', :s)"),
              {{QStringLiteral("s"), Database::dialect().toDb(false, ColType::Bool)}});
    QString first;
    QString second;
    // Picks the first two catalogue entries that the rights editor saves; the loop stops once
    // second is set.
    for (const RightEntry &e : RightCatalogue::entries()) {
        if (!e.savedByEditor)
            continue;
        (first.isEmpty() ? first : second) = e.code;
        if (!second.isEmpty())
            break;
    }
    QVERIFY(!second.isEmpty());
    OtherWorkstation other;
    // asRead is what the editor loaded; save compares the stored rights against it before writing.
    QMap<QString, unsigned> asRead = RightsService::load(QStringLiteral("U1"));
    QVERIFY(asRead.isEmpty());
    // The other workstation grants one right in between.
    const QVariant no = Database::dialect().toDb(false, ColType::Bool);
    other.exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, Modify) VALUES ('U1', ?, ?)"), {first, no});
    const QMap<QString, unsigned> mine{{second, 0u}};
    // The stored rights now differ from asRead, so the save is refused and only the other
    // workstation's right remains.
    QVERIFY_THROWS_EXCEPTION(RecordConflict, RightsService::save(QStringLiteral("U1"), mine, &asRead));
    QCOMPARE(RightsService::load(QStringLiteral("U1")).keys(), QStringList{first});
    QVERIFY(asRead.isEmpty()); // a refused save leaves what was read
    // Read again, the save goes through and hands back what it stored.
    QMap<QString, unsigned> again = RightsService::load(QStringLiteral("U1"));
    // On success, save writes the state it stored back into again, which then matches a fresh
    // load.
    QVERIFY(RightsService::save(QStringLiteral("U1"), {{first, 0u}, {second, 0u}}, &again));
    QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM tblUserRight WHERE UserID = 'U1'")).toInt(), 2);
    QCOMPARE(again, RightsService::load(QStringLiteral("U1")));
    // The next save from the same editor expects exactly that.
    QVERIFY(RightsService::save(QStringLiteral("U1"), {{first, 0u}}, &again));
    QCOMPARE(RightsService::load(QStringLiteral("U1")).keys(), QStringList{first});
}

QTEST_GUILESS_MAIN(TestConcurrentEdit)
#include "tst_concurrentedit.moc"
