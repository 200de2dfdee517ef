// Times the customer list as the "客户资料" command opens it (shared dataset with its looked-up
// names), a "客户名称" contains-query on it, and grouping the list by "客户级别", each against
// the sqlite3 command-line tool answering the same question on the same file. Prints ratios
// (ours / sqlite3); the sqlite3 times include starting the tool.
//   bench_customers [--customers N] [--repeat R]
#include "customers/CustomerLists.h"
#include "customers/CustomerQuery.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/InitialData.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "grid/GridModel.h"
#include "maintenance/DemoData.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"
#include "session/Session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

const QString kNames = QStringLiteral(
    "SELECT c.*, co.CountryName, d.DistName, v.VocationName, o.OriginName, op.Name AS Operater, l.LevelName, "
    "s.StateName FROM tblCustomers c "
    "LEFT JOIN tblCountry co ON co.CountryID = c.CountryID LEFT JOIN tblCustDist d ON d.DistID = c.DistID "
    "LEFT JOIN tblVocation v ON v.VocationId = c.VocationID LEFT JOIN tblCustOrigin o ON o.OriginID = c.OriginID "
    "LEFT JOIN tblOperaters op ON op.OperaterID = c.OperaterID LEFT JOIN tblCustLevel l ON l.LevelID = c.LevelID "
    "LEFT JOIN tblCustState s ON s.StateID = c.StateId");

const QString kSearch = QStringLiteral("机械");

volatile qint64 sink = 0;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// Reads every value once, as a grid painting all rows would.
qint64 touchAll(RecordSet *rs)
{
    qint64 filled = 0;
    const int columns = rs->fieldCount();
    for (int r = 0; r < rs->recordCount(); ++r)
        for (int c = 0; c < columns; ++c)
            filled += rs->value(r, c).isNull() ? 0 : 1;
    sink = filled;
    return rs->recordCount();
}

double sqliteMs(const QString &sqlite3, const QString &file, const QString &statement)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(sqlite3, {file, statement});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    int customers = 100000, repeat = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--customers") == 0)
            customers = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[i + 1]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        std::fprintf(stderr, "bench_customers: the sqlite3 command-line tool is needed (Debian package sqlite3)\n");
        return 1;
    }
    QTemporaryDir dir;
    Session::setAppDir(dir.path());
    AppPaths::createStartupFolders();
    const QString file = AppPaths::defaultDatabaseFile();
    ServerFile::writeLine(AppPaths::serverFile(), file);
    QString error;
    if (!Database::create(file, false, &error)) {
        std::fprintf(stderr, "bench_customers: %s\n", qPrintable(error));
        return 1;
    }
    try {
        InitialData::seed(QString());
        const double genMs = timeMs([&] { DemoData::generate({customers, 1, {}}); });
        std::printf("demo data: %d customers in %.1f s\n", customers, genMs / 1000);
        Session::setCurrentUserId(QStringLiteral("Admin"));

        const QList<GridColumn> columns = {
            {QStringLiteral("CustId"), QStringLiteral("客户代码")},   {QStringLiteral("CustName"), QStringLiteral("客户名称")},
            {QStringLiteral("MainLinkman"), QStringLiteral("主要联系人")}, {QStringLiteral("Address"), QStringLiteral("地址")},
            {QStringLiteral("VocationName"), QStringLiteral("行业类型")}, {QStringLiteral("LevelName"), QStringLiteral("客户级别")},
            {QStringLiteral("OriginName"), QStringLiteral("客户来源")}, {QStringLiteral("Operater"), QStringLiteral("业务员")}};
        GridModel grid;

        struct Case {
            const char *name;
            std::function<qint64()> ours;
            QString statement;
        };
        const QList<Case> cases = {
            {"open list (F2)",
             [] {
                 return touchAll(CustomerLists::prepareCustomerList());
             },
             kNames + QStringLiteral(" ORDER BY c.CNo")},
            {"客户名称 contains",
             [] {
                 RecordSet *rs = DataModule::instance().set(QStringLiteral("tblCustomers"));
                 CustomerQuery::apply(rs, CustomerQuery::build(QStringLiteral("客户名称"), kSearch,
                                                               QStringLiteral("Admin"), true));
                 return touchAll(rs);
             },
             kNames + QStringLiteral(" WHERE c.CustName LIKE '%") + kSearch + QStringLiteral("%' ORDER BY c.CNo")},
            {"group by 客户级别",
             [&] {
                 RecordSet *rs = DataModule::instance().set(QStringLiteral("tblCustomers"));
                 if (!rs->filter().isEmpty())
                     rs->clearFilter();
                 grid.setSource(rs, columns);
                 grid.setGrouping({grid.columnOf(QStringLiteral("LevelName"))});
                 return qint64(grid.dataRowCount());
             },
             kNames + QStringLiteral(" ORDER BY l.LevelName, c.CNo")},
        };
        std::printf("%-22s %8s %10s %10s %7s\n", "case", "rows", "ours ms", "sqlite3 ms", "ratio");
        for (const Case &c : cases) {
            std::vector<double> ours, theirs;
            qint64 rows = 0;
            for (int i = 0; i < repeat; ++i) {
                ours.push_back(timeMs([&] { rows = c.ours(); }));
                const double ms = sqliteMs(sqlite3, file, c.statement);
                if (ms < 0)
                    throw DbError(QStringLiteral("sqlite3 failed on: ") + c.statement);
                theirs.push_back(ms);
            }
            const double a = median(ours), b = median(theirs);
            std::printf("%-22s %8lld %10.1f %10.1f %7.2f\n", c.name, rows, a, b, a / b);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench_customers: %s\n", qPrintable(e.message()));
        return 1;
    }
    Database::close();
    return 0;
}
