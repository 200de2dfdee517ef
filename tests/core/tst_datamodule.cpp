// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Sql.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <memory>

namespace {

// Every set is fetched through the one DataModule instance, so the same name yields the same
// object across calls.
DataModule &dm() { return DataModule::instance(); }

void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

// Converts the scalar result to an int; used with count(*) queries.
int count(const QString &sql) { return Sql::scalar(sql).toInt(); }

// Two customers with one row in every detail table, an operation with one sub-item each.
void seedCustomers()
{
    exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name) VALUES ('S1', '张三')"));
    // Code A gives customer A, with name and address built from the code, contact AL, operation AO
    // with one sub-item of 10, one contact record and one banking row; B gets the same. Each
    // detail set therefore sees one row per customer, and both customers refer to operater S1.
    for (const char *c : {"A", "B"}) {
        const QString id = QString::fromLatin1(c);
        const QVariantMap p{{QStringLiteral("c"), id}};
        exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, PostCode, Address, OperaterID) "
                            "VALUES (:c, :c || '公司', '100000', :c || '路', 'S1')"), p);
        exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name) VALUES (:c || 'L', :c, '联系人')"), p);
        exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, InOrOut, RMB) VALUES (:c || 'O', :c, '收款', 100)"), p);
        exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, RMB) VALUES (:c || 'O', '1', 10)"), p);
        exec(QStringLiteral("INSERT INTO tblCustomerState (CustID, LinkType) VALUES (:c, '电话联系')"), p);
        exec(QStringLiteral("INSERT INTO tblCustomerAddInfo (CustID, Account) VALUES (:c, '123')"), p);
    }
}

} // namespace

class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    void everySetLoadsUnderModelTester();
    void setsAreSharedByName();
    void detailsFollowTheirMaster_data();
    void detailsFollowTheirMaster();
    void insertGuards_data();
    void insertGuards();
    void editOfExistingRowPassesGuard();
    void lookupSets();
    void accounts_data();
    void accounts();
    void connectionCloseResetsSets();
};

void TestDataModule::everySetLoadsUnderModelTester()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    // Every named set must be active and named after its key. It must also pass the model tester's
    // checks through a refresh, an append that is then cancelled, and reads of every field in row
    // 0.
    for (const QString &name : dm().names()) {
        RecordSet *rs = dm().set(name);
        QVERIFY2(rs && rs->isActive(), qPrintable(name));
        QCOMPARE(rs->objectName(), name);
        QAbstractItemModelTester tester(rs, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rs->refresh();
        if (!rs->isEmpty() && !rs->isReadOnly()) {
            rs->append();
            rs->cancel();
        }
        // Row 0 is read even when the set is empty, in which case index(0, c) is invalid.
        for (int c = 0; c < rs->fieldCount(); ++c)
            rs->data(rs->index(0, c));
    }
    // An unknown name throws DbError rather than returning null.
    QVERIFY_THROWS_EXCEPTION(DbError, dm().set(QStringLiteral("tblNoSuchSet")));
}

void TestDataModule::setsAreSharedByName()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    RecordSet *first = dm().set(QStringLiteral("tblCustomers"));
    // Lookup ignores letter case, while tblCustomers2 is a separate set over the same table.
    QCOMPARE(dm().set(QStringLiteral("TBLCUSTOMERS")), first);
    QVERIFY(dm().set(QStringLiteral("tblCustomers2")) != first);
    // A filter and a position left by one window are what the next one finds.
    first->setFilter(QStringLiteral("SUser IS NULL AND CustId <> :c"), {{QStringLiteral("c"), QStringLiteral("A")}});
    first->setValue(QStringLiteral("CustName"), QStringLiteral("pending"));
    RecordSet *again = dm().set(QStringLiteral("tblCustomers"));
    QCOMPARE(again->recordCount(), 1);
    QCOMPARE(again->value(QStringLiteral("CustId")).toString(), QStringLiteral("B"));
    QCOMPARE(again->state(), RecordSet::State::Edit);
    QCOMPARE(again->value(QStringLiteral("CustName")).toString(), QStringLiteral("pending"));
    // Cancelling drops the pending name. tblCustomers2 never saw the filter, so it still holds
    // both customers.
    again->cancel();
    QCOMPARE(dm().set(QStringLiteral("tblCustomers2"))->recordCount(), 2);
}

