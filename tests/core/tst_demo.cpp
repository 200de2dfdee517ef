// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "duplicates/DuplicateIndex.h"
#include "maintenance/DemoData.h"
#include "search/SearchIndex.h"
#include "security/PasswordHash.h"
#include "session/Session.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Tests the demo data generator. Each test opens a fresh TestEnv, generates data for a fixed seed
// and a fixed "today", then checks one of these: row counts, yuan amounts, codes that point at
// real rows, owners and accounts, the spread of dates, repeatability for the same seed, refusal to
// run on a database that already has customers, or that a bulk load leaves the same rows and
// indexes as a row-by-row one.
class TestDemo : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function and resets the override with an invalid QDate, so the fixed
    // day set by generate or loadWith is not left behind.
    void cleanup() { Session::setTodayOverride(QDate()); }
    void proportions();
    void amountsInYuan();
    void everyCodeRefersToARow_data();
    void everyCodeRefersToARow();
    void ownersAndAccounts();
    void datesWithinThreeYears_data();
    void datesWithinThreeYears();
    void sameSeedSameData();
    void refusesDatabaseWithCustomers();
    void bulkLoadMatchesRowByRow();

private:
    // Many expected counts come from this: 3 * N = 600 operations, N / 20 = 10 salespeople, N / 2
    // = 100 schedule entries and 2 * N = 400 contact records.
    static constexpr int N = 200;
    // The date bounds in datesWithinThreeYears are measured from here. Today.addDays(-3 * 365) is
    // 2021-07-01, because the three years back include the leap day of 2024.
    static inline const QDate Today{2024, 6, 30};
    // Reads the first column of the first row as an int, so the queries passed in are single-value
    // count statements.
    static int count(const QString &sql) { return Sql::scalar(sql).toInt(); }
    static QByteArray checksum();
    static QStringList rows(const QString &sql);
    // Snapshot of what a load leaves behind, compared field by field between the bulk and
    // row-by-row loads. On PostgreSQL, fullText and words stay empty and schema holds only index
    // and trigger definitions.
    struct Derived {
        QStringList search, fullText, words, dupKeys, schema;
        int dirty = 0, staleAfterLoad = 0;
        QByteArray data;
    };
    static Derived loadWith(bool bulk);
    // TestEnv starts a fresh session; the generator then reads "today" from it.
    static DemoData::Counts generate(quint64 seed)
    {
        Session::setTodayOverride(Today);
        return DemoData::generate({N, seed, {}});
    }
};

// A fingerprint of the generated rows, over text, dates and amounts of several tables.
QByteArray TestDemo::checksum()
{
    // Each cell is hashed with a trailing '|'. Without the separator, "ab" followed by "c" would
    // hash the same as "a" followed by "bc".
    QCryptographicHash h(QCryptographicHash::Sha1);
    // Every statement has an ORDER BY, so two equal databases give their rows in the same order
    // and the same hash on either engine. The contact records are ordered by StateNo, which is not
    // itself hashed.
    const QStringList statements = {
        QStringLiteral("SELECT CustId, CustName, SUser, CreateDate, DistID, City FROM tblCustomers ORDER BY CustId"),
        QStringLiteral("SELECT OperateID, CustID, InOrOut, CurrID, CompactAmount, RMB, EndDate FROM tblOperates ORDER BY OperateID"),
        QStringLiteral("SELECT OperateID, DetailNo, Amount, Price, RMB FROM tblOperateDetail ORDER BY OperateID, DetailNo"),
        QStringLiteral("SELECT LinkmanID, Name, Mobile FROM tblLinkmans ORDER BY LinkmanID"),
        QStringLiteral("SELECT CustID, LinkDate, Linkman, Charge FROM tblCustomerState ORDER BY StateNo"),
    };
    for (const QString &s : statements) {
        QSqlQuery q = Sql::exec(s);
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                h.addData((q.value(i).toString() + QLatin1Char('|')).toUtf8());
    }
    // Hex, so a failed QCOMPARE prints readable digests.
    return h.result().toHex();
}

