/*
 * Wraps one raw SQLite prepared statement on the handle from `RecordSetSqlite::handle()`. The
 * constructor prepares the statement, `bind` sets parameters by zero-based index, and `exec` steps
 * once and then resets, so the same statement can be rerun with new values. Every failure reads
 * `sqlite3_errmsg` and throws `DbBusyError` or `DbError`, and the destructor finalises the
 * statement.
 */
#include "SqliteStatement.h"
#include "Database.h"
#include "DbError.h"
#include "RecordSetSqlite.h"
#include "SqlErrors.h"

#include <sqlite3.h>

bool SqliteStatement::available() { return RecordSetSqlite::handle() != nullptr; }

SqliteStatement::SqliteStatement(const QString &sql) : m_db(RecordSetSqlite::handle())
{
    if (!m_db)
        throw DbError(QStringLiteral("no SQLite connection"));
    const QByteArray text = sql.toUtf8();
    // A failed prepare throws from the constructor, so the destructor never runs for it.
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        fail();
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

void SqliteStatement::bind(int index, const QVariant &v)
{
    // SQLite parameters start at 1, so `bind(0, …)` sets the first one.
    const int at = index + 1;
    int rc = SQLITE_OK;
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
        rc = sqlite3_bind_null(m_stmt, at);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
        // A Bool is stored as 0 or 1.
        rc = sqlite3_bind_int(m_stmt, at, v.toInt());
        break;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        rc = sqlite3_bind_int64(m_stmt, at, v.toLongLong());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(m_stmt, at, v.toDouble());
        break;
    default: {
        const QString text = v.toString();
        // A null QString binds SQL NULL; other text is copied by SQLite because of
        // `SQLITE_TRANSIENT`.
        if (text.isNull()) {
            rc = sqlite3_bind_null(m_stmt, at);
        } else {
            const QByteArray utf8 = text.toUtf8();
            rc = sqlite3_bind_text64(m_stmt, at, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
    }
    }
    if (rc != SQLITE_OK)
        fail();
}

void SqliteStatement::exec()
{
    const int rc = sqlite3_step(m_stmt);
    // Resetting straight after the step makes the statement ready to run again. Only the first row
    // is ever stepped.
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail();
}

void SqliteStatement::fail()
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
    // The extended code is checked so that extended busy and locked codes also count as busy.
    if (SqlErrors::isSqliteBusyCode(sqlite3_extended_errcode(m_db)))
        throw DbBusyError(text);
    throw DbError(text);
}
