// Several workstations saving at once: writer processes, each its own copy of the program's
// data layer, save customers through RecordSet (the optimistic check included) on one
// database. Two cases: every writer saves customers of its own, and every writer increments a
// counter kept in the same customer (a refused save is read again and retried, as a user
// would). Prints saves per second, refusals, and the lost updates found afterwards (must be 0),
// then the same statements issued by the sqlite3 / psql tools, one process per writer.
//   bench_workstations [--server postgresql://...] [--writers 4] [--saves 1000] [--same 200]
// With --server a scratch database is made on that server (and dropped afterwards); the URI's
// own database is only used to create it.

#include "db/Database.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const QString kShared = QStringLiteral("SHARED");

// For example writer 2, save 7 gives "W2-00007". The five-digit padding makes ordering by CustId
// put save i at row i, which runWriter relies on, as long as i stays below 100000. The "W2-"
// prefix cannot match writer 20's codes, because the dash must follow the writer number directly.
QString ownCode(int writer, int i) { return QStringLiteral("W%1-%2").arg(writer).arg(i, 5, 10, QLatin1Char('0')); }
// The memo writer w leaves on its customer i. lostOwn expects exactly this text afterwards, with "
// by tool" appended for the tool run.
QString ownMemo(int writer, int i) { return QStringLiteral("writer %1 save %2").arg(writer).arg(i); }

struct Options {
    QString server;
    int writers = 4;
    int saves = 1000;
    int same = 200;
};

// Each flag takes the next argument as its value, so a flag given last without a value is ignored.
// A count that is below 1 or not a number (atoi gives 0) becomes 1.
Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--server") == 0)
            o.server = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--writers") == 0)
            o.writers = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--saves") == 0)
            o.saves = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--same") == 0)
            o.same = std::max(1, std::atoi(argv[i + 1]));
    }
    return o;
}

// ---- one writer (a child process) ------------------------------------------------------------

// Prints "<ms of the save loop> <refusals> <other errors>".
int runWriter(const QString &location, const QString &mode, int writer, int count)
{
    QString error;
    if (!Database::open(location, &error)) {
        std::fprintf(stderr, "writer %d: %s\n", writer, qPrintable(error));
        return 1;
    }
    RecordSet rs(QStringLiteral("tblCustomers"));
    const bool same = mode == QLatin1String("same");
    // In "same" mode the set holds only the shared row. Otherwise it holds this writer's own rows,
    // which the CustId order lines up with i.
    if (same)
        rs.setFilter(QStringLiteral("CustId = :c"), {{QStringLiteral("c"), kShared}});
    else
        rs.setFilter(QStringLiteral("CustId LIKE :c"), {{QStringLiteral("c"), QStringLiteral("W%1-%").arg(writer)}});
    rs.setOrderBy(QStringLiteral("CustId"));
    rs.open();
    // The seed must have made exactly one shared row, or exactly count rows for this writer;
    // runWriters passes o.saves as count in "own" mode.
    if (rs.recordCount() != (same ? 1 : count)) {
        std::fprintf(stderr, "writer %d: %d rows\n", writer, rs.recordCount());
        return 1;
    }
    int refusals = 0;
    int errors = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        // The inner loop repeats one save until post succeeds, so every save counts once however
        // often it is refused.
        for (;;) {
            try {
                if (same) {
                    // After a refusal the record has been read again, so the increment builds on
                    // the other writer's value. Each of the count saves then adds exactly one to
                    // the counter.
                    const int seen = rs.value(QStringLiteral("Memo")).toInt();
                    rs.setValue(QStringLiteral("Memo"), QString::number(seen + 1));
                } else {
                    // Rows of different writers never overlap, so refusals are not expected in
                    // this mode.
                    rs.setCurrentRow(i);
                    rs.setValue(QStringLiteral("Memo"), ownMemo(writer, i));
                }
                rs.post();
                break;
            } catch (const RecordConflict &e) {
                // Someone saved in between: look at the record again, then redo the change.
                ++refusals;
                // The unsaved edit is dropped before the record is read again; the next pass of
                // the loop redoes it on the fresh values.
                rs.cancel();
                e.reload();
            } catch (const DbError &e) {
                // Only the first three errors are printed. Past 100 the writer exits with 1, which
                // runWriters reports as a failed run.
                if (++errors <= 3)
                    std::fprintf(stderr, "writer %d: %s\n", writer, qPrintable(e.message()));
                rs.cancel();
                if (errors > 100)
                    return 1;
            }
        }
    }
    // This single line is the whole stdout that runWriters parses: milliseconds, refusals, other
    // errors.
    std::printf("%lld %d %d\n", qint64(t.nsecsElapsed() / 1000000), refusals, errors);
    Database::close();
    return 0;
}

