// QXR_BOTH_ENGINES
// Ageing of receivables and payables: each customer's balance from the 应收账款 / 应付账款
// statement split by days past the expiry date (or the sign date), as of a pinned day.
#include "TestEnv.h"

#include "accounts/AccountAgeing.h"
#include "accounts/AccountRules.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <cmath>
#include <memory>

using Direction = DataModule::Direction;
Q_DECLARE_METATYPE(DataModule::Direction)

namespace {

// Month ends and a leap day lie inside the buckets, so counting by calendar days matters.
const QDate kToday(2028, 3, 15);

QVariant day(const QDate &d) { return d.isValid() ? Database::dialect().toDb(d, ColType::Date) : QVariant(); }

void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

void addOperation(const QString &id, const QString &cust, const QString &kind, const QVariant &rmb, const QDate &write,
                  const QDate &end, const QString &operater = QStringLiteral("S1"))
{
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, InOrOut, RMB, CurrID, CompactAmount, "
                        "WriteDate, EndDate, OperaterID) VALUES (:i, :i, :c, :k, :r, 'RMB', :r, :w, :e, :o)"),
         {{QStringLiteral("i"), id}, {QStringLiteral("c"), cust}, {QStringLiteral("k"), kind}, {QStringLiteral("r"), rmb},
          {QStringLiteral("w"), day(write)}, {QStringLiteral("e"), day(end)}, {QStringLiteral("o"), operater}});
}

void addSubItem(const QString &operation, const QString &no, const QVariant &rmb)
{
    exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, RMB, InOut) VALUES (:o, :n, :r, '收入')"),
         {{QStringLiteral("o"), operation}, {QStringLiteral("n"), no}, {QStringLiteral("r"), rmb}});
}

void addCustomers()
{
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C1', '东方贸易'), ('C2', '西山公司'), "
                        "('C3', '南湖工厂')"));
    exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name) VALUES ('S2', '李四'), ('S1', '张三')"));
}

// A mix over three customers, two salespeople and both directions, with what the statement
// leaves out (no sub-item, unknown customer, no direction) and what it keeps oddly (negative
// and empty balances, empty sub-item amounts).
void seedMix()
{
    addCustomers();
    const QString in = QStringLiteral("收款"), out = QStringLiteral("付款");
    const QDate t = kToday;
    int n = 0;
    const auto op = [&](const QString &cust, const QString &kind, const QVariant &rmb, int endBack, int writeBack,
                        const QString &sales, const QList<QVariant> &subs) {
        const QString id = QStringLiteral("M%1").arg(++n, 3, 10, QLatin1Char('0'));
        addOperation(id, cust, kind, rmb, writeBack == INT_MIN ? QDate() : t.addDays(-writeBack),
                     endBack == INT_MIN ? QDate() : t.addDays(-endBack), sales);
        for (int s = 0; s < subs.size(); ++s)
            addSubItem(id, QString::number(s + 1), subs[s]);
    };
    const int none = INT_MIN;
    const QString s1 = QStringLiteral("S1"), s2 = QStringLiteral("S2");
    for (const QString &kind : {in, out}) {
        op(QStringLiteral("C1"), kind, 10000, -10, 100, s1, {3000, 2500});
        op(QStringLiteral("C1"), kind, 1200.5, 30, 100, s2, {200.25});
        op(QStringLiteral("C1"), kind, 800, 31, 100, s1, {QVariant(), 100});
        op(QStringLiteral("C1"), kind, 1000, 95, 200, s2, {1500}); // settled beyond
        op(QStringLiteral("C2"), kind, 5000, none, 61, s1, {1000});
        op(QStringLiteral("C2"), kind, 4000, none, 0, s2, {4000}); // settled
        op(QStringLiteral("C2"), kind, QVariant(), 45, 100, s1, {100}); // no amount due
        op(QStringLiteral("C2"), kind, 300, 90, 100, s2, {1});
        op(QStringLiteral("C3"), kind, 700, none, none, s1, {50}); // no date at all
        op(QStringLiteral("C3"), kind, 900, 60, 100, s2, {}); // no sub-item: not listed
        op(QStringLiteral("C9"), kind, 900, 60, 100, s1, {10}); // unknown customer
        op(QStringLiteral("C3"), kind, 650, 1, 100, QString(), {50});
    }
    op(QStringLiteral("C3"), QString(), 900, 60, 100, s1, {10}); // no direction
}

