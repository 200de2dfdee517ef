// QXR_BOTH_ENGINES
// Distributions and rankings over customers and operations: the counted and summed figures, the
// summary texts around them and the chart rows, on a small fixture that holds the awkward rows
// (codes matching no entry, NULL codes, operations of customers that are gone, equal amounts).
#include "TestEnv.h"
#include "analysis/Distribution.h"
#include "analysis/AnalysisProgress.h"
#include "analysis/Rankings.h"
#include "db/Database.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "session/Settings.h"
#include "session/WorkProgress.h"
#include "timeanalysis/MoneyAnalysis.h"
#include "timeanalysis/TimeAnalysis.h"

#include <QtTest>

using Analysis::Kind;
using Analysis::Period;
using Analysis::Row;
using Distribution::Member;
using Distribution::Mode;

namespace {

// The statement's result is dropped; the seeding helpers only need the rows it writes.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }
// Dates go through the active dialect's date conversion, so the same fixture serves both engines.
QVariant day(const QDate &d) { return Database::dialect().toDb(d, ColType::Date); }
// An empty string becomes a null QVariant, so an absent code or salesperson is stored as NULL
// rather than as an empty text. That is how C5 ends up with no code at all.
QVariant orNull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// The period is the whole of March 2024. The seeds put rows on its first and last days and on the
// day just outside each end; the day before is 2024-02-29.
const QDate kFrom(2024, 3, 1);
const QDate kTo(2024, 3, 31);
// The two texts are what titles and period lines print, for example
// "2024-03-01至2024-03-31期间客户状态分析". They are passed in next to the dates.
const Period kPeriod{kFrom, kTo, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31")};

// Table and column names are spliced in with arg() from the literal names the callers pass, while
// the values are bound. colorCode may be a null QVariant for an entry without a colour.
void addEntry(const char *table, const char *id, const char *name, const char *color, const QString &code,
              const QString &text, const QVariant &colorCode)
{
    exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:id, :name, :color)")
             .arg(QLatin1String(table), QLatin1String(id), QLatin1String(name), QLatin1String(color)),
         {{QStringLiteral("id"), code}, {QStringLiteral("name"), text}, {QStringLiteral("color"), colorCode}});
}

// One customer; the same code goes into every customer list column so that one fixture serves
// level, origin, state and industry alike.
void addCustomer(const QString &id, const QString &code, const QDate &created, const QString &name = QString())
{
    // The name falls back to the id, which is why a nameless customer's ranking label reads "C2".
    // A NULL code leaves the customer in no entry but still in every customer total.
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, LevelID, OriginID, StateId, VocationID, DistID, "
                        "CreateDate) VALUES (:id, :name, :c, :c, :c, :c, :c, :d)"),
         {{QStringLiteral("id"), id}, {QStringLiteral("name"), name.isEmpty() ? id : name},
          {QStringLiteral("c"), orNull(code)}, {QStringLiteral("d"), day(created)}});
}

// The title is "业务" plus the id, which the operation ranking shows as its bar label. The one code
// fills both OriginId and TypeID. CompactAmount copies RMB unless compact is given, so contract
// and RMB sums agree unless a test changes one, as rankingSummaries does for P2.
void addOperation(const QString &id, const QString &cust, const QString &kind, const QVariant &rmb, const QDate &created,
                  const QString &code = QString(), const QString &operater = QString(), const QVariant &compact = {})
{
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, InOrOut, RMB, CreateDate, OriginId, "
                        "TypeID, OperaterID, CompactAmount) VALUES (:id, :title, :cust, :kind, :rmb, :d, :c, :c, :o, :ca)"),
         {{QStringLiteral("id"), id}, {QStringLiteral("title"), QStringLiteral("业务") + id}, {QStringLiteral("cust"), cust},
          {QStringLiteral("kind"), kind}, {QStringLiteral("rmb"), rmb}, {QStringLiteral("d"), day(created)},
          {QStringLiteral("c"), orNull(code)}, {QStringLiteral("o"), orNull(operater)},
          {QStringLiteral("ca"), compact.isValid() ? compact : rmb}});
}

// Three entries in every list: K1 (red), K2 (no colour), K3 (used by nobody).
void addLists()
{
    // Each row names a list table, its id column, its name column and its colour column, in the
    // order addEntry takes them.
    struct L { const char *table, *id, *name, *color; };
    const L lists[] = {{"tblCustLevel", "LevelID", "LevelName", "LevelColor"},
                       {"tblCustOrigin", "OriginID", "OriginName", "OriginColor"},
                       {"tblCustState", "StateID", "StateName", "StateColor"},
                       {"tblVocation", "VocationID", "VocationName", "VocationColor"},
                       {"tblCustDist", "DistID", "DistName", "DistColor"},
                       {"tblOperateOrigin", "OriginID", "OriginName", "OriginColor"},
                       {"tblOperateType", "TypeID", "TypeName", "TypeColor"}};
    // K1, K2 and K3 go into every list with the same names, so a code means the same entry
    // whatever member a test analyses.
    for (const L &l : lists) {
        // Colours are stored as integers. chartRowsCarryColours expects K1 back as 0xFF and K3 as
        // 0xFF00, and K2's null to stay null.
        addEntry(l.table, l.id, l.name, l.color, QStringLiteral("K1"), QStringLiteral("重要"), qlonglong(0x0000FF));
        addEntry(l.table, l.id, l.name, l.color, QStringLiteral("K2"), QStringLiteral("普通"), QVariant());
        addEntry(l.table, l.id, l.name, l.color, QStringLiteral("K3"), QStringLiteral("潜在"), qlonglong(0x00FF00));
    }
}

