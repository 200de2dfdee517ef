#include "LookupCache.h"
#include "Database.h"
#include "DbError.h"
#include "SqlErrors.h"
#include "Schema.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {
QString mapKey(const QString &table, const QString &code, const QString &name)
{
    return (table + QLatin1Char('|') + code + QLatin1Char('|') + name).toLower();
}
}

LookupCache &LookupCache::instance()
{
    static LookupCache *cache = [] {
        auto *c = new LookupCache; // lives for the process; never torn down mid-exit
        // Emptied while the connection is still there: inputs refill themselves at once, and
        // must not do so inside the connection's removal (see Database::close).
        Database::onClosing([c] {
            c->clear();
            c->m_driver = nullptr;
        });
        return c;
    }();
    return *cache;
}

void LookupCache::watchConnection()
{
    QSqlDriver *driver = Database::connection().driver();
    if (driver == m_driver.data())
        return;
    // Maps read over an earlier connection describe another database. Noted before clearing:
    // inputs answering the clear read maps again, which must not clear anew.
    const bool stale = !m_maps.isEmpty() || m_driver.isNull();
    m_driver = driver;
    if (stale)
        clear();
}

std::shared_ptr<const LookupCache::Map> LookupCache::map(const QString &sourceTable, const QString &codeColumn,
                                                         const QString &nameColumn)
{
    watchConnection();
    const QString key = mapKey(sourceTable, codeColumn, nameColumn);
    auto it = m_maps.constFind(key);
    if (it != m_maps.constEnd())
        return it.value();

    const TableDef *table = Schema::table(sourceTable);
    if (!table || !table->column(codeColumn) || !table->column(nameColumn))
        throw DbError(QStringLiteral("未知的查找来源：%1.%2/%3").arg(sourceTable, codeColumn, nameColumn));
    const ColType nameType = table->column(nameColumn)->type;
    const SqlDialect &d = Database::dialect();
    QSqlQuery q(Database::connection());
    q.setForwardOnly(true);
    // Identifiers come from the schema, never from a user.
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3")
                            .arg(d.ident(table->canonicalName(codeColumn)), d.ident(table->canonicalName(nameColumn)),
                                 table->name);
    if (!q.exec(sql))
        SqlErrors::raise(q.lastError());
    auto result = std::make_shared<Map>();
    while (q.next()) {
        const QVariant code = q.value(0);
        if (code.isNull())
            continue;
        // The first row of a code decides, as a search by code would find it.
        const QString text = code.toString();
        if (!result->contains(text))
            result->insert(text, SqlDialect::fromDb(q.value(1), nameType));
    }
    std::shared_ptr<const Map> shared = std::move(result);
    m_maps.insert(key, shared);
    return shared;
}

QVariant LookupCache::name(const QString &sourceTable, const QString &codeColumn, const QString &nameColumn,
                           const QVariant &code)
{
    if (code.isNull())
        return QVariant();
    return map(sourceTable, codeColumn, nameColumn)->value(code.toString());
}

void LookupCache::invalidate(const QString &sourceTable)
{
    const QString prefix = sourceTable.toLower() + QLatin1Char('|');
    bool any = false;
    for (auto it = m_maps.begin(); it != m_maps.end();) {
        if (it.key().startsWith(prefix)) {
            it = m_maps.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    ++m_generation;
    // Sets holding names read with their rows (large lists) listen too, map or no map.
    Q_UNUSED(any);
    emit invalidated(sourceTable);
}

void LookupCache::clear()
{
    m_maps.clear();
    ++m_generation;
    emit invalidated(QString());
}
