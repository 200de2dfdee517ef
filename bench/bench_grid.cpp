// Times the list grid on 100,000 generated customers against a plain QTableView over the same
// RecordSet: opening (model set + first layout and paint), sorting by a text column and grouping
// by one column (the plain view sorts by that column through a QSortFilterProxyModel, the least
// any grouping must do). Prints ratios (grid / plain), and the per-keystroke filter time of the
// large drop-down. Run by hand: bench_grid [--customers N] [--repeat R].
#include "BenchSupport.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/InitialData.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "grid/DataGrid.h"
#include "grid/LookupModel.h"
#include "session/AppPaths.h"
#include "session/Session.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Fills ten vocation rows V0 to V9 first, so every customer's VocationID has a name for the lookup
// to find, then inserts the requested number of customers with one prepared statement.
void generate(int customers)
{
    // Every insert runs inside this transaction, and the rows are committed only at tx.commit()
    // below; a failed insert throws before that line is reached.
    TransactionGuard tx;
    const char *trades[] = {"制造业", "服务业", "零售业", "建筑业", "物流业", "金融业", "教育", "医疗", "农业", "能源"};
    for (int i = 0; i < 10; ++i)
        Sql::exec(QStringLiteral("INSERT INTO tblVocation (VocationId, VocationName) VALUES (:i, :n)"),
                  {{QStringLiteral("i"), QStringLiteral("V%1").arg(i)}, {QStringLiteral("n"), QString::fromUtf8(trades[i])}});
    const QStringList cities = QString::fromUtf8("北京 上海 广州 深圳 杭州 成都 武汉 南京 西安 重庆 天津 苏州 长沙 郑州 青岛 厦门")
                                   .split(QLatin1Char(' '));
    const QStringList kinds = QString::fromUtf8("科技 贸易 实业 商贸 电子 机械 食品 服饰").split(QLatin1Char(' '));
    QSqlQuery q(Database::connection());
    q.prepare(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, VocationID, Address) VALUES (?, ?, ?, ?)"));
    // The generator starts from a fixed seed, so every run produces the same names, trades and
    // addresses, and timings from different runs compare like with like.
    quint32 seed = 12345;
    auto rnd = [&seed](int n) {
        // A linear congruential step. Shifting right by 8 drops the low bits, whose cycles are
        // short in such a generator, before taking the remainder, so rnd(10) gives a value from 0
        // to 9.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    for (int i = 0; i < customers; ++i) {
        const QString city = cities[rnd(int(cities.size()))];
        // The code is zero-padded to six digits, so customer 42 becomes "C000042". Codes stay
        // unique because each comes from the loop index.
        q.addBindValue(QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')));
        // The name is city, kind, company suffix and a number from 0 to 99999, so two customers
        // can share a name. Sorting by name therefore meets equal keys.
        q.addBindValue(city + kinds[rnd(int(kinds.size()))] + QString::fromUtf8("有限公司") + QString::number(rnd(100000)));
        q.addBindValue(QStringLiteral("V%1").arg(rnd(10)));
        q.addBindValue(city + QString::fromUtf8("市人民路") + QString::number(rnd(999)) + QString::fromUtf8("号"));
        // exec() consumes the bound values, so the next iteration's addBindValue calls start again
        // from the first placeholder.
        if (!q.exec())
            throw DbError(QStringLiteral("insert failed"));
    }
    tx.commit();
}

const QList<GridColumn> Columns = {{QStringLiteral("CustId"), QStringLiteral("客户代码")},
                                   {QStringLiteral("CustName"), QStringLiteral("客户名称")},
                                   {QStringLiteral("Address"), QStringLiteral("地址")},
                                   {QStringLiteral("VocationName"), QStringLiteral("行业类型")}};

} // namespace