void TestDataModule::detailsFollowTheirMaster_data()
{
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("column");
    QTest::newRow("contacts") << "tblCustomers" << "tblLinkmans" << "CustID";
    QTest::newRow("operations") << "tblCustomers" << "tblOperates" << "CustID";
    QTest::newRow("contact records") << "tblCustomers" << "tblCustomerState" << "CustID";
    QTest::newRow("banking data") << "tblCustomers" << "tblCustomerAddInfo" << "CustID";
    QTest::newRow("all customers' contacts") << "tblCustomers2" << "tblLinkmans2" << "CustID";
    QTest::newRow("sub-items") << "tblOperates2" << "tblOperateDetail" << "OperateID";
}

void TestDataModule::detailsFollowTheirMaster()
{
    QFETCH(QString, master);
    QFETCH(QString, detail);
    QFETCH(QString, column);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    // The detail is looked up before its master, yet it must still be linked to the shared master
    // object.
    RecordSet *d = dm().set(detail);
    RecordSet *m = dm().set(master);
    QCOMPARE(d->master(), m);
    QCOMPARE(m->recordCount(), 2);
    // Operations link by OperateID, customers by CustId; the detail's own column is spelled
    // CustID.
    const QString masterColumn = master == QLatin1String("tblOperates2") ? QStringLiteral("OperateID")
                                                                           : QStringLiteral("CustId");
    for (int row = 0; row < 2; ++row) {
        // Seeding gives each master row exactly one detail row carrying its key, so moving the
        // master must refilter the detail to that one row.
        m->setCurrentRow(row);
        QCOMPARE(d->recordCount(), 1);
        QCOMPARE(d->value(column), m->value(masterColumn));
    }
    // A filter that no row meets empties the master, and the detail follows it to zero rows.
    m->setFilter(QStringLiteral("1 = 0"));
    QCOMPARE(d->recordCount(), 0);
}

void TestDataModule::insertGuards_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<bool>("stored");
    QTest::newRow("customer without code") << "tblCustomers" << "CustId" << QVariant() << false;
    QTest::newRow("customer with empty code") << "tblCustomers" << "CustId" << QVariant(QString()) << false;
    QTest::newRow("customer with blank code") << "tblCustomers" << "CustId" << QVariant(QStringLiteral("  ")) << false;
    QTest::newRow("customer (all) without code") << "tblCustomers2" << "CustId" << QVariant() << false;
    QTest::newRow("customer with code") << "tblCustomers" << "CustId" << QVariant(QStringLiteral("N1")) << true;
    QTest::newRow("operation without number") << "tblOperates2" << "OperateID" << QVariant() << false;
    QTest::newRow("operation with empty number") << "tblOperates2" << "OperateID" << QVariant(QString()) << false;
    QTest::newRow("operation with number") << "tblOperates2" << "OperateID" << QVariant(QStringLiteral("N1")) << true;
}

void TestDataModule::insertGuards()
{
    QFETCH(QString, set);
    QFETCH(QString, column);
    QFETCH(QVariant, code);
    QFETCH(bool, stored);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    RecordSet *rs = dm().set(set);
    const int before = rs->recordCount();
    const QString table = rs->tableName();
    const int rowsBefore = count(QStringLiteral("SELECT count(*) FROM ") + table);
    // The name or title column is filled as well, so only the code decides whether the guard lets
    // the row through.
    rs->append();
    rs->setValue(column, code);
    rs->setValue(table == QLatin1String("tblCustomers") ? QStringLiteral("CustName") : QStringLiteral("OperateTitle"),
                 QStringLiteral("新"));
    // post() ends in Browse either way. The set and the table each grow by one row only when the
    // row is stored, so a refused new row is dropped rather than left pending.
    QCOMPARE(rs->post(), stored);
    QCOMPARE(rs->state(), RecordSet::State::Browse);
    QCOMPARE(rs->recordCount(), before + (stored ? 1 : 0));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ") + table), rowsBefore + (stored ? 1 : 0));
}

