#include "Sql.h"
#include "Database.h"
#include "DbError.h"

#include <QSqlError>

namespace Sql {

QSqlQuery exec(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q(Database::connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(q.lastError().text());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        throw DbError(q.lastError().text());
    return q;
}

QVariant scalar(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q = exec(sql, params);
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
    if (!db.transaction())
        throw DbError(db.lastError().text());
}

TransactionGuard::~TransactionGuard()
{
    if (!m_done)
        Database::connection().rollback();
}

void TransactionGuard::commit()
{
    QSqlDatabase db = Database::connection();
    if (!db.commit()) {
        const QString err = db.lastError().text();
        db.rollback();
        m_done = true;
        throw DbError(err);
    }
    m_done = true;
}
