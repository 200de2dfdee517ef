// QXR_BOTH_ENGINES
// The distribution and ranking windows: hosting by their commands, the preset period, "关闭",
// the selectors, and what one "刷新" puts into the summary list and the chart.
#include "TestEnv.h"
#include "Prompter.h"
#include "analysis/AnalysisChart.h"
#include "analysis/AnalysisTable.h"
#include "analysis/AnalysisWindows.h"
#include "analysis/DistributionWindow.h"
#include "analysis/RankingModel.h"
#include "analysis/RankingWindow.h"
#include "db/Database.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "form/CommandBar.h"
#include "main/MainWindow.h"
#include "schedule/PlanList.h"
#include "schedule/ScheduleWindows.h"
#include "security/CurrentRights.h"
#include "session/Session.h"
#include "session/Settings.h"

#include <QAbstractItemModelTester>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QChartView>
#include <QCheckBox>
#include <QTableView>
#include <QTreeView>
#include <QValueAxis>
#include <QtTest>
#include <algorithm>
#include <functional>

namespace {

// Wraps Sql::exec so seeding calls can pass named parameters, with an empty map when a statement
// has none.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }
// Converts a QDate through the current dialect's conversion for date columns, so every bound date
// uses the form Database reports for whichever engine the environment runs on.
QVariant day(const QDate &d) { return Database::dialect().toDb(d, ColType::Date); }

// Sets the session user first and only then refreshes CurrentRights; init calls this with "Admin"
// before every test function.
void logIn(const QString &user)
{
    Session::setCurrentUserId(user);
    CurrentRights::instance().refresh();
}

// QXR_CHART_SNAPSHOTS=<folder> keeps pictures of the charts for a look by eye.
void snapshot(AnalysisWindow *w, const QString &file)
{
    // Returns quietly when the variable is unset, so ordinary runs write no pictures.
    const QString dir = qEnvironmentVariable("QXR_CHART_SNAPSHOTS");
    if (dir.isEmpty())
        return;
    // Fixed sizes for the panel and the chart give every saved picture the same dimensions
    // whatever the window's layout was.
    w->contentPanel()->resize(1000, 600);
    w->chart()->resize(720, 520);
    // A failed save fails the current test; QVERIFY returns only from this helper, so the caller
    // keeps running after the failure is recorded.
    QVERIFY(w->chart()->grab().save(QDir(dir).filePath(file)));
}

// Counts every row in tblLog; commandsHostWithoutComputing compares it before and after opening a
// window to show that opening writes no log line.
int logCount() { return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblLog")).toInt(); }

// Levels: A red with two customers, B without colour with one, C blue with none.
void seed()
{
    // Level B's colour is NULL so the pie must fall back to a palette colour, while A and C carry
    // stored colours.
    exec(QStringLiteral("INSERT INTO tblCustLevel (LevelID, LevelName, LevelColor) VALUES "
                        "('A', '重要', 255), ('B', '普通', NULL), ('C', '潜在', 16711680)"));
    // Every seeded row is dated today, so it lies inside the preset period of today minus 30 days
    // up to today.
    const QDate today = QDate::currentDate();
    // C1 and C2 go to level A and C3 to level B, and C gets nobody: 3 customers split 2/1/0, which
    // gives 66.67%, 33.33% and 0.00% in the level pie.
    for (const auto &[id, level] : {std::pair{"C1", "A"}, std::pair{"C2", "A"}, std::pair{"C3", "B"}})
        exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, LevelID, CreateDate) VALUES (:id, :id, :l, :d)"),
             {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("l"), QString::fromLatin1(level)},
              {QStringLiteral("d"), day(today)}});
    // Each operation's title is "合同" followed by its id, which is why ranking captions read
    // "合同P1", "合同P2" and so on.
    const auto op = [today](const char *id, const char *cust, const char *kind, double rmb) {
        exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, InOrOut, RMB, CreateDate) "
                            "VALUES (:id, :t, :c, :k, :r, :d)"),
             {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("t"), QStringLiteral("合同") + QLatin1String(id)},
              {QStringLiteral("c"), QString::fromLatin1(cust)}, {QStringLiteral("k"), QString::fromUtf8(kind)},
              {QStringLiteral("r"), rmb}, {QStringLiteral("d"), day(today)}});
    };
    // P1 and P2 are "收款" rows worth 1234.5 + 300 = 1534.5, the income total the summaries expect;
    // P3 is the only "付款" row and belongs to C2, so only level A has expenses.
    op("P1", "C1", "收款", 1234.5);
    op("P2", "C3", "收款", 300);
    op("P3", "C2", "付款", 80);
}

// Describes one analysis command for the data-driven test: a row tag, the command as a callable on
// AnalysisWindows, the object name and title the hosted window must have, and whether it shows a
// period.
struct Opener {
    const char *name;
    std::function<void(AnalysisWindows &)> open;
    QString objectName;
    QString caption;
    // True means the window has from/to date inputs that are preset each time it opens; false
    // means fromInput() must be null.
    bool period;
};

// The eleven commands in a fixed order; commandsHostWithoutComputing_data turns each position into
// a row, so a row's index picks its entry here.
QList<Opener> openers()
{
    return {
        {"region", &AnalysisWindows::openRegionAnalyse, "frmRegionAnalyse", "地区分布分析", false},
        {"level", &AnalysisWindows::openCustLevelAnalyse, "frmCustLevelAnalyse", "客户级别分析", false},
        {"type", &AnalysisWindows::openCustStyleAnalyse, "frmCustStyleAnalyse", "客户类型分析", false},
        {"origin", &AnalysisWindows::openCustOriginAnalyse, "frmCustOriginAnalyse", "客户来源分析", false},
        {"state", &AnalysisWindows::openCustStateAnalyse, "frmCustStateAnalyse", "客户状态分析", true},
        {"industry", &AnalysisWindows::openCustVocationAnalyse, "frmCustVocationAnalyse", "客户行业分析", true},
        {"operation origin", &AnalysisWindows::openOperateOriginAnalyse, "frmOperateOriginAnalyse", "业务来源分析", true},
        {"operation type", &AnalysisWindows::openOperateStyleAnalyse, "frmOperateStyleAnalyse", "业务类型分析", true},
        {"operation ranking", &AnalysisWindows::openOperateSortAnalyse, "frmOperateSortAnalyse", "业务排行榜", true},
        {"customer ranking", &AnalysisWindows::openCustomerSortAnalyse, "frmCustomerSortAnalyse", "客户排行榜", true},
        {"salesperson ranking", &AnalysisWindows::openOperaterSortAnalyse, "frmOperaterSortAnalyse", "业务员绩效排行榜", true},
    };
}

