// QXR_BOTH_ENGINES
// The time analysis window with its three period dialogs, the trend and fund allocation windows,
// and their hosting: what the dialogs offer and refuse, what the lists and charts show.
#include "TestEnv.h"
#include "form/DateEdit.h"

#include "Prompter.h"
#include "analysis/AnalysisChart.h"
#include "analysis/RankingModel.h"
#include "db/Database.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "main/MainWindow.h"
#include "schedule/PlanList.h"
#include "schedule/ScheduleWindows.h"
#include "security/CurrentRights.h"
#include "session/Session.h"
#include "session/Settings.h"
#include "timeanalysis/MoneyAnalysisWindow.h"
#include "timeanalysis/TimeAnalysisWindow.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QLabel>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLineSeries>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTimer>
#include <QAbstractItemModelTester>
#include <QtTest>
#include <functional>

namespace {

// Converts a date into the value the current database dialect stores for a Date column, so the
// same seeding works on either engine.
QVariant day(const QDate &d) { return Database::dialect().toDb(d, ColType::Date); }

// Inserts one operation titled id + "号合同". kind is kIn or kOut, and rmb is the contract amount.
void addOperation(const QString &id, const QString &cust, const QDate &created, const QString &kind, double rmb)
{
    Sql::exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, CreateDate, InOrOut, RMB) "
                             "VALUES (:i, :t, :c, :d, :k, :r)"),
              {{QStringLiteral("i"), id}, {QStringLiteral("t"), id + QStringLiteral("号合同")}, {QStringLiteral("c"), cust},
               {QStringLiteral("d"), day(created)}, {QStringLiteral("k"), kind}, {QStringLiteral("r"), rmb}});
}

// Adds detail row '1' to an operation. In seed the open amount is the contract amount minus this
// value: for O1, 100 − 150 = −50.
void addSubItem(const QString &operation, double rmb)
{
    Sql::exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, DTitle, RMB) VALUES (:o, '1', '款项', :r)"),
              {{QStringLiteral("o"), operation}, {QStringLiteral("r"), rmb}});
}

const QString kIn = QStringLiteral("收款");
const QString kOut = QStringLiteral("付款");

// Customers A (2005-03-31) and B (2012-05-01). O1–O4 have fixed dates for the year, quarter and
// range dialogs. N1–N5 are placed relative to today for the trend window. For 2005 income, A has
// 100 and B has 300, giving 25% and 75%. Only A was created in 2005.
void seed()
{
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, CreateDate) VALUES ('A', '东方贸易', :d1), "
                             "('B', '西山公司', :d2)"),
              {{QStringLiteral("d1"), day(QDate(2005, 3, 31))}, {QStringLiteral("d2"), day(QDate(2012, 5, 1))}});
    addOperation(QStringLiteral("O1"), QStringLiteral("A"), QDate(2005, 3, 31), kIn, 100);
    addOperation(QStringLiteral("O2"), QStringLiteral("B"), QDate(2005, 4, 1), kIn, 300);
    addOperation(QStringLiteral("O3"), QStringLiteral("A"), QDate(2005, 5, 1), kOut, 40);
    addOperation(QStringLiteral("O4"), QStringLiteral("B"), QDate(2012, 5, 1), kIn, 7);
    // Trend: two days within the last thirty days, the first with two operations.
    const QDate today = QDate::currentDate();
    // N1 and N2 share day −20 and add up to 1234.5. N4 at −31 falls outside the thirty-day period,
    // and N5 is the only recent expense.
    addOperation(QStringLiteral("N1"), QStringLiteral("A"), today.addDays(-20), kIn, 1000);
    addOperation(QStringLiteral("N2"), QStringLiteral("B"), today.addDays(-20), kIn, 234.5);
    addOperation(QStringLiteral("N3"), QStringLiteral("A"), today, kIn, 99);
    addOperation(QStringLiteral("N4"), QStringLiteral("A"), today.addDays(-31), kIn, 5);
    addOperation(QStringLiteral("N5"), QStringLiteral("A"), today.addDays(-3), kOut, 70);
    addSubItem(QStringLiteral("O1"), 150); // overpaid: -50
    addSubItem(QStringLiteral("O2"), 100); // 200
    addSubItem(QStringLiteral("O3"), 10);  // payable 30
}

