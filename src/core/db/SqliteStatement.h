#pragma once
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// One statement of SQLite's own on the program's connection, for writing millions of rows: the
// Qt driver's per-value bookkeeping and its UTF-16 texts took as long as SQLite itself there.
// Values are bound as the driver binds them (NULL for an invalid value or a null text, integers,
// reals, everything else as text), in UTF-8. Throws DbError (DbBusyError when the file is busy).
class SqliteStatement
{
public:
    // Whether the open connection is SQLite and lends its handle.
    static bool available();

    explicit SqliteStatement(const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    void bind(int index, const QVariant &value); // index from 0
    void exec();                                 // runs it and makes it ready for the next values

private:
    [[noreturn]] void fail();

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};