// Returns the first hosted window whose content panel is visible; if that visible window is not an
// AnalysisWindow, qobject_cast yields null and the loop stops there, so a shown schedule list
// gives null rather than a hidden analysis window.
AnalysisWindow *hostedAnalysis(TfrmMain &main)
{
    for (HostedWindow *w : main.hostedWindows())
        if (w->contentPanel()->isVisibleTo(&main))
            return qobject_cast<AnalysisWindow *>(w);
    // Null also when no hosted window is visible at all.
    return nullptr;
}

} // namespace

// Each test function runs against its own TestEnv, created in init and destroyed in cleanup, and
// starts logged in as "Admin".
class TestAnalysisWindows : public QObject
{
    Q_OBJECT
private slots:
    // The environment is built and checked before logIn, so the rights refresh runs against that
    // new environment.
    void init() { m_env = std::make_unique<TestEnv>(); QXR_REQUIRE_ENV(*m_env); logIn(QStringLiteral("Admin")); }
    // Destroying the environment after each function means the next init builds a new one and no
    // seeded rows or settings are carried over.
    void cleanup() { m_env.reset(); }

    void commandsHostWithoutComputing_data();
    void commandsHostWithoutComputing();
    void kindFollowsAmountMode();
    void levelRefreshFillsSummaryAndPie();
    void regionHasNoSummary();
    void rankingBarsAndKindNeedsRefresh();
    void chartFormats_data();
    void chartFormats();
    void chartOfNothing();
    void chartMarksBounded_data();
    void chartMarksBounded();
    void foldPieKeepsTheLargest_data();
    void foldPieKeepsTheLargest();
    void rankingTopAndRestInTable_data();
    void rankingTopAndRestInTable();
    void barsReadable_data();
    void barsReadable();
    void pieLegendAndLabels_data();
    void pieLegendAndLabels();
    void tableBesideChart();

private:
    // Owned here; it exists only between init and cleanup.
    std::unique_ptr<TestEnv> m_env;
};

// One row per entry of openers(), tagged with its name and carrying its index.
void TestAnalysisWindows::commandsHostWithoutComputing_data()
{
    QTest::addColumn<int>("index");
    const QList<Opener> all = openers();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all.at(i).name) << i;
}

// Each command hosts its window on the "图表分析" page, computes nothing and presets the period
// every time; "关闭" returns to the schedule list and leaves the page as it is.
void TestAnalysisWindows::commandsHostWithoutComputing()
{
    // The index selects the Opener; openers() is rebuilt here, which works because its order never
    // changes.
    QFETCH(int, index);
    const Opener o = openers().at(index);
    seed();
    ScriptedPrompter prompter;
    TfrmMain main;
    // The main window has to pass its first show before any command can host a window in it.
    QVERIFY(main.firstShow());
    // Starting on a different navigation page lets the test show that opening an analysis moves
    // the navigation to "图表分析".
    main.setNavigationPage(QStringLiteral("系统设置"));
    // Taken after the main window is up, so only lines written while opening the analysis would
    // change the count.
    const int logBefore = logCount();
    AnalysisWindows &windows = AnalysisWindows::of(main);
    // of() hands back the same AnalysisWindows object on each call for the same main window.
    QCOMPARE(&AnalysisWindows::of(main), &windows);
    o.open(windows);
    AnalysisWindow *w = hostedAnalysis(main);
    QVERIFY(w);
    QCOMPARE(w->objectName(), o.objectName);
    QCOMPARE(w->windowTitle(), o.caption);
    QVERIFY(!main.startView()->isVisibleTo(&main));
    QCOMPARE(main.navigationPage(), QStringLiteral("图表分析"));
    // Style::None together with an empty summary shows that opening draws and computes nothing
    // until "刷新" runs.
    QCOMPARE(w->chart()->style(), AnalysisChart::Style::None);
    QVERIFY(w->summaryLines().isEmpty());
    QCOMPARE(logCount(), logBefore); // the main window's command writes the line, not the window
    // Of the command bar, "打印" is hidden and "刷新" is shown in every analysis window.
    QVERIFY(!w->commands()->button(QStringLiteral("打印"))->isVisibleTo(&main));
    QVERIFY(w->commands()->button(QStringLiteral("刷新"))->isVisibleTo(&main));

    // The period inputs exist exactly for the entries marked with a period.
    QCOMPARE(w->fromInput() != nullptr, o.period);
    if (o.period) {
        const QDate today = QDate::currentDate();
        // The preset period runs from 30 days before today up to today.
        QCOMPARE(w->fromInput()->date(), today.addDays(-30));
        QCOMPARE(w->toInput()->date(), today);
        // The dates are moved far away so the check after reopening proves the preset is applied
        // again rather than left as it was.
        w->fromInput()->setDate(today.addYears(-2));
        w->toInput()->setDate(today.addYears(-1));
    }

    // run() reports true when the named command was carried out.
    QVERIFY(w->commands()->run(QStringLiteral("关闭")));
    // After "关闭" the schedule list is the visible hosted window and the analysis is hidden.
    TfrmPlan *schedule = ScheduleWindows::of(main).list();
    QVERIFY(schedule->contentPanel()->isVisibleTo(&main));
    QVERIFY(!w->contentPanel()->isVisibleTo(&main));
    // Closing does not move the navigation page back; it stays on "图表分析".
    QCOMPARE(main.navigationPage(), QStringLiteral("图表分析"));

    // Again: the same window, the period preset anew.
    o.open(windows);
    // Reopening shows the very same window object, not a new one.
    QCOMPARE(hostedAnalysis(main), w);
    if (o.period)
        QCOMPARE(w->fromInput()->date(), QDate::currentDate().addDays(-30));
    // No command along the way raised a message through the prompter.
    QVERIFY(prompter.messages().isEmpty());
}