// Runs body on the next modal dialog of type D once the dialog is shown.
template <typename D>
void onDialog(const std::function<void(D *)> &body, bool *seen)
{
    // The zero timer must be queued before the command that opens the dialog. It then fires inside
    // the modal dialog's event loop, where activeModalWidget is that dialog.
    QTimer::singleShot(0, [body, seen] {
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        // A dialog of another type leaves seen false, which the test's QVERIFY(seen) reports.
        if (!dialog)
            return;
        *seen = true;
        body(dialog);
        // Rejecting a dialog that is still open ends its loop, so the command returns and the test
        // can check what the body recorded.
        if (dialog->isVisible())
            dialog->reject();
    });
}

QPieSeries *pieOf(TfrmTimeAnalyse &w)
{
    const auto series = w.chart()->series();
    // Returns nullptr unless the chart holds exactly one series and that series is a pie.
    return series.size() == 1 ? qobject_cast<QPieSeries *>(series.first()) : nullptr;
}

QStringList sliceLabels(QPieSeries *pie)
{
    QStringList out;
    for (QPieSlice *s : pie->slices())
        out << s->label() + (s->isExploded() ? QStringLiteral(" (out)") : QString());
    return out;
}

QStringList categories(QChart *chart)
{
    // Uses the first horizontal axis that is a QBarCategoryAxis; a chart without one yields an
    // empty list.
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal))
        if (auto *c = qobject_cast<QBarCategoryAxis *>(axis))
            return c->categories();
    return {};
}

// For looking at the charts: saved only when QXR_TEST_GRAB_DIR names a folder.
void saveGrab(QChartView *view, const QString &name)
{
    if (!qEnvironmentVariableIsSet("QXR_TEST_GRAB_DIR"))
        return;
    // A fixed size keeps saved pictures comparable between runs.
    view->resize(800, 460);
    view->grab().save(qEnvironmentVariable("QXR_TEST_GRAB_DIR") + u'/' + name + QStringLiteral(".png"));
}

} // namespace

class TestTimeAnalysisWindows : public QObject
{
    Q_OBJECT
private slots:
    void commandsHostAndCloseReturnsToSchedule();
    void yearDialog_data();
    void yearDialog();
    void quarterDialogNeedsAQuarter();
    void rangeDialog();
    void trendWindow();
    void fundWindow();
    void yearPieFoldsManyCustomers();
    void trendOfManyDaysCaptionsSome();
    void fundDrawsTopAndSumsTheRest();
};

