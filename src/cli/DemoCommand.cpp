/*
 * Implements "demo": it checks --customers and --seed, opens the program database, writes the demo
 * data, builds the search index and prints how long it took and how many records of each kind were
 * written. Call errors exit 2 before the database is touched; database errors exit 1.
 */
#include "CliCommon.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "maintenance/DemoData.h"
#include "search/SearchIndex.h"

#include <QElapsedTimer>

namespace Cli {

int runDemo(QStringList args)
{
    QString customersText, seedText;
    bool customersGiven = false, seedGiven = false;
    if (!takeValue(args, QStringLiteral("--customers"), &customersText, &customersGiven)
        || !takeValue(args, QStringLiteral("--seed"), &seedText, &seedGiven))
        return Exit::Usage;
    if (!args.isEmpty()) {
        err(QStringLiteral("demo: 未知参数：%1").arg(args.join(QLatin1Char(' '))));
        return Exit::Usage;
    }
    DemoData::Options options;
    bool ok = false;
    // toInt fails on non-numbers, so "abc", "0" and "-3" are all refused here, as is a missing
    // option.
    options.customers = customersText.toInt(&ok);
    if (!customersGiven || !ok || options.customers < 1) {
        err(QStringLiteral("demo: 需要 --customers N（N 为正整数）"));
        return Exit::Usage;
    }
    if (seedGiven) {
        // The seed is parsed only when given; otherwise the options keep their own default.
        options.seed = seedText.toULongLong(&ok);
        if (!ok) {
            err(QStringLiteral("demo: --seed 需要非负整数：%1").arg(seedText));
            return Exit::Usage;
        }
    }

    const QString location = openProgramDatabase();
    if (location.isNull())
        return Exit::Failed;
    QElapsedTimer timer;
    timer.start();
    DemoData::Counts c;
    // Both steps sit in one try, so a failure in either is reported and the database is still
    // closed before exiting.
    try {
        c = DemoData::generate(options);
        // The search box's pinyin, so that the first search does not have to wait for it.
        SearchIndex::catchUp();
    } catch (const DbError &e) {
        err(QStringLiteral("演示数据没有写入：%1").arg(e.message()));
        Database::close();
        return Exit::Failed;
    }
    Database::close();
    // Elapsed milliseconds shown as seconds with one decimal, e.g. 12345 ms gives "12.3".
    out(QStringLiteral("演示数据已写入 %1（%2 秒）").arg(Database::describe(location)).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    out(QStringLiteral("客户 %1，联系人 %2，业务 %3，业务子项 %4，业务员 %5，日程安排 %6，客户接触 %7，其他资料 %8，新用户 %9")
            .arg(c.customers).arg(c.contacts).arg(c.operations).arg(c.details).arg(c.salespeople).arg(c.plans)
            .arg(c.contactRecords).arg(c.addInfo).arg(c.users));
    return Exit::Ok;
}

} // namespace Cli