void TestDataModule::editOfExistingRowPassesGuard()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    // Stored rows already have their codes, so editing another column must pass the guard that
    // blocks new rows without one.
    for (const QString &name : {QStringLiteral("tblCustomers"), QStringLiteral("tblOperates2")}) {
        RecordSet *rs = dm().set(name);
        const QString column = name == QLatin1String("tblCustomers") ? QStringLiteral("CustName")
                                                                     : QStringLiteral("OperateTitle");
        rs->setValue(column, QStringLiteral("改"));
        QVERIFY(rs->post());
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = '改'").arg(rs->tableName(), column)).toInt(), 1);
    }
}

void TestDataModule::lookupSets()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    exec(QStringLiteral("INSERT INTO tblPlan (CustID, Memo) VALUES ('B', 'visit')"));
    // qryLinkmans3 carries the customer's name, postcode and address onto each contact, here the
    // values that seeding built for B.
    RecordSet *mail = dm().set(QStringLiteral("qryLinkmans3"));
    QVERIFY(mail->locate(QStringLiteral("CustID"), QStringLiteral("B")));
    QCOMPARE(mail->value(QStringLiteral("CustName")).toString(), QStringLiteral("B公司"));
    QCOMPARE(mail->value(QStringLiteral("PostCode")).toString(), QStringLiteral("100000"));
    QCOMPARE(mail->value(QStringLiteral("Address")).toString(), QStringLiteral("B路"));
    QCOMPARE(dm().set(QStringLiteral("qryPlan"))->value(QStringLiteral("CustName")).toString(), QStringLiteral("B公司"));
    RecordSet *track = dm().set(QStringLiteral("tblOperaterTrack"));
    // Both seeded customers reference S1, which gives two track rows, and the Operater column
    // shows S1's name.
    QCOMPARE(track->recordCount(), 2);
    QCOMPARE(track->value(QStringLiteral("Operater")).toString(), QStringLiteral("张三"));
    // A customer deleted through the shared set leaves its contacts with an empty name.
    exec(QStringLiteral("DELETE FROM tblLinkmans WHERE CustID = 'B'"));
    exec(QStringLiteral("DELETE FROM tblOperateDetail WHERE OperateID = 'BO'"));
    RecordSet *customers = dm().set(QStringLiteral("tblCustomers2"));
    QVERIFY(customers->locate(QStringLiteral("CustId"), QStringLiteral("B")));
    customers->remove();
    QVERIFY(dm().set(QStringLiteral("qryPlan"))->value(QStringLiteral("CustName")).toString().isEmpty());
}

void TestDataModule::accounts_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("last");
    QTest::newRow("receivables") << int(DataModule::Direction::Receivable) << "收款" << "gathering";
    QTest::newRow("payables") << int(DataModule::Direction::Payable) << "付款" << "Payment";
}