// These are the InOrOut texts: 收款 operations count as income and 付款 as expense in the totals and
// charts below.
const QString kIn = QStringLiteral("收款");
const QString kOut = QStringLiteral("付款");

// Customers: C1, C2 in K1, C3 in K2, C4 with a code of no entry, C5 without a code.
// Operations: three of 100 income for K1, K1, K2, one of 300 income whose customer C9 is gone,
// one of 50 expense for K2.
void seedCustomers()
{
    // The lists come first, so the codes K1 and K2 given to customers name existing entries; KX
    // names none.
    addLists();
    // C1 to C5 make a total of 5. By creation date only C2, C3 and C4 fall inside kPeriod; C1 and
    // C5 lie one day out on either side.
    addCustomer(QStringLiteral("C1"), QStringLiteral("K1"), kFrom.addDays(-1)); // the day before the period
    addCustomer(QStringLiteral("C2"), QStringLiteral("K1"), kFrom);
    addCustomer(QStringLiteral("C3"), QStringLiteral("K2"), kTo);
    addCustomer(QStringLiteral("C4"), QStringLiteral("KX"), kTo);
    addCustomer(QStringLiteral("C5"), QString(), kTo.addDays(1)); // the day after
}

void seedOperations()
{
    // Against kPeriod, P1 (day before) and P5 (day after) fall outside, while P2, P3 and P4 are
    // inside. Income RMB totals 600 overall and 500 within the period; expense is 50 overall and
    // nothing within it.
    addOperation(QStringLiteral("P1"), QStringLiteral("C1"), kIn, 100, kFrom.addDays(-1), QStringLiteral("K1"));
    addOperation(QStringLiteral("P2"), QStringLiteral("C2"), kIn, 100, kFrom, QStringLiteral("K1"));
    addOperation(QStringLiteral("P3"), QStringLiteral("C3"), kIn, 100, kTo, QStringLiteral("K2"));
    // P4's customer C9 has no row in tblCustomers and its code KX matches no entry, so it counts
    // in the totals yet in no entry.
    addOperation(QStringLiteral("P4"), QStringLiteral("C9"), kIn, 300, kTo, QStringLiteral("KX"));
    addOperation(QStringLiteral("P5"), QStringLiteral("C3"), kOut, 50, kTo.addDays(1), QStringLiteral("K2"));
}

// Formats each row as "id=value" with numberText, so an expected chart can be written as {"K1=2",
// "K2=1"} and compared in order.
QStringList rowTexts(const QList<Row> &rows)
{
    QStringList out;
    for (const Row &r : rows)
        out << r.id + QLatin1Char('=') + Analysis::numberText(r.value);
    return out;
}

} // namespace

// The slots fall into four groups: number and share formatting, distributions, rankings, and
// progress reporting around long analyses. Each slot that touches the database builds a fresh
// TestEnv and checks it with QXR_REQUIRE_ENV before seeding.
class TestAnalysis : public QObject
{
    Q_OBJECT
private slots:
    void shareText_data();
    void shareText();
    void numberText_data();
    void numberText();

    void customerModes_data();
    void customerModes();
    void amountModeWithoutIncome();
    void emptyCustomerTable();
    void chartRowsCarryColours();
    void customerPeriod_data();
    void customerPeriod();
    void operationPeriod_data();
    void operationPeriod();
    void regionAndCountry();

    void rankingSummaries_data();
    void rankingSummaries();
    void rankingBars_data();
    void rankingBars();
    void equalAmountsBothRanked();
    void emptyOrReversedPeriod();
    void rankingBarsSetting_data();
    void rankingBarsSetting();

    void progressBetweenStatements_data();
    void progressBetweenStatements();
    void progressInsideStatement();
};

// Each expected text keeps three significant digits, cut and not rounded: 1/3 gives 33.3, 2/3
// gives 66.6 and 5.125 of 100 gives 5.12. A zero or missing total gives an empty text.
void TestAnalysis::shareText_data()
{
    QTest::addColumn<double>("part");
    QTest::addColumn<QVariant>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("third") << 1.0 << QVariant(3.0) << QStringLiteral("33.3");
    QTest::newRow("cut, not rounded") << 5.125 << QVariant(100.0) << QStringLiteral("5.12");
    QTest::newRow("whole") << 7.0 << QVariant(7.0) << QStringLiteral("100");
    QTest::newRow("two thirds") << 2.0 << QVariant(3.0) << QStringLiteral("66.6");
    QTest::newRow("zero total") << 0.0 << QVariant(0.0) << QString();
    QTest::newRow("no total") << 5.0 << QVariant() << QString();
}

