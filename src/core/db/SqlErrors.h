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

struct TableDef;

// A write the database refused for its data: a code that exists already, a text longer than its
// column. The message names the column's rule in words; a window that knows the input's label
// says it with the label (see withField).
class DbConstraintError : public DbError
{
public:
    enum class Kind { Duplicate, TooLong };

    // field: the input's label without its colon, when the caller knows it (see withField).
    DbConstraintError(Kind kind, const QString &table, const QString &column, int width = 0,
                      const QString &field = QString());
    Kind kind() const { return m_kind; }
    QString table() const { return m_table; }
    QString column() const { return m_column; } // spelled as the schema spells it; may be empty
    int width() const { return m_width; }

    // "客户代码已存在，请输入其他代码！", "客户名称最多只能输入50个字符！"; field is the label
    // without its colon. An empty field gives the message without a name.
    QString withField(const QString &field) const;

private:
    Kind m_kind;
    QString m_table;
    QString m_column;
    int m_width;
};

namespace SqlErrors {

QString busyMessage(); // "数据库正忙，请稍后再试。"
bool isBusy(const QSqlError &error);
bool isSqliteBusyCode(int code); // SQLITE_BUSY / SQLITE_LOCKED, also their extended codes

// Throws DbBusyError for a busy database, a DbError with the engine's text otherwise.
[[noreturn]] void raise(const QSqlError &error);

// For a failed INSERT, UPDATE or DELETE on `table`: DbBusyError, DbConstraintError for a key
// that exists already or a text too long, and otherwise a DbError in words whose engine text
// goes to the program's error log only (Log/error.log).
[[noreturn]] void raiseWrite(const QSqlError &error, const TableDef *table);

// The engine's refusal of a duplicate key: the column it names, or empty when it names none.
bool isDuplicate(const QSqlError &error, QString *column);
// A CHECK on a text's length (SQLite) or a value too long for its type (PostgreSQL).
bool isTooLong(const QSqlError &error, QString *column);

QString writeFailedMessage(); // "保存失败：数据库拒绝了这次修改，详细信息已写入日志文件。"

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