// No seed here: only the state of the selectors is checked, which needs no data.
void TestAnalysisWindows::kindFollowsAmountMode()
{
    TfrmMain main;
    QVERIFY(main.firstShow());
    // The level and origin windows are checked the same way, since both offer the mode and kind
    // selectors.
    for (DistributionWindow *w : {AnalysisWindows::of(main).distribution(Distribution::Member::CustLevel),
                                  AnalysisWindows::of(main).distribution(Distribution::Member::CustOrigin)}) {
        // By default the mode is the customer count and the kind shows "收入" but is disabled.
        QCOMPARE(w->modeInput()->currentText(), QStringLiteral("按客户数量分析"));
        QCOMPARE(w->kindInput()->currentText(), QStringLiteral("收入"));
        QVERIFY(!w->kindInput()->isEnabled());
        // The kind is enabled only in the contract-amount mode; switching to the operation count
        // disables it again.
        w->modeInput()->setCurrentText(QStringLiteral("按合同金额分析"));
        QVERIFY(w->kindInput()->isEnabled());
        w->modeInput()->setCurrentText(QStringLiteral("按业务数量分析"));
        QVERIFY(!w->kindInput()->isEnabled());
    }
    // The state window has a period and no mode or kind.
    DistributionWindow *state = AnalysisWindows::of(main).distribution(Distribution::Member::CustState);
    QVERIFY(!state->modeInput());
    QVERIFY(!state->kindInput());
    // The customer ranking offers a kind selector and the salesperson ranking does not.
    QVERIFY(AnalysisWindows::of(main).ranking(Rankings::Member::Customers)->kindInput());
    QVERIFY(!AnalysisWindows::of(main).ranking(Rankings::Member::Operaters)->kindInput());
}

void TestAnalysisWindows::levelRefreshFillsSummaryAndPie()
{
    seed();
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    AnalysisWindows::of(main).openCustLevelAnalyse();
    DistributionWindow *w = AnalysisWindows::of(main).distribution(Distribution::Member::CustLevel);
    QVERIFY(w->commands()->run(QStringLiteral("刷新")));
    // The summary is the total, a blank line, "其中：" and then one indented line per level in seeded
    // order, the empty level C included with 0.
    QCOMPARE(w->summaryLines(), (QStringList{QStringLiteral("客户数量总计： 3 个"), QString(), QStringLiteral("其中："),
                                             QStringLiteral("  重要：2 个"), QStringLiteral("  普通：1 个"),
                                             QStringLiteral("  潜在：0 个")}));
    AnalysisChart *chart = w->chart();
    QCOMPARE(chart->style(), AnalysisChart::Style::Pie);
    QCOMPARE(chart->title(), QStringLiteral("按客户数量分析"));
    // The shares come from 2, 1 and 0 out of 3 customers and are written with two decimals.
    QCOMPARE(chart->captions(), (QStringList{QStringLiteral("重要 66.67%"), QStringLiteral("普通 33.33%"),
                                             QStringLiteral("潜在 0.00%")}));
    // Red from the lowest byte; a level without colour takes a palette colour; 0xFF0000 is blue.
    QCOMPARE(chart->colors().at(0), QColor(Qt::red));
    // Only validity is checked for level B, since a colourless level takes whatever palette colour
    // comes up.
    QVERIFY(chart->colors().at(1).isValid());
    QCOMPARE(chart->colors().at(2), QColor(Qt::blue));
    auto *pie = qobject_cast<QPieSeries *>(chart->chart()->series().value(0));
    QVERIFY(pie);
    QCOMPARE(pie->count(), 3);
    // Only the first two slices are checked here; chartOfNothing shows that an all-zero pie
    // explodes none.
    QVERIFY(pie->slices().at(0)->isExploded());
    QVERIFY(!pie->slices().at(1)->isExploded());
    QCOMPARE(pie->slices().at(0)->color(), QColor(Qt::red));
    // The legend and the table carry the figures the pie draws; the empty level is in both.
    QCOMPARE(chart->legendEntries(), (QStringList{QStringLiteral("重要  2（66.67%）"), QStringLiteral("普通  1（33.33%）"),
                                                  QStringLiteral("潜在  0（0.00%）")}));
    // shownCaptions leaves out the 0.00% slice, so a zero slice carries no caption on the drawing
    // while it stays in captions() and the legend.
    QCOMPARE(chart->shownCaptions(), (QStringList{QStringLiteral("重要 66.67%"), QStringLiteral("普通 33.33%")}));
    AnalysisTableModel *table = chart->tableModel();
    // The tester keeps checking the model's consistency for as long as it lives and reports
    // breaches as QtTest failures.
    QAbstractItemModelTester tester(table, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(table->headerData(table->nameColumn(), Qt::Horizontal).toString(), QStringLiteral("客户级别"));
    QCOMPARE(table->headerData(table->valueColumn(), Qt::Horizontal).toString(), QStringLiteral("客户数量（个）"));
    QCOMPARE(table->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        // The name column must equal the slice label up to its first space, e.g. "重要 66.67%" gives
        // "重要"; Qt::UserRole on the value column carries the raw number the slice draws.
        QCOMPARE(table->index(r, table->nameColumn()).data().toString(), pie->slices().at(r)->label().section(u' ', 0, 0));
        QCOMPARE(table->index(r, table->valueColumn()).data(Qt::UserRole).toDouble(), pie->slices().at(r)->value());
    }
    // The share column shows text formatted like the captions, 1 of 3 being "33.33%".
    QCOMPARE(table->index(1, table->shareColumn()).data().toString(), QStringLiteral("33.33%"));
    snapshot(w, QStringLiteral("pie.png"));

    // The amount mode with the expense kind: only the level that has expenses.
    w->modeInput()->setCurrentText(QStringLiteral("按合同金额分析"));
    w->kindInput()->setCurrentText(QStringLiteral("支出"));
    QVERIFY(w->commands()->run(QStringLiteral("刷新")));
    // In the amount mode the title names the chosen kind.
    QCOMPARE(chart->title(), QStringLiteral("按支出合同金额分析"));
    // Only level A has an expense (P3, 80 on C2), so it takes 100%; levels without expenses are
    // left out here, whereas the count mode kept level C at 0.
    QCOMPARE(chart->captions(), QStringList{QStringLiteral("重要 100.00%")});
    QCOMPARE(table->headerData(table->valueColumn(), Qt::Horizontal).toString(), QStringLiteral("合同金额（元）"));
    // The summary still reports the income total 1234.5 + 300 = 1534.5 even though the chart shows
    // expenses.
    QVERIFY(w->summaryLines().contains(QStringLiteral("收入合同金额总计：1534.5 元")));
    QVERIFY(prompter.messages().isEmpty());

    // Hidden and shown again, the window keeps its last result.
    QVERIFY(w->commands()->run(QStringLiteral("关闭")));
    AnalysisWindows::of(main).openCustLevelAnalyse();
    QCOMPARE(chart->title(), QStringLiteral("按支出合同金额分析"));

}

void TestAnalysisWindows::regionHasNoSummary()
{
    seed();
    // US is a country without customers, and every customer is moved to CN.
    exec(QStringLiteral("INSERT INTO tblCountry (CountryID, CountryName, CountryColor) VALUES ('US', '美国', 65280)"));
    exec(QStringLiteral("UPDATE tblCustomers SET CountryID='CN'"));
    TfrmMain main;
    QVERIFY(main.firstShow());
    DistributionWindow *w = AnalysisWindows::of(main).distribution(Distribution::Member::Region);
    // The region window has no summary widget at all; summary() is null.
    QVERIFY(!w->summary());
    // Here the mode selector switches between region and country rather than between counting
    // methods.
    QCOMPARE(w->modeInput()->currentText(), QStringLiteral("地区"));
    w->modeInput()->setCurrentText(QStringLiteral("国家"));
    QVERIFY(w->commands()->run(QStringLiteral("刷新")));
    QCOMPARE(w->chart()->title(), QStringLiteral("国家分布分析"));
    // Every country, also one without customers.
    QCOMPARE(w->chart()->items().size(), 2);
    // The country without customers comes last with a 0.00% share.
    QCOMPARE(w->chart()->captions().last(), QStringLiteral("美国 0.00%"));
}

// Bars in ranking order with label and value; switching the kind shows nothing new until "刷新".
void TestAnalysisWindows::rankingBarsAndKindNeedsRefresh()
{
    seed();
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    AnalysisWindows::of(main).openOperateSortAnalyse();
    RankingWindow *w = AnalysisWindows::of(main).ranking(Rankings::Member::Operations);
    QVERIFY(w->commands()->run(QStringLiteral("刷新")));
    // The span is built from the inputs' displayed text, so the title check holds whatever date
    // format the inputs use.
    const QString span = w->fromInput()->text() + QStringLiteral("至") + w->toInput()->text();
    AnalysisChart *chart = w->chart();
    QCOMPARE(chart->style(), AnalysisChart::Style::Bars);
    QCOMPARE(chart->title(), span + QStringLiteral("期间收入业务排行榜"));
    // Only income operations rank, largest first: P1 with 1,234.5 ahead of P2 with 300; each
    // caption is the title, a line break and the grouped value.
    QCOMPARE(chart->captions(), (QStringList{QStringLiteral("合同P1\n1,234.5"), QStringLiteral("合同P2\n300")}));
    // Neighbouring bars are drawn in different colours.
    QVERIFY(chart->colors().at(0) != chart->colors().at(1));
    auto *bars = qobject_cast<QStackedBarSeries *>(chart->chart()->series().value(0));
    QVERIFY(bars);
    QCOMPARE(bars->count(), 2);
    // The summary counts all three operations whatever kind is chosen.
    QCOMPARE(w->summaryLines().first(), QStringLiteral("业务数量总计： 3 个"));
    // One summary line is the end date's displayed text followed by " 期间：".
    QVERIFY(w->summaryLines().contains(QStringLiteral(" 期间：").prepend(w->toInput()->text())));

    // Changing the kind alone redraws nothing: the captions and title stay those of the last
    // refresh.
    w->kindInput()->setCurrentText(QStringLiteral("支出"));
    QCOMPARE(chart->captions().size(), 2);
    QCOMPARE(chart->title(), span + QStringLiteral("期间收入业务排行榜"));
    QVERIFY(w->commands()->run(QStringLiteral("刷新")));
    QCOMPARE(chart->title(), span + QStringLiteral("期间支出业务排行榜"));
    // P3 is the only expense, 80.
    QCOMPARE(chart->captions(), QStringList{QStringLiteral("合同P3\n80")});

    // A period without operations: no bars, empty period figures.
    w->fromInput()->setDate(QDate::currentDate().addYears(-3));
    w->toInput()->setDate(QDate::currentDate().addYears(-2));
    QVERIFY(w->commands()->run(QStringLiteral("刷新")));
    QVERIFY(chart->captions().isEmpty());
    // With nothing in the period, the amount total is left blank between "：" and "元".
    QVERIFY(w->summaryLines().contains(QStringLiteral("收入合同金额总计： 元")));

    // The default period and the income kind are restored so the snapshot and the table checks see
    // P1 and P2 again.
    w->fromInput()->setDate(QDate::currentDate().addDays(-30));
    w->toInput()->setDate(QDate::currentDate());
    w->kindInput()->setCurrentText(QStringLiteral("收入"));
    QVERIFY(w->commands()->run(QStringLiteral("刷新")));
    snapshot(w, QStringLiteral("bars.png"));
    // Fewer rows than bars: the table lists them all, without a sum row.
    QCOMPARE(w->table()->rowCount(), 2);
    QCOMPARE(w->table()->restCount(), 0);
    QVERIFY(prompter.messages().isEmpty());
}

void TestAnalysisWindows::chartFormats_data()
{
    // Values are grouped by thousands and shown with at most three decimals, trailing zeros
    // dropped: 1234.56789 rounds to "1,234.568", 12.5 stays "12.5", zero is "0".
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("grouped") << 1234567.0 << QStringLiteral("1,234,567");
    QTest::newRow("three decimals") << 1234.56789 << QStringLiteral("1,234.568");
    QTest::newRow("trailing zeros") << 12.5 << QStringLiteral("12.5");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("negative") << -2500.25 << QStringLiteral("-2,500.25");
}

void TestAnalysisWindows::chartFormats()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(AnalysisChart::valueText(value), text);
    // percentText takes a fraction and always shows two decimals: 0.125 becomes "12.50%".
    QCOMPARE(AnalysisChart::percentText(0.125), QStringLiteral("12.50%"));
}