void TestAnalysis::shareText()
{
    QFETCH(double, part);
    QFETCH(QVariant, total);
    QFETCH(QString, text);
    QCOMPARE(Analysis::shareText(part, total), text);
}

void TestAnalysis::numberText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << QVariant() << QString();
    QTest::newRow("count") << QVariant(qlonglong(12)) << QStringLiteral("12");
    QTest::newRow("no grouping") << QVariant(1234567.0) << QStringLiteral("1234567");
    QTest::newRow("fraction") << QVariant(0.1 + 0.2) << QStringLiteral("0.3");
    QTest::newRow("server numeric text") << QVariant(QStringLiteral("600.0000")) << QStringLiteral("600");
}

void TestAnalysis::numberText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(Analysis::numberText(value), text);
}

// Each member runs through four modes on the same seed. In amount mode the lines are the same for
// income and expense because both totals are listed; only the chart and title follow the kind.
void TestAnalysis::customerModes_data()
{
    QTest::addColumn<int>("member");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("chart");
    QTest::addColumn<QString>("title");

    // Every entry, also K3 without customers; C4 and C5 are in the total only.
    const QStringList customers{QStringLiteral("客户数量总计： 5 个"), QString(), QStringLiteral("其中："),
                                QStringLiteral("  重要：2 个"), QStringLiteral("  普通：1 个"), QStringLiteral("  潜在：0 个")};
    // P4's customer is gone: in the total, in no entry; K3 has no operation and is left out.
    const QStringList operations{QStringLiteral("业务数量总计：5 个"), QString(), QStringLiteral("其中："),
                                 QStringLiteral("  重要：2 个"), QStringLiteral("  普通：2 个")};
    // K1's 200 of the 600 income is 33.3%, and K2's 100 of 600 is cut to 16.6%. P4's 300 belongs
    // to no entry, so the shares add up to less than 100.
    const QStringList incomeBlock{QStringLiteral("  重要：200 元"), QStringLiteral("    所占比率：33.3%"), QString(),
                                  QStringLiteral("  普通：100 元"), QStringLiteral("    所占比率：16.6%"), QString()};
    // All expense is P5's 50 for K2, hence 100%.
    const QStringList expenseBlock{QStringLiteral("  普通：50 元"), QStringLiteral("    所占比率：100%"), QString()};
    const QString income = QStringLiteral("收入合同金额总计：600 元");
    const QString expense = QStringLiteral("支出合同金额总计：50 元");
    const QString of = QStringLiteral("其中：");
    const QStringList head{QStringLiteral("客户数量总计： 5 个"), QString()};

    // Level and origin read the same code from different columns, so their figures agree.
    for (Member m : {Member::CustLevel, Member::CustOrigin}) {
        const QByteArray name = m == Member::CustLevel ? "level " : "origin ";
        QTest::newRow(name + "customers") << int(m) << int(Mode::Customers) << int(Kind::Income) << customers
                                          << QStringList{"K1=2", "K2=1", "K3=0"} << QStringLiteral("按客户数量分析");
        QTest::newRow(name + "operations") << int(m) << int(Mode::Operations) << int(Kind::Income) << operations
                                           << QStringList{"K1=2", "K2=2"} << QStringLiteral("按业务数量分析");
        // The layouts differ: under level, "其中：" follows each amount total, while under origin it
        // comes once, before the income total.
        const QStringList amounts = m == Member::CustLevel
            ? head + QStringList{income, QString(), of} + incomeBlock + QStringList{expense, QString(), of} + expenseBlock
            : head + QStringList{of, income, QString()} + incomeBlock + QStringList{expense, QString()} + expenseBlock;
        QTest::newRow(name + "income") << int(m) << int(Mode::Amounts) << int(Kind::Income) << amounts
                                       << QStringList{"K1=200", "K2=100"} << QStringLiteral("按收入合同金额分析");
        QTest::newRow(name + "expense") << int(m) << int(Mode::Amounts) << int(Kind::Expense) << amounts
                                        << QStringList{"K2=50"} << QStringLiteral("按支出合同金额分析");
    }
}

// Member, mode and kind travel through the data table as ints and are cast back to the enums for
// Distribution::customerMode.
void TestAnalysis::customerModes()
{
    QFETCH(int, member);
    QFETCH(int, mode);
    QFETCH(int, kind);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, chart);
    QFETCH(QString, title);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    seedOperations();
    const Analysis::Result r = Distribution::customerMode(Member(member), Mode(mode), Kind(kind));
    QCOMPARE(r.lines, lines);
    QCOMPARE(rowTexts(r.chart), chart);
    QCOMPARE(r.title, title);
}

