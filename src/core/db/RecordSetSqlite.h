#pragma once
#include "Schema.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// SQLite's own statements on the program's connection, shared by reading a set into memory and
// streaming it (RecordSetLoad.cpp): the Qt driver's UTF-16 texts and value cache cost as much as
// the engine itself on large sets.
namespace RecordSetSqlite {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

// The connection's handle; null unless it is SQLite and lends it.
sqlite3 *handle();
// One statement, its :names bound (without regard to case) as the Qt driver binds them. DbError
// (DbBusyError when the file is busy) on failure, as for every statement of a set.
Statement prepare(sqlite3 *db, const QString &sql, const QVariantMap &params);
[[noreturn]] void fail(sqlite3 *db);
// A cell of the current row as a set holds it in a column of that type (known: the type is the
// column's own, not a guess), the same value a load gives.
QVariant cell(sqlite3_stmt *st, int c, ColType type, bool known);

} // namespace RecordSetSqlite