void TestDemo::proportions()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // The counts returned by the generator must agree with what the tables actually hold.
    const DemoData::Counts c = generate(11);
    QCOMPARE(c.customers, N);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblCustomers")), N);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblOperates")), 3 * N);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblOperaters")), N / 20);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblPlan")), N / 2);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblCustomerState")), 2 * N);
    const int contacts = count(QStringLiteral("SELECT count(*) FROM tblLinkmans"));
    QCOMPARE(qint64(contacts), c.contacts);
    // With N = 200, this accepts 341 to 459 contacts, about two per customer. On failure it prints
    // the count.
    QVERIFY2(contacts > 1.7 * N && contacts < 2.3 * N, qPrintable(QString::number(contacts)));
    // Each customer has one main contact, whose name the customer row repeats.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblLinkmans l JOIN tblCustomers c ON c.CustId = l.CustID "
                                  "WHERE l.Main = %1 AND l.Name = c.MainLinkman").arg(Database::dialect().boolLiteral(true))), N);
    const int addInfo = count(QStringLiteral("SELECT count(*) FROM tblCustomerAddInfo"));
    // Accepts 21 to 99 banking rows for 200 customers.
    QVERIFY(addInfo > N / 10 && addInfo < N / 2);

    // Sub-items: one to four per settled operation, and some operations without any.
    QCOMPARE(qint64(count(QStringLiteral("SELECT count(*) FROM tblOperateDetail"))), c.details);
    // Together with the DetailNo check below, a sub-item count of one to four per operation is
    // enforced: no operation has more than four, and exactly four distinct numbers are used.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM (SELECT OperateID FROM tblOperateDetail GROUP BY OperateID "
                                  "HAVING count(*) > 4) x")), 0);
    const int without = count(QStringLiteral("SELECT count(*) FROM tblOperates o WHERE NOT EXISTS "
                                             "(SELECT 1 FROM tblOperateDetail d WHERE d.OperateID = o.OperateID)"));
    // Between 1 and 199 operations without sub-items. Some must exist, but fewer than N.
    QVERIFY2(without > 0 && without < N, qPrintable(QString::number(without)));
    QCOMPARE(count(QStringLiteral("SELECT count(DISTINCT DetailNo) FROM tblOperateDetail")), 4);

    // Both directions, several currencies, several provinces and reference entries in use.
    const int in = count(QStringLiteral("SELECT count(*) FROM tblOperates WHERE InOrOut = '收款'"));
    const int out = count(QStringLiteral("SELECT count(*) FROM tblOperates WHERE InOrOut = '付款'"));
    QCOMPARE(in + out, 3 * N);
    // The two directions must add up to all 600 operations, with more than 200 incoming and more
    // than 100 outgoing.
    QVERIFY(in > N && out > N / 2);
    QVERIFY(count(QStringLiteral("SELECT count(DISTINCT CurrID) FROM tblOperates")) >= 3);
    QVERIFY(count(QStringLiteral("SELECT count(DISTINCT DistID) FROM tblCustomers WHERE CountryID = 'CN'")) >= 8);
    QVERIFY(count(QStringLiteral("SELECT count(DISTINCT City) FROM tblCustomers")) >= 15);
    // Every reference table needs at least three rows. The failure message is the table name.
    for (const char *table : {"tblDepartment", "tblCustDist", "tblCountry", "tblVocation", "tblCustLevel", "tblCustState",
                              "tblCustOrigin", "tblOperateType", "tblOperateOrigin", "tblOperateState", "tblFinanceOrgan"})
        QVERIFY2(count(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))) >= 3, table);
    // The receivables list (operations with sub-items) is not empty on demo data.
    QVERIFY(count(QStringLiteral("SELECT count(DISTINCT o.OperateID) FROM tblOperates o JOIN tblOperateDetail d "
                                 "ON d.OperateID = o.OperateID WHERE o.InOrOut = '收款'")) > N / 2);
}