// An all-zero pie and an empty bar chart are drawn without failing; replacing a chart drops the
// old series and axes.
void TestAnalysisWindows::chartOfNothing()
{
    AnalysisChart chart;
    chart.resize(400, 300);
    // Each Item is built from a label, a value and a third member left default-constructed.
    chart.showPie(QStringLiteral("空"), {{QStringLiteral("甲"), 0, {}}, {QStringLiteral("乙"), 0, {}}});
    QCOMPARE(chart.captions(), (QStringList{QStringLiteral("甲 0.00%"), QStringLiteral("乙 0.00%")}));
    // An all-zero pie explodes no slice.
    QVERIFY(!qobject_cast<QPieSeries *>(chart.chart()->series().value(0))->slices().at(0)->isExploded());
    QVERIFY(!chart.grab().isNull());
    // Showing bars over the pie leaves exactly one series and the two axes of the bar chart.
    chart.showBars(QStringLiteral("条"), {{QStringLiteral("甲"), 5, {}}});
    QCOMPARE(chart.chart()->series().size(), 1);
    QCOMPARE(chart.chart()->axes().size(), 2);
    // An empty bar chart has no axes and no captions but keeps its new title.
    chart.showBars(QStringLiteral("无"), {});
    QCOMPARE(chart.chart()->axes().size(), 0);
    QVERIFY(chart.captions().isEmpty());
    QCOMPARE(chart.title(), QStringLiteral("无"));
    // clear() removes the series but leaves the title in place.
    chart.clear();
    QVERIFY(chart.chart()->series().isEmpty());
    QCOMPARE(chart.title(), QStringLiteral("无"));
    QVERIFY(!chart.grab().isNull());
}

