// Statements that store a RecordSet's changes: built from the table descriptor, every value bound.
#include "RecordSet.h"
#include "Database.h"
#include "DbError.h"
#include "LookupCache.h"
#include "SqlErrors.h"

#include <QDate>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>

namespace {

void run(QSqlQuery &q, const QString &sql, const QList<QVariant> &binds, const TableDef *writes = nullptr)
{
    // The server prepares the statement, and already that waits for a table lock.
    const DbWait::Scope waiting;
    if (!q.prepare(sql))
        SqlErrors::raise(q.lastError());
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec()) {
        if (writes)
            SqlErrors::raiseWrite(q.lastError(), writes);
        SqlErrors::raise(q.lastError());
    }
}

// A text longer than its column is refused here, in words, on both engines alike (the engines
// refuse it too, but PostgreSQL's refusal does not say which column).
void checkWidth(const TableDef *table, const QString &column, ColType type, const QVariant &value)
{
    if (type != ColType::Text || value.isNull() || !table)
        return;
    const ColumnDef *def = table->column(column);
    if (!def || def->width <= 0)
        return;
    const QString text = value.toString();
    // Characters as the engines count them: a pair of UTF-16 surrogates is one.
    if (text.size() > def->width && text.toUcs4().size() > def->width)
        throw DbConstraintError(DbConstraintError::Kind::TooLong, table->name, def->name, def->width);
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
        checkWidth(m_table, col.name, col.type, values[c]);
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
    run(q, sql, binds, m_table);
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

// Whether a value means "nothing stored": the engine's NULL comes back as an empty variant, a
// value taken from an input may be a null text or an invalid day (both are bound as NULL).
bool isNothing(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate:
        return !static_cast<const QDate *>(v.constData())->isValid();
    default:
        return false;
    }
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool none = isNothing(a);
    if (none || isNothing(b))
        return none == isNothing(b);
    return a == b;
}

} // namespace

QList<QVariant> RecordSet::keyOf(int row) const
{
    QList<QVariant> key;
    for (const QString &k : keyColumns()) {
        const int c = fieldIndex(k);
        if (c < 0 || c >= m_dataCount)
            throw DbError(QStringLiteral("数据集 %1 缺少关键字段 %2").arg(objectName(), k));
        key << stored(row, c);
    }
    return key;
}

int RecordSet::rowOfKey(const QList<QVariant> &key) const
{
    if (keyColumns().isEmpty() || key.size() != keyColumns().size())
        return -1;
    QList<int> columns;
    for (const QString &k : keyColumns()) {
        const int c = fieldIndex(k);
        if (c < 0 || c >= m_dataCount)
            return -1;
        columns << c;
    }
    if (m_windowed) {
        const int held = cachedRowOfKey(key);
        return held >= 0 ? held : positionOfKey(key);
    }
    for (int r = 0; r < m_rowCount; ++r) {
        bool same = true;
        for (int i = 0; i < columns.size() && same; ++i)
            same = sameValue(stored(r, columns[i]), key[i]);
        if (same)
            return r;
    }
    return -1;
}

