// QXR_BOTH_ENGINES
// Reading rows into a RecordSet: values come back as the engine holds them whatever way the rows
// are read and stored (repeated values kept once, values shared with rows already in memory).
#include "TestEnv.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "db/Sql.h"

#include <QtTest>
#include <memory>

namespace {

// Pads i to five digits with zeros, so code(7) is "K00007". Ordering CustId as text then gives the
// same order as i, which the row checks below rely on.
QString code(int i)
{
    return QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Customers 0..n-1: CountryID repeats over a few codes, CustName is unique, Address repeats over
// hundreds of texts (kept once each, found again among many), City is empty text on every third
// row and NULL on every fifth, CreateDate repeats over a few days or is NULL.
void addCustomers(int n)
{
    // Every insert runs under one guard and is committed together at the end.
    TransactionGuard tx;
    for (int i = 0; i < n; ++i) {
        // The NULL test comes first, so i = 15 (a multiple of both 5 and 3) is NULL, not empty. i
        // = 3 gives empty text and i = 7 gives "城0". checkRow tests the cases in the same order.
        const QVariant city = i % 5 == 0 ? QVariant() : i % 3 == 0 ? QVariant(QString(QLatin1String(""))) : QVariant(QStringLiteral("城%1").arg(i % 7));
        // i = 0, 11, 22 … get NULL. Otherwise the day is the base day plus i % 40 days, so i = 41
        // lands one day past the base.
        const QVariant created = i % 11 == 0 ? QVariant() : QVariant(QDate(2024, 1, 1).addDays(i % 40));
        // Address repeats every 600 rows, so with 2500 rows each text is shared by four or five
        // rows.
        Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, CountryID, City, CreateDate, Address) "
                                 "VALUES (:i, :n, :c, :city, :d, :a)"),
                  {{QStringLiteral("i"), code(i)}, {QStringLiteral("n"), QStringLiteral("客户%1号").arg(i)},
                   {QStringLiteral("c"), QStringLiteral("C%1").arg(i % 4)}, {QStringLiteral("city"), city},
                   {QStringLiteral("d"), Database::dialect().toDb(created, ColType::Date)},
                   {QStringLiteral("a"), QStringLiteral("路%1号").arg(i % 600)}});
    }
    tx.commit();
}

// What row i of addCustomers() holds, as the set gives it back.
void checkRow(const RecordSet &rs, int row, int i)
{
    // Each expected value is rebuilt from i with the same formulas addCustomers used.
    QCOMPARE(rs.value(row, QStringLiteral("CustId")).toString(), code(i));
    QCOMPARE(rs.value(row, QStringLiteral("CustName")).toString(), QStringLiteral("客户%1号").arg(i));
    QCOMPARE(rs.value(row, QStringLiteral("CountryID")).toString(), QStringLiteral("C%1").arg(i % 4));
    QCOMPARE(rs.value(row, QStringLiteral("Address")).toString(), QStringLiteral("路%1号").arg(i % 600));
    const QVariant city = rs.value(row, QStringLiteral("City"));
    if (i % 5 == 0) {
        QVERIFY(city.isNull());
    } else if (i % 3 == 0) {
        // Empty text must come back as a non-null QString, distinct from the NULL rows.
        QVERIFY(!city.isNull());
        QCOMPARE(city.metaType().id(), QMetaType::QString);
        QVERIFY(city.toString().isEmpty());
    } else {
        QCOMPARE(city.toString(), QStringLiteral("城%1").arg(i % 7));
    }
    const QVariant created = rs.value(row, QStringLiteral("CreateDate"));
    if (i % 11 == 0) {
        QVERIFY(created.isNull());
    } else {
        // The engine's date must come back typed as QDate, not as the text it may be stored as.
        QCOMPARE(created.metaType().id(), QMetaType::QDate);
        QCOMPARE(created.toDate(), QDate(2024, 1, 1).addDays(i % 40));
    }
}

} // namespace

class TestRecordSetLoad : public QObject
{
    Q_OBJECT
private slots:
    void valuesAsStored_data();
    void valuesAsStored();
    void setsOverTheSameRowsStayApart();
    void reloadInAnotherOrder();
    void statementValues();
    void statementParameters_data();
    void statementParameters();
    void refusedStatements_data();
    void refusedStatements();
};

void TestRecordSetLoad::valuesAsStored_data()
{
    // The number of customers to insert and read back.
    QTest::addColumn<int>("rows");
    // Below and above the row counts at which a column's way of keeping values is decided.
    QTest::newRow("few") << 7;
    QTest::newRow("many") << 2500;
}