// Per customer: the five buckets and the balance, computed from the statement's own rows.
QMap<QString, QList<double>> expectedFromStatement(Direction direction, const QString &operater)
{
    QHash<QString, QString> salesOf;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT OperateID, OperaterID FROM tblOperates"));
    while (q.next())
        salesOf.insert(q.value(0).toString(), q.value(1).toString());
    QMap<QString, QList<double>> out;
    RecordSet *rs = AccountRules::showAll(direction);
    const QString balance = AccountRules::balanceColumn(direction);
    for (int r = 0; r < rs->recordCount(); ++r) {
        if (!operater.isEmpty() && salesOf.value(rs->value(r, QStringLiteral("OperateID")).toString()) != operater)
            continue;
        QDate due = rs->value(r, QStringLiteral("EndDate")).toDate();
        if (!due.isValid())
            due = rs->value(r, QStringLiteral("WriteDate")).toDate();
        const int bucket = due.isValid() ? AccountAgeing::bucketOf(int(due.daysTo(kToday))) : 0;
        QList<double> &row = out[rs->value(r, QStringLiteral("CustID")).toString()];
        row.resize(6, 0.0);
        row[bucket] += rs->value(r, balance).toDouble();
        row[5] += rs->value(r, balance).toDouble();
    }
    return out;
}

bool near(double a, double b) { return std::abs(a - b) < 0.005; }

QString describe(const QList<double> &v)
{
    QStringList s;
    for (double d : v)
        s << QString::number(d, 'f', 2);
    return s.join(QLatin1Char(' '));
}

QList<double> rowOf(const RecordSet &rs, int r)
{
    QList<double> v;
    const QStringList columns = AccountAgeing::bucketColumns() << AccountAgeing::balanceColumn();
    for (const QString &c : columns)
        v << rs.value(r, c).toDouble();
    return v;
}

} // namespace

class TestAgeing : public QObject
{
    Q_OBJECT
private slots:
    void bucketByDueDay_data();
    void bucketByDueDay();
    void settledSubItemsReduceTheBalance();
    void customersAndTotalsMatchTheStatement_data();
    void customersAndTotalsMatchTheStatement();
    void openOperationsOfOneCustomer_data();
    void openOperationsOfOneCustomer();
    void salespeopleToFilterBy();
};

void TestAgeing::bucketByDueDay_data()
{
    QTest::addColumn<int>("endBack");   // days before today; INT_MIN: no EndDate
    QTest::addColumn<int>("writeBack"); // the sign date, likewise
    QTest::addColumn<int>("bucket");
    const int none = INT_MIN;
    QTest::newRow("not yet due") << -7 << 100 << 0;
    QTest::newRow("due today (0)") << 0 << 100 << 0;
    QTest::newRow("1 day") << 1 << 100 << 1;
    QTest::newRow("30 days") << 30 << 100 << 1;
    QTest::newRow("31 days") << 31 << 100 << 2;
    QTest::newRow("60 days") << 60 << 100 << 2;
    QTest::newRow("61 days") << 61 << 100 << 3;
    QTest::newRow("90 days") << 90 << 100 << 3;
    QTest::newRow("91 days") << 91 << 5 << 4;
    QTest::newRow("EndDate wins over an old sign date") << 5 << 400 << 1;
    QTest::newRow("no EndDate: sign date 31 days") << none << 31 << 2;
    QTest::newRow("no EndDate: sign date 91 days") << none << 91 << 4;
    QTest::newRow("no EndDate: signed today") << none << 0 << 0;
    QTest::newRow("no date at all: not overdue") << none << none << 0;
}

