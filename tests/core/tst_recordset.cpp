// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/LookupCache.h"
#include "db/RecordSet.h"
#include "db/Sql.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Null country or operator codes are bound as null QVariants, so those columns stay NULL.
void addCustomer(const QString &id, const QString &name, const QString &country = QString(),
                 const QString &operater = QString())
{
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, CountryID, OperaterID) VALUES (:i, :n, :c, :o)"),
              {{QStringLiteral("i"), id}, {QStringLiteral("n"), name},
               {QStringLiteral("c"), country.isNull() ? QVariant() : QVariant(country)},
               {QStringLiteral("o"), operater.isNull() ? QVariant() : QVariant(operater)}});
}

void addLinkman(const QString &id, const QString &cust, const QString &name)
{
    Sql::exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name) VALUES (:i, :c, :n)"),
              {{QStringLiteral("i"), id}, {QStringLiteral("c"), cust}, {QStringLiteral("n"), name}});
}

// Runs a scalar query and reads its single value as an int.
int count(const QString &sql, const QVariantMap &params = {})
{
    return Sql::scalar(sql, params).toInt();
}

// A customer set with the names shown beside its codes, watched by the model tester.
struct Customers {
    // Declared before tester, so the set exists before the tester starts watching it and outlives
    // it on destruction.
    RecordSet rs{QStringLiteral("tblCustomers")};
    QAbstractItemModelTester tester{&rs, QAbstractItemModelTester::FailureReportingMode::QtTest};
    Customers()
    {
        rs.setOrderBy(QStringLiteral("CustId"));
        // Adds name columns computed by looking up a row's code in a reference table; they read
        // like ordinary fields and are checked in the lookup tests.
        rs.addLookup(QStringLiteral("CountryName"), QStringLiteral("tblCountry"), QStringLiteral("CountryID"),
                     QStringLiteral("CountryID"), QStringLiteral("CountryName"));
        rs.addLookup(QStringLiteral("Operater"), QStringLiteral("tblOperaters"), QStringLiteral("OperaterID"),
                     QStringLiteral("OperaterID"), QStringLiteral("Name"));
    }
};

} // namespace

class TestRecordSet : public QObject
{
    Q_OBJECT
private slots:
    void loadsColumnsWithTypes();
    void filterBindsUserValues_data();
    void filterBindsUserValues();
    void refreshKeepsFilterAndPosition();
    void refusedFilterIsNotKept();
    void navigationAndLocate();
    void editPostCancel();
    void appendReadsBackAutoNumber();
    void removeDeletesCurrentRow();
    void duplicateKeyLeavesPendingRow();
    void updateOfVanishedRowIsAnError();
    void moveWhilePendingPostsFirst();
    void beforePostCanCancel();
    void lookupsFollowReferenceLists();
    void chainedLookup();
    void masterDetailFollows();
    void statementSetIsReadOnly();
};

void TestRecordSet::loadsColumnsWithTypes()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // Date and bool values go through the dialect's toDb, so each engine receives them in its own
    // storage form.
    Sql::exec(QStringLiteral("INSERT INTO tblOperates (OperateID, EndDate, RMB, Link) VALUES ('A', :e, :r, :l)"),
              {{QStringLiteral("e"), Database::dialect().toDb(QDate(2024, 2, 29), ColType::Date)},
               {QStringLiteral("r"), 12.5}, {QStringLiteral("l"), Database::dialect().toDb(true, ColType::Bool)}});
    RecordSet rs(QStringLiteral("tblOperates"));
    QAbstractItemModelTester tester(&rs, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A set holds no rows until opened; open loads them and puts the cursor on row 0.
    QVERIFY(!rs.isActive());
    rs.open();
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.currentRow(), 0);
    // Names are matched without case and come back in the schema's spelling.
    QCOMPARE(rs.fieldIndex(QStringLiteral("inorout")), rs.fieldIndex(QStringLiteral("InOrOut")));
    QCOMPARE(rs.fieldName(rs.fieldIndex(QStringLiteral("operateid"))), QStringLiteral("OperateID"));
    // Values come back typed by their column: the date column as QDate and the bool column as
    // bool, whatever form the engine stored.
    QCOMPARE(rs.value(QStringLiteral("EndDate")).metaType().id(), int(QMetaType::QDate));
    QCOMPARE(rs.value(QStringLiteral("EndDate")).toDate(), QDate(2024, 2, 29));
    QCOMPARE(rs.value(QStringLiteral("Link")).metaType().id(), int(QMetaType::Bool));
    QCOMPARE(rs.value(QStringLiteral("rmb")).toDouble(), 12.5);
    // A column left out of the insert reads back as null.
    QVERIFY(rs.value(QStringLiteral("CustID")).isNull());
}