// WHERE over the key columns; binds appended to `binds`.
QString RecordSet::keyWhere(const QList<QVariant> &key, QList<QVariant> &binds) const
{
    const SqlDialect &d = Database::dialect();
    QStringList parts;
    for (int i = 0; i < key.size(); ++i) {
        const ColumnDef *def = m_table->column(m_table->key[i]);
        if (isNothing(key[i])) {
            parts << d.ident(def->name) + QStringLiteral(" IS NULL");
        } else {
            parts << d.ident(def->name) + QStringLiteral(" = ?");
            binds << d.toDb(key[i], def->type);
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

// The row of a key as it is stored now: per data column of the table, the value as the driver
// gave it (raw) and as this set holds values (held); other columns stay empty. false when no
// row has the key.
bool RecordSet::readStored(const QList<QVariant> &key, QList<QVariant> *raw, QList<QVariant> *held) const
{
    const SqlDialect &d = Database::dialect();
    QStringList cols;
    QList<int> at;
    for (int c = 0; c < m_dataCount; ++c) {
        if (m_columns[c].writable) {
            cols << d.ident(m_columns[c].name);
            at << c;
        }
    }
    QList<QVariant> binds;
    const QString where = keyWhere(key, binds);
    QSqlQuery q(Database::connection());
    q.setForwardOnly(true);
    d.prepareExactRead(q);
    run(q, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(cols.join(QLatin1Char(',')), m_table->name, where), binds);
    if (!q.next())
        return false;
    *raw = QList<QVariant>(m_dataCount);
    *held = QList<QVariant>(m_dataCount);
    for (int i = 0; i < at.size(); ++i) {
        const Column &col = m_columns[at[i]];
        QVariant v = q.value(i);
        if (v.isNull())
            v = QVariant();
        (*raw)[at[i]] = v;
        (*held)[at[i]] = col.typed ? SqlDialect::fromDb(v, col.type) : v;
    }
    return true;
}

void RecordSet::throwConflict(int row) const
{
    const QList<QVariant> key = keyOf(row);
    QList<QVariant> raw;
    QList<QVariant> held;
    const bool exists = readStored(key, &raw, &held);
    QPointer<RecordSet> self(const_cast<RecordSet *>(this));
    throw RecordConflict(exists ? RecordConflict::Kind::Changed : RecordConflict::Kind::Deleted, [self, key] {
        if (self)
            self->reread(key);
    });
}

// WHERE that finds the row only while it holds every value of the table's columns as this set
// read them; throws RecordConflict when it no longer does. The comparison is made twice: here,
// on the values as the set holds them (so a refusal names what happened), and by the statement
// itself on the values as the engine gave them back, so that a change made in between is
// caught too. Comparing all columns read, not only the written ones, keeps a save from
// putting a stale form on top of someone else's change to a neighbouring field.
QString RecordSet::unchangedWhere(int row, QList<QVariant> &binds) const
{
    const SqlDialect &d = Database::dialect();
    const QList<QVariant> key = keyOf(row);
    QList<QVariant> raw;
    QList<QVariant> held;
    if (!readStored(key, &raw, &held))
        throwConflict(row);
    for (int c = 0; c < m_dataCount; ++c)
        if (m_columns[c].writable && !sameValue(held[c], stored(row, c)))
            throwConflict(row);
    QString where = keyWhere(key, binds);
    for (int c = 0; c < m_dataCount; ++c) {
        if (!m_columns[c].writable)
            continue;
        const QString name = d.ident(m_columns[c].name);
        if (isNothing(raw[c])) {
            where += QStringLiteral(" AND ") + name + QStringLiteral(" IS NULL");
        } else {
            where += QStringLiteral(" AND ") + d.sameAs(name);
            binds << d.exactBind(raw[c]);
        }
    }
    return where;
}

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
        checkWidth(m_table, col.name, col.type, values[c]);
        sets << d.ident(col.name) + QStringLiteral(" = ?");
        binds << d.toDb(values[c], col.type);
    }
    if (sets.isEmpty())
        return;
    for (const QString &k : m_table->key)
        if (fieldIndex(k) < 0 || fieldIndex(k) >= m_dataCount)
            throw DbError(QStringLiteral("数据集 %1 缺少关键字段 %2，不能保存").arg(objectName(), k));
    const QString where = unchangedWhere(row, binds);
    QSqlQuery q(Database::connection());
    run(q, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_table->name, sets.join(QLatin1Char(',')), where), binds,
        m_table);
    if (q.numRowsAffected() == 0)
        throwConflict(row);
}

void RecordSet::writeDelete(int row)
{
    requireWritable();
    for (const QString &k : m_table->key)
        if (fieldIndex(k) < 0 || fieldIndex(k) >= m_dataCount)
            throw DbError(QStringLiteral("数据集 %1 缺少关键字段 %2，不能删除").arg(objectName(), k));
    QList<QVariant> binds;
    const QString where = unchangedWhere(row, binds);
    QSqlQuery q(Database::connection());
    run(q, QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table->name, where), binds, m_table);
    if (q.numRowsAffected() == 0)
        throwConflict(row);
}

void RecordSet::reread(const QList<QVariant> &key)
{
    requireWritable();
    // A row not held here is read fresh when it is shown.
    const int row = m_windowed ? cachedRowOfKey(key) : rowOfKey(key);
    if (row < 0 || (row == m_current && m_state == State::Insert))
        return;
    QList<QVariant> raw;
    QList<QVariant> held;
    if (!readStored(key, &raw, &held)) {
        dropRow(row);
        LookupCache::instance().invalidate(m_table->name);
        return;
    }
    const bool editing = row == m_current && m_state == State::Edit;
    QList<int> shown; // columns of the current record whose value as shown changes
    for (int c = 0; c < m_dataCount; ++c) {
        if (!m_columns[c].writable)
            continue;
        const QVariant was = stored(row, c);
        if (sameValue(was, held[c]))
            continue;
        setStored(row, c, held[c]);
        // What the user changed stays as typed; the rest shows what is stored now.
        if (editing && !sameValue(m_pending[c], was))
            continue;
        if (editing)
            m_pending[c] = held[c];
        shown << c;
    }
    if (editing) {
        bool modified = false;
        for (int c = 0; c < m_dataCount && !modified; ++c)
            modified = m_columns[c].writable && !sameValue(m_pending[c], stored(row, c));
        setModified(modified);
    }
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    if (row == m_current)
        for (int c : std::as_const(shown))
            emit valueChanged(c);
    LookupCache::instance().invalidate(m_table->name);
}