void TestDemo::amountsInYuan()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    generate(5);
    // Every operation's currency exists and RMB is the contract amount times its rate.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblOperates o JOIN tblCurrencyRate r ON r.CurrID = o.CurrID")), 3 * N);
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT o.OperateID, o.CompactAmount, r.Rate, o.RMB, o.Profit, o.Rate FROM tblOperates o "
                                           "JOIN tblCurrencyRate r ON r.CurrID = o.CurrID"));
    int foreign = 0;
    while (q.next()) {
        const double amount = q.value(1).toDouble(), rate = q.value(2).toDouble(), rmb = q.value(3).toDouble();
        // RMB is checked against the rate in tblCurrencyRate, not the operation's own Rate column.
        // That column is checked two lines below, against Profit divided by the amount.
        QVERIFY2(qAbs(rmb - amount * rate) < 0.00006, qPrintable(q.value(0).toString()));
        QVERIFY(amount > 0);
        // The amount was verified positive just above, so the division is defined.
        QVERIFY(qAbs(q.value(5).toDouble() - q.value(4).toDouble() / amount) < 1e-9);
        // Counts operations whose rate is not 1, so at least one real conversion is exercised.
        foreign += rate != 1.0;
    }
    QVERIFY(foreign > 0);
    // Sub-items: DTotal = Amount x Price, RMB = DTotal x the rate of their currency.
    QSqlQuery d = Sql::exec(QStringLiteral("SELECT d.OperateID, d.Amount, d.Price, d.DTotal, d.RMB, r.Rate, o.CurrID, d.CurrID FROM tblOperateDetail d "
                                 "JOIN tblCurrencyRate r ON r.CurrID = d.CurrID JOIN tblOperates o ON o.OperateID = d.OperateID"));
    int rows = 0;
    while (d.next()) {
        ++rows;
        const double total = d.value(3).toDouble();
        QVERIFY2(qAbs(total - d.value(1).toDouble() * d.value(2).toDouble()) < 1e-6, qPrintable(d.value(0).toString()));
        QVERIFY2(qAbs(d.value(4).toDouble() - total * d.value(5).toDouble()) < 1e-6, qPrintable(d.value(0).toString()));
        // A sub-item must use the same currency as its operation.
        QCOMPARE(d.value(6).toString(), d.value(7).toString());
    }
    // The joins dropped no sub-item, so each one has both a rate row and a parent operation.
    QCOMPARE(rows, count(QStringLiteral("SELECT count(*) FROM tblOperateDetail")));
}

