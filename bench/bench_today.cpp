// Times the start view's day page on demo data: each block's statement as the page runs it
// (bound values, every row read) against the sqlite3 command-line tool running the same
// statement with the values written in (its times include starting the tool), for an
// administrator and an ordinary user; then the page itself as the user meets it after login:
// made, filled and painted once, and its "刷新".
//   bench_today [--customers N] [--repeat R] [--only TEXT] [--home DIR] [--snapshots DIR]
// --home reuses a program folder filled by "qxr-cli --home DIR demo --customers N";
// --snapshots saves pictures of the main window on the day page and of a reminder notice.
#include "BenchSupport.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/InitialData.h"
#include "db/Sql.h"
#include "main/MainWindow.h"
#include "maintenance/DemoData.h"
#include "schedule/PlanReminders.h"
#include "schedule/ReminderNotice.h"
#include "security/CurrentRights.h"
#include "session/AppPaths.h"
#include "session/Clock.h"
#include "session/Session.h"
#include "today/DayOverview.h"
#include "today/TodayView.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

using DayOverview::Block;

qint64 runOurs(const DayOverview::Statement &s)
{
    QSqlQuery q = Sql::exec(s.sql, s.params);
    qint64 rows = 0, filled = 0;
    while (q.next()) {
        ++rows;
        for (int c = 0; c < q.record().count(); ++c)
            filled += q.value(c).isNull() ? 0 : 1;
    }
    Bench::sink = filled;
    return rows;
}

