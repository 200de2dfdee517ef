// Times the customer list with its looked-up names and the receivables statement on generated
// demo data, and compares each with the sqlite3 command-line tool running the same question on
// the same file. Prints ratios (ours / sqlite3) rather than absolute times, and peak memory.
// With --server URI the same cases run on a new database made on that PostgreSQL server (dropped
// at the end) against psql running the same statements with its output discarded; the psql
// times include starting the tool and its connecting, and the server's memory is not counted.
//   bench_lists [--customers N] [--repeat R] [--server postgresql://...]
#include "BenchSupport.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/InitialData.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "maintenance/DemoData.h"
#include "session/AppPaths.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// The receivables list as the main window builds it (direction 收款).
const char *const Receivables =
    "SELECT tblOperates.OperateID,tblOperates.OperateTitle,tblOperates.CustID,tblCustomers.CustName, "
    "tblOperates.WriteDate,tblOperates.CurrID,tblOperates.CompactAmount,tblOperates.RMB,"
    "tblOperates.EndDate,sum(tblOperateDetail.RMB) as sumRMB,(tblOperates.RMB-sum(tblOperateDetail.RMB)) as gathering  "
    " FROM (tblOperates Inner JOIN tblOperateDetail ON tblOperates.OperateID = tblOperateDetail.OperateID) "
    " INNER JOIN tblCustomers ON tblOperates.CustID = tblCustomers.CustId "
    " where (tblOperates.InorOut='收款')"
    " group by tblOperates.OperateID,tblOperates.OperateTitle,tblOperates.CustID,tblCustomers.CustName,"
    " tblOperates.WriteDate,tblOperates.CurrID,tblOperates.CompactAmount,tblOperates.RMB,tblOperates.EndDate";

// What sqlite3 runs for the customer list: the same rows with the names joined in.
const char *const CustomerListJoined =
    "SELECT c.*, co.CountryName, d.DistName, v.VocationName, o.OriginName, op.Name AS Operater, l.LevelName, "
    "s.StateName AS State FROM tblCustomers c "
    "LEFT JOIN tblCountry co ON co.CountryID = c.CountryID LEFT JOIN tblCustDist d ON d.DistID = c.DistID "
    "LEFT JOIN tblVocation v ON v.VocationId = c.VocationID LEFT JOIN tblCustOrigin o ON o.OriginID = c.OriginID "
    "LEFT JOIN tblOperaters op ON op.OperaterID = c.OperaterID LEFT JOIN tblCustLevel l ON l.LevelID = c.LevelID "
    "LEFT JOIN tblCustState s ON s.StateID = c.StateId";

long peakKb(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

// The customer list as the program shows it: a RecordSet over the table with its names looked
// up by code from the reference lists, every value read once as a grid would.
qint64 loadCustomerList()
{
    RecordSet set(QStringLiteral("tblCustomers"));
    set.addLookup(QStringLiteral("CountryName"), QStringLiteral("tblCountry"), QStringLiteral("CountryID"), QStringLiteral("CountryID"), QStringLiteral("CountryName"));
    set.addLookup(QStringLiteral("DistName"), QStringLiteral("tblCustDist"), QStringLiteral("DistID"), QStringLiteral("DistID"), QStringLiteral("DistName"));
    set.addLookup(QStringLiteral("VocationName"), QStringLiteral("tblVocation"), QStringLiteral("VocationID"), QStringLiteral("VocationId"), QStringLiteral("VocationName"));
    set.addLookup(QStringLiteral("OriginName"), QStringLiteral("tblCustOrigin"), QStringLiteral("OriginID"), QStringLiteral("OriginID"), QStringLiteral("OriginName"));
    set.addLookup(QStringLiteral("Operater"), QStringLiteral("tblOperaters"), QStringLiteral("OperaterID"), QStringLiteral("OperaterID"), QStringLiteral("Name"));
    set.addLookup(QStringLiteral("LevelName"), QStringLiteral("tblCustLevel"), QStringLiteral("LevelID"), QStringLiteral("LevelID"), QStringLiteral("LevelName"));
    set.addLookup(QStringLiteral("State"), QStringLiteral("tblCustState"), QStringLiteral("StateId"), QStringLiteral("StateID"), QStringLiteral("StateName"));
    set.open();
    return Bench::touchAll(&set);
}

qint64 loadReceivables()
{
    QSqlQuery q(Database::connection());
    q.setForwardOnly(true);
    if (!q.exec(QString::fromUtf8(Receivables)))
        throw DbError(q.lastError().text());
    QList<QVariantList> rows;
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << q.value(c);
        rows << row;
    }
    return rows.size();
}

struct ChildRun {
    double ms = -1;
    long peakKb = 0;
};