// Each command hosts its window on "图表分析"; "打印" is there but hidden and inactive; "关闭"
// brings back the schedule list and leaves the navigation pane on "图表分析".
void TestTimeAnalysisWindows::commandsHostAndCloseReturnsToSchedule()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Session::setCurrentUserId(QStringLiteral("Admin"));
    CurrentRights::instance().refresh();
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    TimeAnalysisWindows &w = TimeAnalysisWindows::of(main);
    QCOMPARE(&TimeAnalysisWindows::of(main), &w);
    // Each command is paired with the hosted window it must bring up. bars and captions follow the
    // same order.
    const QList<std::pair<std::function<void()>, HostedWindow *>> commands{
        {[&] { w.timeAnalyse(); }, w.timeWindow()},
        {[&] { w.inOutAnalyse(); }, w.inOutWindow()},
        {[&] { w.financeAnalyse(); }, w.financeWindow()}};
    const QList<CommandBar *> bars{w.timeWindow()->commands(), w.inOutWindow()->commands(), w.financeWindow()->commands()};
    const QStringList captions{QStringLiteral("按时间分析"), QStringLiteral("收支趋势分析"), QStringLiteral("资金分配分析")};
    for (int i = 0; i < commands.size(); ++i) {
        // Moving the navigation away first shows that the command itself switches the pane to
        // "图表分析".
        main.setNavigationPage(QStringLiteral("系统设置"));
        commands[i].first();
        HostedWindow *window = commands[i].second;
        QCOMPARE(window->windowTitle(), captions[i]);
        auto *banner = window->contentPanel()->findChild<QLabel *>(QStringLiteral("Banner"));
        QVERIFY2(banner && banner->text() == captions[i] && banner->isVisibleTo(&main), qPrintable(captions[i]));
        QVERIFY(window->contentPanel()->isVisibleTo(&main));
        QCOMPARE(main.navigationPage(), QStringLiteral("图表分析"));
        for (HostedWindow *other : QList<HostedWindow *>{w.timeWindow(), w.inOutWindow(), w.financeWindow()})
            if (other != window)
                QVERIFY(!other->contentPanel()->isVisibleTo(&main));
        CommandBar *bar = bars[i];
        QVERIFY(bar->button(QStringLiteral("打印")));
        QVERIFY(bar->button(QStringLiteral("打印"))->isHidden());
        QVERIFY(!bar->isEnabled(QStringLiteral("打印")));
        // The pane is moved away again, so the check after "关闭" shows that closing also returns it
        // to "图表分析".
        main.setNavigationPage(QStringLiteral("系统设置"));
        QVERIFY(bar->run(QStringLiteral("关闭")));
        QVERIFY(!window->contentPanel()->isVisibleTo(&main));
        QVERIFY(ScheduleWindows::of(main).list()->contentPanel()->isVisibleTo(&main));
        QCOMPARE(main.navigationPage(), QStringLiteral("图表分析"));
    }
    // None of the three rounds raised any prompt.
    QCOMPARE(prompter.texts(), QStringList());
}

void TestTimeAnalysisWindows::yearDialog_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QStringList>("slices");
    QTest::addColumn<QString>("title");
    // O1 (A, 100) and O2 (B, 300) are 2005 income, so B's 75% is the exploded slice.
    QTest::newRow("income 2005") << "收入" << "2005" << "2005年度新增客户数量： 1 个"
                                 << QStringList{"东方贸易 25.00%", "西山公司 75.00% (out)"} << "2005年度收入业务分析";
    // The only 2005 expense is O3 (A, 40), so A holds 100%.
    QTest::newRow("expense 2005") << "支出" << "2005" << "2005年度新增客户数量： 1 个"
                                  << QStringList{"东方贸易 100.00% (out)"} << "2005年度支出业务分析";
    // The leading space and a year missing from the 2000–2010 list are still accepted. O4 (B, 7)
    // is the only 2012 income, and B was created in 2012.
    QTest::newRow("typed year outside the list") << "收入" << " 2012" << "2012年度新增客户数量： 1 个"
                                                 << QStringList{"西山公司 100.00% (out)"} << "2012年度收入业务分析";
}