// No income at all: the income total has an empty amount and no entry lines follow it.
void TestAnalysis::amountModeWithoutIncome()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    // Only an expense operation exists, so the income sum has no value and prints as an empty
    // amount, as numberText does for a null.
    addOperation(QStringLiteral("P5"), QStringLiteral("C3"), kOut, 50, kTo, QStringLiteral("K2"));
    const Analysis::Result r = Distribution::customerMode(Member::CustLevel, Mode::Amounts, Kind::Income);
    // mid(2, 4) skips the two head lines (customer total and blank) and checks that "其中：" is
    // followed at once by the expense total, with no entry lines between.
    QCOMPARE(r.lines.mid(2, 4), (QStringList{QStringLiteral("收入合同金额总计： 元"), QString(), QStringLiteral("其中："),
                                             QStringLiteral("支出合同金额总计：50 元")}));
    QVERIFY(r.chart.isEmpty());
}

void TestAnalysis::emptyCustomerTable()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addLists();
    // With entries but no customers, every entry still shows with 0, both in the lines and as a
    // chart row. The operation chart has no operations and therefore no rows.
    const Analysis::Result r = Distribution::customerMode(Member::CustLevel, Mode::Customers, Kind::Income);
    QCOMPARE(r.lines, (QStringList{QStringLiteral("客户数量总计： 0 个"), QString(), QStringLiteral("其中："),
                                   QStringLiteral("  重要：0 个"), QStringLiteral("  普通：0 个"), QStringLiteral("  潜在：0 个")}));
    QCOMPARE(rowTexts(r.chart), (QStringList{"K1=0", "K2=0", "K3=0"}));
    QVERIFY(Distribution::customerMode(Member::CustLevel, Mode::Operations, Kind::Income).chart.isEmpty());
}

void TestAnalysis::chartRowsCarryColours()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    // Rows follow the list order K1, K2, K3 and carry the entry's name as label next to its code.
    const QList<Row> rows = Distribution::customersPerCategory(Member::CustLevel);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).label, QStringLiteral("重要"));
    QCOMPARE(rows.at(0).color.toLongLong(), 0xFF);
    // K2's colour column is NULL and must come back as a null QVariant, not as 0.
    QVERIFY(rows.at(1).color.isNull());
    QCOMPARE(rows.at(2).color.toLongLong(), 0xFF00);
}

void TestAnalysis::customerPeriod_data()
{
    QTest::addColumn<int>("member");
    QTest::addColumn<QString>("title");
    // StateId and VocationID carry the same codes, so state and industry expect the same lines;
    // only the title differs.
    QTest::newRow("state") << int(Member::CustState) << QStringLiteral("2024-03-01至2024-03-31期间客户状态分析");
    QTest::newRow("industry") << int(Member::CustVocation) << QStringLiteral("2024-03-01至2024-03-31期间客户行业分析");
}

// Created on the first and on the last day count, the day before and after do not; the period
// block lists only entries with customers in it.
void TestAnalysis::customerPeriod()
{
    QFETCH(int, member);
    QFETCH(QString, title);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    // C6 joins K1 on the last day. All-time, K1 then has C1, C2 and C6 (3); within the period it
    // has C2 and C6 (2). C2, C3, C4 and C6 make the period total 4.
    addCustomer(QStringLiteral("C6"), QStringLiteral("K1"), kTo);
    const Analysis::Result r = Distribution::customerPeriod(Member(member), kPeriod);
    QCOMPARE(r.lines, (QStringList{QStringLiteral("客户数量总计： 6 个"), QString(), QStringLiteral("其中："),
                                   QStringLiteral("  重要：3 个"), QStringLiteral("  普通：1 个"), QStringLiteral("  潜在：0 个"),
                                   QString(), QStringLiteral("2024-03-01 至"), QStringLiteral("2024-03-31 期间："),
                                   QStringLiteral("客户数量总计：4 个"), QString(), QStringLiteral("其中："),
                                   QStringLiteral("  重要：2 个"), QStringLiteral("  普通：1 个")}));
    QCOMPARE(rowTexts(r.chart), (QStringList{"K1=2", "K2=1"}));
    QCOMPARE(r.title, title);
}

void TestAnalysis::operationPeriod_data()
{
    QTest::addColumn<int>("member");
    QTest::addColumn<QStringList>("chart");
    QTest::addColumn<QString>("title");
    // The origin chart counts operations of the period; the type chart sums both kinds.
    QTest::newRow("origin") << int(Member::OperateOrigin) << QStringList{"K1=1", "K2=2"}
                            << QStringLiteral("2024-03-01至2024-03-31期间业务来源分析");
    // K1's 100 is P2 alone. K2's 125 is P3's 100 income plus P6's 25 expense; P5 lies after the
    // period.
    QTest::newRow("type") << int(Member::OperateType) << QStringList{"K1=100", "K2=125"}
                          << QStringLiteral("2024-03-01至2024-03-31期间业务类型分析");
}