void TestRecordSetLoad::valuesAsStored()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    QFETCH(int, rows);
    addCustomers(rows);
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.setOrderBy(QStringLiteral("CustId"));
    rs.open();
    // Rows are read ordered by CustId, so row r holds customer r.
    QCOMPARE(rs.recordCount(), rows);
    for (int r = 0; r < rows; ++r) {
        checkRow(rs, r, r);
        // A failed QCOMPARE only returns from checkRow. This check stops the loop at the first bad
        // row and names it.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("row %1").arg(r)));
    }
    // A filter reads a part of the rows again; the values stay those of their own rows.
    rs.setFilter(QStringLiteral("CountryID = :c"), {{QStringLiteral("c"), QStringLiteral("C1")}});
    // Rows with i % 4 == 1 have CountryID C1, and 0..rows-1 holds (rows + 2) / 4 of them. For 7
    // rows that is i = 1, 5, giving 2. For 2500 rows it gives 625.
    QCOMPARE(rs.recordCount(), (rows + 2) / 4);
    for (int r = 0; r < rs.recordCount(); ++r)
        checkRow(rs, r, r * 4 + 1);
}

void TestRecordSetLoad::setsOverTheSameRowsStayApart()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // 1500 rows, so row 1200 lies past the counts at which storage is decided.
    addCustomers(1500);
    RecordSet a(QStringLiteral("tblCustomers"));
    RecordSet b(QStringLiteral("tblCustomers"));
    a.setOrderBy(QStringLiteral("CustId"));
    b.setOrderBy(QStringLiteral("CustId"));
    a.open();
    b.open();
    QCOMPARE(b.recordCount(), 1500);

    // An edit stored through one set shows in that set only until the other reads again.
    // A row past those at which a column's way of keeping values is decided.
    QVERIFY(a.locate(QStringLiteral("CustId"), code(1200)));
    a.setValue(QStringLiteral("CustName"), QStringLiteral("新户1200号"));
    a.setValue(QStringLiteral("CountryID"), QStringLiteral("C9"));
    QVERIFY(a.post());
    // Row 1200 is customer 1200 because both sets are ordered by CustId.
    QCOMPARE(a.value(1200, QStringLiteral("CustName")).toString(), QStringLiteral("新户1200号"));
    QCOMPARE(a.value(1200, QStringLiteral("CountryID")).toString(), QStringLiteral("C9"));
    // b has not read again, so it still shows the stored row's old values.
    checkRow(b, 1200, 1200);
    checkRow(b, 1199, 1199);
    checkRow(a, 1201, 1201);

    // Removing and appending rows in one set leaves the other's rows alone.
    QVERIFY(b.locate(QStringLiteral("CustId"), code(3)));
    // Removing K00003 in b shifts b's later rows up, so b's row 3 is now customer 4 while a's row
    // 3 is still customer 3.
    b.remove();
    QCOMPARE(b.recordCount(), 1499);
    checkRow(b, 3, 4);
    checkRow(a, 3, 3);
    b.append();
    b.setValue(QStringLiteral("CustId"), QStringLiteral("Z1"));
    b.setValue(QStringLiteral("CustName"), QStringLiteral("新客户"));
    QVERIFY(b.post());
    QCOMPARE(b.value(b.recordCount() - 1, QStringLiteral("CustName")).toString(), QStringLiteral("新客户"));
    // Only CustId and CustName were set, so CountryID of the appended row is NULL.
    QVERIFY(b.value(b.recordCount() - 1, QStringLiteral("CountryID")).isNull());
    // a still counts its original rows after b's removal and append.
    QCOMPARE(a.recordCount(), 1500);

    b.refresh();
    // 1500 − 1 removed + 1 appended. "Z1" sorts after every "K…" code, so it ends up last.
    QCOMPARE(b.recordCount(), 1500);
    // Rows after the removed one moved up by one.
    QCOMPARE(b.value(1199, QStringLiteral("CustName")).toString(), QStringLiteral("新户1200号"));
    QCOMPARE(b.value(1199, QStringLiteral("CountryID")).toString(), QStringLiteral("C9"));
    // After the removal, b's row r holds customer r + 1 from row 3 on.
    checkRow(b, 1198, 1199);
    checkRow(b, 1200, 1201);
}

void TestRecordSetLoad::reloadInAnotherOrder()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomers(1300);
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.setOrderBy(QStringLiteral("CustId"));
    rs.open();
    // Changing the order of an open set reads it again with no further open() call.
    rs.setOrderBy(QStringLiteral("CustId DESC"));
    QCOMPARE(rs.recordCount(), 1300);
    for (int r = 0; r < 1300; ++r)
        checkRow(rs, r, 1299 - r);
    rs.setOrderBy(QStringLiteral("CustId"));
    for (int r = 0; r < 1300; ++r)
        checkRow(rs, r, r);
}