// The year dialog offers 2000 to 2010 preset with this year; a text that is no whole number
// stops with a conversion error, the list already cleared and the dialog still open; a valid
// year fills the list and the pie (largest slice out) and closes the dialog.
void TestTimeAnalysisWindows::yearDialog()
{
    QFETCH(QString, kind);
    QFETCH(QString, year);
    QFETCH(QString, firstLine);
    QFETCH(QStringList, slices);
    QFETCH(QString, title);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    TfrmTimeAnalyse window;
    QCOMPARE(window.modeInput()->currentText(), QStringLiteral("按年度业务分析"));
    QCOMPARE(window.kindInput()->currentText(), QStringLiteral("收入"));
    window.kindInput()->setCurrentText(kind);
    // A stale line checks that a run clears earlier results. afterError is empty, so the clearing
    // happens before the year is converted.
    window.summary()->addItem(QStringLiteral("上次的结果"));
    bool seen = false;
    bool stayedOpen = false, closedByRun = false;
    QStringList afterError;
    onDialog<TfrmYearQuery>([&](TfrmYearQuery *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("按年度业务分析"));
        QCOMPARE(d->yearInput()->currentText(), QString::number(QDate::currentDate().year()));
        // The list holds 11 years, 2000 through 2010, while the current year is preset as text.
        QCOMPARE(d->yearInput()->count(), 11);
        QCOMPARE(d->yearInput()->itemText(0), QStringLiteral("2000"));
        QCOMPARE(d->yearInput()->itemText(10), QStringLiteral("2010"));
        // "20x5" is no whole number. confirm must keep the dialog open and raise one message
        // naming that text.
        d->yearInput()->setCurrentText(QStringLiteral("20x5"));
        d->confirm();
        stayedOpen = d->isVisible();
        afterError = window.summaryLines();
        d->yearInput()->setCurrentText(year);
        d->confirm();
        // The second confirm must close the dialog as Accepted, so one dialog shows both outcomes.
        closedByRun = !d->isVisible() && d->result() == QDialog::Accepted;
    }, &seen);
    QVERIFY(window.commands()->run(QStringLiteral("查询")));
    QVERIFY(seen);
    QVERIFY(stayedOpen);
    QCOMPARE(afterError, QStringList());
    QCOMPARE(prompter.messages().size(), 1);
    QVERIFY(prompter.lastText().contains(QStringLiteral("20x5")));
    QVERIFY(closedByRun);
    const QStringList lines = window.summaryLines();
    QCOMPARE(lines.value(0), firstLine);
    QVERIFY(!lines.contains(QStringLiteral("上次的结果")));
    QPieSeries *pie = pieOf(window);
    QVERIFY(pie);
    QCOMPARE(sliceLabels(pie), slices);
    QCOMPARE(window.chart()->title(), title);
}

// No quarter chosen: "请选择季度！", focus on the quarter list, nothing computed, dialog open.
void TestTimeAnalysisWindows::quarterDialogNeedsAQuarter()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    TfrmTimeAnalyse window;
    window.show();
    window.modeInput()->setCurrentIndex(TfrmTimeAnalyse::ByQuarter);
    window.kindInput()->setCurrentText(QStringLiteral("支出"));
    window.summary()->addItem(QStringLiteral("上次的结果"));
    bool seen = false, stayedOpen = false, focused = false;
    QStringList untouched;
    onDialog<TfrmSeasonQuery>([&](TfrmSeasonQuery *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("按季度业务分析"));
        // No quarter is preselected, so confirming with only a year gives the warning.
        QCOMPARE(d->quarterInput()->currentIndex(), -1);
        QCOMPARE(d->yearInput()->currentText(), QString::number(QDate::currentDate().year()));
        d->yearInput()->setCurrentText(QStringLiteral("2005"));
        d->confirm();
        stayedOpen = d->isVisible();
        focused = d->focusWidget() == d->quarterInput();
        untouched = window.summaryLines();
        d->quarterInput()->setCurrentText(QStringLiteral("2"));
        d->confirm();
    }, &seen);
    QVERIFY(window.commands()->run(QStringLiteral("查询")));
    QVERIFY(seen);
    QVERIFY(stayedOpen);
    QVERIFY(focused);
    // Unlike the year dialog, the missing quarter stops before the old summary is cleared.
    QCOMPARE(untouched, QStringList{QStringLiteral("上次的结果")});
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("请选择季度！")});
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Warning);
    // A was created on 2005-03-31, in Q1, so Q2 has 0 new customers. The only Q2 expense is O3 (A,
    // 40), giving A 100%.
    QCOMPARE(window.summaryLines().value(0), QStringLiteral("2005年度2季度新增客户数量： 0 个"));
    QCOMPARE(window.chart()->title(), QStringLiteral("2005年度第2季度支出业务分析"));
    QCOMPARE(sliceLabels(pieOf(window)), QStringList{QStringLiteral("东方贸易 100.00% (out)")});
}