// The whole balance of the one operation lands in exactly one bucket, the one the calendar
// days between its due day and today name; the drill-down names the same bucket.
void TestAgeing::bucketByDueDay()
{
    QFETCH(int, endBack);
    QFETCH(int, writeBack);
    QFETCH(int, bucket);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomers();
    const auto back = [](int d) { return d == INT_MIN ? QDate() : kToday.addDays(-d); };
    for (Direction d : {Direction::Receivable, Direction::Payable}) {
        const QString id = d == Direction::Receivable ? QStringLiteral("R1") : QStringLiteral("P1");
        addOperation(id, QStringLiteral("C1"), DataModule::directionText(d), 1000, back(writeBack), back(endBack));
        addSubItem(id, QStringLiteral("1"), 250);
    }
    if (endBack != INT_MIN || writeBack != INT_MIN)
        QCOMPARE(AccountAgeing::bucketOf(endBack != INT_MIN ? endBack : writeBack), bucket);

    for (Direction d : {Direction::Receivable, Direction::Payable}) {
        std::unique_ptr<RecordSet> rs(AccountAgeing::create(nullptr));
        AccountAgeing::show(rs.get(), d, kToday, QString());
        QCOMPARE(rs->recordCount(), 1);
        QList<double> expected(6, 0.0);
        expected[bucket] = 750;
        expected[5] = 750;
        const QList<double> got = rowOf(*rs, 0);
        for (int c = 0; c < 6; ++c)
            QVERIFY2(near(got[c], expected[c]), qPrintable(describe(got) + QStringLiteral(" vs ") + describe(expected)));
        QCOMPARE(rs->value(0, QStringLiteral("CustName")).toString(), QStringLiteral("东方贸易"));

        std::unique_ptr<RecordSet> ops(AccountAgeing::createOperations(nullptr));
        AccountAgeing::showOperations(ops.get(), d, kToday, QString(), QStringLiteral("C1"));
        QCOMPARE(ops->recordCount(), 1);
        QCOMPARE(ops->value(0, QStringLiteral("Ageing")).toString(), AccountAgeing::bucketCaptions().at(bucket));
    }
}

// Sub-items settle the operation as in the statement: the bucket holds what is still open, an
// operation settled in full adds 0, one settled beyond its amount makes the bucket negative.
void TestAgeing::settledSubItemsReduceTheBalance()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomers();
    const QString in = QStringLiteral("收款");
    addOperation(QStringLiteral("R1"), QStringLiteral("C1"), in, 10000, {}, kToday.addDays(-40));
    addSubItem(QStringLiteral("R1"), QStringLiteral("1"), 3000);
    addSubItem(QStringLiteral("R1"), QStringLiteral("2"), 2500);
    addOperation(QStringLiteral("R2"), QStringLiteral("C1"), in, 1000, {}, kToday.addDays(-100));
    addSubItem(QStringLiteral("R2"), QStringLiteral("1"), 1000);
    addOperation(QStringLiteral("R3"), QStringLiteral("C2"), in, 1000, {}, kToday.addDays(-100));
    addSubItem(QStringLiteral("R3"), QStringLiteral("1"), 1200);
    addOperation(QStringLiteral("R4"), QStringLiteral("C2"), in, 500, {}, kToday); // no sub-item: not listed

    std::unique_ptr<RecordSet> rs(AccountAgeing::create(nullptr));
    QAbstractItemModelTester tester(rs.get());
    AccountAgeing::show(rs.get(), Direction::Receivable, kToday, QString());
    QCOMPARE(rs->recordCount(), 2);
    QCOMPARE(rs->value(0, QStringLiteral("CustID")).toString(), QStringLiteral("C1"));
    QCOMPARE(describe(rowOf(*rs, 0)), describe({0, 0, 4500, 0, 0, 4500}));
    QCOMPARE(describe(rowOf(*rs, 1)), describe({0, 0, 0, 0, -200, -200}));
    // A sub-item added later is seen on the next reading.
    addSubItem(QStringLiteral("R1"), QStringLiteral("3"), 4500);
    AccountAgeing::show(rs.get(), Direction::Receivable, kToday, QString());
    QCOMPARE(describe(rowOf(*rs, 0)), describe({0, 0, 0, 0, 0, 0}));
}

void TestAgeing::customersAndTotalsMatchTheStatement_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("operater");
    QTest::addColumn<QStringList>("customers");
    QTest::newRow("receivables") << Direction::Receivable << QString() << QStringList{"C1", "C2", "C3"};
    QTest::newRow("payables") << Direction::Payable << QString() << QStringList{"C1", "C2", "C3"};
    QTest::newRow("receivables of S1") << Direction::Receivable << QStringLiteral("S1") << QStringList{"C1", "C2", "C3"};
    QTest::newRow("payables of S2") << Direction::Payable << QStringLiteral("S2") << QStringList{"C1", "C2"};
    QTest::newRow("salesperson without operations") << Direction::Receivable << QStringLiteral("S9") << QStringList();
}

