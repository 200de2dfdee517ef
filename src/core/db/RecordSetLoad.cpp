// Reading rows into a RecordSet: the statement with its filter, master key and order, the
// column set, type conversion and the names shown beside codes.
#include "RecordSet.h"
#include "Database.h"
#include "DbError.h"
#include "LookupCache.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString MasterParam = QStringLiteral("qxr_master");

// Column spelling and type by name over the whole schema, for statement sets: the first table
// that has a column of that name decides (the same name has the same kind of value everywhere).
struct SchemaColumns {
    QHash<QString, const ColumnDef *> byName;
    SchemaColumns()
    {
        for (const TableDef &t : Schema::tables())
            for (const ColumnDef &c : t.columns)
                if (!byName.contains(c.name.toLower()))
                    byName.insert(c.name.toLower(), &c);
    }
};
const SchemaColumns &schemaColumns()
{
    static const SchemaColumns s;
    return s;
}

// Whether the statement has the placeholder :name (not merely a longer name starting with it).
bool usesParam(const QString &sql, const QString &name)
{
    const QString mark = QLatin1Char(':') + name;
    for (qsizetype at = sql.indexOf(mark, 0, Qt::CaseInsensitive); at >= 0;
         at = sql.indexOf(mark, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + mark.size();
        if (end >= sql.size() || !(sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
            return true;
    }
    return false;
}

void bindAll(QSqlQuery &q, const QString &sql, const QVariantMap &params)
{
    const SqlDialect &d = Database::dialect();
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString name = it.key().startsWith(QLatin1Char(':')) ? it.key().mid(1) : it.key();
        // An unused value would be bound to some other placeholder by position.
        if (!usesParam(sql, name))
            continue;
        QVariant v = it.value();
        // A day must reach the engine in the form the date columns hold.
        if (v.metaType().id() == QMetaType::QDate)
            v = d.toDb(v, ColType::Date);
        q.bindValue(QLatin1Char(':') + name, v);
    }
}

} // namespace

QString RecordSet::canonicalName(const QString &name) const
{
    const QString lower = name.toLower();
    if (m_table) {
        const QString c = m_table->canonicalName(name);
        if (!c.isEmpty())
            return c;
    }
    auto o = m_overrideNames.constFind(lower);
    if (o != m_overrideNames.constEnd())
        return o.value();
    auto s = schemaColumns().byName.constFind(lower);
    if (s != schemaColumns().byName.constEnd())
        return s.value()->name;
    return name;
}

ColType RecordSet::typeFor(const QString &name, bool *known) const
{
    const QString lower = name.toLower();
    *known = true;
    auto o = m_typeOverrides.constFind(lower);
    if (o != m_typeOverrides.constEnd())
        return o.value();
    if (m_table) {
        if (const ColumnDef *c = m_table->column(name))
            return c->type;
    }
    auto s = schemaColumns().byName.constFind(lower);
    if (s != schemaColumns().byName.constEnd())
        return s.value()->type;
    *known = false;
    return ColType::Text;
}

void RecordSet::setColumnsFromTable()
{
    QStringList names;
    for (const ColumnDef &c : m_table->columns)
        names << c.name;
    rebuildColumns(names);
}

void RecordSet::rebuildColumns(const QStringList &names)
{
    m_columns.clear();
    m_index.clear();
    for (const QString &raw : names) {
        Column c;
        c.name = canonicalName(raw);
        c.type = typeFor(c.name, &c.typed);
        c.writable = m_table && m_table->column(c.name);
        m_index.insert(c.name.toLower(), int(m_columns.size()));
        m_columns << c;
    }
    m_dataCount = int(m_columns.size());
    for (int i = 0; i < m_lookups.size(); ++i) {
        Lookup &l = m_lookups[i];
        l.keyIndex = m_index.value(l.def.keyColumn.toLower(), -1);
        l.map.reset();
        Column c;
        c.name = l.def.displayName;
        c.type = ColType::Text;
        const TableDef *src = Schema::table(l.def.sourceTable);
        if (src && src->column(l.def.nameColumn))
            c.type = src->column(l.def.nameColumn)->type;
        c.lookup = i;
        // A lookup never hides a real column of the same name.
        if (!m_index.contains(c.name.toLower()))
            m_index.insert(c.name.toLower(), int(m_columns.size()));
        m_columns << c;
    }
}

QString RecordSet::statementText(QVariantMap *params) const
{
    QStringList where;
    QString base;
    const SqlDialect &d = Database::dialect();
    if (!m_select.isEmpty()) {
        // The filter speaks of the statement's columns, so the statement becomes a derived table.
        base = QStringLiteral("SELECT * FROM (%1) qxr_q").arg(m_select);
        *params = m_selectParams;
    } else {
        QStringList cols;
        for (const ColumnDef &c : m_table->columns)
            cols << d.ident(c.name);
        base = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1Char(',')), m_table->name);
    }
    if (m_master)
        where << QStringLiteral("%1 = :%2").arg(d.ident(m_detailColumn), MasterParam);
    if (!m_filter.trimmed().isEmpty())
        where << QLatin1Char('(') + m_filter + QLatin1Char(')');
    for (auto it = m_filterParams.cbegin(); it != m_filterParams.cend(); ++it)
        params->insert(it.key(), it.value());
    QString sql = base;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!m_orderBy.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_orderBy;
    return sql;
}

