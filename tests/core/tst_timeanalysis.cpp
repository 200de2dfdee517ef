// QXR_BOTH_ENGINES
// Time and money analyses: the summary lines and per-customer amounts of a year, a quarter or a
// date range; the daily trend of one kind; the outstanding amounts of receivables and payables.
#include "TestEnv.h"

#include "db/DataModule.h"
#include "db/Database.h"
#include "db/Sql.h"
#include "timeanalysis/MoneyAnalysis.h"
#include "timeanalysis/TimeAnalysis.h"

#include <QtTest>

using TimeAnalysis::Kind;
// Registering Kind and Direction as metatypes lets the data functions put them in QTest columns
// and lets the test functions read them back with QFETCH.
Q_DECLARE_METATYPE(TimeAnalysis::Kind)
Q_DECLARE_METATYPE(DataModule::Direction)

namespace {

// Turns an ISO date such as "2005-03-31" into the value the current database dialect stores for a
// Date column, so the same seed rows work on both engines.
QVariant day(const char *iso) { return Database::dialect().toDb(QDate::fromString(QString::fromLatin1(iso), Qt::ISODate), ColType::Date); }

// The customer name is the id followed by 公司, so customer A shows as "A公司" in the pie slices
// expected below.
void addCustomer(const QString &id, const char *created)
{
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, CreateDate) VALUES (:i, :n, :d)"),
              {{QStringLiteral("i"), id}, {QStringLiteral("n"), id + QStringLiteral("公司")}, {QStringLiteral("d"), day(created)}});
}

// The title is the id followed by 号合同, which is the text the allocation bars show; passing a null
// kind stores an operation that is neither income nor expense.
void addOperation(const QString &id, const QString &cust, const char *created, const QVariant &kind, const QVariant &rmb)
{
    Sql::exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, CreateDate, InOrOut, RMB) "
                             "VALUES (:i, :t, :c, :d, :k, :r)"),
              {{QStringLiteral("i"), id}, {QStringLiteral("t"), id + QStringLiteral("号合同")}, {QStringLiteral("c"), cust},
               {QStringLiteral("d"), day(created)}, {QStringLiteral("k"), kind}, {QStringLiteral("r"), rmb}});
}

// The :n parameter is bound once and fills both DetailNo and DTitle.
void addSubItem(const QString &operation, const QString &no, const QVariant &rmb)
{
    Sql::exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, DTitle, RMB) VALUES (:o, :n, :n, :r)"),
              {{QStringLiteral("o"), operation}, {QStringLiteral("n"), no}, {QStringLiteral("r"), rmb}});
}

// These are the InOrOut values for income (kIn) and expense (kOut); a row holding any other value,
// null included, counts towards neither kind.
const QString kIn = QStringLiteral("收款");
const QString kOut = QStringLiteral("付款");

// 2005: customers on both ends of the first quarter and of the year, operations on 31 March and
// 1 April, one of no kind, and one each in the years around it.
void seedYear()
{
    // Of the customers, A and B fall in the first quarter of 2005, C in the second and D in the
    // fourth, giving 4 for the year; E and F lie just outside it.
    addCustomer(QStringLiteral("A"), "2005-01-01");
    addCustomer(QStringLiteral("B"), "2005-03-31");
    addCustomer(QStringLiteral("C"), "2005-04-01");
    addCustomer(QStringLiteral("D"), "2005-12-31");
    addCustomer(QStringLiteral("E"), "2004-12-31");
    addCustomer(QStringLiteral("F"), "2006-01-01");
    // The 2005 operations are O1 to O5 and O8, six in all. Income is 100 (Q1) + 150 + 50 (Q2) =
    // 300 and expense is 800 (Q2) + 200 (Q4) = 1000. O8 on 30 June adds to the second quarter's
    // count but to neither total.
    addOperation(QStringLiteral("O1"), QStringLiteral("A"), "2005-03-31", kIn, 100);
    addOperation(QStringLiteral("O2"), QStringLiteral("A"), "2005-04-01", kIn, 150);
    addOperation(QStringLiteral("O3"), QStringLiteral("B"), "2005-04-15", kIn, 50);
    addOperation(QStringLiteral("O4"), QStringLiteral("C"), "2005-05-10", kOut, 800);
    addOperation(QStringLiteral("O5"), QStringLiteral("D"), "2005-11-30", kOut, 200);
    addOperation(QStringLiteral("O6"), QStringLiteral("A"), "2004-12-31", kIn, 5000);
    addOperation(QStringLiteral("O7"), QStringLiteral("B"), "2006-01-01", kIn, 7000);
    addOperation(QStringLiteral("O8"), QStringLiteral("D"), "2005-06-30", QVariant(), 999);
}