// ---- the coordinating process --------------------------------------------------------------

struct Run {
    double seconds = -1; // the slowest writer's loop, or the wall time of the tools
    int refusals = 0;
    int errors = 0;
};

// Runs the writers as copies of this same executable in --writer mode. All are started before any
// is waited for, so they save concurrently; stderr is forwarded and stdout is kept for parsing.
Run runWriters(const QString &location, const QString &mode, const Options &o)
{
    std::vector<std::unique_ptr<QProcess>> procs;
    const int count = mode == QLatin1String("same") ? o.same : o.saves;
    for (int w = 0; w < o.writers; ++w) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--writer"), QString::number(w), QStringLiteral("--mode"), mode,
                  QStringLiteral("--count"), QString::number(count), QStringLiteral("--location"), location});
        procs.push_back(std::move(p));
    }
    Run r;
    r.seconds = 0;
    // Any failed writer or malformed line gives a default Run, whose -1 seconds prints as
    // "failed". seconds is the slowest writer's loop: reports of 800 and 1200 ms give 1.2 s.
    for (auto &p : procs) {
        if (!p->waitForFinished(-1) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            return Run{};
        const QList<QByteArray> parts = p->readAllStandardOutput().trimmed().split(' ');
        if (parts.size() != 3)
            return Run{};
        r.seconds = std::max(r.seconds, parts[0].toDouble() / 1000.0);
        r.refusals += parts[1].toInt();
        r.errors += parts[2].toInt();
    }
    return r;
}

// The same reads and writes as statements for the engine's own tool, one script per writer.
QString toolScript(bool postgres, const QString &mode, int writer, const Options &o)
{
    QString s;
    // The SQLite busy timeout makes a tool process wait up to 10 s for the write lock instead of
    // failing at once.
    if (!postgres)
        s += QStringLiteral(".timeout 10000\nPRAGMA synchronous=NORMAL;\n");
    const bool same = mode == QLatin1String("same");
    const int count = same ? o.same : o.saves;
    for (int i = 0; i < count; ++i) {
        const QString code = same ? kShared : ownCode(writer, i);
        // Each save is a read followed by an update, like the RecordSet read and post. In "same"
        // mode the increment happens inside the UPDATE, so no tool update is built on a stale
        // read.
        s += QStringLiteral("SELECT * FROM tblCustomers WHERE CustId = '%1';\n").arg(code);
        if (same)
            s += QStringLiteral("UPDATE tblCustomers SET Memo = CAST(CAST(Memo AS INTEGER) + 1 AS TEXT) "
                                "WHERE CustId = '%1';\n").arg(code);
        else
            s += QStringLiteral("UPDATE tblCustomers SET Memo = '%1' WHERE CustId = '%2';\n")
                     .arg(ownMemo(writer, i) + QStringLiteral(" by tool"), code);
    }
    return s;
}