void TestRecordSet::filterBindsUserValues_data()
{
    QTest::addColumn<QString>("name");
    // Each name carries quotes, SQL text or a colon that could pass for a placeholder if pasted
    // into the statement.
    QTest::newRow("quote") << "O'Brien";
    QTest::newRow("injection") << "x' OR '1'='1";
    QTest::newRow("colon and semicolon") << "a:b; DROP TABLE tblCustomers";
    QTest::newRow("chinese") << "北京'公司";
}

void TestRecordSet::filterBindsUserValues()
{
    QFETCH(QString, name);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("C1"), name);
    addCustomer(QStringLiteral("C2"), QStringLiteral("other"));
    addCustomer(QStringLiteral("C3"), QStringLiteral("x"));
    Customers c;
    // A value the condition does not use must not take the place of one it does.
    c.rs.setFilter(QStringLiteral("CustName = :name"),
                   {{QStringLiteral("aaa"), QStringLiteral("x")}, {QStringLiteral("name"), name}});
    // Only C1 matches: had "aaa"'s value "x" been bound in place of :name, C3 would have matched
    // instead.
    QCOMPARE(c.rs.recordCount(), 1);
    QCOMPARE(c.rs.value(QStringLiteral("CustId")).toString(), QStringLiteral("C1"));
    // The same text as a "contains" search matches only itself.
    c.rs.setFilter(Database::dialect().containsExpr(QStringLiteral("CustName"), QStringLiteral(":t")),
                   {{QStringLiteral("t"), containsPattern(name)}});
    // No other customer's name contains the text, so one row means the pattern matched the name
    // literally.
    QCOMPARE(c.rs.recordCount(), 1);
    // All three rows remain, so none of the name's SQL text was executed.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblCustomers")), 3);
}

void TestRecordSet::refreshKeepsFilterAndPosition()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    for (const char *id : {"A1", "A2", "A3", "B1"})
        addCustomer(QString::fromLatin1(id), QStringLiteral("n"));
    Customers c;
    c.rs.setFilter(QStringLiteral("CustId LIKE :p"), {{QStringLiteral("p"), QStringLiteral("A%")}});
    QCOMPARE(c.rs.recordCount(), 3);
    QVERIFY(c.rs.locate(QStringLiteral("CustId"), QStringLiteral("A2")));
    // Rows written by someone else appear; the cursor stays on its record although it moved.
    addCustomer(QStringLiteral("A0"), QStringLiteral("n"));
    addCustomer(QStringLiteral("B2"), QStringLiteral("n"));
    c.rs.refresh();
    // A0 passes the filter and B2 does not, so 3 rows become 4; A0 sorts first, pushing A2 from
    // row 1 to row 2.
    QCOMPARE(c.rs.recordCount(), 4);
    QCOMPARE(c.rs.value(QStringLiteral("CustId")).toString(), QStringLiteral("A2"));
    QCOMPARE(c.rs.currentRow(), 2);
    // refresh reruns the stored filter text with its bound values.
    QCOMPARE(c.rs.filter(), QStringLiteral("CustId LIKE :p"));
}