// The range dialog offers the thirty days up to today each time; lines and title use the
// fields' texts.
void TestTimeAnalysisWindows::rangeDialog()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    TfrmTimeAnalyse window;
    window.modeInput()->setCurrentIndex(TfrmTimeAnalyse::ByRange);
    const QDate today = QDate::currentDate();
    // The second round checks that the dialog again offers today−30 to today after round 0 changed
    // the fields. Both rounds pick the same dates, so the final results are the same either way.
    for (int round = 0; round < 2; ++round) {
        bool seen = false;
        onDialog<TfrmTimeSectQuery>([&](TfrmTimeSectQuery *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("按时间段分析"));
            QCOMPARE(d->fromInput()->date(), today.addDays(-30));
            QCOMPARE(d->toInput()->date(), today);
            if (round == 0) {
                d->fromInput()->setDate(QDate(2005, 3, 31));
                d->toInput()->setDate(QDate(2005, 4, 1));
            } else { // typed as a clerk does, in two of the accepted forms
                d->fromInput()->setFocus();
                d->fromInput()->selectAll();
                QTest::keyClicks(d->fromInput(), QStringLiteral("2005/3/31"));
                d->toInput()->setFocus();
                d->toInput()->selectAll();
                QTest::keyClicks(d->toInput(), QStringLiteral("20050401"));
            }
            d->confirm();
        }, &seen);
        QVERIFY(window.commands()->run(QStringLiteral("查询")));
        QVERIFY(seen);
    }
    // A was created on 2005-03-31, giving 1 customer. O1 and O2 fall in the range, giving 2
    // operations. Income is 100 + 300 = 400.
    QCOMPARE(window.summaryLines().mid(0, 6),
             (QStringList{"2005-03-31 至 2005-04-01 间：", "新增客户数量： 1 个", "", "新增业务数量： 2 个", "其中：",
                          "收入合同金额合计：400 元"}));
    QCOMPARE(window.chart()->title(), QStringLiteral("2005-03-31至2005-04-01收入业务分析"));
    QCOMPARE(sliceLabels(pieOf(window)), (QStringList{"东方贸易 25.00%", "西山公司 75.00% (out)"}));
    // The panel is sized so the saved picture has room for the pie.
    window.contentPanel()->resize(1200, 500);
    saveGrab(window.chartView(), QStringLiteral("time"));
    QCOMPARE(prompter.texts(), QStringList());
}