Run runTools(const QString &tool, const QString &location, bool postgres, const QString &mode, const Options &o,
             const QString &scratchDir)
{
    std::vector<std::unique_ptr<QProcess>> procs;
    QStringList files;
    for (int w = 0; w < o.writers; ++w) {
        // Each script is written and its file closed at the end of the iteration, before any
        // process starts; the timer then covers only the tool processes.
        const QString file = QStringLiteral("%1/%2-%3.sql").arg(scratchDir, mode).arg(w);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return Run{};
        f.write(toolScript(postgres, mode, w, o).toUtf8());
        files << file;
    }
    QElapsedTimer t;
    t.start();
    for (int w = 0; w < o.writers; ++w) {
        auto p = std::make_unique<QProcess>();
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (postgres) {
            // With ON_ERROR_STOP a failing statement makes psql exit non-zero, which fails the
            // run. sqlite3 instead reads its script from standard input.
            p->start(tool, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                            QStringLiteral("-d"), location, QStringLiteral("-f"), files[w]});
        } else {
            p->setStandardInputFile(files[w]);
            p->start(tool, {location});
        }
        procs.push_back(std::move(p));
    }
    for (auto &p : procs)
        if (!p->waitForFinished(-1) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            return Run{};
    Run r;
    r.seconds = t.nsecsElapsed() / 1e9;
    return r;
}

bool adminExec(const QString &uri, const QString &sql, QString *error)
{
    const QUrl url(uri);
    const QString name = QStringLiteral("bench_admin");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setDatabaseName(url.path().mid(1).isEmpty() ? QStringLiteral("postgres") : url.path().mid(1));
        db.setUserName(url.userName());
        db.setPassword(url.password());
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                *error = q.lastError().text();
        }
        // The inner block ends before removeDatabase, so no QSqlDatabase handle for the name is
        // still alive when it is removed.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void seed(const Options &o)
{
    // Everything is seeded in one transaction: the shared row with its counter at '0', then
    // writers × saves own rows with no memo.
    TransactionGuard tx;
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, Memo) VALUES (:c, '共享客户', '0')"),
              {{QStringLiteral("c"), kShared}});
    QSqlQuery q(Database::connection());
    q.prepare(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, City) VALUES (?, ?, ?)"));
    for (int w = 0; w < o.writers; ++w) {
        for (int i = 0; i < o.saves; ++i) {
            q.addBindValue(ownCode(w, i));
            q.addBindValue(QStringLiteral("客户 %1").arg(ownCode(w, i)));
            q.addBindValue(QStringLiteral("杭州"));
            if (!q.exec())
                throw DbError(q.lastError().text());
        }
    }
    tx.commit();
}

// Customers of the first case whose memo is not the last one its writer saved.
int lostOwn(const Options &o, const QString &suffix)
{
    int lost = 0;
    for (int w = 0; w < o.writers; ++w) {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustId, Memo FROM tblCustomers WHERE CustId LIKE :p"),
                                {{QStringLiteral("p"), QStringLiteral("W%1-%").arg(w)}});
        while (q.next()) {
            // The part after the dash is the zero-padded save number: "W2-00007" gives 7.
            const int i = q.value(0).toString().section(QLatin1Char('-'), 1).toInt();
            if (q.value(1).toString() != ownMemo(w, i) + suffix)
                ++lost;
        }
    }
    return lost;
}

int sharedCounter()
{
    return Sql::scalar(QStringLiteral("SELECT Memo FROM tblCustomers WHERE CustId = :c"), {{QStringLiteral("c"), kShared}})
        .toInt();
}

