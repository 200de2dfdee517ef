// Times the duplicate keys on generated demo data (SQLite): building the keys of every customer
// once (what the first look-up after the schema step does), the look-up a new customer's "保存"
// makes, against the same indexed statements run bare on the same connection, and the list of
// all groups of the "重复客户" window.
//   bench_duplicates [--customers N] [--repeat R]
#include "BenchSupport.h"

#include "db/Database.h"
#include "db/Sql.h"
#include "duplicates/DuplicateIndex.h"
#include "duplicates/DuplicateKeys.h"
#include "maintenance/DemoData.h"
#include "security/OwnerFilter.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Bench::Options options = Bench::parseOptions(argc, argv, 50);
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    if (!Bench::createDatabase("bench_duplicates", appDir))
        return 1;
    DemoData::generate({options.customers, 20240501, {}});
    QSqlDatabase db = Database::connection();
    // The generator builds the keys itself; marked again, every key is built by the catch-up as
    // after an import that bypassed the program.
    Sql::exec(QStringLiteral("INSERT INTO qxrDupDirty (CustID) SELECT CustId FROM tblCustomers"));

    const double fill = Bench::timeMs([&] { Bench::sink += DuplicateIndex::catchUp(db); });
    const int keys = Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM qxrDupKey")).toInt();

    // New customers that look like stored ones: the name and number of every 97th customer.
    QList<QPair<QString, QStringList>> probes;
    {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustName, Telephone, MainTelephone FROM tblCustomers ORDER BY CustId"));
        for (int i = 0; q.next(); ++i)
            if (i % 97 == 0)
                probes << qMakePair(q.value(0).toString(), QStringList{q.value(1).toString(), q.value(2).toString()});
    }
    std::vector<double> ours, bare;
    QSqlQuery raw(db);
    raw.prepare(QStringLiteral("SELECT c.CustId, c.CustName, c.Telephone, c.MainTelephone, c.SUser FROM qxrDupKey k "
                               "JOIN tblCustomers c ON c.CustId = k.CustID WHERE k.KeyKind = ? AND k.KeyValue = ?"));
    for (int r = 0; r < options.repeat; ++r) {
        const auto &p = probes.at(r % probes.size());
        ours.push_back(Bench::timeMs([&] {
            Bench::sink += DuplicateIndex::likelyDuplicates(db, p.first, p.second).size();
        }));
        // The same indexed look-ups, keys made beforehand, without the catch-up or the merging.
        QList<QPair<QString, QString>> keysOf{{QStringLiteral("N"), DuplicateKeys::companyName(p.first)}};
        for (const QString &f : p.second)
            for (const QString &n : DuplicateKeys::phones(f))
                keysOf << qMakePair(QStringLiteral("P"), n);
        bare.push_back(Bench::timeMs([&] {
            for (const auto &k : keysOf) {
                raw.bindValue(0, k.first);
                raw.bindValue(1, k.second);
                raw.exec();
                while (raw.next())
                    Bench::sink += raw.value(0).toString().size();
            }
        }));
    }
    int groups = 0;
    const double listing = Bench::timeMs([&] {
        groups = int(DuplicateIndex::groups(db, ListRowOwnerFilter(QStringLiteral("Admin"), true)).size());
    });
    std::printf("customers %d, keys %d\n", options.customers, keys);
    std::printf("building every key once        %9.1f ms\n", fill);
    std::printf("look-up on save (median)       %9.3f ms   bare statements %7.3f ms   ratio %.2f\n",
                Bench::median(ours), Bench::median(bare), Bench::median(ours) / std::max(0.001, Bench::median(bare)));
    std::printf("all groups (%6d groups)      %9.1f ms\n", groups, listing);
    raw = QSqlQuery();
    Database::close();
    return 0;
}