void TestRecordSet::refusedFilterIsNotKept()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A1"), QStringLiteral("n"));
    addCustomer(QStringLiteral("A2"), QStringLiteral("m"));
    Customers c;
    c.rs.setFilter(QStringLiteral("CustName = :n"), {{QStringLiteral("n"), QStringLiteral("m")}});
    // A filter the engine rejects throws DbError and leaves the previous filter in place, so the
    // next refresh still finds the single "m" row.
    QVERIFY_THROWS_EXCEPTION(DbError, c.rs.setFilter(QStringLiteral("NoSuchColumn = 1")));
    QCOMPARE(c.rs.filter(), QStringLiteral("CustName = :n"));
    c.rs.refresh();
    QCOMPARE(c.rs.recordCount(), 1);
}

void TestRecordSet::navigationAndLocate()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    for (const char *id : {"A", "B", "C"})
        addCustomer(QString::fromLatin1(id), QStringLiteral("n"));
    Customers c;
    c.rs.open();
    QSignalSpy moved(&c.rs, &RecordSet::currentRowChanged);
    QVERIFY(!c.rs.prior());
    QVERIFY(c.rs.last());
    QCOMPARE(c.rs.value(QStringLiteral("CustId")).toString(), QStringLiteral("C"));
    QVERIFY(!c.rs.next());
    QVERIFY(c.rs.prior());
    QCOMPARE(c.rs.currentRow(), 1);
    QVERIFY(c.rs.first());
    QCOMPARE(c.rs.currentRow(), 0);
    // prior at row 0 and next at the last row fail without moving; only last, prior and first move
    // the cursor, so three signals.
    QCOMPARE(moved.count(), 3);
    // The field name is matched without case.
    QVERIFY(c.rs.locate(QStringLiteral("custid"), QStringLiteral("B")));
    QCOMPARE(c.rs.currentRow(), 1);
    // A failed locate leaves the cursor where it was.
    QVERIFY(!c.rs.locate(QStringLiteral("CustId"), QStringLiteral("Z")));
    QCOMPARE(c.rs.currentRow(), 1);
}

void TestRecordSet::editPostCancel()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("old"));
    Customers c;
    c.rs.open();
    QSignalSpy states(&c.rs, &RecordSet::stateChanged);
    // setValue in Browse state starts an edit by itself.
    c.rs.setValue(QStringLiteral("CustName"), QStringLiteral("new"));
    QCOMPARE(c.rs.state(), RecordSet::State::Edit);
    QVERIFY(c.rs.isModified());
    QCOMPARE(c.rs.value(QStringLiteral("CustName")).toString(), QStringLiteral("new"));
    c.rs.cancel();
    QCOMPARE(c.rs.state(), RecordSet::State::Browse);
    QVERIFY(!c.rs.isModified());
    QCOMPARE(c.rs.value(QStringLiteral("CustName")).toString(), QStringLiteral("old"));
    // Two state changes: Browse to Edit on the first setValue, Edit back to Browse on cancel.
    QCOMPARE(states.count(), 2);

    c.rs.edit();
    // Entering Edit explicitly marks nothing as modified until a value is set.
    QVERIFY(!c.rs.isModified());
    c.rs.setValue(QStringLiteral("CustName"), QStringLiteral("O'new"));
    // The value carries a time, but the stored row matches on the day alone.
    c.rs.setValue(QStringLiteral("CreateDate"), QDateTime(QDate(2024, 5, 6), QTime(13, 0)));
    QVERIFY(c.rs.post());
    QCOMPARE(c.rs.state(), RecordSet::State::Browse);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblCustomers WHERE CustName = :n AND CreateDate = :d"),
                   {{QStringLiteral("n"), QStringLiteral("O'new")}, {QStringLiteral("d"), QDate(2024, 5, 6)}}), 1);
    // What the set holds is what the engine gives back: a day.
    QCOMPARE(c.rs.value(QStringLiteral("CreateDate")), QVariant(QDate(2024, 5, 6)));
}

