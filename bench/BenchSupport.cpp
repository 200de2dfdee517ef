/*
 * Shared benchmark helpers: parse options, time work in milliseconds, set up a fresh SQLite or
 * PostgreSQL database for the program, and time the same question in an outside tool (sqlite3,
 * psql) or through the SQLite C interface. StatementRecorder hooks the open SQLite connection's
 * trace callback, so the statements a computation runs can be replayed by sqliteMs or engineMs.
 * compare drives each Case: our code and the other tool alternate for each repetition, and it
 * prints the medians. Database::connection() is the one connection all of this reads, so a
 * database must be open before recording or engineMs.
 */
#include "BenchSupport.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

namespace Bench {

// Written after each measured run, so the compiler must keep the reads that feed it.
volatile qint64 sink = 0;

Options parseOptions(int argc, char **argv, int defaultRepeat)
{
    Options o;
    o.repeat = defaultRepeat;
    // Each flag takes the next argument as its value, so a flag given last without a value is
    // ignored; unknown flags are skipped.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--customers") == 0)
            o.customers = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--repeat") == 0)
            o.repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--only") == 0)
            o.only = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--server") == 0)
            o.server = QString::fromLocal8Bit(argv[i + 1]);
    }
    return o;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // For an even count the upper middle is taken: {4,1,3,2} sorts to {1,2,3,4}, and index 2 gives
    // 3. An empty vector gives 0.
    return v.empty() ? 0 : v[v.size() / 2];
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    // Nanoseconds divided by 1e6 keep fractions: 2,500,000 ns gives 2.5 ms.
    return t.nsecsElapsed() / 1e6;
}

qint64 touchAll(RecordSet *rs)
{
    qint64 filled = 0;
    const int columns = rs->fieldCount();
    for (int r = 0; r < rs->recordCount(); ++r)
        for (int c = 0; c < columns; ++c)
            filled += rs->value(r, c).isNull() ? 0 : 1;
    // The count of non-null values goes to sink so the value() calls cannot be dropped; the caller
    // gets only the row count.
    sink = filled;
    return rs->recordCount();
}

QString findSqlite3(const char *program)
{
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        std::fprintf(stderr, "%s: the sqlite3 command-line tool is needed (Debian package sqlite3)\n", program);
    return sqlite3;
}

double sqliteMs(const QString &sqlite3, const QString &file, const QString &statement)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    // The clock starts before the process does, so the tool's start-up is part of the time. The
    // wait gives up after 600000 ms, which is ten minutes.
    t.start();
    p.start(sqlite3, {file, statement});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e6;
}

QString withValues(const QString &sql, const QVariantMap &params)
{
    // A name is a colon followed by letters, digits or underscores.
    static const QRegularExpression name(QStringLiteral(":([A-Za-z0-9_]+)"));
    const auto literal = [](const QVariant &v) -> QString {
        const int id = v.typeId();
        if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Double)
            return v.toString();
        // Single quotes are doubled inside the literal: it's becomes 'it''s'.
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    };
    QString out;
    qsizetype last = 0;
    for (auto it = name.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString withColon = m.captured(0), bare = m.captured(1);
        // A key with the colon is preferred over the bare one. Example: ":d >= :from" with
        // {"from": 20} and no "d" gives ":d >= 20".
        const auto found = params.contains(withColon) ? params.constFind(withColon) : params.constFind(bare);
        if (found == params.cend())
            continue;
        out += sql.mid(last, m.capturedStart() - last) + literal(found.value());
        last = m.capturedEnd();
    }
    return out + sql.mid(last);
}

namespace {

sqlite3 *ourSqlite()
{
    const QVariant handle = Database::connection().driver()->handle();
    // Qt's SQLite driver exposes its handle as a QVariant typed "sqlite3*". Any other driver, such
    // as PostgreSQL, gets nullptr, and tracing and engineMs then do nothing.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

StatementRecorder::StatementRecorder()
{
    if (sqlite3 *db = ourSqlite())
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementRecorder::traced, this);
}

StatementRecorder::~StatementRecorder()
{
    if (sqlite3 *db = ourSqlite())
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
}

int StatementRecorder::traced(unsigned type, void *self, void *statement, void *text)
{
    // A trigger's statements come as comments ("-- ..."); the statement that fired it is recorded.
    if (type != SQLITE_TRACE_STMT || qstrncmp(static_cast<const char *>(text), "--", 2) == 0)
        return 0;
    // The result must be freed with sqlite3_free; freeing a null pointer there does nothing.
    char *expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
    // Without memory for the expansion the text as prepared is kept, which the tool then refuses.
    static_cast<StatementRecorder *>(self)->m_statements
        << QString::fromUtf8(expanded ? expanded : static_cast<const char *>(text));
    sqlite3_free(expanded);
    // SQLite ignores the return value of the trace callback for SQLITE_TRACE_STMT.
    return 0;
}

double engineMs(const QStringList &statements)
{
    sqlite3 *db = ourSqlite();
    if (!db)
        return -1;
    qint64 bytes = 0;
    const double ms = timeMs([&] {
        for (const QString &sql : statements) {
            sqlite3_stmt *st = nullptr;
            const QByteArray text = sql.toUtf8();
            if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
                bytes = -1;
                break;
            }
            // sqlite3_column_text converts each value to text, and sqlite3_column_bytes then
            // counts that text. This matches a tool printing every value.
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
                    sqlite3_column_text(st, c);
                    bytes += sqlite3_column_bytes(st, c);
                }
            sqlite3_finalize(st);
        }
    });
    // If a prepare fails, bytes is set to -1. That both marks the failure and keeps the result
    // observable.
    sink = bytes;
    return bytes < 0 ? -1 : ms;
}

