#pragma once
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// One-off statements on the program's connection with bound parameters (the scratch query of
// delete checks and totals). Values are bound, never pasted into the text. Failures throw DbError.
namespace Sql {

QSqlQuery exec(const QString &sql, const QVariantMap &params = {});
QVariant scalar(const QString &sql, const QVariantMap &params = {});
bool exists(const QString &sql, const QVariantMap &params = {}); // the statement returns a row

} // namespace Sql

// Commits at the end of its scope only when commit() was called; any other exit (an error
// thrown, an early return) rolls back, so a multi-row change is all or nothing.
class TransactionGuard
{
public:
    TransactionGuard();
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;
    void commit();

private:
    bool m_done = false;
};