// Flattens each slice to "name=value" so that one QCOMPARE checks order, names and amounts
// together; QString::number prints 250.0 as "250".
QStringList slices(const TimeAnalysis::Result &r)
{
    QStringList out;
    for (const TimeAnalysis::Slice &s : r.slices)
        out << s.custName + u'=' + QString::number(s.value);
    return out;
}

} // namespace

class TestTimeAnalysis : public QObject
{
    Q_OBJECT
private slots:
    void figuresAndRatios_data();
    void figuresAndRatios();
    void yearRun_data();
    void yearRun();
    void quarterRun_data();
    void quarterRun();
    void rangeRun_data();
    void rangeRun();
    void trend_data();
    void trend();
    void allocation_data();
    void allocation();
    void valueText_data();
    void valueText();
};

void TestTimeAnalysis::figuresAndRatios_data()
{
    QTest::addColumn<double>("part");
    QTest::addColumn<QVariant>("total");
    QTest::addColumn<QString>("ratio");
    // 100/3 = 33.333… and 33.33 is its first five characters; the 66.66 in the year lines comes
    // from 66.666… and shows that the cut does not round.
    QTest::newRow("one third") << 1.0 << QVariant(3.0) << "33.33";
    QTest::newRow("one eighth") << 1.0 << QVariant(8.0) << "12.5";
    QTest::newRow("all") << 5.0 << QVariant(5.0) << "100";
    // A total given as decimal text reads as its number, so "3.0000" gives the same share as 3.0.
    QTest::newRow("decimal text total") << 1.0 << QVariant(QStringLiteral("3.0000")) << "33.33";
    // A total of zero or an empty one gives no share at all rather than a division result.
    QTest::newRow("zero total: undefined") << 100.0 << QVariant(0.0) << "";
    QTest::newRow("empty total: undefined") << 100.0 << QVariant() << "";
}

// Shares are cut to five characters; figures read the same whatever type the engine returned.
void TestTimeAnalysis::figuresAndRatios()
{
    QFETCH(double, part);
    QFETCH(QVariant, total);
    QFETCH(QString, ratio);
    QCOMPARE(TimeAnalysis::ratioText(part, total), ratio);
    // A null figure prints as empty text, and the 8 sums of empty periods in the year and quarter
    // lines show the same way.
    QCOMPARE(TimeAnalysis::figureText(QVariant()), QString());
    QCOMPARE(TimeAnalysis::figureText(QVariant(qlonglong(12))), QStringLiteral("12"));
    QCOMPARE(TimeAnalysis::figureText(QVariant(1234.5)), QStringLiteral("1234.5"));
    // Decimal text loses its trailing zeros, and 0.1 + 0.2, which is 0.30000000000000004 in binary
    // floating point, still prints as 0.3.
    QCOMPARE(TimeAnalysis::figureText(QVariant(QStringLiteral("1234.5000"))), QStringLiteral("1234.5"));
    QCOMPARE(TimeAnalysis::figureText(QVariant(0.1 + 0.2)), QStringLiteral("0.3"));
}

void TestTimeAnalysis::yearRun_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("pie");
    QTest::addColumn<QString>("title");
    // C and D have operations in 2005 but no income: no slice; A's 2004 income is not in it.
    QTest::newRow("income") << Kind::Income << QStringList{"A公司=250", "B公司=50"} << "2005年度收入业务分析";
    // C's 800 and D's 200 are the only expense operations of 2005; D's O8 has no kind and adds
    // nothing to D's slice.
    QTest::newRow("expense") << Kind::Expense << QStringList{"C公司=800", "D公司=200"} << "2005年度支出业务分析";
}

