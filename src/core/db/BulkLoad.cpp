/*
 * Suspends the secondary indexes and triggers of tables during a large write and rebuilds them
 * afterwards. On SQLite it also enlarges the page cache and, when it can, switches a WAL journal
 * to DELETE for the load. The constructor records each connection setting it changes, and the
 * destructor writes them back. suspend() records each dropped index's CREATE statement and each
 * suspended trigger, so restoreIndexes() and restoreTriggers() can replay them. Schema statements
 * go through run(), which executes them unprepared and raises a DbError on failure.
 */
#include "BulkLoad.h"
#include "Database.h"
#include "Sql.h"
#include "SqlErrors.h"

#include "session/WorkProgress.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Not prepared: the server prepares no DDL.
void run(const QString &sql)
{
    QSqlQuery q(Database::connection());
    // The scope object lives until exec has returned, so it covers exactly the time spent waiting
    // on the statement.
    const DbWait::Scope waiting;
    if (!q.exec(sql))
        SqlErrors::raise(q.lastError());
}

// Asked on every call from the current connection's dialect, so it follows whichever connection is
// open.
bool isPostgres() { return Database::dialect().isPostgres(); }

} // namespace

// Anything that is not PostgreSQL counts as SQLite. With tuneConnection false nothing is changed
// here, and the destructor restores nothing.
BulkLoad::BulkLoad(bool tuneConnection, int cacheKiB) : m_sqlite(!isPostgres()), m_tuned(tuneConnection)
{
    if (!m_sqlite || !m_tuned)
        return;
    // Kept exactly as read, sign included, so the destructor writes back the same value in the
    // same unit. With the default cacheKiB 262144 the statement becomes cache_size=-262144, and a
    // negative value is a size in KiB (256 MiB).
    m_cacheSize = Sql::scalar(QStringLiteral("PRAGMA cache_size")).toInt();
    // The index pages of a large load stay in memory instead of being written and read back.
    Sql::exec(QStringLiteral("PRAGMA cache_size=-%1").arg(cacheKiB));
    // Only when no other connection has the file open; otherwise the load goes through the WAL.
    // Asked without waiting: another workstation's connection makes it busy, not slow.
    const QString before = Sql::scalar(QStringLiteral("PRAGMA journal_mode")).toString().toLower();
    // Only a WAL journal is switched. Otherwise m_journal stays empty and the destructor leaves
    // the journal mode alone.
    if (before == QLatin1String("wal")) {
        const QString busy = Sql::scalar(QStringLiteral("PRAGMA busy_timeout")).toString();
        QSqlQuery q(Database::connection());
        // With no busy wait, the switch fails at once while another connection holds the file,
        // instead of blocking.
        q.exec(QStringLiteral("PRAGMA busy_timeout=0"));
        // journal_mode answers with the mode in force afterwards. m_journal is set only when that
        // mode really is "delete", so the destructor reverts only a switch that happened.
        if (q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.next()
            && q.value(0).toString().toLower() == QLatin1String("delete"))
            m_journal = before;
        q.finish();
        q.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(busy.toInt()));
    }
}

// Uses a plain query whose results are not checked, unlike run(), so nothing is raised from here.
BulkLoad::~BulkLoad()
{
    if (!m_sqlite || !m_tuned)
        return;
    QSqlQuery q(Database::connection());
    q.exec(QStringLiteral("PRAGMA cache_size=%1").arg(m_cacheSize));
    if (!m_journal.isEmpty())
        q.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(m_journal));
}

namespace {

// name, CREATE INDEX statement. Unique indexes stay: they check the rows as they go in.
QList<QPair<QString, QString>> secondaryIndexes(const QString &table)
{
    // Lists indexes that are neither unique nor primary, sorted by name. On SQLite the sql IS NOT
    // NULL test leaves out the indexes the engine creates automatically, which have no statement
    // to replay.
    QSqlQuery q = isPostgres()
        ? Sql::exec(QStringLiteral("SELECT c.relname, pg_get_indexdef(i.indexrelid) FROM pg_index i "
                                   "JOIN pg_class c ON c.oid = i.indexrelid WHERE i.indrelid = to_regclass(:t) "
                                   "AND NOT i.indisunique AND NOT i.indisprimary ORDER BY c.relname"),
                    {{QStringLiteral(":t"), table}})
        : Sql::exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = :t COLLATE NOCASE "
                                   "AND sql IS NOT NULL AND upper(sql) NOT LIKE 'CREATE UNIQUE%' ORDER BY name"),
                    {{QStringLiteral(":t"), table}});
    QList<QPair<QString, QString>> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

} // namespace

void BulkLoad::suspend(const QStringList &tables, const QList<Trigger> &triggers)
{
    for (const QString &table : tables) {
        for (const auto &[name, sql] : secondaryIndexes(table)) {
            // Recorded only after the drop succeeds. If run() throws, the index stays in place and
            // is never rebuilt twice.
            run(QStringLiteral("DROP INDEX %1").arg(name));
            m_indexes.append({table, sql});
        }
    }
    for (const Trigger &t : triggers) {
        if (m_sqlite) {
            // The definition is read before the drop, because restoreTriggers() replays exactly
            // this text.
            const QString sql = Sql::scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = :n "
                                                           "COLLATE NOCASE AND tbl_name = :t COLLATE NOCASE"),
                                            {{QStringLiteral(":n"), t.name}, {QStringLiteral(":t"), t.table}})
                                    .toString();
            if (sql.isEmpty())
                continue; // an older schema without it
            run(QStringLiteral("DROP TRIGGER %1").arg(t.name));
            m_triggers.append({t, sql});
        } else {
            // Disabled rather than dropped: the function and the trigger stay exactly as they are.
            if (!Sql::exists(QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgrelid = to_regclass(:t) AND tgname = lower(:n) "
                                            "AND tgenabled <> 'D'"),
                             {{QStringLiteral(":t"), t.table}, {QStringLiteral(":n"), t.name}}))
                continue;
            run(QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER %2").arg(t.table, t.name));
            // The statement is empty here, because enabling again needs only the table and the
            // name.
            m_triggers.append({t, QString()});
        }
    }
}

void BulkLoad::restoreIndexes(const QStringList &tables)
{
    WorkProgress progress(QStringLiteral("正在建立索引"), QStringLiteral("个"));
    int done = 0;
    // Entries of other tables stay in the list. For example, after suspend({"A","B"}), calling
    // restoreIndexes({"A"}) rebuilds A's indexes, and a later restoreIndexes() rebuilds only B's.
    for (auto it = m_indexes.begin(); it != m_indexes.end();) {
        if (!tables.isEmpty() && !tables.contains(it->first, Qt::CaseInsensitive)) {
            ++it;
            continue;
        }
        run(it->second);
        // Erased right after its rebuild succeeds. If a later statement throws, the indexes
        // already rebuilt are not run again on the next call.
        it = m_indexes.erase(it);
        progress.done(++done);
    }
}

void BulkLoad::restoreTriggers()
{
    // Replayed in the order they were suspended. The list is cleared only after every statement
    // succeeds.
    for (const auto &[t, sql] : std::as_const(m_triggers))
        run(m_sqlite ? sql : QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER %2").arg(t.table, t.name));
    m_triggers.clear();
}