void TestDemo::everyCodeRefersToARow_data()
{
    // Each row is a query counting orphans, and the test requires 0. The "related customers" and
    // "banking rows" checks have no IS NULL clause. A NULL code there compares as unknown under
    // NOT IN and is not counted, so those two codes may be left empty.
    QTest::addColumn<QString>("orphans");
    const QString notCustomer = QStringLiteral(" NOT IN (SELECT CustId FROM tblCustomers)");
    QTest::newRow("contacts") << QStringLiteral("SELECT count(*) FROM tblLinkmans WHERE CustID IS NULL OR CustID") + notCustomer;
    QTest::newRow("operations") << QStringLiteral("SELECT count(*) FROM tblOperates WHERE CustID IS NULL OR CustID") + notCustomer;
    QTest::newRow("related customers") << QStringLiteral("SELECT count(*) FROM tblOperates WHERE LinkCustID") + notCustomer;
    QTest::newRow("contact records") << QStringLiteral("SELECT count(*) FROM tblCustomerState WHERE CustID IS NULL OR CustID") + notCustomer;
    QTest::newRow("banking rows") << QStringLiteral("SELECT count(*) FROM tblCustomerAddInfo WHERE CustID") + notCustomer;
    QTest::newRow("schedule") << QStringLiteral("SELECT count(*) FROM tblPlan WHERE CustID IS NULL OR CustID") + notCustomer;
    QTest::newRow("sub-items") << "SELECT count(*) FROM tblOperateDetail WHERE OperateID NOT IN (SELECT OperateID FROM tblOperates)";
    QTest::newRow("schedule operations") << "SELECT count(*) FROM tblPlan WHERE OperateId NOT IN (SELECT OperateID FROM tblOperates)";
    // The contact must exist and also belong to the same customer as the operation.
    QTest::newRow("operation contact") << "SELECT count(*) FROM tblOperates o WHERE NOT EXISTS (SELECT 1 FROM tblLinkmans l "
                                          "WHERE l.LinkmanID = o.LinkmanID AND l.CustID = o.CustID)";
    QTest::newRow("customer salesperson") << "SELECT count(*) FROM tblCustomers WHERE OperaterID NOT IN (SELECT OperaterID FROM tblOperaters)";
    QTest::newRow("operation salesperson") << "SELECT count(*) FROM tblOperates WHERE OperaterID NOT IN (SELECT OperaterID FROM tblOperaters)";
    // A region matches only when both DistID and CountryID agree, since a district is looked up
    // under its country.
    QTest::newRow("region") << "SELECT count(*) FROM tblCustomers c WHERE NOT EXISTS (SELECT 1 FROM tblCustDist d "
                               "WHERE d.DistID = c.DistID AND d.CountryID = c.CountryID)";
    QTest::newRow("industry") << "SELECT count(*) FROM tblCustomers WHERE VocationID NOT IN (SELECT VocationId FROM tblVocation)";
    QTest::newRow("level") << "SELECT count(*) FROM tblCustomers WHERE LevelID NOT IN (SELECT LevelID FROM tblCustLevel)";
    QTest::newRow("state") << "SELECT count(*) FROM tblCustomers WHERE StateId NOT IN (SELECT StateID FROM tblCustState)";
    QTest::newRow("origin") << "SELECT count(*) FROM tblCustomers WHERE OriginID NOT IN (SELECT OriginID FROM tblCustOrigin)";
    QTest::newRow("operation type") << "SELECT count(*) FROM tblOperates WHERE TypeID NOT IN (SELECT TypeID FROM tblOperateType)";
    QTest::newRow("operation origin") << "SELECT count(*) FROM tblOperates WHERE OriginId NOT IN (SELECT OriginID FROM tblOperateOrigin)";
    QTest::newRow("operation state") << "SELECT count(*) FROM tblOperates WHERE OperateStateID NOT IN (SELECT OperateStateID FROM tblOperateState)";
    QTest::newRow("bank") << "SELECT count(*) FROM tblCustomerAddInfo WHERE BankID NOT IN (SELECT OrganID FROM tblFinanceOrgan)";
    QTest::newRow("department") << "SELECT count(*) FROM tblOperaters WHERE DepartmentID NOT IN (SELECT DepartmentID FROM tblDepartment)";
}

void TestDemo::everyCodeRefersToARow()
{
    QFETCH(QString, orphans);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // Seed 2. Every data row runs the orphan query against this same generated set.
    generate(2);
    QCOMPARE(count(orphans), 0);
}

