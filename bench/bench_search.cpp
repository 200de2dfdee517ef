// Times the search box: keystrokes typed into it on demo data (each prefix of a customer name,
// of a name's pinyin initials and full spelling, of a contact's mobile number and e-mail), each
// as the box runs it (the bounded pinyin catch-up, then the grouped search under the owner
// rule), against the same statements run by the engine's own tool on the same file (sqlite3, or
// psql with --server), the tool's times including its start. Also times filling the pinyin of
// every row after the demo data went in.
//   bench_search [--customers N] [--repeat R] [--server postgresql://...]
#include "BenchSupport.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/InitialData.h"
#include "db/Sql.h"
#include "maintenance/DemoData.h"
#include "search/SearchIndex.h"
#include "security/OwnerFilter.h"
#include "session/AppPaths.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// The statements of a search with their values written in, for the tool.
QString inlined(const QList<SearchIndex::Statement> &plan)
{
    QStringList out;
    for (const SearchIndex::Statement &st : plan)
        out << Bench::withValues(st.sql, st.params);
    return out.join(QStringLiteral(";\n")) + QLatin1Char(';');
}

QStringList column(const QString &sql)
{
    QStringList out;
    QSqlQuery q = Sql::exec(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Each prefix of each sample, one character more per keystroke, at most maxLen.
QStringList keystrokes(const QStringList &samples, int maxLen)
{
    QStringList out;
    for (const QString &s : samples)
        for (int i = 1; i <= qMin<int>(s.size(), maxLen); ++i)
            out << s.left(i);
    return out;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace Bench;
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress shows when redirected
    const Options options = parseOptions(argc, argv, 3);
    QCoreApplication app(argc, argv);
    const bool server = !options.server.isEmpty();
    const QString tool = server ? findPsql("bench_search", options.server) : findSqlite3("bench_search");
    if (tool.isEmpty())
        return 1;
    QTemporaryDir dir;
    const QString serverDb = server ? serverDatabaseName() : QString();
    const auto finish = [&](int rc) {
        if (server)
            dropServerDatabase("bench_search", tool, options.server, serverDb);
        else
            Database::close();
        return rc;
    };
    if (server ? !createServerDatabase("bench_search", tool, dir.path(), options.server, serverDb)
               : !createDatabase("bench_search", dir.path()))
        return finish(1);
    const QString location = server ? serverDatabaseUri(options.server, serverDb) : AppPaths::defaultDatabaseFile();
    try {
        InitialData::seed(QString());
        const double genMs = timeMs([&] { DemoData::generate({options.customers, 1, {}}); });
        std::printf("demo data: %d customers in %.1f s; index: %s\n", options.customers, genMs / 1000,
                    qPrintable(SearchIndex::indexKind()));
        int filled = 0;
        const double pinyinMs = timeMs([&] { filled = SearchIndex::catchUp(); });
        std::printf("pinyin of %d rows filled in %.1f s\n", filled, pinyinMs / 1000);
        Session::setCurrentUserId(QStringLiteral("Admin"));

        // Samples spread over the table, the same on every run.
        auto spread = [&](const QString &kind, const QString &col) {
            const int n = Sql::scalar(QStringLiteral("SELECT count(*) FROM qxrSearch WHERE kind = '%1'").arg(kind)).toInt();
            QStringList out;
            for (int i = 0; i < 10; ++i)
                out << column(QStringLiteral("SELECT %1 FROM qxrSearch WHERE kind = '%2' AND %1 IS NOT NULL ORDER BY code "
                                             "LIMIT 1 OFFSET %3")
                                  .arg(col, kind)
                                  .arg(qint64(n) * (2 * i + 1) / 20));
            return out;
        };
        QStringList initials, full;
        for (const QString &p : spread(QStringLiteral("C"), QStringLiteral("pinyin"))) {
            full << p.section(QLatin1Char(' '), 0, 0);
            initials << p.section(QLatin1Char(' '), 1, 1);
        }
        QStringList emails;
        for (const QString &e : spread(QStringLiteral("L"), QStringLiteral("email")))
            emails << e.section(QLatin1Char('@'), 0, 0);
        struct Group {
            const char *name;
            QStringList keys;
            QString user; // empty: administrator
        };
        const QStringList names = spread(QStringLiteral("C"), QStringLiteral("name"));
        const QList<Group> groups = {
            {"customer name (han)", keystrokes(names, 8), {}},
            {"pinyin initials", keystrokes(initials, 6), {}},
            {"pinyin full", keystrokes(full, 10), {}},
            {"contact mobile", keystrokes(spread(QStringLiteral("L"), QStringLiteral("phone")), 8), {}},
            {"contact e-mail", keystrokes(emails, 8), {}},
            {"name, owner rule", keystrokes(names, 8), QStringLiteral("zhangwei")},
        };

        std::printf("%-22s %6s %9s %9s %9s %9s %7s\n", "keystrokes of", "keys", "ours med", "ours p90",
                    server ? "psql med" : "sqlite3 med", "hits", "ratio");
        std::vector<double> allOurs, allRatios;
        for (const Group &g : groups) {
            std::vector<double> ours, theirs, ratios;
            qint64 hits = 0;
            for (const QString &key : g.keys) {
                SearchIndex::Query q;
                q.text = key;
                q.owner = ListRowOwnerFilter(g.user.isEmpty() ? QStringLiteral("Admin") : g.user, g.user.isEmpty());
                std::vector<double> o, t;
                const QString statement = inlined(SearchIndex::plan(q));
                for (int r = 0; r < options.repeat; ++r) {
                    o.push_back(timeMs([&] {
                        SearchIndex::catchUp(500);
                        hits = SearchIndex::search(q).size();
                    }));
                    const double ms = server ? psqlMs(tool, location, statement) : sqliteMs(tool, location, statement);
                    if (ms < 0)
                        throw DbError(QStringLiteral("tool failed on: ") + statement);
                    t.push_back(ms);
                }
                const double om = median(o), tm = median(t);
                ours.push_back(om);
                theirs.push_back(tm);
                ratios.push_back(om / tm);
                allOurs.push_back(om);
                allRatios.push_back(om / tm);
                sink = sink + hits;
            }
            std::printf("%-22s %6d %9.2f %9.2f %9.2f %9lld %7.2f\n", g.name, int(g.keys.size()), median(ours),
                        percentile(ours, 0.9), median(theirs), (long long)hits, median(ratios));
        }
        std::printf("all keystrokes: median %.2f ms, p90 %.2f ms, max %.2f ms; median ratio %.2f\n", median(allOurs),
                    percentile(allOurs, 0.9), percentile(allOurs, 1.0), median(allRatios));
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench_search: %s\n", qPrintable(e.message()));
        return finish(1);
    }
    return finish(0);
}