void TestAnalysisWindows::chartMarksBounded_data()
{
    QTest::addColumn<bool>("pie");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("maxBars");
    QTest::addColumn<int>("drawnCount");
    // A pie never draws more than kMaxSlices slices, however many items it gets.
    QTest::newRow("pie of 5,000") << true << 5000 << 0 << AnalysisChart::kMaxSlices;
    QTest::newRow("pie at the limit") << true << AnalysisChart::kMaxSlices << 0 << AnalysisChart::kMaxSlices;
    QTest::newRow("pie one past the limit") << true << AnalysisChart::kMaxSlices + 1 << 0 << AnalysisChart::kMaxSlices;
    QTest::newRow("bars of 5,000, top 20") << false << 5000 << 20 << 20;
    // The requested bar count is capped at kMaxBars.
    QTest::newRow("bars asked for more than drawable") << false << 5000 << 100000 << AnalysisChart::kMaxBars;
    QTest::newRow("bars fewer than the top") << false << 3 << 20 << 3;
}

// Whatever the number of categories, a chart draws a bounded number of marks and still holds
// every item; a pie's "其他" is exactly the sum of what it folds, so the drawn total is the whole;
// bars are the first items in order, and the bar sets hold no value per category and bar.
void TestAnalysisWindows::chartMarksBounded()
{
    QFETCH(bool, pie);
    QFETCH(int, count);
    QFETCH(int, maxBars);
    QFETCH(int, drawnCount);
    QList<AnalysisChart::Item> items;
    std::vector<double> values;
    double total = 0;
    for (int i = 0; i < count; ++i) {
        // For example i = 1 gives 919.25 and i = 2 gives 15838 % 1000 + 0.25 = 838.25; the added
        // 0.25 keeps every value above zero and not a whole number.
        const double v = (i * 7919) % 1000 + 0.25; // varied, with repeats
        items.append({QStringLiteral("客户%1").arg(i), v, {}});
        values.push_back(v);
        total += v;
    }
    AnalysisChart chart;
    chart.resize(900, 600);
    if (pie)
        chart.showPie(QStringLiteral("饼"), items);
    else
        chart.showBars(QStringLiteral("条"), items, maxBars);
    QVERIFY(!chart.grab().isNull());
    // items() keeps every input item, while captions and colours exist only for the drawn marks.
    QCOMPARE(chart.items().size(), count);
    QCOMPARE(chart.captions().size(), drawnCount);
    QCOMPARE(chart.colors().size(), drawnCount);
    const QList<AnalysisChart::Item> drawn = chart.drawn();
    QCOMPARE(drawn.size(), drawnCount);
    if (pie) {
        auto *series = qobject_cast<QPieSeries *>(chart.chart()->series().value(0));
        QVERIFY(series);
        QCOMPARE(series->count(), drawnCount);
        // The slices add up to the input total within a relative 1e-6, so folding drops nothing.
        QVERIFY(qAbs(series->sum() - total) < 1e-6 * total);
        const bool folds = count > AnalysisChart::kMaxSlices;
        // The last drawn slice is "其他", so it folds count minus the kept slices: kMaxSlices + 1
        // items keep kMaxSlices − 1 and fold 2.
        QCOMPARE(chart.foldedCount(), folds ? count - (drawnCount - 1) : 0);
        QCOMPARE(drawn.last().label == AnalysisChart::otherLabel(), folds);
        if (folds) {
            // Sorted descending, the folded values are exactly those from position drawnCount − 1
            // on, which checks that the fold keeps the largest.
            std::sort(values.begin(), values.end(), std::greater<>());
            double folded = 0;
            for (size_t i = drawnCount - 1; i < values.size(); ++i)
                folded += values[i];
            QVERIFY(qAbs(drawn.last().value - folded) < 1e-9 * total);
            QVERIFY(chart.captions().last().startsWith(QStringLiteral("其他 ")));
            // Every kept slice is at least as large as the smallest value that ranks among the
            // kept ones.
            for (int i = 0; i < drawnCount - 1; ++i)
                QVERIFY(drawn.at(i).value >= values[drawnCount - 2]);
        }
    } else {
        // For bars, foldedCount is simply the number of items not drawn, e.g. 5000 items with a
        // top of 20 leave 4980.
        QCOMPARE(chart.foldedCount(), count - drawnCount);
        for (int i = 0; i < drawnCount; ++i)
            QCOMPARE(drawn.at(i).label, items.at(i).label);
        auto *series = qobject_cast<QAbstractBarSeries *>(chart.chart()->series().value(0));
        QVERIFY(series);
        // The bars lie on their side exactly when more than kMaxUpright are drawn.
        QCOMPARE(chart.horizontal(), drawnCount > AnalysisChart::kMaxUpright);
        qsizetype stored = 0;
        for (QBarSet *set : series->barSets())
            stored += set->count();
        QVERIFY(stored <= qsizetype(12) * drawnCount); // one set per palette colour at most
        // Adding one category across all sets must give the item's value, so each category's value
        // sits in one set and the other sets hold zero there.
        for (int i = 0; i < drawnCount; ++i) {
            double atCategory = 0;
            for (QBarSet *set : series->barSets())
                atCategory += set->at(chart.horizontal() ? drawnCount - 1 - i : i);
            QCOMPARE(atCategory, items.at(i).value);
        }
        // The category axis is the vertical one for side-laid bars and the horizontal one for
        // upright bars, and it has one category per drawn bar.
        QCOMPARE(qobject_cast<QBarCategoryAxis *>(
                     chart.chart()->axes(chart.horizontal() ? Qt::Vertical : Qt::Horizontal).value(0))->count(),
                 drawnCount);
    }
}

