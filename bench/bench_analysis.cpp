// Times every analysis window's "刷新" (or the time analysis's run) on demo data as a user meets
// it: the window computes its statements and draws its chart, which is then painted once. The
// statements alone are timed as well, so the drawing's share shows, and the very statements the
// computation ran (recorded from the connection with their values written in) are run by the
// sqlite3 command-line tool on the same file, output discarded, its start included. Periods are
// the windows' defaults (the last thirty days, this year, this quarter) plus two long ones that
// make the most bars and points. Prints one row per analysis with the ratio window / sqlite3 and
// the longest stretch of the window's run without a sign of life (a status text or a paint
// between statements, as the main window shows them), the windows that took longer than half a
// second, and the process's peak memory.
//   bench_analysis [--customers N] [--repeat R] [--only TEXT] [--home DIR] [--snapshots DIR]
// --home reuses a program folder already filled by "qxr-cli --home DIR demo --customers N"
// instead of generating the demo data again; --snapshots saves a picture of each window and of
// the first page of its print (the report folder's frAnalysis.frf).
#include "BenchSupport.h"
#include <QCoreApplication>

#include "analysis/AnalysisChart.h"
#include "analysis/AnalysisOutput.h"
#include "report/ReportRenderer.h"
#include "analysis/DistributionWindow.h"
#include "analysis/RankingModel.h"
#include "analysis/RankingWindow.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/InitialData.h"
#include "db/Sql.h"
#include "form/DateEdit.h"
#include "maintenance/DemoData.h"
#include "session/AppPaths.h"
#include "session/Session.h"
#include "session/WorkProgress.h"
#include "timeanalysis/MoneyAnalysis.h"
#include "timeanalysis/MoneyAnalysisWindow.h"
#include "timeanalysis/TimeAnalysis.h"
#include "timeanalysis/TimeAnalysisWindow.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QPainter>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QComboBox>
#include <QDateEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sys/resource.h>

