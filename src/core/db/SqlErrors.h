#pragma once
#include "DbError.h"

#include <QSqlError>
#include <QString>

// A statement that failed because another workstation holds a lock (SQLite busy or locked,
// PostgreSQL lock or statement timeout). The user sees the busy message; the engine's own text
// goes to the log only. The command stops like for any DbError, so a pending edit stays.
class DbBusyError : public DbError
{
public:
    explicit DbBusyError(const QString &engineText);
    QString engineText() const { return m_engineText; }

private:
    QString m_engineText;
};

namespace SqlErrors {

QString busyMessage(); // "数据库正忙，请稍后再试。"
bool isBusy(const QSqlError &error);
bool isSqliteBusyCode(int code); // SQLITE_BUSY / SQLITE_LOCKED, also their extended codes

// Throws DbBusyError for a busy database, a DbError with the engine's text otherwise.
[[noreturn]] void raise(const QSqlError &error);

} // namespace SqlErrors

// Marks a statement that may have to wait for another workstation's lock. While one runs, the
// indicator (the gui's wait cursor) is on; core itself shows nothing.
namespace DbWait {

using Indicator = void (*)(bool waiting);
void setIndicator(Indicator indicator);

class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

} // namespace DbWait
