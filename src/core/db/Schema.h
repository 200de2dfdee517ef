#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The database schema as data: one descriptor per table. DDL, type conversion of values read
// from either engine, RecordSet writes and the schema tests all come from this one table.
enum class ColType {
    Text,       // character column of at most width characters (0 = unbounded)
    Memo,       // unbounded text
    Date,       // a day, no time of day
    Number,     // floating point
    Money,      // currency amount kept to four decimal places
    Bool,
    Integer,
    AutoNumber, // assigned by the database on insert, never written by the program
};

struct ColumnDef {
    QString name;
    ColType type = ColType::Text;
    int width = 0;
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QStringList key;                 // unique key the program relies on (may be the auto-number)
    QList<QStringList> indexes;      // non-unique indexes

    const ColumnDef *column(const QString &name) const; // case-insensitive
    QString autoNumberColumn() const;                   // empty when the table has none
    QString canonicalName(const QString &column) const; // spelling of the schema, or empty
};

namespace Schema {

const QList<TableDef> &tables();
const TableDef *table(const QString &name); // case-insensitive; nullptr when unknown

} // namespace Schema