int main(int argc, char *argv[])
{
    // Any platform already set is kept; otherwise offscreen is used. It must be set before
    // QApplication is constructed to take effect.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    using namespace Bench;
    const Options options = parseOptions(argc, argv, 3);
    const int customers = options.customers, repeat = options.repeat;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Session::setAppDir(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    QString error;
    if (!Database::create(AppPaths::defaultDatabaseFile(), false, &error)) {
        std::fprintf(stderr, "bench_grid: %s\n", qPrintable(error));
        return 1;
    }
    try {
        InitialData::seed(QString());
        generate(customers);
        RecordSet rs(QStringLiteral("tblCustomers"));
        rs.addLookup(QStringLiteral("VocationName"), QStringLiteral("tblVocation"), QStringLiteral("VocationID"),
                     QStringLiteral("VocationId"), QStringLiteral("VocationName"));
        rs.open();
        rs.value(0, QStringLiteral("VocationName")); // warm the lookup cache for both sides
        const int nameCol = rs.fieldIndex(QStringLiteral("CustName"));
        const int tradeCol = rs.fieldIndex(QStringLiteral("VocationName"));
        std::printf("%d customers, %d repeats (medians)\n", rs.recordCount(), repeat);
        std::printf("%-28s %10s %10s %7s\n", "case", "plain ms", "grid ms", "ratio");
        // The ratio is grid over plain, so a value above 1 means the grid is slower: plain 10 ms
        // and grid 25 ms print 2.50.
        auto row = [](const char *name, double plain, double grid) {
            std::printf("%-28s %10.1f %10.1f %7.2f\n", name, plain, grid, grid / plain);
        };

        std::vector<double> plainOpen, gridOpen;
        // Each repeat builds a new view, so the open time covers setting the model, the first
        // layout and the paint that grab() forces.
        for (int i = 0; i < repeat; ++i) {
            plainOpen.push_back(timeMs([&] {
                QTableView v;
                v.resize(1000, 700);
                v.setModel(&rs);
                v.grab();
            }));
            gridOpen.push_back(timeMs([&] {
                DataGrid g;
                g.resize(1000, 700);
                g.setRecordSet(&rs, Columns);
                g.grab();
            }));
        }
        row("open", median(plainOpen), median(gridOpen));

        // These two views live across all repeats and are grabbed once before timing, so their
        // first layout is not counted in the sort and group times.
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&rs);
        QTableView plain;
        plain.resize(1000, 700);
        plain.setModel(&proxy);
        plain.grab();
        DataGrid grid;
        grid.resize(1000, 700);
        grid.setRecordSet(&rs, Columns);
        grid.grab();

        std::vector<double> plainSort, gridSort, plainGroup, gridGroup;
        for (int i = 0; i < repeat; ++i) {
            // Resetting to the source order first makes each timed sort start unsorted rather than
            // from the previous repeat's order.
            proxy.sort(-1);
            plainSort.push_back(timeMs([&] {
                proxy.sort(nameCol);
                plain.grab();
            }));
            proxy.sort(-1);
            // Sorting the plain view by the trade column stands for grouping: ordering rows by the
            // grouped column is the least work any grouping needs.
            plainGroup.push_back(timeMs([&] {
                proxy.sort(tradeCol);
                plain.grab();
            }));
            // An empty column name is passed before each timed grid sort, mirroring proxy.sort(-1)
            // on the plain side.
            grid.sortBy(QString(), Qt::AscendingOrder);
            gridSort.push_back(timeMs([&] {
                grid.sortBy(QStringLiteral("CustName"), Qt::AscendingOrder);
                grid.grab();
            }));
            grid.sortBy(QString(), Qt::AscendingOrder);
            gridGroup.push_back(timeMs([&] {
                grid.groupBy({QStringLiteral("VocationName")});
                grid.grab();
            }));
            // Grouping is removed here so the next repeat's sort runs on an ungrouped grid.
            grid.groupBy({});
        }
        row("sort by name (text)", median(plainSort), median(gridSort));
        row("group by industry", median(plainGroup), median(gridGroup));

        LookupModel lookup;
        // Times only loading the drop-down with codes and names from the already open record set.
        double loadMs = timeMs([&] {
            lookup.setSource(&rs, QStringLiteral("CustId"), QStringLiteral("CustName"));
        });
        const QString typed = QString::fromUtf8("深圳电子有限公司9");
        std::vector<double> keys;
        // Each prefix of the typed text is timed as one keystroke. The text has 9 characters, so 3
        // repeats give 27 samples.
        for (int r = 0; r < repeat; ++r)
            for (int k = 1; k <= typed.size(); ++k)
                keys.push_back(timeMs([&] { lookup.setFilter(typed.left(k)); }));
        std::vector<double> misses;
        for (int r = 0; r < repeat; ++r)
            misses.push_back(timeMs([&] { lookup.setFilter(QString::fromUtf8("没有这个客户")); }));
        std::printf("drop-down: load %.1f ms; per keystroke median %.2f ms, worst %.2f ms; no match (full scan) %.2f ms\n",
                    loadMs, median(keys), *std::max_element(keys.begin(), keys.end()), median(misses));
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench_grid: %s\n", qPrintable(e.message()));
        return 1;
    }
    Database::close();
    return 0;
}