// The command resets the period; "刷新" draws one point per day in order, no markers, values as
// captions; the kind list chooses income or expense.
void TestTimeAnalysisWindows::trendWindow()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    TimeAnalysisWindows &w = TimeAnalysisWindows::of(main);
    TfrmInOutAnalyse *window = w.inOutWindow();
    const QDate today = QDate::currentDate();
    // Dates from the year 2000 are set before the command, which must replace them with today−30
    // to today.
    window->fromInput()->setDate(QDate(2000, 1, 1));
    window->toInput()->setDate(QDate(2000, 1, 2));
    w.inOutAnalyse();
    QCOMPARE(window->fromInput()->date(), today.addDays(-30));
    QCOMPARE(window->toInput()->date(), today);
    QCOMPARE(window->kindInput()->currentText(), QStringLiteral("收入"));
    QVERIFY(window->chart()->series().isEmpty()); // nothing computed before "刷新"
    QVERIFY(window->commands()->run(QStringLiteral("刷新")));
    auto *line = qobject_cast<QLineSeries *>(window->chart()->series().value(0));
    QVERIFY(line);
    // x is the day's position, not its date. Day −20 has 1000 + 234.5 and today has 99. N4 lies
    // outside the period and N5 is an expense.
    QCOMPARE(line->points(), (QList<QPointF>{{0, 1234.5}, {1, 99}}));
    QVERIFY(!line->pointsVisible());
    QCOMPARE(window->pointCaptions(), (QStringList{QStringLiteral("1,234.5"), QStringLiteral("99")}));
    // Only days with operations get a category, given as ISO dates in order.
    QCOMPARE(categories(window->chart()),
             (QStringList{today.addDays(-20).toString(Qt::ISODate), today.toString(Qt::ISODate)}));
    // The title uses the fields' texts as shown, not reformatted dates.
    const QString range = window->fromInput()->text() + QStringLiteral("至") + window->toInput()->text();
    QCOMPARE(window->chart()->title(), range + QStringLiteral("收入趋势分析"));
    saveGrab(window->chartView(), QStringLiteral("trend"));

    window->kindInput()->setCurrentText(QStringLiteral("支出"));
    QVERIFY(window->commands()->run(QStringLiteral("刷新")));
    line = qobject_cast<QLineSeries *>(window->chart()->series().value(0));
    QCOMPARE(window->chart()->series().size(), 1);
    // The only expense in the period is N5 (70, day −3). The series count of 1 shows that the
    // earlier line was replaced.
    QCOMPARE(line->points(), (QList<QPointF>{{0, 70}}));
    QCOMPARE(window->chart()->title(), range + QStringLiteral("支出趋势分析"));

    // A reversed range: an empty line.
    window->fromInput()->setDate(today);
    // With from after to, the line comes out empty and no prompt appears.
    window->toInput()->setDate(today.addDays(-30));
    QVERIFY(window->commands()->run(QStringLiteral("刷新")));
    line = qobject_cast<QLineSeries *>(window->chart()->series().value(0));
    QCOMPARE(line->count(), 0);
    QCOMPARE(prompter.texts(), QStringList());
}

// "刷新" draws one bar per open operation, largest first, captions with title and value;
// switching the list changes nothing until the next "刷新".
void TestTimeAnalysisWindows::fundWindow()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    TfrmFinanceAnalyse window;
    // The size gives the chart a real area before drawing.
    window.resize(800, 500);
    QCOMPARE(window.modeInput()->currentText(), QStringLiteral("应收账款分析"));
    QVERIFY(window.commands()->run(QStringLiteral("刷新")));
    auto *bars = qobject_cast<QBarSeries *>(window.chart()->series().value(0));
    QVERIFY(bars);
    QCOMPARE(bars->barSets().size(), 1);
    QCOMPARE(bars->barSets().first()->count(), 2);
    // Largest first: O2 is 300 − 100 = 200 and O1 is 100 − 150 = −50. O3 is an expense, so it
    // appears only under payables.
    QCOMPARE(bars->barSets().first()->at(0), 200.0);
    QCOMPARE(bars->barSets().first()->at(1), -50.0);
    // Each category is the operation's title, a newline, then its open value.
    QCOMPARE(categories(window.chart()), (QStringList{"O2号合同\n200", "O1号合同\n-50"}));
    QCOMPARE(window.chart()->title(), QStringLiteral("应收账款分析"));

    window.modeInput()->setCurrentText(QStringLiteral("应付账款分析"));
    // Changing the mode alone leaves the title and bars as they were.
    QCOMPARE(window.chart()->title(), QStringLiteral("应收账款分析"));
    QCOMPARE(categories(window.chart()).size(), 2);
    QVERIFY(window.commands()->run(QStringLiteral("刷新")));
    QCOMPARE(window.chart()->series().size(), 1);
    // O3 is 40 − 10 = 30 payable.
    QCOMPARE(categories(window.chart()), QStringList{"O3号合同\n30"});
    QCOMPARE(window.chart()->title(), QStringLiteral("应付账款分析"));

    // The chart paints: the bar's colour is in the picture (saved when QXR_TEST_GRAB_DIR is set).
    window.modeInput()->setCurrentText(QStringLiteral("应收账款分析"));
    QVERIFY(window.commands()->run(QStringLiteral("刷新")));
    window.contentPanel()->resize(800, 500);
    window.chartView()->resize(800, 460);
    const QImage image = window.chartView()->grab().toImage();
    const QColor barColour = qobject_cast<QBarSeries *>(window.chart()->series().value(0))->barSets().first()->color();
    bool painted = false;
    // Samples every second pixel and stops at the first one that matches the bar colour.
    for (int y = 0; y < image.height() && !painted; y += 2)
        for (int x = 0; x < image.width() && !painted; x += 2)
            painted = image.pixelColor(x, y) == barColour;
    saveGrab(window.chartView(), QStringLiteral("fund"));
    QVERIFY(painted);
    QCOMPARE(prompter.texts(), QStringList());
}