// This process's processor time: on a machine shared with other work the wall-clock time
// says more about the others than about us.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QString blockName(Block b)
{
    switch (b) {
    case Block::Plans:
        return QStringLiteral("plans");
    case Block::Receivables:
        return QStringLiteral("receivables>30d");
    case Block::Money:
        return QStringLiteral("money");
    case Block::Customers:
        return QStringLiteral("new customers");
    case Block::Operations:
        return QStringLiteral("latest operations");
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace Bench;
    const Options options = parseOptions(argc, argv, 5);
    QString home, snapshots;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--home") == 0)
            home = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--snapshots") == 0)
            snapshots = QString::fromLocal8Bit(argv[i + 1]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString sqlite3 = findSqlite3("bench_today");
    if (sqlite3.isEmpty())
        return 1;
    QTemporaryDir dir;
    try {
        if (home.isEmpty()) {
            if (!createDatabase("bench_today", dir.path()))
                return 1;
            InitialData::seed(QString());
            const double genMs = timeMs([&] { DemoData::generate({options.customers, 1, {}}); });
            std::printf("demo data: %d customers in %.1f s\n", options.customers, genMs / 1000);
        } else {
            Session::setAppDir(QDir(home).absolutePath() + QLatin1Char('/'));
            QString error;
            if (!Database::open(AppPaths::defaultDatabaseFile(), &error)) {
                std::fprintf(stderr, "bench_today: %s\n", qPrintable(error));
                return 1;
            }
        }
        const QString file = AppPaths::defaultDatabaseFile();
        const QDate today = Session::today();
        const QString admin = QStringLiteral("Admin");
        const QString clerk = DemoData::userIds().value(1, admin);
        std::printf("%lld customers, %lld operations, %lld schedule entries; today %s; ordinary user %s\n",
                    Sql::scalar(QStringLiteral("SELECT count(*) FROM tblCustomers")).toLongLong(),
                    Sql::scalar(QStringLiteral("SELECT count(*) FROM tblOperates")).toLongLong(),
                    Sql::scalar(QStringLiteral("SELECT count(*) FROM tblPlan")).toLongLong(),
                    qPrintable(today.toString(Qt::ISODate)), qPrintable(clerk));

        // A few dozen reminders left pending over the last weeks, as a busy user has them.
        {
            QSqlQuery q = Sql::exec(QStringLiteral("SELECT PlanID, PlanDate, PlanTime FROM tblPlan WHERE PlanDate BETWEEN :f AND :t "
                                                   "ORDER BY PlanID LIMIT 60"),
                                    {{QStringLiteral("f"), Database::dialect().toDb(today.addDays(-30), ColType::Date)},
                                     {QStringLiteral("t"), Database::dialect().toDb(today, ColType::Date)}});
            QList<std::pair<int, QDateTime>> plans;
            while (q.next())
                plans.append({q.value(0).toInt(),
                              PlanReminders::planMoment(SqlDialect::fromDb(q.value(1), ColType::Date).toDate(), q.value(2).toString())});
            for (int i = 0; i < plans.size(); ++i)
                PlanReminders::set(plans[i].first, i % 2 ? clerk : admin, PlanReminders::Minutes15, plans[i].second);
        }

        const QSet<QString> rights{QStringLiteral("301"), QStringLiteral("304"), QStringLiteral("305"), QStringLiteral("306")};
        const QList<std::pair<const char *, DayOverview::Viewer>> viewers = {
            {"admin", {admin, true, false, rights}},
            {"user", {clerk, false, false, rights}},
        };
        QList<QByteArray> names;
        QList<Case> cases;
        for (const auto &[who, viewer] : viewers) {
            for (const Block b : {Block::Plans, Block::Receivables, Block::Money, Block::Customers, Block::Operations}) {
                const DayOverview::Statement s = DayOverview::statement(b, viewer, today);
                names << (QByteArray(who) + ": " + blockName(b).toUtf8());
                cases.append({nullptr, [s] { return runOurs(s); }, withValues(s.sql, s.params)});
            }
            // The whole day in one go, as the page reads it; the other program gets all five.
            QStringList all;
            for (const Block b : {Block::Plans, Block::Receivables, Block::Money, Block::Customers, Block::Operations}) {
                const DayOverview::Statement s = DayOverview::statement(b, viewer, today);
                all << withValues(s.sql, s.params);
            }
            names << (QByteArray(who) + ": whole day");
            const DayOverview::Viewer v = viewer;
            cases.append({nullptr,
                          [v, today] {
                              const DayOverview::Day d = DayOverview::compute(v, today);
                              return qint64(d.plans.size() + d.receivables.size() + d.customers.size() + d.operations.size() + 1);
                          },
                          all.join(QStringLiteral(";\n"))});
        }
        for (int i = 0; i < cases.size(); ++i)
            cases[i].name = names[i].constData();
        compare(cases, options, 30, [&](const QString &statement) { return sqliteMs(sqlite3, file, statement); });

        // The page as the user meets it: made in the main window's start view, read and painted.
        Session::setCurrentUserId(admin);
        CurrentRights::instance().refresh();
        TfrmMain main;
        main.setAttribute(Qt::WA_DontShowOnScreen, true);
        main.resize(1366, 768);
        main.show();
        TodayView *view = nullptr;
        double cpu0 = cpuMs();
        const double openMs = timeMs([&] {
            view = TodayView::of(main);
            view->start();
            sink = main.grab().width();
        });
        const double openCpu = cpuMs() - cpu0;
        std::vector<double> refreshes, refreshCpu;
        for (int i = 0; i < options.repeat; ++i) {
            cpu0 = cpuMs();
            refreshes.push_back(timeMs([&] {
                view->reload();
                sink = main.grab().width();
            }));
            refreshCpu.push_back(cpuMs() - cpu0);
        }
        std::printf("day page: opened and painted in %.1f ms (%.1f ms processor time); 刷新 and paint median %.1f ms "
                    "(%.1f ms processor time, %d runs)\n",
                    openMs, openCpu, median(refreshes), median(refreshCpu), options.repeat);

        if (!snapshots.isEmpty()) {
            QDir().mkpath(snapshots);
            QCoreApplication::processEvents();
            main.grab().save(QDir(snapshots).filePath(QStringLiteral("today-page.png")));
            ReminderWatcher &watcher = ReminderWatcher::of(main);
            watcher.start(Clock::system());
            if (TfrmReminders *notice = watcher.notice(); notice->isVisible()) {
                QCoreApplication::processEvents();
                const QPixmap card = notice->grab();
                card.save(QDir(snapshots).filePath(QStringLiteral("reminder-notice.png")));
                // The notice is a window of its own: laid over the main window where it stands.
                QPixmap whole = main.grab();
                QPainter p(&whole);
                p.drawPixmap(notice->frameGeometry().topLeft() - main.frameGeometry().topLeft(), card);
                p.end();
                whole.save(QDir(snapshots).filePath(QStringLiteral("reminder-in-window.png")));
            }
            std::printf("snapshots in %s\n", qPrintable(QDir(snapshots).absolutePath()));
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench_today: %s\n", qPrintable(e.message()));
        return 1;
    }
    Database::close();
    return 0;
}