void TestRecordSet::appendReadsBackAutoNumber()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("a"));
    Customers c;
    c.rs.open();
    // append adds a pending row at the end and moves onto it, so the count and current row already
    // include it before post.
    c.rs.append();
    QCOMPARE(c.rs.state(), RecordSet::State::Insert);
    QCOMPARE(c.rs.recordCount(), 2);
    QCOMPARE(c.rs.currentRow(), 1);
    c.rs.setValue(QStringLiteral("CustId"), QStringLiteral("B"));
    c.rs.setValue(QStringLiteral("CustName"), QStringLiteral("b"));
    QVERIFY(c.rs.post());
    // CNo is never set by the test; after post the set holds the number the engine generated,
    // equal to the stored one.
    const QVariant cno = c.rs.value(QStringLiteral("CNo"));
    QVERIFY(!cno.isNull());
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CNo FROM tblCustomers WHERE CustId = 'B'")).toLongLong(), cno.toLongLong());
    // The new row is a normal row: it can be changed again at once.
    c.rs.setValue(QStringLiteral("CustName"), QStringLiteral("bb"));
    QVERIFY(c.rs.post());
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CNo = :n"),
                         {{QStringLiteral("n"), cno}}).toString(), QStringLiteral("bb"));
    // Cancelling an insert takes the row away again.
    c.rs.append();
    c.rs.cancel();
    // Cancelling the insert removes the pending row and returns to B at row 1.
    QCOMPARE(c.rs.recordCount(), 2);
    QCOMPARE(c.rs.currentRow(), 1);
}

void TestRecordSet::removeDeletesCurrentRow()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    for (const char *id : {"A", "B", "C"})
        addCustomer(QString::fromLatin1(id), QStringLiteral("n"));
    Customers c;
    c.rs.open();
    QVERIFY(c.rs.last());
    c.rs.remove();
    // Removing the last row leaves the cursor on the new last row.
    QCOMPARE(c.rs.recordCount(), 2);
    QCOMPARE(c.rs.currentRow(), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblCustomers WHERE CustId = 'C'")), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblCustomers")), 2);
    // A row whose code was edited is found by the code it was stored with.
    c.rs.first();
    c.rs.setValue(QStringLiteral("CustId"), QStringLiteral("Z"));
    // The pending edit is dropped and the row is deleted by its stored code "A"; the cursor then
    // lands on B.
    c.rs.remove();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblCustomers WHERE CustId IN ('A', 'Z')")), 0);
    QCOMPARE(c.rs.value(QStringLiteral("CustId")).toString(), QStringLiteral("B"));
}

void TestRecordSet::duplicateKeyLeavesPendingRow()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("a"));
    addCustomer(QStringLiteral("B"), QStringLiteral("b"));
    Customers c;
    c.rs.open();
    c.rs.append();
    c.rs.setValue(QStringLiteral("CustId"), QStringLiteral("A"));
    c.rs.setValue(QStringLiteral("CustName"), QStringLiteral("dup"));
    // Posting a duplicate code throws DbError without losing the pending insert: state, values and
    // the extra row all remain.
    QVERIFY_THROWS_EXCEPTION(DbError, c.rs.post());
    QCOMPARE(c.rs.state(), RecordSet::State::Insert);
    QVERIFY(c.rs.isModified());
    QCOMPARE(c.rs.value(QStringLiteral("CustName")).toString(), QStringLiteral("dup"));
    QCOMPARE(c.rs.recordCount(), 3);
    // The user corrects the code and stores it.
    c.rs.setValue(QStringLiteral("CustId"), QStringLiteral("C"));
    // Once the code is unique the same pending row posts and is stored.
    QVERIFY(c.rs.post());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblCustomers")), 3);

    // An edit that collides keeps its pending values too.
    c.rs.first();
    c.rs.setValue(QStringLiteral("CustId"), QStringLiteral("B"));
    QVERIFY_THROWS_EXCEPTION(DbError, c.rs.post());
    // A failed update stays in Edit with the colliding value, and cancel restores the stored "A".
    QCOMPARE(c.rs.state(), RecordSet::State::Edit);
    QCOMPARE(c.rs.value(QStringLiteral("CustId")).toString(), QStringLiteral("B"));
    c.rs.cancel();
    QCOMPARE(c.rs.value(QStringLiteral("CustId")).toString(), QStringLiteral("A"));
}