// Year lines: customers by quarter (31 March in the first, 1 April in the second, the years
// around left out), operations of both kinds and none, each kind by quarter with its share;
// empty quarters show an empty amount and no share.
void TestTimeAnalysis::yearRun()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, pie);
    QFETCH(QString, title);
    // Each data row sets up its own TestEnv and seeds it, and only then runs the analysis.
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedYear();
    const TimeAnalysis::Result r = TimeAnalysis::yearRun(2005, kind);
    // Income shares are 100/300 = 33.33% and 200/300 = 66.66%; expense shares are 800/1000 = 80%
    // and 200/1000 = 20%. Quarters without operations of a kind have no share line.
    const QStringList expected{
        "2005年度新增客户数量： 4 个", "其中：", "    第一季度：2 个", "    第二季度：1 个", "    第三季度：0 个",
        "    第四季度：1 个", "", "2005年度新增业务数量： 6 个",
        "收入合同金额总计：300 元", "其中：",
        "    第一季度：1 个", "        合同金额合计：100 元", "        占总金额比率：33.33%",
        "    第二季度：2 个", "        合同金额合计：200 元", "        占总金额比率：66.66%",
        "    第三季度：0 个", "        合同金额合计： 元",
        "    第四季度：0 个", "        合同金额合计： 元", "",
        "支出合同金额总计：1000 元", "其中：",
        "    第一季度：0 个", "        合同金额合计： 元",
        "    第二季度：1 个", "        合同金额合计：800 元", "        占总金额比率：80%",
        "    第三季度：0 个", "        合同金额合计： 元",
        "    第四季度：1 个", "        合同金额合计：200 元", "        占总金额比率：20%", ""};
    QCOMPARE(r.lines, expected);
    QCOMPARE(slices(r), pie);
    QCOMPARE(r.title, title);

    // A year without anything: zero counts, empty sums, no shares, no slices.
    const TimeAnalysis::Result empty = TimeAnalysis::yearRun(2012, kind);
    // For 2012 the customer count still prints 0, but the income total line keeps an empty amount:
    // counts and sums treat "nothing" differently.
    QCOMPARE(empty.lines.first(), QStringLiteral("2012年度新增客户数量： 0 个"));
    QVERIFY(empty.lines.contains(QStringLiteral("收入合同金额总计： 元")));
    QVERIFY(!empty.lines.join(u'|').contains(QStringLiteral("比率")));
    QVERIFY(empty.slices.isEmpty());
}

void TestTimeAnalysis::quarterRun_data()
{
    QTest::addColumn<int>("quarter");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("pie");
    QTest::addColumn<QString>("title");
    // Every quarter report repeats the year figures (6 operations, 300 income, 1000 expense), and
    // these are the bases of the quarter shares that follow.
    const QStringList head{"2005年度新增业务数量： 6 个", "", "收入合同金额总计：300 元", "",
                           "支出合同金额总计：1000 元", ""};
    // B's 31 March creation and O1's 31 March operation fall in the first quarter; the only income
    // is O1's 100, which is 100/300 = 33.33% of the year.
    QTest::newRow("first, 31 March in") << 1 << Kind::Income
        << QStringList{"2005年度1季度新增客户数量： 2 个", ""} + head +
               QStringList{"2005年度1季度新增业务数量： 1 个", "其中：", "收入合同金额合计：100 元",
                           "占年总收入金额比率：33.33%", "", "支出合同金额合计： 元", ""}
        << QStringList{"A公司=100"} << "2005年度第1季度收入业务分析";
    // Q2 counts O2, O3, O4 and O8, which is 4. Income is 150 + 50 = 200 and expense is 800. With
    // kind Expense the pie holds only C, whose O4 is the quarter's one expense.
    QTest::newRow("second, 1 April in, expense") << 2 << Kind::Expense
        << QStringList{"2005年度2季度新增客户数量： 1 个", ""} + head +
               QStringList{"2005年度2季度新增业务数量： 4 个", "其中：", "收入合同金额合计：200 元",
                           "占年总收入金额比率：66.66%", "", "支出合同金额合计：800 元", "占年总支出金额比率：80%", ""}
        << QStringList{"C公司=800"} << "2005年度第2季度支出业务分析";
    // The lines match the expense row exactly; only the pie and the title follow the kind.
    QTest::newRow("second, income") << 2 << Kind::Income
        << QStringList{"2005年度2季度新增客户数量： 1 个", ""} + head +
               QStringList{"2005年度2季度新增业务数量： 4 个", "其中：", "收入合同金额合计：200 元",
                           "占年总收入金额比率：66.66%", "", "支出合同金额合计：800 元", "占年总支出金额比率：80%", ""}
        << QStringList{"A公司=150", "B公司=50"} << "2005年度第2季度收入业务分析";
    // With no customers or operations, both sums are empty and neither share line appears.
    QTest::newRow("third, empty") << 3 << Kind::Income
        << QStringList{"2005年度3季度新增客户数量： 0 个", ""} + head +
               QStringList{"2005年度3季度新增业务数量： 0 个", "其中：", "收入合同金额合计： 元", "",
                           "支出合同金额合计： 元", ""}
        << QStringList() << "2005年度第3季度收入业务分析";
    // D, created on 31 December, is counted in the fourth quarter; O5's 200 is 20% of the 1000
    // expense.
    QTest::newRow("fourth, 31 December in") << 4 << Kind::Expense
        << QStringList{"2005年度4季度新增客户数量： 1 个", ""} + head +
               QStringList{"2005年度4季度新增业务数量： 1 个", "其中：", "收入合同金额合计： 元", "",
                           "支出合同金额合计：200 元", "占年总支出金额比率：20%", ""}
        << QStringList{"D公司=200"} << "2005年度第4季度支出业务分析";
}