void TestRecordSetLoad::statementValues()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomers(3);
    std::unique_ptr<RecordSet> rs(RecordSet::fromQuery(
        QStringLiteral("SELECT CustId, count(*) AS n, 1.5 AS half, CAST(NULL AS INTEGER) AS missing, "
                       "'' AS blank, CreateDate FROM tblCustomers GROUP BY CustId, CreateDate ORDER BY CustId")));
    // n and half are computed columns, so their types are given here before open().
    rs->setColumnType(QStringLiteral("n"), ColType::Integer);
    rs->setColumnType(QStringLiteral("half"), ColType::Number);
    rs->open();
    // Field names come back in the statement's column order, computed ones included.
    QCOMPARE(rs->fieldNames(), QStringList({QStringLiteral("CustId"), QStringLiteral("n"), QStringLiteral("half"),
                                            QStringLiteral("missing"), QStringLiteral("blank"),
                                            QStringLiteral("CreateDate")}));
    QCOMPARE(rs->recordCount(), 3);
    QCOMPARE(rs->value(1, QStringLiteral("n")).toLongLong(), 1);
    QCOMPARE(rs->value(1, QStringLiteral("half")).toDouble(), 1.5);
    QVERIFY(rs->value(1, QStringLiteral("missing")).isNull());
    QVERIFY(!rs->value(1, QStringLiteral("blank")).isNull());
    QVERIFY(rs->value(1, QStringLiteral("blank")).toString().isEmpty());
    // Customer 0 has NULL CreateDate (0 % 11 == 0); customer 1 has the base day plus one.
    QVERIFY(rs->value(0, QStringLiteral("CreateDate")).isNull());
    QCOMPARE(rs->value(1, QStringLiteral("CreateDate")).toDate(), QDate(2024, 1, 2));
}

void TestRecordSetLoad::statementParameters_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("text") << QStringLiteral("CustName = :n") << QVariantMap{{QStringLiteral("n"), QStringLiteral("客户2号")}}
                          << QStringList{code(2)};
    // A key written with its leading colon still binds to :id.
    QTest::newRow("colon in the key") << QStringLiteral("CustId = :id")
                                      << QVariantMap{{QStringLiteral(":id"), code(1)}} << QStringList{code(1)};
    // Of three customers, only i = 2 has the base day plus two.
    QTest::newRow("day") << QStringLiteral("CreateDate = :d") << QVariantMap{{QStringLiteral("d"), QDate(2024, 1, 3)}}
                         << QStringList{code(2)};
    // Both uses of :a take the same value, so only K00001 meets both bounds.
    QTest::newRow("name used twice") << QStringLiteral("CustId >= :a AND CustId <= :a")
                                     << QVariantMap{{QStringLiteral("a"), code(1)}} << QStringList{code(1)};
    // The colon inside quotes is not a parameter. No name equals 'x:y', so only the CustId test
    // selects.
    QTest::newRow("quoted colon is text") << QStringLiteral("CustName <> 'x:y' AND CustId = :a")
                                          << QVariantMap{{QStringLiteral("a"), code(0)}} << QStringList{code(0)};
    QTest::newRow("unused values ignored") << QStringLiteral("CustId = :a")
                                           << QVariantMap{{QStringLiteral("a"), code(2)}, {QStringLiteral("zz"), 5}}
                                           << QStringList{code(2)};
    // Comparing with NULL by = matches no row.
    QTest::newRow("null value") << QStringLiteral("CustId = :a") << QVariantMap{{QStringLiteral("a"), QVariant()}}
                                << QStringList{};
    // The quote marks stay inside the bound text, so no name matches and nothing comes back.
    QTest::newRow("injection stays a value") << QStringLiteral("CustName = :n")
                                             << QVariantMap{{QStringLiteral("n"), QStringLiteral("x' OR '1'='1")}}
                                             << QStringList{};
}

void TestRecordSetLoad::statementParameters()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomers(3);
    QFETCH(QString, where);
    QFETCH(QVariantMap, params);
    QFETCH(QStringList, expected);
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.setOrderBy(QStringLiteral("CustId"));
    // open() is not called; the rows counted below are those setFilter reads.
    rs.setFilter(where, params);
    QStringList got;
    for (int r = 0; r < rs.recordCount(); ++r)
        got << rs.value(r, QStringLiteral("CustId")).toString();
    QCOMPARE(got, expected);
}

void TestRecordSetLoad::refusedStatements_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("unknown column") << QStringLiteral("NoSuchColumn = 1");
    // The text closes the WHERE and appends a DELETE. The table count checked at the end must stay
    // 3.
    QTest::newRow("second statement") << QStringLiteral("1 = 1); DELETE FROM tblCustomers; SELECT (1");
    QTest::newRow("broken") << QStringLiteral("CustId = = 1");
}

void TestRecordSetLoad::refusedStatements()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomers(3);
    QFETCH(QString, where);
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.open();
    // Each refused WHERE must throw DbError from setFilter.
    QVERIFY_THROWS_EXCEPTION(DbError, rs.setFilter(where));
    // The set keeps its rows and the table keeps its rows.
    QCOMPARE(rs.recordCount(), 3);
    // The refused text is not kept as the set's filter.
    QVERIFY(rs.filter().isEmpty());
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblCustomers")).toInt(), 3);
}

QTEST_GUILESS_MAIN(TestRecordSetLoad)
#include "tst_recordsetload.moc"