// Child processes inherit the peak memory of whoever forked them, so sqlite3 (or psql) is started from a
// small helper process (this program with --measure-child) that times it, waits for it with
// wait4 and prints "milliseconds peak-kB".
int measureChild(char **command)
{
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 1;
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
    std::printf("%.3f %ld\n", ms, usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Runs the command through the helper above.
ChildRun measured(const QStringList &command)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--measure-child")} + command);
    ChildRun run;
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return run;
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() == 2) {
        run.ms = parts.at(0).toDouble();
        run.peakKb = parts.at(1).toLong();
    }
    return run;
}

ChildRun sqliteCli(const QString &sqlite3, const QString &file, const QString &statement)
{
    return measured({sqlite3, file, statement});
}

ChildRun psqlCli(const QString &psql, const QString &uri, const QString &statement)
{
    return measured({psql, QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-o"), QProcess::nullDevice(),
                     QStringLiteral("-c"), statement, uri});
}

// The demo data are made in a child process, so that the generator's bulk-load cache does not
// count towards the peak memory of the lists measured afterwards. With a server (psql given) the
// child also makes the database serverDb there.
bool generate(int argc, char **argv, const QString &appDir, int customers, const QString &psql,
              const QString &serverUri, const QString &serverDb, double *ms, long *peakKb)
{
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        QCoreApplication app(argc, argv);
        QDir(appDir).mkpath(QStringLiteral("Data/Report"));
        int rc = 0;
        if (serverDb.isEmpty() ? !Bench::createDatabase("bench_lists", appDir)
                               : !Bench::createServerDatabase("bench_lists", psql, appDir, serverUri, serverDb)) {
            rc = 1;
        } else {
            try {
                InitialData::seed(QString());
                DemoData::generate({customers, 1, {}});
            } catch (const DbError &e) {
                std::fprintf(stderr, "bench_lists: %s\n", qPrintable(e.message()));
                rc = 1;
            }
            Database::close();
        }
        std::fflush(stderr);
        _exit(rc);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    *ms = t.nsecsElapsed() / 1e6;
    *peakKb = usage.ru_maxrss;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2 && std::strcmp(argv[1], "--measure-child") == 0)
        return measureChild(argv + 2);
    using namespace Bench;
    const Options options = parseOptions(argc, argv, 5);
    const int customers = options.customers;
    const bool server = !options.server.isEmpty();
    const QString tool = server ? findPsql("bench_lists", options.server) : findSqlite3("bench_lists");
    if (tool.isEmpty())
        return 1;
    const QString serverDb = server ? serverDatabaseName() : QString();
    QTemporaryDir dir;
    double genMs = 0;
    long genPeak = 0;
    const bool generated = dir.isValid()
                           && generate(argc, argv, dir.path(), customers, server ? tool : QString(), options.server,
                                       serverDb, &genMs, &genPeak);

    QCoreApplication app(argc, argv);
    const auto finish = [&](int rc) {
        if (server)
            dropServerDatabase("bench_lists", tool, options.server, serverDb);
        else
            Database::close();
        return rc;
    };
    if (!generated) {
        std::fprintf(stderr, "bench_lists: could not generate the demo data\n");
        return finish(1);
    }
    Session::setAppDir(dir.path());
    const QString location = server ? serverDatabaseUri(options.server, serverDb) : AppPaths::defaultDatabaseFile();
    QString error;
    if (!Database::open(location, &error)) {
        std::fprintf(stderr, "bench_lists: %s\n", qPrintable(error));
        return finish(1);
    }
    long theirPeak = 0;
    try {
        if (server)
            std::printf("database: %s (%s)\n", qPrintable(Database::describe(location)),
                        qPrintable(Sql::scalar(QStringLiteral("SELECT version()")).toString().section(QLatin1Char(' '), 0, 1)));
        std::printf("demo data: %d customers, %lld operations, %lld sub-items in %.1f s (generator peak %.0f MB)\n",
                    customers, Sql::scalar(QStringLiteral("SELECT count(*) FROM tblOperates")).toLongLong(),
                    Sql::scalar(QStringLiteral("SELECT count(*) FROM tblOperateDetail")).toLongLong(), genMs / 1000,
                    genPeak / 1024.0);
        const QList<Case> cases = {
            {"customer list with names", loadCustomerList, QString::fromUtf8(CustomerListJoined)},
            {"receivables (收款)", loadReceivables, QString::fromUtf8(Receivables)},
        };
        compare(
            cases, options, 26,
            [&](const QString &statement) {
                const ChildRun run =
                    server ? psqlCli(tool, location, statement) : sqliteCli(tool, location, statement);
                theirPeak = std::max(theirPeak, run.peakKb);
                return run.ms;
            },
            server ? "psql" : "sqlite3");
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench_lists: %s\n", qPrintable(e.message()));
        return finish(1);
    }
    std::printf("peak memory: %.1f MB (this process), %.1f MB (largest %s run)\n", peakKb(RUSAGE_SELF) / 1024.0,
                theirPeak / 1024.0, server ? "psql" : "sqlite3");
    return finish(0);
}