void TestDataModule::accounts()
{
    QFETCH(int, direction);
    QFETCH(QString, text);
    QFETCH(QString, last);
    const auto dir = DataModule::Direction(direction);
    // The opposite direction's text, given to the OTHER operation, which must not appear.
    const QString other = text == QStringLiteral("收款") ? QStringLiteral("付款") : QStringLiteral("收款");
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C', '客户')"));
    const QVariantMap p{{QStringLiteral("d"), text}};
    // NOSUB has no sub-items, NOCUST has no customer and OTHER runs the other way. That leaves
    // only ONE and TWO in the statement, which is why two rows come back.
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, InOrOut, RMB, EndDate) VALUES ('NOSUB', 'C', :d, 50, '2024-03-01')"), p);
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, InOrOut, RMB, EndDate) VALUES ('ONE', 'C', :d, 100, '2024-03-01')"), p);
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, InOrOut, RMB) VALUES ('TWO', 'C', :d, 100)"), p);
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, InOrOut, RMB) VALUES ('NOCUST', 'X', :d, 100)"), p);
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, InOrOut, RMB) VALUES ('OTHER', 'C', :o, 100)"),
         {{QStringLiteral("o"), other}});
    // Every operation except NOSUB gets a sub-item of 30.25. TWO gets a second one of 20, so its
    // sumRMB is 30.25 + 20 = 50.25.
    for (const char *op : {"ONE", "TWO", "NOCUST", "OTHER"})
        exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, RMB) VALUES (:op, '1', 30.25)"),
             {{QStringLiteral("op"), QString::fromLatin1(op)}});
    exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, RMB) VALUES ('TWO', '2', 20)"));

    RecordSet *rs = dm().accounts(dir);
    QCOMPARE(rs->objectName(), DataModule::accountsSetName(dir));
    QAbstractItemModelTester tester(rs, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rs->refresh();
    QCOMPARE(rs->recordCount(), 2);
    QCOMPARE(rs->find(QStringLiteral("OperateID"), QStringLiteral("NOSUB")), -1);
    QCOMPARE(rs->find(QStringLiteral("OperateID"), QStringLiteral("NOCUST")), -1);
    QCOMPARE(rs->find(QStringLiteral("OperateID"), QStringLiteral("OTHER")), -1);
    QVERIFY(rs->fieldIndex(last) >= 0);
    QCOMPARE(rs->fieldName(rs->fieldIndex(last)), last);
    QVERIFY(rs->locate(QStringLiteral("OperateID"), QStringLiteral("ONE")));
    QCOMPARE(rs->value(QStringLiteral("CustName")).toString(), QStringLiteral("客户"));
    QCOMPARE(rs->value(QStringLiteral("sumRMB")).toDouble(), 30.25);
    // For ONE, 69.75 is its amount of 100 less its 30.25 of sub-items.
    QCOMPARE(rs->value(last).toDouble(), 69.75);
    QCOMPARE(rs->value(QStringLiteral("EndDate")), QVariant(QDate(2024, 3, 1)));
    QVERIFY(rs->locate(QStringLiteral("OperateID"), QStringLiteral("TWO")));
    QCOMPARE(rs->value(QStringLiteral("sumRMB")).toDouble(), 50.25);

    // A sub-item added later brings the operation into the statement.
    exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, RMB) VALUES ('NOSUB', '1', 5)"));
    rs->refresh();
    QVERIFY(rs->locate(QStringLiteral("OperateID"), QStringLiteral("NOSUB")));
    QCOMPARE(rs->value(QStringLiteral("sumRMB")).toDouble(), 5.0);
    // The windows narrow it by due date through a bound filter.
    rs->setFilter(QStringLiteral("EndDate BETWEEN :a AND :b"),
                  {{QStringLiteral("a"), QDate(2024, 3, 1)}, {QStringLiteral("b"), QDate(2024, 3, 1)}});
    QCOMPARE(rs->recordCount(), 2);
}

void TestDataModule::connectionCloseResetsSets()
{
    RecordSet *customers = nullptr;
    {
        TestEnv env;
        QXR_REQUIRE_ENV(env);
        seedCustomers();
        // The pointer is kept past this block so that the next environment can be checked against
        // the very same object.
        customers = dm().set(QStringLiteral("tblCustomers"));
        customers->setFilter(QStringLiteral("CustId = :c"), {{QStringLiteral("c"), QStringLiteral("A")}});
        customers->setValue(QStringLiteral("CustName"), QStringLiteral("pending"));
        QCOMPARE(dm().set(QStringLiteral("tblLinkmans"))->recordCount(), 1);
    }
    // Ending the first environment closes its connection. This leaves the set inactive and drops
    // the pending edit instead of keeping the Edit state.
    QVERIFY(!customers->isActive());
    QCOMPARE(customers->state(), RecordSet::State::Browse);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('Z', 'z')"));
    // The same object, now over the new database, with its designed (empty) filter.
    QCOMPARE(dm().set(QStringLiteral("tblCustomers")), customers);
    // The filter set over the first database is gone. The set now reads the new database's single
    // row Z, and the contacts set finds nothing.
    QCOMPARE(customers->filter(), QString());
    QCOMPARE(customers->recordCount(), 1);
    QCOMPARE(customers->value(QStringLiteral("CustId")).toString(), QStringLiteral("Z"));
    QCOMPARE(dm().set(QStringLiteral("tblLinkmans"))->recordCount(), 0);
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