void TestRecordSet::updateOfVanishedRowIsAnError()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("a"));
    Customers c;
    c.rs.open();
    // The row is deleted behind the set's back, so its update changes no row.
    Sql::exec(QStringLiteral("DELETE FROM tblCustomers"));
    c.rs.setValue(QStringLiteral("CustName"), QStringLiteral("b"));
    // Not reported as saved when nothing was stored.
    QVERIFY_THROWS_EXCEPTION(DbError, c.rs.post());
    // The set stays in Edit, so the user's change is still pending.
    QCOMPARE(c.rs.state(), RecordSet::State::Edit);
}

void TestRecordSet::moveWhilePendingPostsFirst()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("a"));
    addCustomer(QStringLiteral("B"), QStringLiteral("b"));
    Customers c;
    c.rs.open();
    c.rs.setValue(QStringLiteral("CustName"), QStringLiteral("a2"));
    // Moving while in Edit posts the pending change before the cursor moves.
    c.rs.next();
    QCOMPARE(c.rs.state(), RecordSet::State::Browse);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = 'A'")).toString(),
             QStringLiteral("a2"));
    // An unchanged edit is simply dropped.
    c.rs.edit();
    c.rs.first();
    QCOMPARE(c.rs.state(), RecordSet::State::Browse);
}

void TestRecordSet::beforePostCanCancel()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Customers c;
    c.rs.open();
    int calls = 0;
    // The callback runs once per post; returning false makes post return false.
    c.rs.setBeforePost([&](RecordSet &rs) {
        ++calls;
        return !rs.value(QStringLiteral("CustName")).toString().isEmpty();
    });
    c.rs.append();
    c.rs.setValue(QStringLiteral("CustId"), QStringLiteral("A"));
    QVERIFY(!c.rs.post());
    QCOMPARE(calls, 1);
    QCOMPARE(c.rs.state(), RecordSet::State::Browse);
    // A refused insert is dropped entirely: the set returns to Browse with no rows and nothing is
    // stored.
    QCOMPARE(c.rs.recordCount(), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblCustomers")), 0);
}

void TestRecordSet::lookupsFollowReferenceLists()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // The test inserts no country, so it relies on tblCountry already holding "CN" with the name
    // checked below.
    Sql::exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name) VALUES ('S1', '张三')"));
    addCustomer(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("CN"), QStringLiteral("S1"));
    addCustomer(QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("XX"), QStringLiteral("S9"));
    Customers c;
    c.rs.open();
    QVERIFY(c.rs.isLookupField(c.rs.fieldIndex(QStringLiteral("countryname"))));
    QCOMPARE(c.rs.value(0, QStringLiteral("CountryName")).toString(), QStringLiteral("中国"));
    QCOMPARE(c.rs.value(0, QStringLiteral("Operater")).toString(), QStringLiteral("张三"));
    // Codes with no reference row, "XX" and "S9", give an empty name rather than an error.
    QVERIFY(c.rs.value(1, QStringLiteral("CountryName")).toString().isEmpty());
    QVERIFY(c.rs.value(1, QStringLiteral("Operater")).toString().isEmpty());
    // A pending code shows its name at once.
    c.rs.setValue(QStringLiteral("OperaterID"), QStringLiteral("S9"));
    QVERIFY(c.rs.value(QStringLiteral("Operater")).toString().isEmpty());
    c.rs.cancel();

    // Deleting the reference row through its own set: the code stays, the name goes.
    RecordSet countries(QStringLiteral("tblCountry"));
    countries.open();
    QVERIFY(countries.locate(QStringLiteral("CountryID"), QStringLiteral("CN")));
    // Deleting the country through another set makes the customer set emit dataChanged, so its
    // lookup column is refreshed.
    QSignalSpy changed(&c.rs, &QAbstractItemModel::dataChanged);
    countries.remove();
    QVERIFY(changed.count() > 0);
    QCOMPARE(c.rs.value(0, QStringLiteral("CountryID")).toString(), QStringLiteral("CN"));
    QVERIFY(c.rs.value(0, QStringLiteral("CountryName")).toString().isEmpty());
    // A change made outside any set shows after an explicit invalidation.
    Sql::exec(QStringLiteral("UPDATE tblOperaters SET Name = '李四'"));
    QCOMPARE(c.rs.value(0, QStringLiteral("Operater")).toString(), QStringLiteral("张三"));
    LookupCache::instance().invalidate(QStringLiteral("tblOperaters"));
    QCOMPARE(c.rs.value(0, QStringLiteral("Operater")).toString(), QStringLiteral("李四"));
}