void TestDemo::ownersAndAccounts()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    generate(9);
    // For each table: no owner is NULL or unknown to tblUser, and at least four different owners
    // are used.
    for (const char *table : {"tblCustomers", "tblLinkmans", "tblOperates"}) {
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 WHERE SUser IS NULL OR SUser NOT IN (SELECT UserID FROM tblUser)")
                           .arg(QLatin1String(table))), 0);
        QVERIFY2(count(QStringLiteral("SELECT count(DISTINCT SUser) FROM %1").arg(QLatin1String(table))) >= 4, table);
    }
    // A contact and an operation belong to whoever owns their customer.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblOperates o JOIN tblCustomers c ON c.CustId = o.CustID WHERE o.SUser <> c.SUser")), 0);
    // At least one customer is owned by 'Admin'. The count is compared in C++ rather than in SQL.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblCustomers WHERE SUser = 'Admin'")) > 0, true);

    // Checks each staff account the generator reports: it is active, not a system user, has no
    // password set, holds right 301 but not 102, and has no duplicate right rows.
    const QStringList users = DemoData::userIds();
    QVERIFY(users.size() >= 3);
    for (const QString &u : users) {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT State, Sys, Password FROM tblUser WHERE UserID = :u"), {{QStringLiteral("u"), u}});
        QVERIFY2(q.next(), qPrintable(u));
        QCOMPARE(q.value(0).toString(), QStringLiteral("Yes"));
        QVERIFY(!SqlDialect::fromDb(q.value(1), ColType::Bool).toBool());
        QVERIFY(!PasswordHash::isSet(q.value(2).toString()));
        // Staff work with customers but do not administer the system.
        const QVariantMap p{{QStringLiteral("u"), u}};
        QVERIFY(Sql::exists(QStringLiteral("SELECT 1 FROM tblUserRight WHERE UserID = :u AND RightID = '301'"), p));
        QVERIFY(!Sql::exists(QStringLiteral("SELECT 1 FROM tblUserRight WHERE UserID = :u AND RightID = '102'"), p));
        // The user id is inserted into the SQL text here rather than bound as a parameter.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM (SELECT RightID FROM tblUserRight WHERE UserID = '%1' "
                                      "GROUP BY RightID HAVING count(*) > 1) x").arg(u)), 0);
    }
    // Exactly one system user exists in the table.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblUser WHERE Sys = %1").arg(Database::dialect().boolLiteral(true))), 1);
}

void TestDemo::datesWithinThreeYears_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("customers") << "tblCustomers" << "CreateDate";
    QTest::newRow("operations") << "tblOperates" << "CreateDate";
    QTest::newRow("signed") << "tblOperates" << "WriteDate";
    QTest::newRow("sub-items") << "tblOperateDetail" << "OperateDate";
    QTest::newRow("contact records") << "tblCustomerState" << "LinkDate";
    QTest::newRow("schedule") << "tblPlan" << "PlanDate";
}

void TestDemo::datesWithinThreeYears()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    generate(4);
    // Reads min, max, count of the column and count of all rows in one query. Equal counts mean no
    // row leaves the date NULL.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT min(%1), max(%1), count(%1), count(*) FROM %2").arg(column, table));
    QVERIFY(q.next());
    // fromDb turns each engine's stored form back into a QDate.
    const QDate first = SqlDialect::fromDb(q.value(0), ColType::Date).toDate();
    const QDate last = SqlDialect::fromDb(q.value(1), ColType::Date).toDate();
    QCOMPARE(q.value(2).toInt(), q.value(3).toInt());
    // For Today = 2024-06-30, the earliest allowed date is 2021-07-01.
    QVERIFY2(first >= Today.addDays(-3 * 365), qPrintable(first.toString(Qt::ISODate)));
    // The comparison is strict, so nothing is dated on the fixed day itself.
    QVERIFY2(last < Today, qPrintable(last.toString(Qt::ISODate)));
    // The first and last dates must lie more than 365 days apart.
    QVERIFY2(first.daysTo(last) > 365, "spread over years, not bunched");
}

void TestDemo::sameSeedSameData()
{
    // Three separate environments, so each generate starts from an empty database. Seed 42 twice
    // must give equal counts and checksums, and seed 43 must give a different checksum.
    QByteArray first, second, otherSeed;
    DemoData::Counts a, b;
    {
        TestEnv env;
        QXR_REQUIRE_ENV(env);
        a = generate(42);
        first = checksum();
    }
    {
        TestEnv env;
        QXR_REQUIRE_ENV(env);
        b = generate(42);
        second = checksum();
    }
    {
        TestEnv env;
        QXR_REQUIRE_ENV(env);
        generate(43);
        otherSeed = checksum();
    }
    QCOMPARE(a.contacts, b.contacts);
    QCOMPARE(a.details, b.details);
    QCOMPARE(a.addInfo, b.addInfo);
    QCOMPARE(second, first);
    QVERIFY(otherSeed != first);
}