void TestAnalysis::operationPeriod()
{
    QFETCH(int, member);
    QFETCH(QStringList, chart);
    QFETCH(QString, title);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    seedOperations();
    // P6 adds 25 expense inside the period, so expense is 75 overall and 25 in the period. The
    // all-time counts go by the operation's own code: K1 has P1 and P2, K2 has P3, P5 and P6, and
    // P4's KX matches none.
    addOperation(QStringLiteral("P6"), QStringLiteral("C3"), kOut, 25, kTo, QStringLiteral("K2"));
    const Analysis::Result r = Distribution::operationPeriod(Member(member), kPeriod);
    // Within the period, P2, P3, P4 and P6 count (4), giving 500 income. Per entry, K1 has P2 and
    // K2 has P3 and P6; entries with no operation in the period are left out.
    QCOMPARE(r.lines, (QStringList{QStringLiteral("业务数量总计： 6 个"), QString(), QStringLiteral("收入合同金额总计：600 元"),
                                   QString(), QStringLiteral("支出合同金额总计：75 元"), QString(), QStringLiteral("其中："),
                                   QStringLiteral("  重要：2 个"), QStringLiteral("  普通：3 个"), QStringLiteral("  潜在：0 个"),
                                   QString(), QStringLiteral("2024-03-01 至"), QStringLiteral("2024-03-31 期间："),
                                   QStringLiteral("业务数量总计：4 个"), QString(), QStringLiteral("收入合同金额总计：500 元"),
                                   QString(), QStringLiteral("支出合同金额总计：25 元"), QString(), QStringLiteral("其中："),
                                   QStringLiteral("  重要：1 个"), QStringLiteral("  普通：2 个")}));
    QCOMPARE(rowTexts(r.chart), chart);
    QCOMPARE(r.title, title);
}

// Both lists show every entry, also those without customers; no summary lines.
void TestAnalysis::regionAndCountry()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    // The table is emptied first, so only CN and US, inserted here, make up the country chart. C3
    // to C5 get no country.
    exec(QStringLiteral("DELETE FROM tblCountry"));
    addEntry("tblCountry", "CountryID", "CountryName", "CountryColor", QStringLiteral("CN"), QStringLiteral("中国"), 1);
    addEntry("tblCountry", "CountryID", "CountryName", "CountryColor", QStringLiteral("US"), QStringLiteral("美国"), 2);
    exec(QStringLiteral("UPDATE tblCustomers SET CountryID='CN' WHERE CustId IN ('C1','C2')"));
    const Analysis::Result regions = Distribution::region(false);
    // The region chart reads DistID, which addCustomer fills with the same code, so it matches the
    // level counts: K1 has C1 and C2, K2 has C3.
    QCOMPARE(rowTexts(regions.chart), (QStringList{"K1=2", "K2=1", "K3=0"}));
    QCOMPARE(regions.title, QStringLiteral("地区分布分析"));
    QVERIFY(regions.lines.isEmpty());
    const Analysis::Result countries = Distribution::region(true);
    QCOMPARE(rowTexts(countries.chart), (QStringList{"CN=2", "US=0"}));
    QCOMPARE(countries.title, QStringLiteral("国家分布分析"));
}

// head lists the counts printed before the money block. Operations show only the operation count,
// customers add the customer count, and salespeople add the salesperson count as well.
void TestAnalysis::rankingSummaries_data()
{
    QTest::addColumn<int>("member");
    QTest::addColumn<QStringList>("head");
    QTest::addColumn<QString>("allTimeIncomeMax");
    QTest::addColumn<QString>("title");
    // The operation ranking's all-time maximum is over the contract amount (P2: 1000 dollars,
    // 100 yuan in this fixture), the others' over RMB.
    QTest::newRow("operations") << int(Rankings::Member::Operations)
                                << QStringList{QStringLiteral("业务数量总计： 5 个"), QString()} << QStringLiteral("1000")
                                << QStringLiteral("2024-03-01至2024-03-31期间收入业务排行榜");
    QTest::newRow("customers") << int(Rankings::Member::Customers)
                               << QStringList{QStringLiteral("客户数量总计： 5 个"), QString(),
                                              QStringLiteral("业务数量总计： 5 个"), QString()}
                               << QStringLiteral("300") << QStringLiteral("2024-03-01至2024-03-31期间客户收入排行榜");
    QTest::newRow("salespeople") << int(Rankings::Member::Operaters)
                                 << QStringList{QStringLiteral("业务人员数量总计： 2 人次"), QString(),
                                                QStringLiteral("客户数量总计： 5 个"), QString(),
                                                QStringLiteral("业务数量总计： 5 个"), QString()}
                                 << QStringLiteral("300") << QStringLiteral("2024-03-01至2024-03-31期间业务人员绩效排行榜");
}