// A year with more customers than a pie can draw: the pie keeps the largest customers and folds
// the others into "其他" holding their sum; the window keeps one row per customer.
void TestTimeAnalysisWindows::yearPieFoldsManyCustomers()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // K00 to K39, all created on 2005-06-01, each with one income of 10·(i+1), from 10 to 400.
    const int customers = 40;
    for (int i = 0; i < customers; ++i) {
        const QString id = QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0'));
        Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, CreateDate) VALUES (:c, :n, :d)"),
                  {{QStringLiteral("c"), id}, {QStringLiteral("n"), QStringLiteral("客户") + id},
                   {QStringLiteral("d"), day(QDate(2005, 6, 1))}});
        addOperation(QStringLiteral("Y") + id, id, QDate(2005, 6, 1), kIn, 10.0 * (i + 1));
    }
    ScriptedPrompter prompter;
    TfrmTimeAnalyse window;
    QVERIFY(window.runYear(QStringLiteral("2005")));
    QCOMPARE(window.summaryLines().value(0), QStringLiteral("2005年度新增客户数量： 40 个"));
    // The window keeps all 40 rows even though the pie folds some of them.
    QCOMPARE(window.slices().size(), customers);
    QPieSeries *pie = pieOf(window);
    QVERIFY(pie);
    QCOMPARE(pie->count(), AnalysisChart::kMaxSlices);
    // With kMaxSlices slices, the last one being "其他", kMaxSlices−1 customers stay. The comment's
    // 11 smallest give 10·11·12/2 = 660 folded, against a total of 10·40·41/2 = 8200.
    const int folded = customers - (AnalysisChart::kMaxSlices - 1); // the 11 smallest: 10 .. 110
    QCOMPARE(window.pieChart()->foldedCount(), folded);
    QPieSlice *other = pie->slices().last();
    QVERIFY(other->label().startsWith(QStringLiteral("其他 ")));
    QCOMPARE(other->value(), 10.0 * folded * (folded + 1) / 2);
    QCOMPARE(pie->sum(), 10.0 * customers * (customers + 1) / 2);
    // The kept slices follow customer order, so K11, the first one not folded, comes first.
    QVERIFY(pie->slices().first()->label().startsWith(QStringLiteral("客户K11 ")));
    // The folded 660 outweighs the largest customer (400), so "其他" is the slice pulled out.
    QVERIFY(sliceLabels(pie).last().endsWith(QStringLiteral(" (out)")));
    QCOMPARE(prompter.texts(), QStringList());
}