void TestDemo::refusesDatabaseWithCustomers()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // Uses a customer code that tst_demo's own setup elsewhere treats as one the generator will
    // create.
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('KH000001', 'mine')"));
    // The generator must throw DbError and change nothing. Afterwards there is still one customer,
    // tblUser still has one row and there are no contacts.
    QVERIFY_THROWS_EXCEPTION(DbError, generate(1));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblCustomers")), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblUser")), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblLinkmans")), 0);
}

// Turns each row into its cells joined by '|'. NULL becomes "<null>" so it stays distinct from an
// empty string.
QStringList TestDemo::rows(const QString &sql)
{
    QStringList out;
    QSqlQuery q = Sql::exec(sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Demo data over a database that already holds a salesperson and a contact of a customer code
// the generator will use, so that the bulk passes meet rows the triggers indexed before them.
TestDemo::Derived TestDemo::loadWith(bool bulk)
{
    // PostgreSQL and SQLite keep different search and schema tables, so several reads below branch
    // on this.
    const bool pg = Database::dialect().isPostgres();
    // The salesperson and contact written before the load are what the bulk passes must keep and
    // index.
    Sql::exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name, Mobile) VALUES ('YG-OLD', '欧阳预存', '13900001111')"));
    Sql::exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, Mobile) VALUES ('LX-OLD', 'KH000001', '预存联系人', '13712345678')"));
    Session::setTodayOverride(Today);
    // 60 customers and seed 7. Only bulk differs between the two calls.
    DemoData::Options options{60, 7, {}};
    options.bulk = bulk;
    DemoData::generate(options);
    Derived d;
    // Taken before either catchUp, to see how much the load itself left without pinyin.
    d.staleAfterLoad = SearchIndex::staleCount();
    // What the demo command and the first look-ups do afterwards.
    SearchIndex::catchUp();
    DuplicateIndex::catchUp(Database::connection());
    // The PostgreSQL listing has no id and is ordered by kind and code. The SQLite listing
    // includes id and chars and is ordered by id, so the two loads must also assign ids in the
    // same order.
    d.search = rows(pg ? QStringLiteral("SELECT kind, code, owner, name, phone, email, address, pinyin FROM qxrSearch ORDER BY kind, code")
                       : QStringLiteral("SELECT id, kind, code, owner, name, phone, email, address, pinyin, chars FROM qxrSearch ORDER BY id"));
    if (!pg) {
        // Every term of both full-text indexes at every place, and their own consistency check.
        for (const char *fts : {"qxrSearchFts", "qxrSearchWords"}) {
            // fts5vocab with 'instance' lists every occurrence of every term by row, column and
            // offset. Inserting 'integrity-check' into an FTS5 table raises an error if its index
            // disagrees with its content.
            Sql::exec(QStringLiteral("CREATE VIRTUAL TABLE temp.v_%1 USING fts5vocab(main, %1, 'instance')").arg(QLatin1String(fts)));
            Sql::exec(QStringLiteral("INSERT INTO %1 (%1) VALUES ('integrity-check')").arg(QLatin1String(fts)));
        }
        d.fullText = rows(QStringLiteral("SELECT * FROM temp.v_qxrSearchFts ORDER BY 1, 2, 3, 4"));
        d.words = rows(QStringLiteral("SELECT * FROM temp.v_qxrSearchWords ORDER BY 1, 2, 3, 4"));
        // The FTS5 config tables go into the schema snapshot, so a setting changed by the load and
        // not restored shows up as a difference.
        d.schema = rows(QStringLiteral("SELECT 'fts', k, v FROM qxrSearchFts_config UNION ALL "
                                       "SELECT 'words', k, v FROM qxrSearchWords_config ORDER BY 1, 2"));
    }
    d.dupKeys = rows(QStringLiteral("SELECT CustID, KeyKind, KeyValue FROM qxrDupKey ORDER BY 1, 2, 3"));
    d.dirty = count(QStringLiteral("SELECT count(*) FROM qxrDupDirty"));
    // Both listings include the full definitions. On PostgreSQL, tgenabled is included too, so a
    // trigger left disabled after a bulk load makes the snapshots differ.
    d.schema += rows(pg ? QStringLiteral("SELECT tablename, indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                                        "UNION ALL SELECT c.relname, t.tgname, t.tgenabled::text || ' ' || pg_get_triggerdef(t.oid) FROM pg_trigger t "
                                        "JOIN pg_class c ON c.oid = t.tgrelid WHERE NOT t.tgisinternal ORDER BY 1, 2")
                       : QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('index', 'trigger') "
                                        "ORDER BY name"));
    d.data = checksum();
    return d;
}