void TestAnalysis::rankingSummaries()
{
    QFETCH(int, member);
    QFETCH(QStringList, head);
    QFETCH(QString, allTimeIncomeMax);
    QFETCH(QString, title);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    seedOperations();
    // Only P2's contract amount changes while its RMB stays 100. The income total therefore stays
    // 600, while the operation ranking's all-time maximum becomes 1000.
    exec(QStringLiteral("UPDATE tblOperates SET CompactAmount=1000 WHERE OperateID='P2'"));
    // Two salespeople are added for the "2 人次" count; none of the seeded operations names either
    // of them.
    exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name) VALUES ('S1', '张三'), ('S2', '李四')"));
    const Analysis::Result r = Rankings::refresh(Rankings::Member(member), kPeriod, Kind::Income);
    // In the period, P2, P3 and P4 lie in March (3), with income 100 + 100 + 300 = 500 and P4's
    // 300 as the maximum. P5's expense is dated after the period.
    const QStringList expected = head + QStringList{
        QStringLiteral("收入合同金额总计：600 元"), QString(), QStringLiteral("    最高合同金额：") + allTimeIncomeMax + QStringLiteral(" 元"),
        QString(), QStringLiteral("支出合同金额总计：50 元"), QString(), QStringLiteral("    最高合同金额：50 元"), QString(),
        QStringLiteral("其中："), QStringLiteral("2024-03-01 至"), QStringLiteral("2024-03-31 期间："),
        QStringLiteral("业务数量总计：3 个"), QString(), QStringLiteral("收入合同金额总计：500 元"), QString(),
        QStringLiteral("    最高合同金额：300 元"), QString(),
        // No expense in the period: both lines empty.
        QStringLiteral("支出合同金额总计： 元"), QString(), QStringLiteral("    最高合同金额： 元"), QString()};
    QCOMPARE(r.lines, expected);
    QCOMPARE(r.title, title);
}

// Labels are the customer's name where one is set and its id otherwise, the operation's title, and
// the salesperson's name.
void TestAnalysis::rankingBars_data()
{
    QTest::addColumn<int>("member");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("bars");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("longPeriod"); // over two years: read without the date index
    // P4 (customer gone) and P1, P7 (outside the period) get no bar; the bars run highest first.
    QTest::newRow("operations income") << int(Rankings::Member::Operations) << int(Kind::Income)
                                       << QStringList{"P3=250", "P2=100"}
                                       << QStringList{QStringLiteral("业务P3"), QStringLiteral("业务P2")} << false;
    QTest::newRow("operations expense") << int(Rankings::Member::Operations) << int(Kind::Expense)
                                        << QStringList{"P6=40"} << QStringList{QStringLiteral("业务P6")} << false;
    QTest::newRow("customers income") << int(Rankings::Member::Customers) << int(Kind::Income)
                                      << QStringList{"C3=250", "C2=100"} << QStringList{QStringLiteral("西山"), QStringLiteral("C2")}
                                      << false;
    // Salespeople rank income only, whatever kind is asked; S9 is unknown and drops out.
    QTest::newRow("salespeople") << int(Rankings::Member::Operaters) << int(Kind::Expense)
                                 << QStringList{"S2=250", "S1=100"} << QStringList{QStringLiteral("李四"), QStringLiteral("张三")}
                                 << false;
    // A long period takes in P1 and P7 as well.
    QTest::newRow("operations income, long period")
        << int(Rankings::Member::Operations) << int(Kind::Income) << QStringList{"P1=900", "P7=800", "P3=250", "P2=100"}
        << QStringList{QStringLiteral("业务P1"), QStringLiteral("业务P7"), QStringLiteral("业务P3"), QStringLiteral("业务P2")}
        << true;
    // C3 gathers P1's 900 and P3's 250 into 1150, and C2 gets P2's 100 and P7's 800, making 900.
    // P6 is expense and stays out.
    QTest::newRow("customers income, long period") << int(Rankings::Member::Customers) << int(Kind::Income)
                                                   << QStringList{"C3=1150", "C2=900"}
                                                   << QStringList{QStringLiteral("西山"), QStringLiteral("C2")} << true;
    // S1 has P1, P2 and P7 (900 + 100 + 800 = 1800), and S2 has P3 (250). S2's expense P6 is not
    // added.
    QTest::newRow("salespeople, long period") << int(Rankings::Member::Operaters) << int(Kind::Income)
                                              << QStringList{"S1=1800", "S2=250"}
                                              << QStringList{QStringLiteral("张三"), QStringLiteral("李四")} << true;
}

