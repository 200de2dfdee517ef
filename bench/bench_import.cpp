// Times the import of customers from a CSV file and from an XLSX workbook holding the same rows
// (every row checked as the editors check it, one transaction) against the
// sqlite3 command-line tool's ".import" of the same CSV into a plain table of a new database.
// Prints the ratios (ours / sqlite3; the sqlite3 time includes starting the tool) and the peak
// memory of each import (the process's resident high-water mark, reset before each one). The
// record folders the import makes after its commit are timed on their own ("folders ms").
//   bench_import [--customers N] [--only CSV|XLSX] [--server postgresql://...]
// With --server the rows go into new databases of that server, against psql's "\copy" of the
// CSV into a plain table.
#include "BenchSupport.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/InitialData.h"
#include "db/Sql.h"
#include "importing/ImportMapping.h"
#include "importing/Importer.h"
#include "importing/TableReader.h"
#include "maintenance/FileArea.h"
#include "session/AppPaths.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <memory>
#include <xlsxwriter.h>

namespace {

const QStringList kHeader = {QStringLiteral("客户代码"), QStringLiteral("客户名称"), QStringLiteral("行业类别"),
                             QStringLiteral("客户来源"), QStringLiteral("客户级别"), QStringLiteral("客户状态"),
                             QStringLiteral("建档日期"), QStringLiteral("业务员"), QStringLiteral("公司电话"),
                             QStringLiteral("Email邮箱"), QStringLiteral("详细地址"), QStringLiteral("备注")};

// Reference lists by code for some rows and by name for others, as a real sheet mixes them.
QStringList rowOf(int i)
{
    const QString n = QString::number(i);
    return {QStringLiteral("IMP%1").arg(i, 6, 10, QLatin1Char('0')),
            QStringLiteral("北京测试%1贸易有限公司").arg(n),
            i % 2 ? QStringLiteral("V%1").arg(i % 5) : QStringLiteral("行业%1").arg(i % 5),
            QStringLiteral("O%1").arg(i % 3),
            i % 3 ? QStringLiteral("L%1").arg(i % 4) : QStringLiteral("级别%1").arg(i % 4),
            QStringLiteral("S%1").arg(i % 2),
            QDate(2020, 1, 1).addDays(i % 2000).toString(Qt::ISODate),
            QStringLiteral("P%1").arg(i % 20),
            QStringLiteral("010-%1").arg(60000000 + i),
            QStringLiteral("c%1@example.com").arg(n),
            QStringLiteral("北京市海淀区中关村大街%1号").arg(i % 999),
            QStringLiteral("导入基准行 %1").arg(n)};
}

QString csvCell(const QString &s)
{
    return s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) ? QLatin1Char('"') + QString(s).replace("\"", "\"\"") + QLatin1Char('"') : s;
}