void TestAnalysisWindows::foldPieKeepsTheLargest_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("maxSlices");
    QTest::addColumn<QStringList>("drawn");
    // Max 3 keeps two slices plus "其他": the two 5s (b and d) stay, and 1 + 3 + 2 = 6 is folded.
    QTest::newRow("equal values: the earlier stays") << QList<double>{1, 5, 3, 5, 2} << 3
                                                     << QStringList{"b=5", "d=5", "其他=6"};
    // The kept slices keep their item order, b before d, even though b is larger; 1 + 3 = 4 is
    // folded.
    QTest::newRow("kept slices in item order") << QList<double>{1, 9, 3, 4} << 3 << QStringList{"b=9", "d=4", "其他=4"};
    // The smallest two, −1 and 2, fold into 1; a negative value counts as small.
    QTest::newRow("a negative value folds") << QList<double>{4, -1, 3, 2} << 3 << QStringList{"a=4", "c=3", "其他=1"};
    // Three items at a limit of three are returned unchanged, with no "其他".
    QTest::newRow("at the limit nothing folds") << QList<double>{1, 2, 3} << 3 << QStringList{"a=1", "b=2", "c=3"};
}

void TestAnalysisWindows::foldPieKeepsTheLargest()
{
    QFETCH(QList<double>, values);
    QFETCH(int, maxSlices);
    QFETCH(QStringList, drawn);
    QList<AnalysisChart::Item> items;
    for (int i = 0; i < values.size(); ++i)
        items.append({QString(QLatin1Char(char('a' + i))), values.at(i), {}});
    QStringList got;
    for (const AnalysisChart::Item &item : AnalysisChart::foldPie(items, maxSlices))
        got << item.label + QLatin1Char('=') + AnalysisChart::valueText(item.value);
    QCOMPARE(got, drawn);
}

void TestAnalysisWindows::rankingTopAndRestInTable_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("bars");
    // Without a stored setting the ranking draws 20 bars; 50 asked for is cut to the 27 rows there
    // are.
    QTest::newRow("default") << QVariant() << 20;
    QTest::newRow("three") << QVariant(3) << 3;
    QTest::newRow("more than there are rows") << QVariant(50) << 27;
}

// The operation ranking draws its first Settings::rankingBars() rows as bars; the table under the
// chart lists them one by one with their rank and sums all later rows in "其余 N 项", which opens
// onto those rows in rank order; the summary is not cut.
void TestAnalysisWindows::rankingTopAndRestInTable()
{
    QFETCH(QVariant, setting);
    QFETCH(int, bars);
    seed();
    // The list collects every income amount so the expected ranking order can be derived below.
    QList<double> amounts{1234.5, 300}; // P1 and P2 of the seed
    const QDate today = QDate::currentDate();
    // Adds Q01 to Q25 as income of C1 worth 10010 to 10250; the zero padding keeps the ids the
    // same length.
    for (int i = 1; i <= 25; ++i) {
        const QString id = QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0'));
        exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, InOrOut, RMB, CreateDate) "
                            "VALUES (:id, :t, 'C1', '收款', :r, :d)"),
             {{QStringLiteral("id"), id}, {QStringLiteral("t"), QStringLiteral("合同") + id},
              {QStringLiteral("r"), 10000.0 + 10 * i}, {QStringLiteral("d"), day(today)}});
        amounts << 10000.0 + 10 * i;
    }
    // Descending: Q25 with 10250 comes first and P2 with 300 last.
    std::sort(amounts.begin(), amounts.end(), std::greater<>());
    // An invalid variant leaves the setting unset, so the default applies.
    if (setting.isValid())
        Settings::setValue(QStringLiteral("Analysis/RankingBars"), setting);
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    AnalysisWindows::of(main).openOperateSortAnalyse();
    RankingWindow *w = AnalysisWindows::of(main).ranking(Rankings::Member::Operations);
    QVERIFY(w->commands()->run(QStringLiteral("刷新")));

    AnalysisChart *chart = w->chart();
    // 25 new operations plus P1 and P2 make 27 income items; P3 is an expense.
    QCOMPARE(chart->items().size(), 27);
    QCOMPARE(chart->captions().size(), bars);
    QCOMPARE(chart->captions().first(), QStringLiteral("合同Q25\n10,250"));
    // The summary counts all 28 operations, the expense included, and is not cut to the bars.
    QVERIFY(w->summaryLines().contains(QStringLiteral("业务数量总计： 28 个")));

    RankingModel *table = w->table();
    QAbstractItemModelTester tester(table, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // For 3 bars the rest row sums the other 24 ranked rows.
    const int rest = 27 - bars;
    // Top-level rows are the bars plus a single sum row, which appears only when something is left
    // over.
    QCOMPARE(table->rowCount(), bars + (rest > 0 ? 1 : 0));
    QCOMPARE(table->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
    for (int r = 0; r < bars; ++r) {
        // Column 0 holds the 1-based rank and column 2 the amount as moneyText.
        QCOMPARE(table->index(r, 0).data().toInt(), r + 1);
        QCOMPARE(table->index(r, 2).data().toString(), AnalysisChart::moneyText(amounts.at(r)));
    }
    QCOMPARE(table->restCount(), rest);
    if (rest == 0)
        return;
    double restSum = 0;
    for (int i = bars; i < amounts.size(); ++i)
        restSum += amounts.at(i);
    // The sum row is the top-level row right after the bars, and its children are the remaining
    // rows.
    const QModelIndex sumRow = table->index(bars, 0);
    QCOMPARE(table->index(bars, 1).data().toString(), QStringLiteral("其余 %1 项").arg(rest));
    QCOMPARE(table->index(bars, 2).data().toString(), AnalysisChart::moneyText(restSum));
    QCOMPARE(table->rowCount(sumRow), rest);
    // Its children continue the ranks: the first has rank bars + 1 and the last, rank 27, is P2
    // with 300.
    QCOMPARE(table->index(0, 0, sumRow).data().toInt(), bars + 1);
    QCOMPARE(table->index(0, 2, sumRow).data().toString(), AnalysisChart::moneyText(amounts.at(bars)));
    QCOMPARE(table->index(rest - 1, 0, sumRow).data().toInt(), 27);
    QCOMPARE(table->index(rest - 1, 1, sumRow).data().toString(), QStringLiteral("合同P2"));
    QCOMPARE(table->parent(table->index(0, 1, sumRow)), sumRow);
    // The shares of the top-level rows make the whole; sorted either way the sum row stays last.
    double shares = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        shares += table->index(r, 3).data(Qt::UserRole).toDouble() / table->total();
    QVERIFY(qAbs(shares - 1.0) < 1e-9);
    QCOMPARE(table->index(bars, 3).data().toString(), AnalysisChart::percentText(restSum / table->total()));
    // The view's model may differ from the table itself, so it gets its own tester.
    QAbstractItemModel *shown = w->tableView()->model();
    QAbstractItemModelTester proxyTester(shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        w->tableView()->sortByColumn(2, order);
        // In both sort orders the sum row stays last, and the first row is the smallest or the
        // largest of the top rows.
        QCOMPARE(shown->index(shown->rowCount() - 1, 1).data().toString(), QStringLiteral("其余 %1 项").arg(rest));
        QCOMPARE(shown->index(0, 2).data().toString(),
                 AnalysisChart::moneyText(order == Qt::AscendingOrder ? amounts.at(bars - 1) : amounts.at(0)));
    }
    QVERIFY(prompter.messages().isEmpty());
}

namespace {
// The texts the chart's scene draws (axis captions, titles), as plain text.
QStringList drawnTexts(QChartView *view)
{
    // Only visible text items are collected, so captions that are hidden in the scene do not count
    // as drawn.
    QStringList out;
    for (QGraphicsItem *item : view->scene()->items())
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
            out << text->toPlainText();
    return out;
}
} // namespace

void TestAnalysisWindows::barsReadable_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<bool>("horizontal");
    // Two short labels keep the bars upright, and so do zero and negative values; long labels or
    // 40 of them lay the bars on their side.
    QTest::newRow("few short") << QStringList{QStringLiteral("甲"), QStringLiteral("乙")} << QList<double>{5, 3} << false;
    QTest::newRow("zero and negative")
        << QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}
        << QList<double>{1234567.891, 0, -250.5} << false;
    QTest::newRow("few long") << QStringList{QStringLiteral("仓储物流服务年度框架合同"), QStringLiteral("软件开发外包合同第二期工程"),
                                             QStringLiteral("设备维护"), QStringLiteral("咨询")}
                              << QList<double>{98000, 45000.5, 1200, 300} << true;
    QStringList many;
    QList<double> manyValues;
    for (int i = 0; i < 40; ++i) {
        many << QStringLiteral("客户名称很长的公司%1").arg(i);
        // Values fall from 40000.125 for i = 0 to 1000.125 for i = 39, so the given order is also
        // the ranking order.
        manyValues << 1000.0 * (40 - i) + 0.125;
    }
    QTest::newRow("many") << many << manyValues << true;
}

