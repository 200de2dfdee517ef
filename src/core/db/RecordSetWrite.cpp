// Statements that store a RecordSet's changes: built from the table descriptor, every value bound.
#include "RecordSet.h"
#include "Database.h"
#include "DbError.h"
#include "SqlErrors.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

void run(QSqlQuery &q, const QString &sql, const QList<QVariant> &binds)
{
    // The server prepares the statement, and already that waits for a table lock.
    const DbWait::Scope waiting;
    if (!q.prepare(sql))
        SqlErrors::raise(q.lastError());
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        SqlErrors::raise(q.lastError());
}

} // namespace

void RecordSet::writeInsert(QList<QVariant> &values)
{
    requireWritable();
    const SqlDialect &d = Database::dialect();
    QStringList cols;
    QStringList marks;
    QList<QVariant> binds;
    int autoIndex = -1;
    for (int c = 0; c < m_dataCount; ++c) {
        const Column &col = m_columns[c];
        if (!col.writable)
            continue;
        if (col.type == ColType::AutoNumber) {
            autoIndex = c;
            continue;
        }
        cols << d.ident(col.name);
        marks << QStringLiteral("?");
        binds << d.toDb(values[c], col.type);
    }
    QString sql = cols.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table->name)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(m_table->name, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // The auto-number is the engine's; read it back so the row can be found and edited again.
    const QString autoName = m_table->autoNumberColumn();
    if (!autoName.isEmpty() && d.isPostgres())
        sql += QStringLiteral(" RETURNING ") + d.ident(autoName);
    QSqlQuery q(Database::connection());
    run(q, sql, binds);
    if (autoName.isEmpty() || autoIndex < 0)
        return;
    QVariant id;
    if (d.isPostgres()) {
        if (q.next())
            id = q.value(0);
    } else {
        id = q.lastInsertId();
    }
    values[autoIndex] = SqlDialect::fromDb(id, ColType::AutoNumber);
}

namespace {

// WHERE over the key columns as the row was stored; binds appended to `binds`.
template <typename Stored>
QString keyCondition(const TableDef &table, const SqlDialect &d, Stored stored, QList<QVariant> &binds)
{
    QStringList parts;
    for (const QString &k : table.key) {
        const ColumnDef *def = table.column(k);
        const QVariant v = stored(k);
        if (v.isNull()) {
            parts << d.ident(def->name) + QStringLiteral(" IS NULL");
        } else {
            parts << d.ident(def->name) + QStringLiteral(" = ?");
            binds << d.toDb(v, def->type);
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

} // namespace

void RecordSet::writeUpdate(int row, const QList<QVariant> &values)
{
    requireWritable();
    const SqlDialect &d = Database::dialect();
    QStringList sets;
    QList<QVariant> binds;
    for (int c = 0; c < m_dataCount; ++c) {
        const Column &col = m_columns[c];
        if (!col.writable || col.type == ColType::AutoNumber)
            continue;
        const QVariant old = stored(row, c);
        if (old == values[c] && old.isNull() == values[c].isNull())
            continue;
        sets << d.ident(col.name) + QStringLiteral(" = ?");
        binds << d.toDb(values[c], col.type);
    }
    if (sets.isEmpty())
        return;
    for (const QString &k : m_table->key)
        if (fieldIndex(k) < 0 || fieldIndex(k) >= m_dataCount)
            throw DbError(QStringLiteral("数据集 %1 缺少关键字段 %2，不能保存").arg(objectName(), k));
    const QString where = keyCondition(*m_table, d, [&](const QString &k) { return stored(row, fieldIndex(k)); }, binds);
    QSqlQuery q(Database::connection());
    run(q, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_table->name, sets.join(QLatin1Char(',')), where), binds);
    if (q.numRowsAffected() == 0)
        throw DbError(QStringLiteral("该记录已被其他用户删除或修改，不能保存"));
}

void RecordSet::writeDelete(int row)
{
    requireWritable();
    for (const QString &k : m_table->key)
        if (fieldIndex(k) < 0 || fieldIndex(k) >= m_dataCount)
            throw DbError(QStringLiteral("数据集 %1 缺少关键字段 %2，不能删除").arg(objectName(), k));
    const SqlDialect &d = Database::dialect();
    QList<QVariant> binds;
    const QString where = keyCondition(*m_table, d, [&](const QString &k) { return stored(row, fieldIndex(k)); }, binds);
    QSqlQuery q(Database::connection());
    run(q, QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table->name, where), binds);
}
