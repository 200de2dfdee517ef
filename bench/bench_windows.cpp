// Times what a user waits for when a large list opens in its window: the customer list (F2) and
// the operation list (F5) to their first screen, a "客户名称" contains-query, sorting by
// "客户名称", grouping by "客户级别" and jumping to the last row, each against the sqlite3
// command-line tool running the engine's own first-window statement (the count and the first
// rows) on the same file; then the peak memory with all of them open, and writing every
// customer to CSV through the grid's exporter against `sqlite3 -csv` of the same statement.
// A program folder whose server file names a PostgreSQL database, or --server, compares with
// psql instead (`psql --csv` for the CSV); the psql times include starting it and connecting.
// The contains-queries give the other program the statement our filter is, values written in.
//   bench_windows --home DIR [--repeat R]      a program folder made by qxr-cli demo
//   bench_windows [--customers N] [--repeat R] a new demo database in a temporary folder
//   bench_windows --server URI [--customers N] a new demo database on that server, dropped after
//   --compare also writes the CSV cell by cell through the windows and checks the bytes agree
//   --print   also prints the customer list as its window does (rows and pages held in memory)
#include "BenchSupport.h"

#include "customers/CustomerLists.h"
#include "customers/CustomerQuery.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/InitialData.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "grid/GridExport.h"
#include "grid/GridModel.h"
#include "maintenance/DemoData.h"
#include "operations/OperationRules.h"
#include "search/IndexedContains.h"
#include "report/ReportJob.h"
#include "reports/PrintCatalogue.h"
#include "reports/ReportData.h"
#include "reports/ReportSources.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"
#include "session/Session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kScreen = 40; // rows a list shows at once

// The tool writing CSV with a header, as an export would.
double csvMs(const QString &tool, bool psql, const QString &location, const QString &statement)
{
    const QStringList arguments = psql ? QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("--csv"),
                                                     QStringLiteral("-c"), statement, location}
                                       : QStringList{QStringLiteral("-csv"), QStringLiteral("-header"), location, statement};
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(tool, arguments);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e6;
}

qint64 touchScreen(RecordSet *rs, int from = 0)
{
    qint64 filled = 0;
    for (int r = from; r < qMin(rs->recordCount(), from + kScreen); ++r)
        for (int c = 0; c < rs->fieldCount(); ++c)
            filled += rs->value(r, c).isNull() ? 0 : 1;
    Bench::sink = filled;
    return rs->recordCount();
}