void printRow(const char *name, int saves, const Run &ours, const Run &tool, int lost, int toolLost)
{
    // For example 4000 saves taking 2 s for ours and 1 s for the tool print 2000 and 4000 saves
    // per second, ratio 0.50. A ratio above 1 means ours saved faster.
    if (ours.seconds < 0 || tool.seconds < 0) {
        std::printf("%-26s failed\n", name);
        return;
    }
    std::printf("%-26s %6d %10.0f %9d %6d %10.0f %6d %7.2f\n", name, saves, saves / ours.seconds, ours.refusals, lost,
                saves / tool.seconds, toolLost, (saves / ours.seconds) / (saves / tool.seconds));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A writer process.
    const QStringList args = app.arguments();
    // Writer mode is detected before parse, so a child never reads the coordinator's options.
    if (args.contains(QStringLiteral("--writer"))) {
        const auto arg = [&args](const char *name) { return args.value(args.indexOf(QLatin1String(name)) + 1); };
        return runWriter(arg("--location"), arg("--mode"), arg("--writer").toInt(), arg("--count").toInt());
    }

    const Options o = parse(argc, argv);
    const bool postgres = !o.server.isEmpty();
    const QString tool = QStandardPaths::findExecutable(postgres ? QStringLiteral("psql") : QStringLiteral("sqlite3"));
    if (tool.isEmpty()) {
        std::fprintf(stderr, "bench_workstations: %s is not installed\n", postgres ? "psql" : "sqlite3");
        return 1;
    }
    QTemporaryDir dir;
    // A temporary folder serves as the program folder, and its server file is written to name the
    // database used.
    Session::setAppDir(dir.path());
    AppPaths::createStartupFolders();
    QString location = AppPaths::defaultDatabaseFile();
    QString scratchDb;
    QString error;
    if (postgres) {
        // The process id keeps concurrent runs on one server apart. The database is created
        // through the URI's own database, and the location is then rewritten to point at it.
        scratchDb = QStringLiteral("qxr_bench_ws_%1").arg(QCoreApplication::applicationPid());
        if (!adminExec(o.server, QStringLiteral("CREATE DATABASE %1").arg(scratchDb), &error)) {
            std::fprintf(stderr, "bench_workstations: %s\n", qPrintable(error));
            return 1;
        }
        QUrl url(o.server);
        url.setPath(QLatin1Char('/') + scratchDb);
        location = url.toString();
    }
    ServerFile::writeLine(AppPaths::serverFile(), location);
    int rc = 0;
    if (!Database::create(location, false, &error)) {
        std::fprintf(stderr, "bench_workstations: %s\n", qPrintable(error));
        rc = 1;
    } else {
        try {
            seed(o);
            std::printf("%s, %d writer processes\n", postgres ? "PostgreSQL" : "SQLite (WAL)", o.writers);
            std::printf("%-26s %6s %10s %9s %6s %10s %6s %7s\n", "case", "saves", "ours /s", "refusals", "lost",
                        postgres ? "psql /s" : "sqlite3 /s", "lost", "ratio");
            const int own = o.writers * o.saves;
            const Run oursOwn = runWriters(location, QStringLiteral("own"), o);
            // Our memos must be checked before the tool run, because the tool overwrites every own
            // customer's memo with its " by tool" text.
            const int lostOurs = lostOwn(o, QString());
            const Run toolOwn = runTools(tool, location, postgres, QStringLiteral("own"), o, dir.path());
            printRow("own customer each", own, oursOwn, toolOwn, lostOurs, lostOwn(o, QStringLiteral(" by tool")));

            const int same = o.writers * o.same;
            const Run oursSame = runWriters(location, QStringLiteral("same"), o);
            const int afterOurs = sharedCounter();
            const Run toolSame = runTools(tool, location, postgres, QStringLiteral("same"), o, dir.path());
            const int afterTool = sharedCounter();
            // The counter starts at 0, so our lost updates are same − afterOurs. The tool adds on
            // top, so its count is the increase beyond afterOurs. With 4 × 200 = 800, readings of
            // 800 and then 1600 mean none were lost.
            printRow("one customer, all writers", same, oursSame, toolSame, same - afterOurs, same - (afterTool - afterOurs));
            if (oursOwn.errors + oursSame.errors > 0)
                std::printf("errors other than refusals: %d\n", oursOwn.errors + oursSame.errors);
        } catch (const DbError &e) {
            std::fprintf(stderr, "bench_workstations: %s\n", qPrintable(e.message()));
            rc = 1;
        }
    }
    // The program's connection is closed before the scratch database is dropped. FORCE also ends
    // any other connection still open on it, and a failed drop is not reported.
    Database::close();
    if (!scratchDb.isEmpty())
        adminExec(o.server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(scratchDb), &error);
    return rc;
}