// A range of a hundred days with operations: every day keeps its point, but only some days are
// captioned and the points carry no captions.
void TestTimeAnalysisWindows::trendOfManyDaysCaptionsSome()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // 100 consecutive days from 2004-01-01 with values 1 to 100. Every seeded operation lies
    // outside 2004, so there is exactly one point per added day.
    const QDate first(2004, 1, 1);
    for (int i = 0; i < 100; ++i)
        addOperation(QStringLiteral("D%1").arg(i), QStringLiteral("A"), first.addDays(i), kIn, i + 1);
    ScriptedPrompter prompter;
    TfrmInOutAnalyse window;
    window.fromInput()->setDate(first);
    window.toInput()->setDate(QDate(2004, 12, 31));
    window.refresh();
    auto *line = qobject_cast<QLineSeries *>(window.chart()->series().value(0));
    QVERIFY(line);
    QCOMPARE(line->count(), 100);
    QCOMPARE(line->at(99), QPointF(99, 100));
    // With this many points no captions are drawn on them.
    QVERIFY(window.pointCaptions().isEmpty());
    auto *axis = qobject_cast<QCategoryAxis *>(window.chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(axis);
    QVERIFY(axis->count() >= 2);
    // The axis labels only some days: at least two, at most kLabelledPoints.
    QVERIFY(axis->count() <= TfrmInOutAnalyse::kLabelledPoints);
    QCOMPARE(axis->categoriesLabels().first(), QStringLiteral("2004-01-01"));
    // The second label ends at 2.0, so labels fall on every second day.
    QCOMPARE(axis->endValue(axis->categoriesLabels().at(1)), 2.0); // every second day
    QVERIFY(!window.chartView()->grab().isNull());
    QCOMPARE(prompter.texts(), QStringList());
}

// More open receivables than bars: the first ones are drawn, the table sums the others.
void TestTimeAnalysisWindows::fundDrawsTopAndSumsTheRest()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed(); // receivables O2 (200) and O1 (-50)
    // R01 to R25 each have contract 1000+i and detail 500, leaving 501 to 525 open. Together with
    // O2 and O1 that makes 27 receivables.
    const int extra = 25;
    for (int i = 1; i <= extra; ++i) {
        const QString id = QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0'));
        addOperation(id, QStringLiteral("A"), QDate(2005, 1, 1), kIn, 1000 + i);
        addSubItem(id, 500); // open: 500 + i
    }
    ScriptedPrompter prompter;
    TfrmFinanceAnalyse window;
    QVERIFY(window.commands()->run(QStringLiteral("刷新")));
    auto *bars = qobject_cast<QBarSeries *>(window.chart()->series().value(0));
    QVERIFY(bars);
    // With 20 bars, R25 down to R06 (525 to 506) are drawn.
    const int shown = Settings::rankingBars();
    QCOMPARE(shown, 20);
    QCOMPARE(bars->barSets().first()->count(), shown);
    QCOMPARE(bars->barSets().first()->at(0), 525.0);
    QCOMPARE(categories(window.chart()).size(), shown);
    RankingModel *table = window.table();
    // The tester checks the model's structure while the test reads it.
    QAbstractItemModelTester tester(table, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(table->shownCount(), shown);
    // 27 − 20 = 7 receivables left out.
    QCOMPARE(table->restCount(), extra + 2 - shown);
    // Left out: R05 .. R01 (505 .. 501), O2 (200) and O1 (-50).
    QCOMPARE(table->restSum(), 505.0 + 504 + 503 + 502 + 501 + 200 - 50);
    // The row after the drawn rows sums the rest. Its children list the left-out items, the last
    // being O1 with −50 shown to two decimals.
    const QModelIndex sumRow = table->index(shown, 0);
    QCOMPARE(table->index(shown, 1).data().toString(), RankingModel::restLabel(extra + 2 - shown));
    QCOMPARE(table->index(table->rowCount(sumRow) - 1, 1, sumRow).data().toString(), QStringLiteral("O1号合同"));
    QCOMPARE(table->index(table->rowCount(sumRow) - 1, 2, sumRow).data().toString(), QStringLiteral("-50.00"));
    QCOMPARE(prompter.texts(), QStringList());
}

QTEST_MAIN(TestTimeAnalysisWindows)
#include "tst_timeanalysiswindows.moc"