void TestTimeAnalysis::quarterRun()
{
    QFETCH(int, quarter);
    QFETCH(Kind, kind);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, pie);
    QFETCH(QString, title);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedYear();
    // All five rows run on the same 2005 seed; the quarter number picks which slice of it is
    // reported.
    const TimeAnalysis::Result r = TimeAnalysis::quarterRun(2005, quarter, kind);
    QCOMPARE(r.lines, lines);
    QCOMPARE(slices(r), pie);
    QCOMPARE(r.title, title);
}

void TestTimeAnalysis::rangeRun_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("figures"); // customers, operations, income, expense
    QTest::addColumn<QStringList>("pie");
    // Both days are inclusive. B (31 March) and C (1 April) give 2 customers; O1 and O2 give 2
    // operations and 100 + 150 = 250 income. There is no expense, so that amount is empty.
    QTest::newRow("both ends in") << "2005-03-31" << "2005-04-01" << Kind::Income
                                  << QStringList{"2", "2", "250", ""} << QStringList{"A公司=250"};
    // When the start and end are the same day, only that day counts: C, and O2 with its 150.
    QTest::newRow("one day") << "2005-04-01" << "2005-04-01" << Kind::Income
                             << QStringList{"1", "1", "150", ""} << QStringList{"A公司=150"};
    // E (2004-12-31) and A (2005-01-01) give 2 customers; only O6's 5000 falls in the range.
    QTest::newRow("across the year end") << "2004-12-31" << "2005-01-01" << Kind::Income
                                         << QStringList{"2", "1", "5000", ""} << QStringList{"A公司=5000"};
    // The full year counts O8 among the 6 operations but in neither total.
    QTest::newRow("expense") << "2005-01-01" << "2005-12-31" << Kind::Expense
                             << QStringList{"4", "6", "300", "1000"} << QStringList{"C公司=800", "D公司=200"};
    // The range sits between O2 on 1 April and O3 on 15 April.
    QTest::newRow("no operations") << "2005-04-02" << "2005-04-14" << Kind::Income
                                   << QStringList{"0", "0", "", ""} << QStringList();
    // A start after the end is not swapped and finds nothing.
    QTest::newRow("reversed") << "2005-12-31" << "2005-01-01" << Kind::Income
                              << QStringList{"0", "0", "", ""} << QStringList();
}