// Every bar is captioned with its label and its value; captions are drawn whole (never
// shortened), long or many captions lay the bars on their side, and the axes name what they
// show.
void TestAnalysisWindows::barsReadable()
{
    QFETCH(QStringList, labels);
    QFETCH(QList<double>, values);
    QFETCH(bool, horizontal);
    QList<AnalysisChart::Item> items;
    QStringList expected;
    for (int i = 0; i < labels.size(); ++i) {
        items.append({labels.at(i), values.at(i), {}});
        // The expected caption is the label, a line break and the value as valueText gives it.
        expected << labels.at(i) + u'\n' + AnalysisChart::valueText(values.at(i));
    }
    AnalysisChart chart;
    // With these measure texts an upright chart's category axis reads "业务（金额单位：元）" and its value
    // axis has no title, while a side-laid chart titles its category axis "业务" and its value axis
    // "金额（元）".
    chart.setMeasure(QStringLiteral("金额"), QStringLiteral("元"), QStringLiteral("业务"));
    chart.resize(900, 600);
    chart.showBars(QStringLiteral("条"), items);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QTest::qWait(50); // the chart lays out on the resize events that follow the show
    // Each data row saves its picture under its own tag.
    if (!qEnvironmentVariableIsEmpty("QXR_CHART_SNAPSHOTS"))
        chart.grab().save(QDir(qEnvironmentVariable("QXR_CHART_SNAPSHOTS")).filePath(QStringLiteral("bars-%1.png").arg(QTest::currentDataTag())));
    QCOMPARE(chart.horizontal(), horizontal);
    QCOMPARE(chart.captions(), expected);
    auto *categories = qobject_cast<QBarCategoryAxis *>(chart.chart()->axes(horizontal ? Qt::Vertical : Qt::Horizontal).value(0));
    QVERIFY(categories);
    // A side-laid chart counts its categories from the bottom: the first item stands on top.
    QStringList upward = expected;
    if (horizontal)
        std::reverse(upward.begin(), upward.end());
    QCOMPARE(categories->categories(), upward);
    QCOMPARE(categories->titleText(), horizontal ? QStringLiteral("业务") : QStringLiteral("业务（金额单位：元）"));
    auto *amounts = qobject_cast<QValueAxis *>(chart.chart()->axes(horizontal ? Qt::Horizontal : Qt::Vertical).value(0));
    QVERIFY(amounts);
    // A turned title would be shortened beside narrow numbers: upright, the category axis says it.
    QCOMPARE(amounts->titleText(), horizontal ? QStringLiteral("金额（元）") : QString());
    // What the scene draws: every caption line whole, nothing cut to "...".
    const QStringList texts = drawnTexts(chart.view());
    const QString all = texts.join(u'\n');
    // Every line of every caption must be found somewhere in the drawn texts.
    for (const QString &caption : expected)
        for (const QString &line : caption.split(u'\n'))
            QVERIFY2(all.contains(line), qPrintable(line + QStringLiteral(" not drawn in: ") + all));
    // No drawn text may contain three dots, the ellipsis character or a question mark.
    for (const QString &text : texts)
        QVERIFY2(!text.contains(QStringLiteral("...")) && !text.contains(QChar(0x2026)) && !text.contains(u'?'),
                 qPrintable(texts.join(u'|')));
}

void TestAnalysisWindows::pieLegendAndLabels_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QStringList>("shown"); // captions drawn on the picture
    // The zero slice of "潜在" gets no caption on the drawing.
    QTest::newRow("three") << QStringList{QStringLiteral("重要"), QStringLiteral("普通"), QStringLiteral("潜在")}
                           << QList<double>{2, 1, 0}
                           << QStringList{QStringLiteral("重要 66.67%"), QStringLiteral("普通 33.33%")};
    // With every value zero, no slice is captioned.
    QTest::newRow("all zero") << QStringList{QStringLiteral("中国"), QStringLiteral("美国"), QStringLiteral("日本")}
                              << QList<double>{0, 0, 0} << QStringList{};
    QStringList tiny{QStringLiteral("大客户")};
    QList<double> tinyValues{1000};
    for (int i = 0; i < 20; ++i) {
        tiny << QStringLiteral("小%1").arg(i);
        tinyValues << 1;
    }
    // 1000 of 1020 gives 98.04%, while each 1 of 1020 is too small a slice to be captioned.
    QTest::newRow("one huge, many tiny") << tiny << tinyValues << QStringList{QStringLiteral("大客户 98.04%")};
    QStringList folded;
    QList<double> foldedValues;
    for (int i = 0; i < 60; ++i) { // 31 small ones folded: 310 of 5,550
        folded << QStringLiteral("客户%1").arg(i);
        foldedValues << (i < 5 ? 1000.0 : 10.0);
    }
    // Each of the five 1000s is 1000/5550 = 18.02% and the folded 310 is 5.59%; the 24 kept slices
    // of 10 are not captioned.
    QTest::newRow("folded") << folded << foldedValues
                            << QStringList{QStringLiteral("客户0 18.02%"), QStringLiteral("客户1 18.02%"),
                                           QStringLiteral("客户2 18.02%"), QStringLiteral("客户3 18.02%"),
                                           QStringLiteral("客户4 18.02%"), QStringLiteral("其他 5.59%")};
}