void TestRecordSet::chainedLookup()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Sql::exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name) VALUES ('S1', '张三')"));
    addCustomer(QStringLiteral("A"), QStringLiteral("甲公司"), QString(), QStringLiteral("S1"));
    Sql::exec(QStringLiteral("INSERT INTO tblCustomerState (CustID, LinkType) VALUES ('A', '电话联系')"));
    // 'GONE' has no customer, so every step of its lookup chain comes up empty.
    Sql::exec(QStringLiteral("INSERT INTO tblCustomerState (CustID, LinkType) VALUES ('GONE', '电话联系')"));
    RecordSet rs(QStringLiteral("tblCustomerState"));
    QAbstractItemModelTester tester(&rs, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Operater keys on CustOperaterID, itself a lookup, so the chain runs CustID to the customer's
    // OperaterID to that operator's Name.
    rs.addLookup(QStringLiteral("CustName"), QStringLiteral("tblCustomers"), QStringLiteral("CustID"),
                 QStringLiteral("CustId"), QStringLiteral("CustName"));
    rs.addLookup(QStringLiteral("CustOperaterID"), QStringLiteral("tblCustomers"), QStringLiteral("CustID"),
                 QStringLiteral("CustId"), QStringLiteral("OperaterID"));
    rs.addLookup(QStringLiteral("Operater"), QStringLiteral("tblOperaters"), QStringLiteral("CustOperaterID"),
                 QStringLiteral("OperaterID"), QStringLiteral("Name"));
    // Row 0 is expected to be A's state and row 1 the 'GONE' one.
    rs.setOrderBy(QStringLiteral("StateNo"));
    rs.open();
    QCOMPARE(rs.value(0, QStringLiteral("CustName")).toString(), QStringLiteral("甲公司"));
    QCOMPARE(rs.value(0, QStringLiteral("Operater")).toString(), QStringLiteral("张三"));
    QVERIFY(rs.value(1, QStringLiteral("Operater")).toString().isEmpty());
}