// Every customer row equals what the statement's rows of that customer add up to, bucket by
// bucket; the column totals, and so the overall balance, equal the statement's balance.
void TestAgeing::customersAndTotalsMatchTheStatement()
{
    QFETCH(Direction, direction);
    QFETCH(QString, operater);
    QFETCH(QStringList, customers);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedMix();
    const QMap<QString, QList<double>> expected = expectedFromStatement(direction, operater);
    std::unique_ptr<RecordSet> rs(AccountAgeing::create(nullptr));
    AccountAgeing::show(rs.get(), direction, kToday, operater);
    QStringList got;
    QList<double> sums(6, 0.0);
    for (int r = 0; r < rs->recordCount(); ++r) {
        const QString cust = rs->value(r, QStringLiteral("CustID")).toString();
        got << cust;
        const QList<double> row = rowOf(*rs, r);
        for (int c = 0; c < 6; ++c) {
            QVERIFY2(near(row[c], expected.value(cust).value(c)),
                     qPrintable(cust + QStringLiteral(": ") + describe(row) + QStringLiteral(" vs ") + describe(expected.value(cust))));
            sums[c] += expected.value(cust).value(c);
        }
        double buckets = 0;
        for (int c = 0; c < 5; ++c)
            buckets += row[c];
        QVERIFY(near(buckets, row[5]));
    }
    QCOMPARE(got, customers);
    QCOMPARE(describe(AccountAgeing::totals(*rs)), describe(sums));
    if (operater.isEmpty()) {
        // The overall balance is the statement's, row for row.
        RecordSet *statement = AccountRules::showAll(direction);
        double balance = 0;
        for (int r = 0; r < statement->recordCount(); ++r)
            balance += statement->value(r, AccountRules::balanceColumn(direction)).toDouble();
        QVERIFY(near(AccountAgeing::totals(*rs).at(5), balance));
        QVERIFY(std::abs(balance) > 1); // the fixture holds open money in this direction
    }
}

void TestAgeing::openOperationsOfOneCustomer_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("operater");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QStringList>("operations"); // earliest due first
    // C1: M001 due in 10 days, M002 30 days back, M003 31 back, M004 95 back (negative).
    QTest::newRow("receivables of C1") << Direction::Receivable << QString() << "C1"
                                       << QStringList{"M004", "M003", "M002", "M001"};
    // C2: M006 is settled in full and M007 has no amount due: neither is open.
    QTest::newRow("settled and empty left out") << Direction::Receivable << QString() << "C2"
                                                << QStringList{"M008", "M005"};
    QTest::newRow("payables of C1 by S2") << Direction::Payable << QStringLiteral("S2") << "C1"
                                          << QStringList{"M016", "M014"};
    QTest::newRow("no date sorts first") << Direction::Receivable << QString() << "C3" << QStringList{"M009", "M012"};
    QTest::newRow("unknown customer") << Direction::Receivable << QString() << "C9" << QStringList();
}

// The drill-down lists the customer's operations of the statement that are still open.
void TestAgeing::openOperationsOfOneCustomer()
{
    QFETCH(Direction, direction);
    QFETCH(QString, operater);
    QFETCH(QString, customer);
    QFETCH(QStringList, operations);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedMix();
    std::unique_ptr<RecordSet> rs(AccountAgeing::createOperations(nullptr));
    AccountAgeing::showOperations(rs.get(), direction, kToday, operater, customer);
    QStringList got;
    for (int r = 0; r < rs->recordCount(); ++r)
        got << rs->value(r, QStringLiteral("OperateID")).toString();
    QCOMPARE(got, operations);
}

// The filter offers every salesperson by code, names read from the salespeople table.
void TestAgeing::salespeopleToFilterBy()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomers();
    const QList<QPair<QString, QString>> expected{{QStringLiteral("S1"), QStringLiteral("张三")},
                                                  {QStringLiteral("S2"), QStringLiteral("李四")}};
    QCOMPARE(AccountAgeing::salespeople(), expected);
}

QTEST_GUILESS_MAIN(TestAgeing)
#include "tst_ageing.moc"