void RecordSet::load(bool keepPosition)
{
    // Position to come back to: the key of the current row.
    QList<QVariant> oldKey;
    const int oldRow = m_current;
    if (keepPosition && m_table && m_current >= 0 && m_current < m_rowCount) {
        for (const QString &k : m_table->key)
            oldKey << value(m_current, k);
    }

    QVariant masterKey;
    const bool masterEmpty = m_master && (masterKey = masterValue()).isNull();

    QList<QVariant> values;
    int rows = 0;
    QStringList names;
    if (!masterEmpty) {
        QVariantMap params;
        const QString sql = statementText(&params);
        if (m_master)
            params.insert(MasterParam, masterKey);
        QSqlQuery q(Database::connection());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw DbError(q.lastError().text());
        bindAll(q, sql, params);
        if (!q.exec())
            throw DbError(q.lastError().text());
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            names << rec.fieldName(i);
        // Types of the columns of this result, looked up once.
        QList<ColType> types;
        QList<bool> typed;
        for (const QString &n : names) {
            bool known = false;
            types << typeFor(canonicalName(n), &known);
            typed << known;
        }
        const int n = int(names.size());
        const ColType *type = types.constData();
        const bool *known = typed.constData();
        values.reserve(qsizetype(n) * 1024);
        while (q.next()) {
            for (int c = 0; c < n; ++c) {
                QVariant v = q.value(c);
                if (!known[c] || v.isNull()) {
                    values.append(v.isNull() ? QVariant() : std::move(v));
                    continue;
                }
                const int id = v.metaType().id();
                switch (type[c]) {
                case ColType::Text:
                case ColType::Memo:
                    if (id == QMetaType::QString) {
                        values.append(std::move(v));
                        continue;
                    }
                    break;
                case ColType::Integer:
                case ColType::AutoNumber:
                    if (id == QMetaType::LongLong) {
                        values.append(std::move(v));
                        continue;
                    }
                    break;
                case ColType::Number:
                case ColType::Money:
                    if (id == QMetaType::Double) {
                        values.append(std::move(v));
                        continue;
                    }
                    break;
                default:
                    break;
                }
                values.append(SqlDialect::fromDb(v, type[c]));
            }
            ++rows;
        }
    } else if (!m_select.isEmpty() && !m_columns.isEmpty()) {
        for (int i = 0; i < m_dataCount; ++i)
            names << m_columns[i].name;
    }

    beginResetModel();
    if (!names.isEmpty())
        rebuildColumns(names);
    else if (m_table && m_select.isEmpty())
        setColumnsFromTable();
    m_values = std::move(values);
    m_rowCount = rows;
    m_active = true;
    m_followed = masterKey;
    int row = rows > 0 ? 0 : -1;
    if (!oldKey.isEmpty()) {
        int found = -1;
        for (int r = 0; r < rows && found < 0; ++r) {
            bool same = true;
            for (int k = 0; k < oldKey.size() && same; ++k)
                same = value(r, m_table->key[k]) == oldKey[k];
            if (same)
                found = r;
        }
        row = found >= 0 ? found : qMin(oldRow, rows - 1);
    }
    m_current = row;
    endResetModel();
    // Listeners treat a reload as a new current record even at the same index.
    emit currentRowChanged(m_current, oldRow);
    emit reloaded();
    notifyDetails(true);
}

QVariant RecordSet::lookupValue(int row, const Lookup &l) const
{
    if (l.keyIndex < 0)
        return QVariant();
    const QVariant code = value(row, l.keyIndex);
    if (code.isNull())
        return QVariant();
    LookupCache &cache = LookupCache::instance();
    if (!l.map || l.generation != cache.generation()) {
        try {
            l.map = cache.map(l.def.sourceTable, l.def.codeColumn, l.def.nameColumn);
            l.generation = cache.generation();
        } catch (const DbError &e) {
            qWarning("lookup %s: %s", qPrintable(l.def.displayName), qPrintable(e.message()));
            return QVariant();
        }
    }
    return l.map->value(code.toString());
}
