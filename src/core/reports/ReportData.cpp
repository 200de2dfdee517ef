/*
 * Implements the frozen row table. Each factory sets the column names and fills m_rows with lists
 * of QVariant. m_index maps lower-case names to positions so that lookups ignore case. Readers
 * check bounds and return an invalid QVariant, or a null caption, instead of failing.
 */
#include "ReportData.h"

#include "db/Schema.h"
#include "db/SqlDialect.h"

#include <QAbstractItemModel>
#include <QSqlQuery>
#include <QSqlRecord>

ReportData::ReportData(const QStringList &columns, const QStringList &captions)
    : m_columns(columns), m_captions(captions)
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString key = m_columns.at(i).toLower();
        if (!m_index.contains(key)) // the first of two equal names wins, as in a record
            m_index.insert(key, i);
    }
}

ReportData ReportData::fromModel(const QAbstractItemModel &model)
{
    QStringList names, captions;
    for (int c = 0; c < model.columnCount(); ++c) {
        const QString display = model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QVariant named = model.headerData(c, Qt::Horizontal, FieldNameRole);
        // A column named through FieldNameRole keeps that name for lookups, while its display text
        // becomes the caption.
        names << (named.isValid() ? named.toString() : display);
        captions << display;
    }
    ReportData data(names, captions);
    data.m_rows.reserve(model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r) {
        QList<QVariant> row;
        row.reserve(names.size());
        for (int c = 0; c < names.size(); ++c)
            row << model.data(model.index(r, c), Qt::EditRole);
        data.m_rows << row;
    }
    return data;
}

namespace {

// Searches the base table first, then every schema table in order. A joined column such as
// CustName takes the type of the first table that defines it. The result is null for computed or
// aliased columns.
const ColumnDef *schemaColumn(const QString &name, const TableDef *base)
{
    if (base)
        if (const ColumnDef *c = base->column(name))
            return c;
    for (const TableDef &t : Schema::tables())
        if (const ColumnDef *c = t.column(name))
            return c;
    return nullptr;
}

} // namespace

ReportData ReportData::fromQuery(QSqlQuery &query, const QString &baseTable)
{
    const QSqlRecord rec = query.record();
    const TableDef *base = baseTable.isEmpty() ? nullptr : Schema::table(baseTable);
    QStringList names;
    QList<const ColumnDef *> types;
    for (int c = 0; c < rec.count(); ++c) {
        names << rec.fieldName(c);
        types << schemaColumn(rec.fieldName(c), base);
    }
    ReportData data(names);
    while (query.next()) {
        QList<QVariant> row;
        row.reserve(names.size());
        for (int c = 0; c < names.size(); ++c) {
            const QVariant v = query.value(c);
            // Columns the schema does not know keep the driver's value as it is.
            row << (types.at(c) ? SqlDialect::fromDb(v, types.at(c)->type) : v);
        }
        data.m_rows << row;
    }
    return data;
}

// QVariantMap iterates in key order, so keys() and values() line up. The columns come out sorted
// by name, not in the map's insertion order.
ReportData ReportData::fromMap(const QVariantMap &map)
{
    ReportData data(map.keys());
    data.m_rows << map.values();
    return data;
}

QString ReportData::caption(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    // Captions may be fewer than columns; a missing or empty caption shows the column name.
    const QString c = column < m_captions.size() ? m_captions.at(column) : QString();
    return c.isEmpty() ? m_columns.at(column) : c;
}

int ReportData::columnIndex(const QString &name) const
{
    return m_index.value(name.toLower(), -1);
}

QVariant ReportData::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows.at(row).size())
        return QVariant();
    return m_rows.at(row).at(column);
}

QVariant ReportData::value(int row, const QString &name) const
{
    return value(row, columnIndex(name));
}

QVariantMap ReportData::rowMap(int row) const
{
    QVariantMap map;
    for (int c = 0; c < m_columns.size(); ++c)
        map.insert(m_columns.at(c), value(row, c));
    return map;
}

void ReportData::appendRow(const QList<QVariant> &values)
{
    // With three columns, {a} becomes {a, null, null} and {a, b, c, d} becomes {a, b, c}, so every
    // row matches the column count.
    QList<QVariant> row = values.mid(0, m_columns.size());
    while (row.size() < m_columns.size())
        row << QVariant();
    m_rows << row;
}

// An unknown column gives a result with the same columns and no rows. Values are compared as
// trimmed text, so 12 and " 12" match, and a null value matches an empty wanted value.
ReportData ReportData::filtered(const QString &column, const QVariant &wanted) const
{
    ReportData out(m_columns, m_captions);
    const int c = columnIndex(column);
    if (c < 0)
        return out;
    const QString key = wanted.toString().trimmed();
    for (const auto &row : m_rows)
        if (row.at(c).toString().trimmed() == key)
            out.m_rows << row;
    return out;
}
