// Runs the real program through every command of the main window as the administrator (the
// same run as the soak test) on generated demo data, and prints per command the time until its
// window is idle again and the process's memory, then the time from the exit answer to the end
// of the process.
//   bench_soak [--customers N | --home DIR] [--shots DIR [--size WxH]]
// --home runs on an existing program folder (e.g. one made by qxr-cli demo, with the
// administrator's password empty) instead of generating one.
// --shots saves a picture of every window (and of each list's 新增 editor) into DIR, with the
// main window at WxH, for looking at layouts on a given screen.
#include "BenchSupport.h"
#include "soak/CommandSoak.h"

#include "db/Database.h"
#include "db/InitialData.h"
#include "maintenance/DemoData.h"
#include "search/SearchIndex.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (CommandSoak::isChild())
        return CommandSoak::childMain(argc, argv);
    QCoreApplication app(argc, argv);
    // --shots and --size are this runner's own; the rest are the common options.
    std::vector<char *> rest;
    QString home;
    for (int i = 0; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--home" && i + 1 < argc) {
            home = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if ((a == "--shots" || a == "--size") && i + 1 < argc) {
            qputenv(a == "--shots" ? "QXR_SOAK_SHOTS" : "QXR_SOAK_SIZE", argv[++i]);
            continue;
        }
        rest.push_back(argv[i]);
    }
    const Bench::Options options = Bench::parseOptions(int(rest.size()), rest.data(), 1);

    QTemporaryDir dir;
    if (home.isEmpty()) {
        if (!Bench::createDatabase("bench_soak", dir.path()))
            return 1;
        InitialData::seed(QString()); // Admin with every right; the run logs in without a password
        // As `qxr-cli demo` leaves it: the search box's pinyin filled, so that the program does not
        // spend the run catching up in the background.
        const double genMs = Bench::timeMs([&] {
            DemoData::generate({options.customers, 1, {}});
            SearchIndex::catchUp();
        });
        Database::close();
        std::printf("demo data, %d customers: %.0f ms\n", options.customers, genMs);
        home = dir.path();
    }

    const CommandSoak::Result r =
        CommandSoak::run(QCoreApplication::applicationFilePath(), home + QLatin1Char('/'), 60000, 3600000);
    std::printf("%-28s %8s %8s %8s  %s\n", "command", "ms", "RSS MB", "peak MB", "window");
    for (const CommandSoak::Step &s : r.steps)
        std::printf("%-28s %8lld %8.0f %8.0f  %s\n", qPrintable(s.command), s.ms, s.rssKb / 1024.0, s.peakKb / 1024.0,
                    s.ran ? qPrintable(s.window) : "(not enabled)");
    for (const QString &s : r.skipped)
        std::printf("%-28s %10s\n", qPrintable(s), "skipped (starts a desktop program)");
    if (!r.ended) {
        std::printf("the program did not end (exit answered: %s)\n%s\n", r.exitAnswered ? "yes" : "no",
                    qPrintable(r.output));
        return 1;
    }
    std::printf("exit answered to process end: %lld ms (exit code %d)\n", r.endMs, r.exitCode);
    return 0;
}
