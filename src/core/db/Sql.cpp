/*
 * Runs one-off statements on the program's connection and turns engine failures into exceptions
 * through `SqlErrors::raise`. `TransactionGuard` opens a transaction when it is constructed and
 * rolls it back in its destructor unless `commit()` ran first.
 */
#include "Sql.h"
#include "Database.h"
#include "DbError.h"
#include "SqlErrors.h"

#include <QSqlError>

namespace Sql {

QSqlQuery exec(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q(Database::connection());
    // Rows can be read only once, in order; `scalar` and `exists` call `next()` just once.
    q.setForwardOnly(true);
    // The server prepares the statement, and already that waits for a table lock.
    const DbWait::Scope waiting;
    if (!q.prepare(sql))
        SqlErrors::raise(q.lastError());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        SqlErrors::raise(q.lastError());
    return q;
}

QVariant scalar(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q = exec(sql, params);
    // No row gives an invalid QVariant.
    return q.next() ? q.value(0) : QVariant();
}

bool exists(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q = exec(sql, params);
    return q.next();
}

} // namespace Sql

TransactionGuard::TransactionGuard()
{
    QSqlDatabase db = Database::connection();
    // Throwing here means no guard exists, so no rollback will run for it.
    if (!db.transaction())
        SqlErrors::raise(db.lastError());
}

TransactionGuard::~TransactionGuard()
{
    if (!m_done)
        Database::connection().rollback();
}

void TransactionGuard::commit()
{
    QSqlDatabase db = Database::connection();
    const DbWait::Scope waiting;
    if (!db.commit()) {
        const QSqlError err = db.lastError();
        db.rollback();
        // Set before throwing so the destructor does not roll back a second time.
        m_done = true;
        SqlErrors::raise(err);
    }
    m_done = true;
}