void TestAnalysis::rankingBars()
{
    QFETCH(int, member);
    QFETCH(int, kind);
    QFETCH(QStringList, bars);
    QFETCH(QStringList, labels);
    QFETCH(bool, longPeriod);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // These customers get no list code; the rankings only need their ids and names.
    addCustomer(QStringLiteral("C2"), QString(), kFrom);
    addCustomer(QStringLiteral("C3"), QString(), kFrom, QStringLiteral("西山"));
    exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name) VALUES ('S1', '张三'), ('S2', '李四')"));
    addOperation(QStringLiteral("P1"), QStringLiteral("C3"), kIn, 900, kFrom.addDays(-1), {}, QStringLiteral("S1"));
    addOperation(QStringLiteral("P2"), QStringLiteral("C2"), kIn, 100, kFrom, {}, QStringLiteral("S1"));
    addOperation(QStringLiteral("P3"), QStringLiteral("C3"), kIn, 250, kTo, {}, QStringLiteral("S2"));
    // P4 is the largest in-period income (500) yet must not appear: C9 and S9 exist in neither
    // table.
    addOperation(QStringLiteral("P4"), QStringLiteral("C9"), kIn, 500, kTo, {}, QStringLiteral("S9"));
    addOperation(QStringLiteral("P6"), QStringLiteral("C3"), kOut, 40, kTo, {}, QStringLiteral("S2"));
    addOperation(QStringLiteral("P7"), QStringLiteral("C2"), kIn, 800, kTo.addDays(1), {}, QStringLiteral("S1"));
    // The long range runs from March 2023 to March 2025. It takes in P1 (2024-02-29) and P7
    // (2024-04-01).
    const QDate from = longPeriod ? kFrom.addYears(-1) : kFrom, to = longPeriod ? kTo.addYears(1) : kTo;
    const Period period{from, to, from.toString(Qt::ISODate), to.toString(Qt::ISODate)};
    const Analysis::Result r = Rankings::refresh(Rankings::Member(member), period, Kind(kind));
    QCOMPARE(rowTexts(r.chart), bars);
    QStringList got;
    for (const Row &row : r.chart)
        got << row.label;
    QCOMPARE(got, labels);
}

// Equal amounts both get a bar, in whichever order the database gives; a customer's operations
// are summed before ranking.
void TestAnalysis::equalAmountsBothRanked()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("C1"), QString(), kFrom);
    addCustomer(QStringLiteral("C2"), QString(), kFrom);
    addOperation(QStringLiteral("P1"), QStringLiteral("C1"), kIn, 70, kFrom);
    addOperation(QStringLiteral("P2"), QStringLiteral("C2"), kIn, 70, kFrom);
    addOperation(QStringLiteral("P3"), QStringLiteral("C1"), kIn, 30, kTo);
    // Ties may come back in either order, so the last bar is checked alone and the two 70s are
    // sorted before comparing.
    QStringList ops = rowTexts(Rankings::operations(kPeriod, Kind::Income));
    QCOMPARE(ops.last(), QStringLiteral("P3=30"));
    ops.removeLast();
    ops.sort();
    QCOMPARE(ops, (QStringList{"P1=70", "P2=70"}));
    // C1's 70 and 30 are summed to 100 before ranking, which puts C1 ahead of C2's single 70.
    QCOMPARE(rowTexts(Rankings::customers(kPeriod, Kind::Income)), (QStringList{"C1=100", "C2=70"}));
}

// Neither an invalid nor a reversed range is refused: the period figures are empty.
void TestAnalysis::emptyOrReversedPeriod()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    seedOperations();
    // Two periods are tried: a reversed one (kTo before kFrom) and a default-constructed Period
    // with no dates. Each figure must come back as a zero count, a null sum or an empty list.
    for (const Period &p : {Period{kTo, kFrom, QStringLiteral("b"), QStringLiteral("a")}, Period{}}) {
        QCOMPARE(Analysis::operationCount(&p).toInt(), 0);
        QVERIFY(Analysis::amountTotal(Kind::Income, &p).isNull());
        QVERIFY(Rankings::operations(p, Kind::Income).isEmpty());
        QVERIFY(Distribution::customersPerCategory(Member::CustState, &p).isEmpty());
        QVERIFY(Distribution::amountsPerCategory(Member::OperateType, p).isEmpty());
    }
}

void TestAnalysis::rankingBarsSetting_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("bars");
    // An unset or non-numeric value falls back to 20. 0 is raised to 1, and 5000 is cut to 200.
    QTest::newRow("unset") << QVariant() << 20;
    QTest::newRow("set") << QVariant(5) << 5;
    QTest::newRow("zero is one") << QVariant(0) << 1;
    QTest::newRow("held to 200") << QVariant(5000) << 200;
    QTest::newRow("not a number") << QVariant(QStringLiteral("viele")) << 20;
}

// How many ranking rows get a bar: the program setting, default 20, held to what a chart draws.
void TestAnalysis::rankingBarsSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(int, bars);
    TestEnv env(false);
    QXR_REQUIRE_ENV(env);
    // The setting is written only when the row supplies a value, so the "unset" row reads the
    // default.
    if (stored.isValid())
        Settings::setValue(QStringLiteral("Analysis/RankingBars"), stored);
    QCOMPARE(Settings::rankingBars(), bars);
}