void TestDemo::bulkLoadMatchesRowByRow()
{
    Derived rowByRow, bulk;
    {
        TestEnv env;
        QXR_REQUIRE_ENV(env);
        rowByRow = loadWith(false);
    }
    {
        TestEnv env;
        QXR_REQUIRE_ENV(env);
        const bool pg = Database::dialect().isPostgres();
        // The cache size is read before the load so the check afterwards can show the load
        // restored it.
        const QVariant cacheBefore = pg ? QVariant() : Sql::scalar(QStringLiteral("PRAGMA cache_size"));
        bulk = loadWith(true);
        if (!pg) { // the load's settings are the connection's own again
            // The journal mode after the load must be WAL.
            QCOMPARE(Sql::scalar(QStringLiteral("PRAGMA journal_mode")).toString().toLower(), QStringLiteral("wal"));
            QCOMPARE(Sql::scalar(QStringLiteral("PRAGMA cache_size")), cacheBefore);
        }
        // The triggers are back and working: a customer written afterwards is indexed and marked.
        Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, Telephone) VALUES ('KH-NEW', '新来客户有限公司', '010-88886666')"));
        // The trigger writes the new row at once but without pinyin. Only catchUp fills that in,
        // and the search below depends on it.
        QVERIFY(Sql::exists(QStringLiteral("SELECT 1 FROM qxrSearch WHERE kind = 'C' AND code = 'KH-NEW' AND pinyin IS NULL")));
        QVERIFY(Sql::exists(QStringLiteral("SELECT 1 FROM qxrDupDirty WHERE CustID = 'KH-NEW'")));
        SearchIndex::catchUp();
        SearchIndex::Query query;
        query.text = QStringLiteral("xinlaikehu");
        const QList<SearchIndex::Hit> hits = SearchIndex::search(query);
        // Exactly one hit for the new customer's pinyin, so the triggers and catchUp work after a
        // bulk load.
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().code, QStringLiteral("KH-NEW"));
    }
    QCOMPARE(bulk.data, rowByRow.data);
    // The load wrote the pinyin of its own rows: stale is only what was stale before it.
    QCOMPARE(bulk.staleAfterLoad, 2);
    // With 60 customers, the row-by-row load leaves more than 360 rows stale until catchUp.
    QVERIFY(rowByRow.staleAfterLoad > 60 * 6);
    QVERIFY(bulk.search.size() > 60 * 6); // customers, about two contacts and three operations each, salespeople
    // The pre-existing salesperson code sits between '|' separators in either engine's row layout.
    // One match means the bulk passes neither dropped nor duplicated it.
    QCOMPARE(bulk.search.filter(QStringLiteral("|YG-OLD|")).size(), 1);
    QCOMPARE(bulk.search, rowByRow.search);
    QCOMPARE(bulk.fullText, rowByRow.fullText);
    QCOMPARE(bulk.words, rowByRow.words);
    QVERIFY(!bulk.dupKeys.isEmpty());
    // The contact written before the load counts for the customer the load then made.
    QVERIFY(bulk.dupKeys.contains(QStringLiteral("KH000001|P|13712345678")));
    QCOMPARE(bulk.dupKeys, rowByRow.dupKeys);
    // After DuplicateIndex::catchUp, neither load leaves any customer marked dirty.
    QCOMPARE(bulk.dirty, 0);
    QCOMPARE(rowByRow.dirty, 0);
    QCOMPARE(bulk.schema, rowByRow.schema);
}

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