bool writeCsv(const QString &path, int rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const auto line = [&](const QStringList &cells) {
        QStringList out;
        for (const QString &c : cells)
            out << csvCell(c);
        f.write((out.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
    };
    line(kHeader);
    for (int i = 0; i < rows; ++i)
        line(rowOf(i));
    return true;
}

bool writeXlsx(const QString &path, int rows)
{
    lxw_workbook_options opt{};
    opt.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &opt);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "客户");
    lxw_format *dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    for (int c = 0; c < kHeader.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), kHeader.at(c).toUtf8().constData(), nullptr);
    for (int i = 0; i < rows; ++i) {
        const QStringList r = rowOf(i);
        for (int c = 0; c < r.size(); ++c) {
            if (c == 6) {
                const QDate d = QDate::fromString(r.at(c), Qt::ISODate);
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, lxw_row_t(i + 1), lxw_col_t(c), &dt, dateFormat);
            } else {
                worksheet_write_string(ws, lxw_row_t(i + 1), lxw_col_t(c), r.at(c).toUtf8().constData(), nullptr);
            }
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

void seedLists()
{
    const QList<QPair<QString, QString>> lists = {
        {QStringLiteral("INSERT INTO tblVocation (VocationId, VocationName) VALUES (:c, :n)"), QStringLiteral("V|行业|5")},
        {QStringLiteral("INSERT INTO tblCustOrigin (OriginID, OriginName) VALUES (:c, :n)"), QStringLiteral("O|来源|3")},
        {QStringLiteral("INSERT INTO tblCustLevel (LevelID, LevelName) VALUES (:c, :n)"), QStringLiteral("L|级别|4")},
        {QStringLiteral("INSERT INTO tblCustState (StateID, StateName) VALUES (:c, :n)"), QStringLiteral("S|状态|2")},
        {QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name) VALUES (:c, :n)"), QStringLiteral("P|业务员|20")},
    };
    for (const auto &[sql, entries] : lists) {
        const QStringList p = entries.split(QLatin1Char('|'));
        for (int i = 0; i < p.at(2).toInt(); ++i)
            Sql::exec(sql, {{QStringLiteral("c"), p.at(0) + QString::number(i)}, {QStringLiteral("n"), p.at(1) + QString::number(i)}});
    }
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

struct Run {
    double ms = 0;
    double cpuMs = 0; // the process's processor time: steadier than the clock on a busy machine
    double mb = 0;
    double folderMs = 0;
    Importer::Result result;
};

// Seconds of the monotonic clock, which `perf record -k mono` stamps its samples with: the span
// of one import, for `perf report --time START,END`.
double monotonicS()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

Run importFile(const QString &path)
{
    Run run;
    const double started = monotonicS();
    const double cpuStarted = cpuMs();
    resetPeak();
    QElapsedTimer t;
    t.start();
    QString error;
    std::unique_ptr<TableReader> reader = TableReader::open(path, 0, &error);
    if (!reader)
        throw DbError(error);
    QStringList header;
    reader->next(&header);
    ImportMapping mapping(ImportFields::Kind::Customers, header);
    mapping.propose();
    Importer::Options options;
    options.policy = Importer::Policy::AllOrNothing;
    options.userId = QStringLiteral("Admin");
    options.makeFolders = false;
    run.result = Importer::run(*reader, mapping, options);
    run.ms = t.nsecsElapsed() / 1e6;
    run.cpuMs = cpuMs() - cpuStarted;
    run.mb = peakMb();
    std::fprintf(stderr, "%s: import from %.6f to %.6f (monotonic s)\n", qPrintable(QFileInfo(path).suffix()), started, monotonicS());
    // The record folders the import makes after its commit, timed on their own: they are the
    // file system's work, one mkdir per new customer.
    QElapsedTimer f;
    f.start();
    FileArea::ensureCustomerFolders(run.result.folders);
    run.folderMs = f.nsecsElapsed() / 1e6;
    if (!run.result.error.isEmpty() || run.result.imported != run.result.rows)
        throw DbError(QStringLiteral("import failed: %1 %2").arg(run.result.summary(), run.result.error));
    return run;
}

// Milliseconds a command-line tool takes to run, its start included; throws when it fails.
double toolMs(const QString &program, const QStringList &arguments, const char *what)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw DbError(QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromLocal8Bit(p.readAllStandardError())));
    return t.nsecsElapsed() / 1e6;
}

const QString kCopyColumns = QStringLiteral("CustId, CustName, VocationID, OriginID, LevelID, StateId, CreateDate, OperaterID, "
                                            "Telephone, Email, Address, Memo");

} // namespace