QString StatementRecorder::script() const
{
    QString out;
    for (const QString &s : m_statements)
        out += s + QStringLiteral(";\n");
    return out;
}

QString findPsql(const char *program, const QString &serverUri)
{
    if (!Database::isServerLocation(serverUri)) {
        std::fprintf(stderr, "%s: --server needs a postgresql:// URI: %s\n", program, qPrintable(serverUri));
        return QString();
    }
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (psql.isEmpty())
        std::fprintf(stderr, "%s: the psql command-line tool is needed (Debian package postgresql-client)\n", program);
    // The statements hold Chinese text, and under a C locale psql would not send it as UTF-8.
    if (qEnvironmentVariableIsEmpty("PGCLIENTENCODING"))
        qputenv("PGCLIENTENCODING", "UTF8");
    return psql;
}

namespace {

// -X: no ~/.psqlrc, which could add output or settings of its own to the timed runs.
QStringList psqlArguments(const QString &uri, const QString &statement)
{
    // -q drops psql's notices, -o sends query output to the null device, and the URI comes last as
    // the connection string.
    return {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-o"), QProcess::nullDevice(),
            QStringLiteral("-c"), statement, uri};
}

bool psqlRun(const char *program, const QString &psql, const QString &uri, const QString &statement)
{
    QProcess p;
    // psql's error output goes straight to our stderr, so its reason for failing is shown next to
    // the message below.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(psql, psqlArguments(uri, statement));
    if (p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    std::fprintf(stderr, "%s: psql failed on: %s\n", program, qPrintable(statement));
    return false;
}

} // namespace

double psqlMs(const QString &psql, const QString &uri, const QString &statement)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(psql, psqlArguments(uri, statement));
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e6;
}

QString serverDatabaseName()
{
    // The process id makes the name unique, so benchmarks running at the same time on one server
    // do not collide.
    return QStringLiteral("qxr_bench_%1").arg(QCoreApplication::applicationPid());
}

QString serverDatabaseUri(const QString &serverUri, const QString &name)
{
    QUrl url(serverUri);
    url.setPath(QLatin1Char('/') + name);
    return url.toString();
}

bool createServerDatabase(const char *program, const QString &psql, const QString &appDir, const QString &serverUri,
                          const QString &name)
{
    // The statement runs on the database named in serverUri's own path, because the new database
    // does not exist yet.
    if (!psqlRun(program, psql, serverUri, QStringLiteral("CREATE DATABASE ") + name))
        return false;
    const QString location = serverDatabaseUri(serverUri, name);
    Session::setAppDir(appDir);
    AppPaths::createStartupFolders();
    // The server file is written before Database::create, so the program folder names the new
    // database.
    ServerFile::writeLine(AppPaths::serverFile(), location);
    QString error;
    if (!Database::create(location, false, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(error));
        return false;
    }
    return true;
}

void dropServerDatabase(const char *program, const QString &psql, const QString &serverUri, const QString &name)
{
    // Our connection is closed first; WITH (FORCE) then ends any other sessions still on the
    // database.
    Database::close();
    psqlRun(program, psql, serverUri, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

bool createDatabase(const char *program, const QString &appDir)
{
    Session::setAppDir(appDir);
    AppPaths::createStartupFolders();
    const QString file = AppPaths::defaultDatabaseFile();
    ServerFile::writeLine(AppPaths::serverFile(), file);
    QString error;
    if (!Database::create(file, false, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(error));
        return false;
    }
    return true;
}

void compare(const QList<Case> &cases, const Options &options, int nameWidth,
             const std::function<double(const QString &statement)> &theirs, const char *tool)
{
    const QByteArray theirHeader = QByteArray(tool) + " ms";
    std::printf("%-*s %8s %10s %10s %7s\n", nameWidth, "case", "rows", "ours ms", theirHeader.constData(), "ratio");
    for (const Case &c : cases) {
        // An empty --only matches every name.
        if (!QString::fromUtf8(c.name).contains(options.only))
            continue;
        std::vector<double> ourTimes, theirTimes;
        qint64 rows = 0;
        for (int i = 0; i < options.repeat; ++i) {
            // Ours runs just before theirs in each round, so drift in machine load affects both.
            // rows keeps the count from the last run.
            ourTimes.push_back(timeMs([&] { rows = c.ours(); }));
            const double ms = theirs(c.statement);
            if (ms < 0)
                throw DbError(QString::fromUtf8(tool) + QStringLiteral(" failed on: ") + c.statement);
            theirTimes.push_back(ms);
        }
        const double a = median(ourTimes), b = median(theirTimes);
        // The ratio is ours over theirs: 12 ms against 48 ms prints 0.25.
        std::printf("%-*s %8lld %10.1f %10.1f %7.2f\n", nameWidth, c.name, rows, a, b, a / b);
    }
}

} // namespace Bench