namespace {

long peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

struct Analysed {
    QString name;
    std::function<qint64()> statement; // the core computation alone; returns its chart rows
    std::function<int()> window;       // the window's refresh and one paint; returns the marks drawn
};

QString snapshotDir;
QString currentCase;

// The signs of life the windows give while they compute: status texts and paints between
// statements (as the main window installs them), in milliseconds since the run began.
QElapsedTimer runClock;
std::vector<double> signs;

void listenForSigns()
{
    WorkProgress::setHandler([](const QString &text) {
        if (!text.isEmpty())
            signs.push_back(runClock.nsecsElapsed() / 1e6);
    });
    WorkProgress::setPump([] {
        signs.push_back(runClock.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    });
}

// Runs the window's work; returns the longest stretch in it without a sign of life.
double longestQuiet(const std::function<void()> &work)
{
    signs.clear();
    runClock.start();
    work();
    double last = 0, longest = 0;
    signs.push_back(runClock.nsecsElapsed() / 1e6);
    for (double t : signs) {
        longest = std::max(longest, t - last);
        last = t;
    }
    return longest;
}

// Paints the chart once at a usual size, as the window shows it after the refresh; with
// --snapshots also the whole window.
void paint(QWidget *chart, QWidget *window = nullptr)
{
    chart->resize(900, 600);
    Bench::sink = chart->grab().width();
    if (!snapshotDir.isEmpty() && window) {
        // Shown off screen, so that the first picture of a window is laid out at its full size.
        QWidget *top = window->window();
        top->setAttribute(Qt::WA_DontShowOnScreen, true);
        top->show();
        top->resize(1366, 768); // a common laptop screen
        QCoreApplication::processEvents();
        top->grab().save(QDir(snapshotDir).filePath(currentCase + QStringLiteral(".png")));
        // And the first page its "打印预览" shows, as the preview paints it.
        if (auto *output = top->findChild<AnalysisOutput *>()) {
            const PreparedReport report = output->prepareReport(true);
            QImage page(QSize(1240, 1754), QImage::Format_RGB32); // A4 at 150 dpi
            page.fill(Qt::white);
            QPainter painter(&page);
            ReportRenderer::paintPage(painter, report, 0, page.width() / report.pageSize.width());
            painter.end();
            page.save(QDir(snapshotDir).filePath(currentCase + QStringLiteral("-print.png")));
        }
    }
}

Analysis::Period lastThirtyDays()
{
    const QDate today = QDate::currentDate();
    const QDate from = today.addDays(-30);
    return {from, today, from.toString(QStringLiteral("yyyy-MM-dd")), today.toString(QStringLiteral("yyyy-MM-dd"))};
}

Analysis::Period allTime()
{
    const QDate from(1990, 1, 1), to = QDate::currentDate();
    return {from, to, from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd"))};
}

void setPeriod(AnalysisWindow *w, const Analysis::Period &p)
{
    w->fromInput()->setDate(p.from);
    w->toInput()->setDate(p.to);
}

int marks(AnalysisChart *chart) { return int(chart->captions().size()); }

// Point captions and day captions of the trend line.
int marks(QChart *chart)
{
    int n = 0;
    for (QGraphicsItem *item : chart->childItems())
        n += item->data(TfrmInOutAnalyse::kCaptionKey).toBool();
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal)) {
        if (auto *bars = qobject_cast<QBarCategoryAxis *>(axis))
            n += bars->count();
        else if (auto *some = qobject_cast<QCategoryAxis *>(axis))
            n += some->count();
    }
    return n;
}

// A terminal shows a Chinese character two columns wide.
QString padded(const QString &text, int columns)
{
    int used = 0;
    for (QChar c : text)
        used += c.unicode() < 0x80 ? 1 : 2;
    return text + QString(std::max(0, columns - used), QLatin1Char(' '));
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace Bench;
    using Distribution::Member;
    using Analysis::Kind;
    const Options options = parseOptions(argc, argv, 3);
    QString home;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--home") == 0)
            home = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--snapshots") == 0)
            snapshotDir = QString::fromLocal8Bit(argv[i + 1]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    try {
        if (home.isEmpty()) {
            if (!createDatabase("bench_analysis", dir.path()))
                return 1;
            InitialData::seed(QString());
            const double genMs = timeMs([&] { DemoData::generate({options.customers, 1, {}}); });
            std::printf("demo data: %d customers in %.1f s\n", options.customers, genMs / 1000);
        } else {
            Session::setAppDir(QDir(home).absolutePath() + QLatin1Char('/'));
            QString error;
            if (!Database::open(AppPaths::defaultDatabaseFile(), &error)) {
                std::fprintf(stderr, "bench_analysis: %s\n", qPrintable(error));
                return 1;
            }
        }
        Session::setCurrentUserId(QStringLiteral("Admin"));
        std::printf("%lld customers, %lld operations\n",
                    Sql::scalar(QStringLiteral("SELECT count(*) FROM tblCustomers")).toLongLong(),
                    Sql::scalar(QStringLiteral("SELECT count(*) FROM tblOperates")).toLongLong());

        const Analysis::Period month = lastThirtyDays(), all = allTime();
        const int year = QDate::currentDate().year();
        const int quarter = (QDate::currentDate().month() + 2) / 3;

        // The windows, made once as the program makes them once.
        std::map<int, std::unique_ptr<DistributionWindow>> distributions;
        const auto distribution = [&](Member m) {
            auto &w = distributions[int(m)];
            if (!w)
                w = std::make_unique<DistributionWindow>(m);
            return w.get();
        };
        std::map<int, std::unique_ptr<RankingWindow>> rankings;
        const auto ranking = [&](Rankings::Member m) {
            auto &w = rankings[int(m)];
            if (!w)
                w = std::make_unique<RankingWindow>(m);
            return w.get();
        };
        TfrmTimeAnalyse time;
        TfrmInOutAnalyse trend;
        TfrmFinanceAnalyse finance;

        QList<Analysed> cases;
        const auto distributionCase = [&](const QString &name, Member member, int mode,
                                          const std::function<Analysis::Result()> &statement) {
            cases.append({name, [statement] { return qint64(statement().chart.size()); },
                          [=] {
                              DistributionWindow *w = distribution(member);
                              if (w->modeInput())
                                  w->modeInput()->setCurrentIndex(mode);
                              if (w->fromInput())
                                  setPeriod(w, month);
                              w->refresh();
                              paint(w->chart(), w->contentPanel());
                              return marks(w->chart());
                          }});
        };
        distributionCase(QStringLiteral("地区分布分析 地区"), Member::Region, 0, [] { return Distribution::region(false); });
        distributionCase(QStringLiteral("地区分布分析 国家"), Member::Region, 1, [] { return Distribution::region(true); });
        for (Member m : {Member::CustLevel, Member::CustOrigin})
            for (int mode = 0; mode < 3; ++mode)
                distributionCase(DistributionWindow::caption(m) + QLatin1Char(' ') +
                                     Distribution::modeText(Distribution::Mode(mode)),
                                 m, mode, [m, mode] {
                                     return Distribution::customerMode(m, Distribution::Mode(mode), Kind::Income);
                                 });
        for (Member m : {Member::CustState, Member::CustVocation})
            distributionCase(DistributionWindow::caption(m), m, 0,
                             [m, month] { return Distribution::customerPeriod(m, month); });
        for (Member m : {Member::OperateOrigin, Member::OperateType})
            distributionCase(DistributionWindow::caption(m), m, 0,
                             [m, month] { return Distribution::operationPeriod(m, month); });

        const auto rankingCase = [&](const QString &name, Rankings::Member member, Kind kind,
                                     const Analysis::Period &period) {
            cases.append({name, [=] { return qint64(Rankings::refresh(member, period, kind).chart.size()); },
                          [=] {
                              RankingWindow *w = ranking(member);
                              setPeriod(w, period);
                              if (w->kindInput())
                                  w->kindInput()->setCurrentIndex(kind == Kind::Income ? 0 : 1);
                              w->refresh();
                              paint(w->chart(), w->contentPanel());
                              return marks(w->chart());
                          }});
        };
        rankingCase(QStringLiteral("业务排行榜 收入"), Rankings::Member::Operations, Kind::Income, month);
        rankingCase(QStringLiteral("业务排行榜 支出"), Rankings::Member::Operations, Kind::Expense, month);
        rankingCase(QStringLiteral("业务排行榜 收入 全部"), Rankings::Member::Operations, Kind::Income, all);
        rankingCase(QStringLiteral("客户排行榜 收入"), Rankings::Member::Customers, Kind::Income, month);
        rankingCase(QStringLiteral("客户排行榜 收入 全部"), Rankings::Member::Customers, Kind::Income, all);
        rankingCase(QStringLiteral("业务员绩效排行榜"), Rankings::Member::Operaters, Kind::Income, month);

        const auto timeMarks = [&time] {
            paint(time.pieChart(), time.contentPanel());
            return marks(time.pieChart());
        };
        cases.append({QStringLiteral("按时间分析 年度"),
                      [year] { return qint64(TimeAnalysis::yearRun(year, TimeAnalysis::Kind::Income).slices.size()); },
                      [&, year] {
                          time.runYear(QString::number(year));
                          return timeMarks();
                      }});
        cases.append({QStringLiteral("按时间分析 季度"),
                      [=] { return qint64(TimeAnalysis::quarterRun(year, quarter, TimeAnalysis::Kind::Income).slices.size()); },
                      [&, year, quarter] {
                          time.runQuarter(QString::number(year), quarter);
                          return timeMarks();
                      }});
        cases.append({QStringLiteral("按时间分析 时间段"),
                      [=] {
                          return qint64(TimeAnalysis::rangeRun(month.from, month.to, month.fromText, month.toText,
                                                               TimeAnalysis::Kind::Income)
                                            .slices.size());
                      },
                      [&, month] {
                          time.runRange(month.from, month.to, month.fromText, month.toText);
                          return timeMarks();
                      }});
        const auto trendCase = [&](const QString &name, const Analysis::Period &p) {
            cases.append({name, [p] { return qint64(MoneyAnalysis::trend(p.from, p.to, TimeAnalysis::Kind::Income).size()); },
                          [&trend, p] {
                              trend.fromInput()->setDate(p.from);
                              trend.toInput()->setDate(p.to);
                              trend.refresh();
                              paint(trend.chartView(), trend.contentPanel());
                              return marks(trend.chart());
                          }});
        };
        trendCase(QStringLiteral("收支趋势分析"), month);
        trendCase(QStringLiteral("收支趋势分析 全部"), all);
        for (int mode = 0; mode < 2; ++mode) {
            const auto dir = mode == 0 ? DataModule::Direction::Receivable : DataModule::Direction::Payable;
            cases.append({mode == 0 ? QStringLiteral("资金分配分析 应收") : QStringLiteral("资金分配分析 应付"),
                          [dir] { return qint64(MoneyAnalysis::allocation(dir).size()); },
                          [&finance, mode] {
                              finance.modeInput()->setCurrentIndex(mode);
                              finance.refresh();
                              paint(finance.chartView(), finance.contentPanel());
                              return finance.table()->shownCount();
                          }});
        }

        const QString sqlite3 = findSqlite3("bench_analysis");
        if (sqlite3.isEmpty())
            return 1;
        const QString file = AppPaths::defaultDatabaseFile();
        listenForSigns();
        std::printf("%s %8s %5s %10s %10s %10s %6s %9s %8s %6s\n", qPrintable(padded(QStringLiteral("analysis"), 30)),
                    "rows", "stmts", "stmt ms", "window ms", "sqlite3 ms", "ratio", "engine ms", "quiet ms", "marks");
        double worst = 0;
        QStringList overHalf;
        for (const Analysed &c : cases) {
            if (!c.name.contains(options.only))
                continue;
            currentCase = c.name;
            std::vector<double> statementTimes, windowTimes, toolTimes, quietTimes, engineTimes;
            qint64 rows = 0;
            int drawn = 0;
            QString script;
            int statements = 0;
            QStringList ran;
            for (int i = 0; i < options.repeat; ++i) {
                if (i == 0) {
                    const StatementRecorder recorder;
                    statementTimes.push_back(timeMs([&] { rows = c.statement(); }));
                    script = recorder.script();
                    ran = recorder.statements();
                    statements = int(ran.size());
                } else {
                    statementTimes.push_back(timeMs([&] { rows = c.statement(); }));
                }
                double quiet = 0;
                windowTimes.push_back(timeMs([&] { quiet = longestQuiet([&] { drawn = c.window(); }); }));
                quietTimes.push_back(quiet);
                const double ms = sqliteMs(sqlite3, file, script);
                if (ms < 0)
                    throw DbError(QStringLiteral("sqlite3 failed on: ") + script);
                toolTimes.push_back(ms);
                const double engine = engineMs(ran);
                if (engine < 0)
                    throw DbError(QStringLiteral("the engine failed on: ") + script);
                engineTimes.push_back(engine);
            }
            const double s = median(statementTimes), w = median(windowTimes), t = median(toolTimes);
            const double q = median(quietTimes), e = median(engineTimes);
            worst = std::max(worst, w);
            if (w > 500)
                overHalf << c.name;
            // The name holds Chinese: pad by characters, not bytes.
            std::printf("%s %8lld %5d %10.1f %10.1f %10.1f %6.2f %9.1f %8.1f %6d\n", qPrintable(padded(c.name, 30)), rows,
                        statements, s, w, t, w / t, e, q, drawn);
        }
        if (!overHalf.isEmpty())
            std::printf("over 0.5 s: %s\n", qPrintable(overHalf.join(QStringLiteral(", "))));
        std::printf("slowest window: %.1f ms; peak memory %ld MB\n", worst, peakMb());
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench_analysis: %s\n", qPrintable(e.message()));
        return 1;
    }
    Database::close();
    return 0;
}
