// Times the customer list as the "客户资料" command opens it (shared dataset with its looked-up
// names), a "客户名称" contains-query on it, grouping the list by "客户级别", and the operation
// list as "业务资料" opens it (three operations per customer), each against
// the sqlite3 command-line tool answering the same question on the same file. Prints ratios
// (ours / sqlite3); the sqlite3 times include starting the tool.
// With --server URI the same cases run on a new database made on that PostgreSQL server (dropped
// at the end) against psql running the same statements with its output discarded; the psql
// times include starting the tool and its connecting.
//   bench_customers [--customers N] [--repeat R] [--server postgresql://...]
#include "BenchSupport.h"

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
#include "operations/OperationRules.h"
#include "session/AppPaths.h"
#include "session/Session.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

const QString kNames = QStringLiteral(
    "SELECT c.*, co.CountryName, d.DistName, v.VocationName, o.OriginName, op.Name AS Operater, l.LevelName, "
    "s.StateName FROM tblCustomers c "
    "LEFT JOIN tblCountry co ON co.CountryID = c.CountryID LEFT JOIN tblCustDist d ON d.DistID = c.DistID "
    "LEFT JOIN tblVocation v ON v.VocationId = c.VocationID LEFT JOIN tblCustOrigin o ON o.OriginID = c.OriginID "
    "LEFT JOIN tblOperaters op ON op.OperaterID = c.OperaterID LEFT JOIN tblCustLevel l ON l.LevelID = c.LevelID "
    "LEFT JOIN tblCustState s ON s.StateID = c.StateId");

const QString kSearch = QStringLiteral("机械");

// The operation list with the names its grid and editor show beside the codes.
const QString kOperations = QStringLiteral(
    "SELECT o.*, c.CustName, lc.CustName AS LinkCustName, og.OriginName, t.TypeName, op.Name AS OperaterName, "
    "s.OperateStateName, l.Name AS LinkmanName, cr.CurrName FROM tblOperates o "
    "LEFT JOIN tblCustomers c ON c.CustId = o.CustID LEFT JOIN tblCustomers lc ON lc.CustId = o.LinkCustID "
    "LEFT JOIN tblOperateOrigin og ON og.OriginID = o.OriginId LEFT JOIN tblOperateType t ON t.TypeID = o.TypeID "
    "LEFT JOIN tblOperaters op ON op.OperaterID = o.OperaterID "
    "LEFT JOIN tblOperateState s ON s.OperateStateID = o.OperateStateID "
    "LEFT JOIN tblLinkmans l ON l.LinkmanID = o.LinkmanID LEFT JOIN tblCurrencyRate cr ON cr.CurrID = o.CurrID "
    "ORDER BY o.OperateID");

} // namespace

int main(int argc, char *argv[])
{
    using namespace Bench;
    const Options options = parseOptions(argc, argv, 5);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool server = !options.server.isEmpty();
    const QString tool = server ? findPsql("bench_customers", options.server) : findSqlite3("bench_customers");
    if (tool.isEmpty())
        return 1;
    QTemporaryDir dir;
    const QString serverDb = server ? serverDatabaseName() : QString();
    const auto finish = [&](int rc) {
        if (server)
            dropServerDatabase("bench_customers", tool, options.server, serverDb);
        else
            Database::close();
        return rc;
    };
    if (server ? !createServerDatabase("bench_customers", tool, dir.path(), options.server, serverDb)
               : !createDatabase("bench_customers", dir.path()))
        return finish(1);
    const QString location = server ? serverDatabaseUri(options.server, serverDb) : AppPaths::defaultDatabaseFile();
    try {
        if (server)
            std::printf("database: %s (%s)\n", qPrintable(Database::describe(location)),
                        qPrintable(Sql::scalar(QStringLiteral("SELECT version()")).toString().section(QLatin1Char(' '), 0, 1)));
        InitialData::seed(QString());
        const double genMs = timeMs([&] { DemoData::generate({options.customers, 1, {}}); });
        std::printf("demo data: %d customers in %.1f s\n", options.customers, genMs / 1000);
        Session::setCurrentUserId(QStringLiteral("Admin"));

        const QList<GridColumn> columns = {
            {QStringLiteral("CustId"), QStringLiteral("客户代码")},   {QStringLiteral("CustName"), QStringLiteral("客户名称")},
            {QStringLiteral("MainLinkman"), QStringLiteral("主要联系人")}, {QStringLiteral("Address"), QStringLiteral("地址")},
            {QStringLiteral("VocationName"), QStringLiteral("行业类型")}, {QStringLiteral("LevelName"), QStringLiteral("客户级别")},
            {QStringLiteral("OriginName"), QStringLiteral("客户来源")}, {QStringLiteral("Operater"), QStringLiteral("业务员")}};
        GridModel grid;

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
             // Our contains-query ignores case on the server.
             kNames + (server ? QStringLiteral(" WHERE c.CustName ILIKE '%") : QStringLiteral(" WHERE c.CustName LIKE '%"))
                 + kSearch + QStringLiteral("%' ORDER BY c.CNo")},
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
            {"open operations (F5)", [] { return touchAll(OperationRules::prepareList()); }, kOperations},
        };
        compare(
            cases, options, 22,
            [&](const QString &statement) {
                return server ? psqlMs(tool, location, statement) : sqliteMs(tool, location, statement);
            },
            server ? "psql" : "sqlite3");
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench_customers: %s\n", qPrintable(e.message()));
        return finish(1);
    }
    return finish(0);
}