void TestTimeAnalysis::rangeRun()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(Kind, kind);
    QFETCH(QStringList, figures);
    QFETCH(QStringList, pie);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedYear();
    // The dates select the rows, while the from and to strings are what the heading and the title
    // show, unchanged.
    const TimeAnalysis::Result r = TimeAnalysis::rangeRun(QDate::fromString(from, Qt::ISODate), QDate::fromString(to, Qt::ISODate),
                                                          from, to, kind);
    // figures[2] and figures[3] are empty for an empty sum, which gives lines such as "收入合同金额合计：
    // 元".
    const QStringList expected{from + " 至 " + to + " 间：",
                               "新增客户数量： " + figures[0] + " 个", "",
                               "新增业务数量： " + figures[1] + " 个", "其中：",
                               "收入合同金额合计：" + figures[2] + " 元", "",
                               "支出合同金额合计：" + figures[3] + " 元", ""};
    QCOMPARE(r.lines, expected);
    QCOMPARE(slices(r), pie);
    QCOMPARE(r.title, from + "至" + to + (kind == Kind::Income ? "收入业务分析" : "支出业务分析"));
}

void TestTimeAnalysis::trend_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("points");
    // 1 March sums T1 + T2 + T3 = 10 + 20 + 30.5 = 60.5, and 5 March has T4's 5. T5 (expense), T8
    // (no kind) and the days outside the range give no points, and neither do the empty days
    // between.
    QTest::newRow("same day summed, gaps skipped") << "2005-03-01" << "2005-03-09" << Kind::Income
                                                   << QStringList{"2005-03-01=60.5", "2005-03-05=5"};
    // Only T5's 7 on 3 March is an expense; T8 on 4 March has no kind and is left out.
    QTest::newRow("expense") << "2005-03-01" << "2005-03-09" << Kind::Expense << QStringList{"2005-03-03=7"};
    // Widening the range by one day at each end picks up T6 on 28 February and T7 on 10 March, so
    // both ends are inclusive.
    QTest::newRow("both ends in") << "2005-02-28" << "2005-03-10" << Kind::Income
                                  << QStringList{"2005-02-28=1", "2005-03-01=60.5", "2005-03-05=5", "2005-03-10=2"};
    // A reversed range yields no points, the same as rangeRun's reversed row.
    QTest::newRow("reversed") << "2005-03-09" << "2005-03-01" << Kind::Income << QStringList();
}

// Daily totals of one kind in date order; days without operations of the kind have no point.
void TestTimeAnalysis::trend()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(Kind, kind);
    QFETCH(QStringList, points);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), "2005-01-01");
    // T4 is inserted before the 1 March rows, so the date order of the points comes from the
    // analysis and not from the order of insertion.
    addOperation(QStringLiteral("T4"), QStringLiteral("A"), "2005-03-05", kIn, 5);
    addOperation(QStringLiteral("T1"), QStringLiteral("A"), "2005-03-01", kIn, 10);
    addOperation(QStringLiteral("T2"), QStringLiteral("A"), "2005-03-01", kIn, 20);
    addOperation(QStringLiteral("T3"), QStringLiteral("A"), "2005-03-01", kIn, 30.5);
    addOperation(QStringLiteral("T5"), QStringLiteral("A"), "2005-03-03", kOut, 7);
    addOperation(QStringLiteral("T6"), QStringLiteral("A"), "2005-02-28", kIn, 1);
    addOperation(QStringLiteral("T7"), QStringLiteral("A"), "2005-03-10", kIn, 2);
    addOperation(QStringLiteral("T8"), QStringLiteral("A"), "2005-03-04", QVariant(), 9);
    QStringList got;
    for (const MoneyAnalysis::TrendPoint &p : MoneyAnalysis::trend(QDate::fromString(from, Qt::ISODate),
                                                                   QDate::fromString(to, Qt::ISODate), kind))
        got << p.day.toString(Qt::ISODate) + u'=' + QString::number(p.value);
    QCOMPARE(got, points);
    QCOMPARE(MoneyAnalysis::trendTitle(from, to, kind), from + "至" + to + (kind == Kind::Income ? "收入趋势分析" : "支出趋势分析"));
}

void TestTimeAnalysis::allocation_data()
{
    QTest::addColumn<DataModule::Direction>("direction");
    QTest::addColumn<QStringList>("bars");
    QTest::addColumn<QString>("title");
    // R3 (no sub-item) and R5 (unknown customer) are missing; ties by code; the overpaid one is
    // negative and after the settled one; an empty amount comes last.
    QTest::newRow("receivables") << DataModule::Direction::Receivable
                                 << QStringList{"R1号合同=700", "R7号合同=700", "R4号合同=0", "R2号合同=-100", "R6号合同="}
                                 << "应收账款分析";
    // P1 gives 300 − 100 = 200 and P2 gives 100 − 100 = 0; P2 is inserted first, so the
    // largest-first order does not come from the order of insertion.
    QTest::newRow("payables") << DataModule::Direction::Payable << QStringList{"P1号合同=200", "P2号合同=0"}
                              << "应付账款分析";
}

