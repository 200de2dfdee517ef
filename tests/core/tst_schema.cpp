// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "db/Database.h"
#include "db/Migrations.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "db/DbError.h"

#include <QSqlRecord>
#include <QtTest>

class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    void everyTableAndColumnPresent();
    void columnNamesMatchWithoutCase();
    void keysRefuseDuplicates_data();
    void keysRefuseDuplicates();
    void textWidthsCountCharacters();
    void datesAndBooleansRoundTrip();
    void reopenKeepsVersion();
};

// Every table that Schema::tables() declares must exist in the open database. Each declared column
// must be found in it, and the column counts must be equal. A column that exists only in the
// database therefore fails the test as well.
void TestSchema::everyTableAndColumnPresent()
{
    TestEnv env(false);
    QXR_REQUIRE_ENV(env);
    QSqlDatabase db = Database::connection();
    for (const TableDef &t : Schema::tables()) {
        // On PostgreSQL the table name is lowered before the lookup, because unquoted identifiers
        // are folded to lower case there. QSqlRecord::indexOf compares names without case, so
        // mixed-case ColumnDef names still match lowered columns.
        const QSqlRecord rec = db.record(env.isPostgres() ? t.name.toLower() : t.name);
        QVERIFY2(!rec.isEmpty(), qPrintable(t.name));
        for (const ColumnDef &c : t.columns)
            QVERIFY2(rec.indexOf(c.name) >= 0, qPrintable(t.name + QLatin1Char('.') + c.name));
        QCOMPARE(rec.count(), t.columns.size());
    }
    // The migration step must have recorded the newest version after building the schema.
    QCOMPARE(Migrations::currentVersion(db), Migrations::latestVersion());
}

// The row is written with one spelling of the table and column names and counted with another.
// This passes only if the engine resolves identifiers without regard to case.
void TestSchema::columnNamesMatchWithoutCase()
{
    TestEnv env(false);
    QXR_REQUIRE_ENV(env);
    Sql::exec(QStringLiteral("INSERT INTO tblOperates (OperateID, InOrOut, CustID) VALUES ('A1', '收款', 'C1')"));
    // Statements elsewhere spell InorOut, CustId, operateid.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tbloperates WHERE InorOut = :d AND custid = 'C1'"),
                         {{QStringLiteral("d"), QStringLiteral("收款")}}).toInt(), 1);
}

// Each row is an INSERT that must succeed once and fail when repeated, one row per key the schema
// declares.
void TestSchema::keysRefuseDuplicates_data()
{
    QTest::addColumn<QString>("insert");
    QTest::newRow("customer code") << "INSERT INTO tblCustomers (CustId, CustName) VALUES ('K', 'x')";
    QTest::newRow("contact code") << "INSERT INTO tblLinkmans (LinkmanID, CustID) VALUES ('K', 'x')";
    QTest::newRow("operation code") << "INSERT INTO tblOperates (OperateID) VALUES ('K')";
    QTest::newRow("salesperson code") << "INSERT INTO tblOperaters (OperaterID) VALUES ('K')";
    QTest::newRow("sub-item number") << "INSERT INTO tblOperateDetail (OperateID, DetailNo) VALUES ('K', '1')";
    // UserID and RightID are both given, so a duplicate is the same pair. The key covered here
    // spans two columns.
    QTest::newRow("user right pair") << "INSERT INTO tblUserRight (UserID, RightID) VALUES ('u', '301')";
    QTest::newRow("user id") << "INSERT INTO tblUser (UserID) VALUES ('u')";
    QTest::newRow("reference code") << "INSERT INTO tblCustLevel (LevelID, LevelName) VALUES ('K', 'x')";
    QTest::newRow("currency code") << "INSERT INTO tblCurrencyRate (CurrID, Rate) VALUES ('K', 1)";
}

// The same statement runs twice on a fresh TestEnv. The second run must surface the key violation
// as a thrown DbError, not as a false return.
void TestSchema::keysRefuseDuplicates()
{
    QFETCH(QString, insert);
    TestEnv env(false);
    QXR_REQUIRE_ENV(env);
    Sql::exec(insert);
    QVERIFY_THROWS_EXCEPTION(DbError, Sql::exec(insert));
}

void TestSchema::textWidthsCountCharacters()
{
    TestEnv env(false);
    QXR_REQUIRE_ENV(env);
    // 30 Chinese characters fit a text(30) column although they take 90 bytes.
    const QString thirty(30, QChar(0x5BA2));
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId) VALUES (:c)"), {{QStringLiteral("c"), thirty}});
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustId FROM tblCustomers")).toString(), thirty);
    // Appending one more character makes 31 characters, which the column must refuse. The limit is
    // therefore checked by the engine, not only declared.
    QVERIFY_THROWS_EXCEPTION(DbError, Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId) VALUES (:c)"),
                                                {{QStringLiteral("c"), thirty + QChar(0x6237)}}));
}

// Values go to the database through the dialect's toDb and come back through SqlDialect::fromDb,
// so both engines can store them differently. 12.34567 as Money comes back as 12.3457, rounded to
// four decimal places. QCOMPARE on doubles is a fuzzy compare.
void TestSchema::datesAndBooleansRoundTrip()
{
    TestEnv env(false);
    QXR_REQUIRE_ENV(env);
    const SqlDialect &d = Database::dialect();
    // 29 February is a leap day, so a wrong date conversion would shift or refuse it.
    const QDate day(2024, 2, 29);
    Sql::exec(QStringLiteral("INSERT INTO tblOperates (OperateID, EndDate, RMB, Link) VALUES ('A', :e, :r, :l)"),
              {{QStringLiteral("e"), d.toDb(day, ColType::Date)}, {QStringLiteral("r"), d.toDb(12.34567, ColType::Money)},
               {QStringLiteral("l"), d.toDb(true, ColType::Bool)}});
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT EndDate, RMB, Link FROM tblOperates"));
    QVERIFY(q.next());
    QCOMPARE(SqlDialect::fromDb(q.value(0), ColType::Date).toDate(), day);
    QCOMPARE(SqlDialect::fromDb(q.value(1), ColType::Money).toDouble(), 12.3457);
    QCOMPARE(SqlDialect::fromDb(q.value(2), ColType::Bool).toBool(), true);
    // A range ending on the day itself includes it.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblOperates WHERE EndDate BETWEEN :a AND :b"),
                         {{QStringLiteral("a"), d.toDb(QDate(2024, 2, 1), ColType::Date)},
                          {QStringLiteral("b"), d.toDb(day, ColType::Date)}}).toInt(), 1);
    // boolLiteral is pasted into the SQL text instead of bound. This checks that the engine's
    // literal for true matches what toDb stored.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblOperates WHERE Link = %1").arg(d.boolLiteral(true))).toInt(), 1);
}

// The database is closed and opened again at the same location, and the stored version must
// survive.
void TestSchema::reopenKeepsVersion()
{
    TestEnv env(false);
    QXR_REQUIRE_ENV(env);
    Database::close();
    QString error;
    QVERIFY2(Database::open(env.location(), &error), qPrintable(error));
    QCOMPARE(Migrations::currentVersion(Database::connection()), Migrations::latestVersion());
    QString err2;
    // create on a location that already holds this database must fail and fill in an error text.
    QVERIFY(!Database::create(env.location(), false, &err2));
    QVERIFY(!err2.isEmpty());
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