namespace {

// Every progress speaks at once and reports everything, as a long analysis would; the status
// bar's handler and the windows' pump are those of the test while it lives.
struct ForcedProgress {
    // Every text given to the status-bar handler, in order; an empty text is the clearing.
    QStringList texts;
    // Counts pump calls; each is counted before the test's own function runs.
    int pumps = 0;
    ForcedProgress(const std::function<void()> &pump)
    {
        // A pace of (0, 0) is what makes every report come at once, so even the small fixture
        // produces texts and pumps.
        WorkProgress::setPace(0, 0);
        WorkProgress::setHandler([this](const QString &text) { texts << text; });
        // The test's function is captured by copy, because the caller's lambda is a temporary.
        WorkProgress::setPump([this, pump] {
            ++pumps;
            pump();
        });
    }
    // Runs however the test leaves scope, also after a failed check returns early. The next test
    // therefore inherits neither the forced pace nor a handler or pump that still point at this
    // object.
    ~ForcedProgress()
    {
        WorkProgress::setPace(-1, -1);
        WorkProgress::setHandler({});
        WorkProgress::setPump({});
    }
};

// Folds lines, chart rows and title into one string, so a single QCOMPARE covers the whole result.
QString digest(const Analysis::Result &r) { return (r.lines + rowTexts(r.chart)).join(u'|') + r.title; }

// Time analyses give slices rather than rows, so each slice is written as custId=value.
QString digest(const TimeAnalysis::Result &r)
{
    QStringList out = r.lines;
    for (const TimeAnalysis::Slice &s : r.slices)
        out << s.custId + QLatin1Char('=') + QString::number(s.value);
    return out.join(u'|') + r.title;
}

// The list is built once, on first use. The data function names its rows after the entries and
// passes each index, and the test runs the entry at that index.
const QList<std::pair<const char *, std::function<QString()>>> &analysesOfSeveralStatements()
{
    // Each entry runs an analysis of several statements: distributions, a ranking, and the 2024
    // yearly and first-quarter time analyses.
    static const QList<std::pair<const char *, std::function<QString()>>> all = {
        {"客户级别 按合同金额", [] { return digest(Distribution::customerMode(Member::CustLevel, Mode::Amounts, Kind::Income)); }},
        {"客户状态", [] { return digest(Distribution::customerPeriod(Member::CustState, kPeriod)); }},
        {"业务类型", [] { return digest(Distribution::operationPeriod(Member::OperateType, kPeriod)); }},
        {"客户排行榜", [] { return digest(Rankings::refresh(Rankings::Member::Customers, kPeriod, Kind::Income)); }},
        {"按时间分析 年度", [] { return digest(TimeAnalysis::yearRun(2024, TimeAnalysis::Kind::Income)); }},
        {"按时间分析 季度", [] { return digest(TimeAnalysis::quarterRun(2024, 1, TimeAnalysis::Kind::Income)); }},
    };
    return all;
}

} // namespace

void TestAnalysis::progressBetweenStatements_data()
{
    QTest::addColumn<int>("which");
    const auto &all = analysesOfSeveralStatements();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].first) << i;
}

// A long analysis tells the status bar how long it has been working and, between its
// statements, lets the windows paint. Whatever runs meanwhile (a timer's statement on the same
// connection) must find no statement of the analysis half read, and the figures stay the same.
void TestAnalysis::progressBetweenStatements()
{
    QFETCH(int, which);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomers();
    seedOperations();
    const auto &run = analysesOfSeveralStatements()[which].second;
    // The run without forced progress gives the reference result.
    const QString quiet = run();
    QString withProgress;
    QStringList pumped;
    {
        // Each pump runs a count on the same connection while the analysis is under way. With five
        // seeded customers, every read must give 5.
        ForcedProgress forced([&] { pumped << Sql::scalar(QStringLiteral("SELECT count(CustID) FROM tblCustomers")).toString(); });
        withProgress = run();
        QVERIFY(forced.pumps >= 1);
        QVERIFY2(!forced.texts.isEmpty() && forced.texts.first().startsWith(QStringLiteral("正在统计分析数据… 已用 ")),
                 qPrintable(forced.texts.join(u'|')));
        QCOMPARE(forced.texts.last(), QString()); // the status bar is given back, once
        QCOMPARE(forced.texts.count(QString()), 1);
    }
    // Checked after ForcedProgress is gone: pumping between statements must not change any line,
    // chart row or title.
    QCOMPARE(withProgress, quiet);
    // Equal sizes mean that every count taken during a pump read 5.
    QCOMPARE(pumped.size(), pumped.count(QStringLiteral("5")));
}

// Inside one long statement only SQLite calls back; the server runs it out of reach, and then
// nothing is said at all (not even the clearing).
void TestAnalysis::progressInsideStatement()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // The pump does nothing; it is only counted.
    ForcedProgress forced([] {});
    {
        // The Progress lives in the inner block only, so it has ended by the time the texts are
        // checked.
        const Analysis::Progress progress;
        // A recursive CTE of 200000 rows makes one statement long enough for SQLite's callback to
        // tick more than once.
        const QVariant n = Sql::scalar(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                                      "WHERE x < 200000) SELECT count(*) FROM n"));
        QCOMPARE(n.toLongLong(), 200000);
    }
    // No pump runs inside a single statement.
    QCOMPARE(forced.pumps, 0);
    if (Database::dialect().isPostgres()) {
        QCOMPARE(forced.texts, QStringList());
    } else {
        QVERIFY2(forced.texts.size() >= 3, qPrintable(forced.texts.join(u'|'))); // at least two ticks and the clearing
        QVERIFY(forced.texts.first().startsWith(QStringLiteral("正在统计分析数据… 已用 ")));
        QCOMPARE(forced.texts.last(), QString());
    }
}

QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