qint64 peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace Bench;
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString home = AppPaths::resolveAppDir(args, QString());
    const bool given = args.size() != argc;
    std::vector<QByteArray> rest;
    for (const QString &a : std::as_const(args))
        rest.push_back(a.toLocal8Bit());
    std::vector<char *> restArgv;
    for (QByteArray &a : rest)
        restArgv.push_back(a.data());
    const Options options = parseOptions(int(restArgv.size()), restArgv.data(), 3);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    QString location;
    if (given) {
        Session::setAppDir(home);
        location = ServerFile::readFirstLine(AppPaths::serverFile());
    }
    const QString serverUri = given ? (Database::isServerLocation(location) ? location : QString()) : options.server;
    const bool server = !serverUri.isEmpty();
    const QString tool = server ? findPsql("bench_windows", serverUri) : findSqlite3("bench_windows");
    if (tool.isEmpty())
        return 1;
    const QString serverDb = server && !given ? serverDatabaseName() : QString();
    if (given) {
        QString error;
        if (location.isEmpty() || !Database::open(location, &error)) {
            std::fprintf(stderr, "bench_windows: %s: %s\n", qPrintable(home), qPrintable(error));
            return 1;
        }
    } else {
        if (server ? !createServerDatabase("bench_windows", tool, dir.path(), serverUri, serverDb)
                   : !createDatabase("bench_windows", dir.path()))
            return 1;
        location = server ? serverDatabaseUri(serverUri, serverDb) : AppPaths::defaultDatabaseFile();
        InitialData::seed(QString());
        const double genMs = timeMs([&] { DemoData::generate({options.customers, 1, {}}); });
        std::printf("demo data: %d customers in %.1f s\n", options.customers, genMs / 1000);
    }
    const auto theirMs = [&](const QString &statement) {
        return server ? psqlMs(tool, location, statement) : sqliteMs(tool, location, statement);
    };
    int status = 0;
    try {
        std::printf("customers %lld, operations %lld; window threshold %d rows, windows of %d rows\n",
                    Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")).toLongLong(),
                    Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblOperates")).toLongLong(),
                    RecordSet::windowThreshold(), RecordSet::windowRows());
        Session::setCurrentUserId(QStringLiteral("Admin"));
        const QString kSearch = QStringLiteral("机械");
        const QList<GridColumn> columns = {
            {QStringLiteral("CustId"), QStringLiteral("客户代码")},   {QStringLiteral("CustName"), QStringLiteral("客户名称")},
            {QStringLiteral("MainLinkman"), QStringLiteral("主要联系人")}, {QStringLiteral("Address"), QStringLiteral("地址")},
            {QStringLiteral("VocationName"), QStringLiteral("行业类型")}, {QStringLiteral("LevelName"), QStringLiteral("客户级别")},
            {QStringLiteral("OriginName"), QStringLiteral("客户来源")}, {QStringLiteral("Operater"), QStringLiteral("业务员")}};
        GridModel grid;
        const auto customers = [] { return DataModule::instance().set(QStringLiteral("tblCustomers")); };
        const auto fresh = [&] {
            grid.setSource(nullptr, {});
            RecordSet *rs = customers();
            rs->resetToDesign();
            return CustomerLists::prepareCustomerList();
        };
        const QString first = QStringLiteral(" LIMIT 200");
        // A contains-query as the query window applies it; the other program runs the count and
        // the first window of the statement the filter is.
        const auto containsCase = [&](const char *name, const QString &condition, const QString &text) {
            const CustomerQuery::Filter filter = CustomerQuery::build(condition, text, QStringLiteral("Admin"), true);
            const QString where = withValues(filter.where, filter.params);
            const QString column = condition == QStringLiteral("地址") ? QStringLiteral("Address") : QStringLiteral("CustName");
            std::printf("%s: %s\n", name,
                        qPrintable(IndexedContains::build(SearchIndex::Kind::Customer,
                                                          column == QStringLiteral("Address") ? IndexedContains::Field::Address
                                                                                              : IndexedContains::Field::Name,
                                                          QStringLiteral("CustId"), column, QStringLiteral("p"), text)
                                       .path));
            return Case{name,
                        [&, filter] {
                            RecordSet *rs = fresh();
                            CustomerQuery::apply(rs, filter);
                            return touchScreen(rs);
                        },
                        QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE %1; SELECT * FROM tblCustomers WHERE %1 ORDER BY CNo")
                                .arg(where)
                            + first};
        };
        bool descending = false;
        bool byLevel = false;
        // The customer list open in its grid, opened only when it is not.
        const auto openList = [&] {
            RecordSet *rs = customers();
            if (!rs->isActive() || grid.source() != rs) {
                rs = fresh();
                grid.setSource(rs, columns);
            }
            return rs;
        };
        const QList<Case> cases = {
            {"open customer list (F2)", [&] { return touchScreen(fresh()); },
             QStringLiteral("SELECT COUNT(*) FROM tblCustomers; SELECT * FROM tblCustomers ORDER BY CNo") + first},
            {"open operation list (F5)",
             [] {
                 RecordSet *ops = DataModule::instance().set(QStringLiteral("tblOperates"));
                 ops->resetToDesign();
                 return touchScreen(OperationRules::prepareList());
             },
             QStringLiteral("SELECT COUNT(*) FROM tblOperates; SELECT * FROM tblOperates ORDER BY OperateID") + first},
            containsCase("客户名称 contains", QStringLiteral("客户名称"), kSearch),
            containsCase("客户名称 contains, 4 characters", QStringLiteral("客户名称"), QStringLiteral("科技有限")),
            containsCase("地址 contains, 3 characters", QStringLiteral("地址"), QStringLiteral("建设路")),
            containsCase("客户名称 contains, few rows", QStringLiteral("客户名称"), QStringLiteral("烟台利华科技")),
            // The next three on the list as it is open, alternating so that every run changes it.
            {"sort by 客户名称",
             [&] {
                 RecordSet *rs = openList();
                 descending = !descending;
                 grid.sort(grid.columnOf(QStringLiteral("CustName")), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
                 return touchScreen(rs);
             },
             QStringLiteral("SELECT COUNT(*) FROM tblCustomers; SELECT * FROM tblCustomers ORDER BY CustName, CNo") + first},
            {"group by 客户级别",
             [&] {
                 openList();
                 if (grid.sortColumn() >= 0)
                     grid.sort(-1); // grouping alone, not within the sort of the case before
                 // Every other run by 客户来源, so that each one regroups.
                 byLevel = !byLevel;
                 grid.setGrouping({grid.columnOf(byLevel ? QStringLiteral("LevelName") : QStringLiteral("OriginName"))});
                 return qint64(grid.rowCount());
             },
             QStringLiteral("SELECT LevelID, COUNT(*) FROM tblCustomers GROUP BY LevelID ORDER BY LevelID")},
            {"jump to the last row",
             [&] {
                 grid.setSource(nullptr, {});
                 RecordSet *rs = openList();
                 rs->first();
                 rs->last();
                 return touchScreen(rs, rs->recordCount() - kScreen);
             },
             QStringLiteral("SELECT COUNT(*) FROM tblCustomers; SELECT * FROM tblCustomers ORDER BY CNo DESC") + first},
        };
        compare(cases, options, 34, theirMs, server ? "psql" : "sqlite3");

        // Every list open at once, as a user leaves them.
        RecordSet *rs = fresh();
        touchScreen(rs);
        touchScreen(OperationRules::prepareList());
        std::printf("peak memory with the lists open: %lld MB\n", peakKb() / 1024);

        // Every customer out to CSV through the grid, as 导出 does.
        grid.setSource(rs, columns);
        const QString csv = dir.filePath(QStringLiteral("customers.csv"));
        QElapsedTimer t;
        t.start();
        if (grid.exportTo(csv) != GridExport::Result::Written) {
            std::fprintf(stderr, "bench_windows: the export failed\n");
            return 1;
        }
        const double ours = t.nsecsElapsed() / 1e6;
        const QString statement = QStringLiteral(
            "SELECT c.CustId, c.CustName, c.MainLinkman, c.Address, v.VocationName, l.LevelName, o.OriginName, "
            "op.Name FROM tblCustomers c LEFT JOIN tblVocation v ON v.VocationId = c.VocationID "
            "LEFT JOIN tblCustLevel l ON l.LevelID = c.LevelID LEFT JOIN tblCustOrigin o ON o.OriginID = c.OriginID "
            "LEFT JOIN tblOperaters op ON op.OperaterID = c.OperaterID ORDER BY c.CNo");
        const double theirs = csvMs(tool, server, location, statement);
        std::printf("CSV of %d customers: ours %.0f ms, %s %.0f ms, ratio %.2f; peak memory %lld MB\n",
                    grid.dataRowCount(), ours, server ? "psql --csv" : "sqlite3 -csv", theirs, ours / theirs,
                    peakKb() / 1024);
        if (args.contains(QStringLiteral("--compare"))) {
            // The same list written cell by cell through the grid, window by window, as the
            // exporter did before it streamed: the files must be the same bytes.
            QStringList captions;
            for (const GridColumn &c : columns)
                captions << c.caption;
            const QString cells = dir.filePath(QStringLiteral("cells.csv"));
            const double cellMs = timeMs([&] {
                GridExport::writeCsv(cells, captions, grid.dataRowCount(), [&](int row) {
                    QList<GridExport::Cell> out;
                    const int src = grid.sourceRowAt(row);
                    for (int c = 0; c < columns.size(); ++c)
                        out << GridExport::Cell{grid.typedValue(src, c), grid.displayText(src, c)};
                    return out;
                });
            });
            QFile a(csv);
            QFile b(cells);
            bool same = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.size() == b.size();
            while (same && !a.atEnd())
                same = a.read(1 << 20) == b.read(1 << 20);
            std::printf("cell by cell through the windows: %.0f ms, %lld bytes, %s\n", cellMs, b.size(),
                        same ? "the same bytes" : "DIFFERENT BYTES");
            if (!same)
                status = 1;
        }
        if (args.contains(QStringLiteral("--print"))) {
            // 打印 of the customer list as its window does it: every row of the open list into the
            // report's data, then every page laid out (the templates must be in the folder).
            const PrintEntry *entry = PrintCatalogue::find(QStringLiteral("CustomerList"));
            QElapsedTimer p;
            p.start();
            const ReportData data = ReportData::fromModel(*rs);
            const double dataMs = p.nsecsElapsed() / 1e6;
            const qint64 dataPeak = peakKb();
            const PreparedReport report = ReportJob::prepare(PrintCatalogue::templatePath(*entry), data, nullptr,
                                                             ReportSources::companyProfile(), QDate());
            std::printf("print of the customer list: %d rows read in %.0f ms (peak memory %lld MB), %d pages "
                        "in %.0f ms in all; peak memory %lld MB\n",
                        data.rowCount(), dataMs, dataPeak / 1024, int(report.pageCount()), p.nsecsElapsed() / 1e6,
                        peakKb() / 1024);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench_windows: %s\n", qPrintable(e.message()));
        status = 1;
    }
    if (!serverDb.isEmpty())
        dropServerDatabase("bench_windows", tool, serverUri, serverDb);
    else
        Database::close();
    return status;
}