// The outstanding amounts are those of the receivables and payables lists, largest first.
void TestTimeAnalysis::allocation()
{
    QFETCH(DataModule::Direction, direction);
    QFETCH(QStringList, bars);
    QFETCH(QString, title);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), "2005-01-01");
    // The outstanding amount is the operation's RMB less the sum of its sub-items: R1 1000 − 300 =
    // 700, R2 500 − (200 + 400) = −100, R4 2000 − 2000 = 0, R7 1200 − 500 = 700.
    addOperation(QStringLiteral("R1"), QStringLiteral("A"), "2005-01-01", kIn, 1000);
    addSubItem(QStringLiteral("R1"), QStringLiteral("1"), 300);
    addOperation(QStringLiteral("R2"), QStringLiteral("A"), "2005-01-01", kIn, 500);
    addSubItem(QStringLiteral("R2"), QStringLiteral("1"), 200);
    addSubItem(QStringLiteral("R2"), QStringLiteral("2"), 400);
    addOperation(QStringLiteral("R3"), QStringLiteral("A"), "2005-01-01", kIn, 800);
    addOperation(QStringLiteral("R4"), QStringLiteral("A"), "2005-01-01", kIn, 2000);
    addSubItem(QStringLiteral("R4"), QStringLiteral("1"), 2000);
    // No customer C9 is ever added, so R5 has no customer row.
    addOperation(QStringLiteral("R5"), QStringLiteral("C9"), "2005-01-01", kIn, 900);
    addSubItem(QStringLiteral("R5"), QStringLiteral("1"), 100);
    // R6 has a null RMB, and its bar has a null surplus rather than −50.
    addOperation(QStringLiteral("R6"), QStringLiteral("A"), "2005-01-01", kIn, QVariant());
    addSubItem(QStringLiteral("R6"), QStringLiteral("1"), 50);
    addOperation(QStringLiteral("R7"), QStringLiteral("A"), "2005-01-01", kIn, 1200);
    addSubItem(QStringLiteral("R7"), QStringLiteral("1"), 500);
    addOperation(QStringLiteral("P2"), QStringLiteral("A"), "2005-01-01", kOut, 100);
    addSubItem(QStringLiteral("P2"), QStringLiteral("1"), 100);
    addOperation(QStringLiteral("P1"), QStringLiteral("A"), "2005-01-01", kOut, 300);
    addSubItem(QStringLiteral("P1"), QStringLiteral("1"), 100);
    QStringList got;
    for (const MoneyAnalysis::AllocationBar &b : MoneyAnalysis::allocation(direction))
        got << b.title + u'=' + (b.surplus.isNull() ? QString() : QString::number(b.surplus.toDouble()));
    QCOMPARE(got, bars);
    QCOMPARE(MoneyAnalysis::allocationTitle(direction), title);
}

void TestTimeAnalysis::valueText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Values are grouped by thousands with commas and rounded to at most three decimals; 12.3456
    // becomes 12.346.
    QTest::newRow("grouped, three decimals") << 1234567.891 << "1,234,567.891";
    QTest::newRow("rounded to three") << 12.3456 << "12.346";
    QTest::newRow("trailing zeros dropped") << 1234.5 << "1,234.5";
    QTest::newRow("whole") << 1000.0 << "1,000";
    QTest::newRow("negative") << -1000.25 << "-1,000.25";
    QTest::newRow("zero") << 0.0 << "0";
    // −0.0004 rounds to zero and prints as "0" without a minus sign.
    QTest::newRow("below the last decimal") << -0.0004 << "0";
}

void TestTimeAnalysis::valueText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(MoneyAnalysis::valueText(value), text);
}

QTEST_GUILESS_MAIN(TestTimeAnalysis)
#include "tst_timeanalysis.moc"