// The legend names every slice with its value and share; only slices of a readable size carry a
// caption on the drawing; neighbouring slices differ in colour, also the last and the first.
void TestAnalysisWindows::pieLegendAndLabels()
{
    QFETCH(QStringList, labels);
    QFETCH(QList<double>, values);
    QFETCH(QStringList, shown);
    QList<AnalysisChart::Item> items;
    double total = 0;
    for (int i = 0; i < labels.size(); ++i) {
        items.append({labels.at(i), values.at(i), {}});
        total += values.at(i);
    }
    AnalysisChart chart;
    chart.resize(900, 600);
    chart.showPie(QStringLiteral("饼"), items);
    QCOMPARE(chart.shownCaptions(), shown);
    auto *series = qobject_cast<QPieSeries *>(chart.chart()->series().value(0));
    QVERIFY(series);
    for (int i = 0; i < series->count(); ++i)
        QCOMPARE(series->slices().at(i)->isLabelVisible(), shown.contains(chart.captions().at(i)));
    const QList<AnalysisChart::Item> drawn = chart.drawn();
    const QStringList legend = chart.legendEntries();
    QCOMPARE(legend.size(), drawn.size());
    for (int i = 0; i < drawn.size(); ++i) {
        // When anything was folded, the last drawn entry is "其他", and the legend names it together
        // with the number of folded items.
        const bool other = chart.foldedCount() > 0 && i == drawn.size() - 1;
        const QString name = other ? QStringLiteral("其他（%1 项）").arg(chart.foldedCount()) : drawn.at(i).label;
        // The share is given as 0 when the total is zero, so an all-zero pie divides by nothing.
        QCOMPARE(legend.at(i), name + QStringLiteral("  ") + AnalysisChart::valueText(drawn.at(i).value) + u'（'
                                   + AnalysisChart::percentText(total != 0 ? drawn.at(i).value / total : 0) + u'）');
    }
    const QList<QColor> colours = chart.colors();
    // The colours are compared in a ring, last against first, but only with more than two, since
    // with two the last and first neighbours are the same pair.
    for (int i = 0; i < colours.size() && colours.size() > 2; ++i)
        QVERIFY2(colours.at(i) != colours.at((i + 1) % colours.size()), qPrintable(QString::number(i)));
    QVERIFY(!chart.grab().isNull());
}

// The table under the chart holds every item (also those folded into "其他"), its shares make
// the whole, it sorts by value, and the switch hides and shows it.
void TestAnalysisWindows::tableBesideChart()
{
    QList<AnalysisChart::Item> items;
    double total = 0;
    for (int i = 0; i < 50; ++i) {
        // Since 37 and 50 share no factor, i from 0 to 49 hits every remainder once, so the values
        // are −3.5 up to 45.5 each once, totalling 1225 − 175 = 1050.
        const double v = (i * 37) % 50 - 3.5; // with negatives
        items.append({QStringLiteral("类%1").arg(i), v, {}});
        total += v;
    }
    AnalysisChart chart;
    chart.resize(900, 700);
    chart.showPie(QStringLiteral("饼"), items);
    AnalysisTableModel *model = chart.tableModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(chart.tableView()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The table has all 50 rows even though the pie folds some into "其他".
    QCOMPARE(model->rowCount(), 50);
    QCOMPARE(model->columnCount(), 3);
    double shares = 0, sum = 0;
    for (int r = 0; r < 50; ++r) {
        QCOMPARE(model->index(r, model->nameColumn()).data().toString(), items.at(r).label);
        QCOMPARE(model->index(r, model->valueColumn()).data().toString(), AnalysisChart::valueText(items.at(r).value));
        sum += model->index(r, model->valueColumn()).data(Qt::UserRole).toDouble();
        shares += model->index(r, model->shareColumn()).data(Qt::UserRole).toDouble();
    }
    // The sum is compared exactly because it is accumulated in the same order as total.
    QCOMPARE(sum, total);
    QVERIFY(qAbs(shares - 1.0) < 1e-9);
    auto *pie = qobject_cast<QPieSeries *>(chart.chart()->series().value(0));
    QVERIFY(qAbs(pie->sum() - total) < 1e-9);

    QAbstractItemModel *view = chart.tableView()->model();
    // Sorting the view by value puts 45.5 at the top and −3.5 at the bottom without reordering the
    // model itself.
    chart.tableView()->sortByColumn(model->valueColumn(), Qt::DescendingOrder);
    QCOMPARE(view->index(0, model->valueColumn()).data(Qt::UserRole).toDouble(), 45.5);
    QCOMPARE(view->index(49, model->valueColumn()).data(Qt::UserRole).toDouble(), -3.5);

    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    // After the chart is shown the table is visible; each click on the switch flips it.
    QVERIFY(chart.tableView()->isVisible());
    chart.tableSwitch()->click();
    QVERIFY(!chart.tableView()->isVisible());
    chart.tableSwitch()->click();
    QVERIFY(chart.tableView()->isVisible());

    // Sorted by value, the pie draws the largest first; the table still lists all in given order.
    chart.setSortByValue(true);
    QCOMPARE(chart.drawn().first().value, 45.5);
    QCOMPARE(model->index(0, model->nameColumn()).data().toString(), QStringLiteral("类0"));
    // Bars add a rank column headed "名次" in front, making four columns; the value sort still
    // applies, so the first of the 10 bars is 45.5.
    chart.showBars(QStringLiteral("条"), items, 10);
    QCOMPARE(model->columnCount(), 4);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名次"));
    QCOMPARE(chart.drawn().size(), 10);
    QCOMPARE(chart.drawn().first().value, 45.5);
}

// QTEST_MAIN builds the application object and runs every private slot of the test class.
QTEST_MAIN(TestAnalysisWindows)
#include "tst_analysiswindows.moc"