void TestRecordSet::masterDetailFollows()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("a"));
    addCustomer(QStringLiteral("B"), QStringLiteral("b"));
    addLinkman(QStringLiteral("L1"), QStringLiteral("A"), QStringLiteral("x"));
    addLinkman(QStringLiteral("L2"), QStringLiteral("A"), QStringLiteral("y"));
    addLinkman(QStringLiteral("L3"), QStringLiteral("B"), QStringLiteral("z"));
    Customers c;
    RecordSet links(QStringLiteral("tblLinkmans"));
    QAbstractItemModelTester tester(&links, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The detail set lists only linkmen whose custid equals the master's current CustId; the
    // detail field is matched without case.
    links.setMaster(&c.rs, QStringLiteral("CustId"), QStringLiteral("custid"));
    c.rs.open();
    links.open();
    QCOMPARE(links.recordCount(), 2);
    QCOMPARE(links.masterValue().toString(), QStringLiteral("A"));
    c.rs.next();
    QCOMPARE(links.recordCount(), 1);
    QCOMPARE(links.value(QStringLiteral("LinkmanID")).toString(), QStringLiteral("L3"));
    // A detail filter narrows within the master's rows.
    c.rs.first();
    // The detail filter is applied on top of the master condition: of A's two linkmen only "y"
    // remains.
    links.setFilter(QStringLiteral("Name = :n"), {{QStringLiteral("n"), QStringLiteral("y")}});
    QCOMPARE(links.recordCount(), 1);
    links.clearFilter();
    QCOMPARE(links.recordCount(), 2);

    // A new detail row belongs to the master's record.
    links.append();
    // The new detail row starts with the master's key already filled in.
    QCOMPARE(links.value(QStringLiteral("CustID")).toString(), QStringLiteral("A"));
    links.setValue(QStringLiteral("LinkmanID"), QStringLiteral("L4"));
    QVERIFY(links.post());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tblLinkmans WHERE CustID = 'A'")), 3);

    // A new master row (not stored yet) has no details; neither has an empty master.
    c.rs.append();
    // The pending master row has no stored key yet, so the detail is empty.
    QCOMPARE(links.recordCount(), 0);
    c.rs.cancel();
    QCOMPARE(links.recordCount(), 1); // back on B
    c.rs.setFilter(QStringLiteral("CustId = 'none'"));
    // A master filter that matches nothing leaves no current row, and the detail empties.
    QCOMPARE(c.rs.currentRow(), -1);
    QCOMPARE(links.recordCount(), 0);

    // The master's key changes: the detail follows the stored value.
    c.rs.clearFilter();
    c.rs.first();
    c.rs.setValue(QStringLiteral("CustId"), QStringLiteral("A2"));
    // Before the post the detail still uses the stored "A" and lists L1, L2 and L4.
    QCOMPARE(links.recordCount(), 3);
    QVERIFY(c.rs.post());
    QCOMPARE(links.masterValue().toString(), QStringLiteral("A2"));
    // The linkmen still reference "A", so none match "A2".
    QCOMPARE(links.recordCount(), 0);
}

void TestRecordSet::statementSetIsReadOnly()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("a"));
    addCustomer(QStringLiteral("B"), QStringLiteral("b"));
    // fromQuery returns a set built on the given statement and its bound value; the unique_ptr
    // takes ownership of it.
    std::unique_ptr<RecordSet> rs(RecordSet::fromQuery(
        QStringLiteral("SELECT CustId, CustName, count(*) AS n FROM tblCustomers WHERE CustName <> :x GROUP BY CustId, CustName"),
        {{QStringLiteral("x"), QStringLiteral("b")}}));
    QAbstractItemModelTester tester(rs.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The filter narrows the statement's rows further, leaving only A.
    rs->setFilter(QStringLiteral("CustId = :c"), {{QStringLiteral("c"), QStringLiteral("A")}});
    QVERIFY(rs->isReadOnly());
    QCOMPARE(rs->recordCount(), 1);
    QCOMPARE(rs->fieldName(0), QStringLiteral("CustId"));
    // The alias n is found by the name "N", without case.
    QCOMPARE(rs->value(QStringLiteral("N")).toInt(), 1);
    // Cells are not editable, and each write attempt throws DbError while the set stays in Browse.
    QVERIFY(!(rs->flags(rs->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY_THROWS_EXCEPTION(DbError, rs->setValue(QStringLiteral("CustName"), QStringLiteral("z")));
    QVERIFY_THROWS_EXCEPTION(DbError, rs->append());
    QVERIFY_THROWS_EXCEPTION(DbError, rs->remove());
    QCOMPARE(rs->state(), RecordSet::State::Browse);
}

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