int main(int argc, char *argv[])
{
    using namespace Bench;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(argc, argv, 1);
    const bool server = !options.server.isEmpty();
    const QString sqlite3 = server ? QString() : findSqlite3("bench_import");
    const QString psql = server ? findPsql("bench_import", options.server) : QString();
    if (server ? psql.isEmpty() : sqlite3.isEmpty())
        return 1;
    // On a server every database the run makes is dropped at the end, whatever happened.
    QStringList serverDbs;
    const auto dropServerDbs = [&] {
        for (const QString &name : std::as_const(serverDbs))
            dropServerDatabase("bench_import", psql, options.server, name);
        serverDbs.clear();
    };
    // A new program database (a file of its own, or a database of the server) with the lists
    // the rows name, left open.
    QList<std::shared_ptr<QTemporaryDir>> homes;
    const auto newHome = [&](const QString &suffix) {
        homes << std::make_shared<QTemporaryDir>();
        bool made = false;
        if (server) {
            serverDbs << serverDatabaseName() + suffix;
            made = createServerDatabase("bench_import", psql, homes.last()->path(), options.server, serverDbs.last());
        } else {
            made = createDatabase("bench_import", homes.last()->path());
        }
        if (!made)
            throw DbError(QStringLiteral("cannot make a program database"));
        InitialData::seed(QString());
        seedLists();
        Session::setCurrentUserId(QStringLiteral("Admin"));
    };
    const auto wanted = [&](const char *name) { return options.only.isEmpty() || QString::fromLatin1(name).contains(options.only, Qt::CaseInsensitive); };
    QTemporaryDir dir;
    const int n = options.customers;
    const QString csv = dir.filePath(QStringLiteral("customers.csv"));
    const QString xlsx = dir.filePath(QStringLiteral("customers.xlsx"));
    try {
        const double genMs = timeMs([&] {
            if (!writeCsv(csv, n) || !writeXlsx(xlsx, n))
                throw DbError(QStringLiteral("cannot write the files"));
        });
        std::printf("files: %d customers, CSV %.1f MB, XLSX %.1f MB, written in %.1f s\n", n,
                    QFileInfo(csv).size() / 1048576.0, QFileInfo(xlsx).size() / 1048576.0, genMs / 1000);

        // The tool's own import of the same CSV into a plain table of a new database, and what
        // the engine alone needs to store the same rows in the program's table, with its indexes
        // and the triggers of the search box and the duplicate marks: the CSV into a plain table
        // of a new program database, copied over in one transaction (no checks, reference lists
        // not resolved).
        double theirs = 0, engine = 0;
        if (server) {
            newHome(QStringLiteral("_plain"));
            const QString plainUri = serverDatabaseUri(options.server, serverDbs.last());
            Database::close();
            const QStringList base{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")};
            toolMs(psql, base + QStringList{QStringLiteral("-c"), QStringLiteral("CREATE TABLE p (%1)").arg(QString(kCopyColumns).replace(QStringLiteral(","), QStringLiteral(" text,")) + QStringLiteral(" text")), plainUri}, "psql");
            const QString copy = QStringLiteral("\\copy p (%1) FROM '%2' WITH (FORMAT csv, HEADER true)").arg(kCopyColumns, csv);
            theirs = toolMs(psql, base + QStringList{QStringLiteral("-c"), copy, plainUri}, "psql \\copy");
            newHome(QStringLiteral("_table"));
            const QString tableUri = serverDatabaseUri(options.server, serverDbs.last());
            Database::close();
            engine = toolMs(psql, base + QStringList{QStringLiteral("-c"), QStringLiteral("CREATE TEMP TABLE p (%1)").arg(QString(kCopyColumns).replace(QStringLiteral(","), QStringLiteral(" text,")) + QStringLiteral(" text")),
                                                    QStringLiteral("-c"), copy, QStringLiteral("-c"), QStringLiteral("BEGIN"),
                                                    QStringLiteral("-c"), QStringLiteral("INSERT INTO tblCustomers (%1, SUser) SELECT %2, 'Admin' FROM p")
                                                                       .arg(kCopyColumns, QString(kCopyColumns).replace(QStringLiteral("CreateDate"), QStringLiteral("CreateDate::date"))),
                                                    QStringLiteral("-c"), QStringLiteral("COMMIT"), tableUri}, "psql reference");
            std::printf("psql \\copy into a plain table: %.0f ms; into tblCustomers as above: %.0f ms\n", theirs, engine);
        } else {
            const QString plain = dir.filePath(QStringLiteral("plain.db"));
            theirs = toolMs(sqlite3, {plain, QStringLiteral(".mode csv"), QStringLiteral(".import %1 customers").arg(csv)}, "sqlite3 .import");
            newHome(QStringLiteral("_table"));
            const QString referenceFile = AppPaths::defaultDatabaseFile();
            Database::close();
            engine = toolMs(sqlite3, {referenceFile, QStringLiteral(".mode csv"), QStringLiteral(".import %1 p").arg(csv),
                                      QStringLiteral("BEGIN"),
                                      QStringLiteral("INSERT INTO tblCustomers (%1, SUser) SELECT * , 'Admin' FROM p").arg(kCopyColumns),
                                      QStringLiteral("DROP TABLE p"), QStringLiteral("COMMIT")}, "sqlite3 reference");
            std::printf("sqlite3 .import into a plain table: %.0f ms; into tblCustomers as above: %.0f ms\n", theirs, engine);
        }
        const char *toolName = server ? "psql ms" : "sqlite3 ms";

        // Each file into a new database of its own.
        QList<std::pair<const char *, Run>> runs;
        int storedRows = 0;
        for (const auto &[name, path] : {std::pair<const char *, QString>{"CSV import (checked)", csv},
                                         std::pair<const char *, QString>{"XLSX import (checked)", xlsx}}) {
            if (!wanted(name))
                continue;
            newHome(QStringLiteral("_%1").arg(runs.size()));
            runs.append({name, importFile(path)});
            storedRows = Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")).toInt();
        }

        std::printf("%-26s %10s %10s %10s %8s %12s %10s %12s %10s\n", "case", "ours ms", "ours cpu", toolName, "ratio",
                    "ratio table", "peak MB", "folders ms", "dup rows");
        for (const auto &[name, r] : std::as_const(runs))
            std::printf("%-26s %10.0f %10.0f %10.0f %8.2f %12.2f %10.0f %12.0f %10lld\n", name, r.ms, r.cpuMs, theirs,
                        r.ms / theirs, r.ms / engine, r.mb, r.folderMs, static_cast<long long>(r.result.duplicates.size()));
        std::printf("rows stored: %d (target: ratio <= 3, peak <= 300 MB)\n", storedRows);
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench_import: %s\n", qPrintable(e.message()));
        Database::close();
        dropServerDbs();
        return 1;
    }
    Database::close();
    dropServerDbs();
    return 0;
}
