/*
 * Sorts engine errors into three exceptions: `DbBusyError` for lock waits, `DbConstraintError` for
 * duplicate keys and texts that are too long, and a plain `DbError` for everything else. Write
 * failures go through `raiseWrite`, which logs the engine's text to error.log and gives the user a
 * message in words. Column names reported by the engine are mapped back to the schema's spelling.
 * `DbWait::Scope` keeps a shared nesting count, so the wait indicator switches on once when the
 * outermost scope opens and off once when it closes.
 */
#include "SqlErrors.h"
#include "Schema.h"
#include "session/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

// Used only by `raise` to warn about busy errors.
Q_LOGGING_CATEGORY(lcDbBusy, "qxr.db.busy")

DbBusyError::DbBusyError(const QString &engineText)
    : DbError(SqlErrors::busyMessage()), m_engineText(engineText)
{
}

namespace {

// Duplicate gives one of two texts, depending on whether a field label is known. TooLong gives one
// of four, depending on the label and on whether the width is known; a width of 0 leaves the
// character count out.
QString constraintText(DbConstraintError::Kind kind, const QString &field, int width)
{
    if (kind == DbConstraintError::Kind::Duplicate)
        return field.isEmpty() ? QStringLiteral("该代码已存在，请输入其他代码！")
                               : QStringLiteral("%1已存在，请输入其他代码！").arg(field);
    if (field.isEmpty())
        return width > 0 ? QStringLiteral("输入的内容过长，最多只能输入%1个字符！").arg(width)
                         : QStringLiteral("输入的内容过长！");
    return width > 0 ? QStringLiteral("%1最多只能输入%2个字符！").arg(field).arg(width)
                     : QStringLiteral("%1的内容过长！").arg(field);
}

} // namespace

DbConstraintError::DbConstraintError(Kind kind, const QString &table, const QString &column, int width,
                                     const QString &field)
    : DbError(constraintText(kind, field, width)), m_kind(kind), m_table(table), m_column(column), m_width(width)
{
}

// Rebuilds the message with another label, keeping the kind and width given at construction.
QString DbConstraintError::withField(const QString &field) const
{
    return constraintText(m_kind, field, m_width);
}

namespace {

// The program's error log: engine texts the user is not shown, for whoever looks after the
// installation. Best effort: a log that cannot be written must not hide the refusal itself.
void writeErrorLog(const QString &text)
{
    // With no log directory the entry is dropped without any error. Each entry is one line that
    // starts with an ISO timestamp.
    const QString dir = AppPaths::logDir();
    if (dir.isEmpty() || !QDir(dir).exists())
        return;
    QFile f(dir + QStringLiteral("error.log"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        f.write((QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + text + QLatin1Char('\n'))
                    .toUtf8());
}

// PostgreSQL reports folded names, so "custid" becomes "CustId". With no table, or a name the
// schema lacks, the engine's spelling is kept.
QString columnOf(const TableDef *table, const QString &name)
{
    if (!table)
        return name;
    const QString spelled = table->canonicalName(name);
    return spelled.isEmpty() ? name : spelled;
}

} // namespace

namespace SqlErrors {

QString writeFailedMessage()
{
    return QStringLiteral("保存失败：数据库拒绝了这次修改，详细信息已写入日志文件。");
}

bool isDuplicate(const QSqlError &error, QString *column)
{
    const QString code = error.nativeErrorCode();
    const QString text = error.text();
    // SQLite: "UNIQUE constraint failed: tblCustomers.CustId" (codes 2067/1555, or 19 without
    // extended codes); PostgreSQL: SQLSTATE 23505 with "Key (custid)=(...) already exists".
    static const QRegularExpression sqlite(QStringLiteral("UNIQUE constraint failed: [^.\\s]+\\.(\\w+)"));
    static const QRegularExpression pg(QStringLiteral("Key \\((\\w+)\\)="));
    // SQLite is recognised by its text and PostgreSQL by SQLSTATE; if neither matches, `column` is
    // left untouched.
    const bool sqliteHit = text.contains(QLatin1String("UNIQUE constraint failed"));
    if (!sqliteHit && code != QLatin1String("23505"))
        return false;
    const QRegularExpressionMatch m = (sqliteHit ? sqlite : pg).match(text);
    *column = m.hasMatch() ? m.captured(1) : QString();
    return true;
}

bool isTooLong(const QSqlError &error, QString *column)
{
    const QString text = error.text();
    // The SQLite CHECK names the column inside `length()`. PostgreSQL's 22001 names none, so the
    // column is cleared.
    static const QRegularExpression check(QStringLiteral("CHECK constraint failed: length\\((\\w+)\\)"));
    const QRegularExpressionMatch m = check.match(text);
    if (m.hasMatch()) {
        *column = m.captured(1);
        return true;
    }
    if (error.nativeErrorCode() == QLatin1String("22001")) { // string_data_right_truncation
        column->clear();
        return true;
    }
    return false;
}

void raiseWrite(const QSqlError &error, const TableDef *table)
{
    // A busy error goes through `raise`, so it becomes `DbBusyError` and is not written to
    // error.log.
    if (isBusy(error))
        raise(error);
    const QString tableName = table ? table->name : QString();
    QString column;
    if (isDuplicate(error, &column)) {
        writeErrorLog(error.text());
        throw DbConstraintError(DbConstraintError::Kind::Duplicate, tableName, columnOf(table, column));
    }
    if (isTooLong(error, &column)) {
        writeErrorLog(error.text());
        column = columnOf(table, column);
        // The width comes from the schema only when both the table and the column are known;
        // otherwise it is 0 and the message carries no count.
        const ColumnDef *def = table && !column.isEmpty() ? table->column(column) : nullptr;
        throw DbConstraintError(DbConstraintError::Kind::TooLong, tableName, column, def ? def->width : 0);
    }
    writeErrorLog(error.text());
    throw DbError(writeFailedMessage());
}

QString busyMessage() { return QStringLiteral("数据库正忙，请稍后再试。"); }

bool isSqliteBusyCode(int code)
{
    // For example, 517 & 0xff = 5, which counts as busy.
    const int primary = code & 0xff; // extended codes keep the primary one in the low byte
    return primary == 5 /* SQLITE_BUSY */ || primary == 6 /* SQLITE_LOCKED */;
}

bool isBusy(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return false;
    const QString code = error.nativeErrorCode();
    // PostgreSQL reports a five-character SQLSTATE: lock_not_available, query_canceled (by the
    // statement timeout) or deadlock_detected.
    if (code.size() == 5)
        return code == QLatin1String("55P03") || code == QLatin1String("57014") || code == QLatin1String("40P01");
    // SQLite reports its (possibly extended) result code as a number.
    bool numeric = false;
    const int n = code.toInt(&numeric);
    // An empty or non-numeric code counts as not busy.
    return numeric && isSqliteBusyCode(n);
}

void raise(const QSqlError &error)
{
    if (isBusy(error)) {
        qCWarning(lcDbBusy).noquote() << error.text();
        throw DbBusyError(error.text());
    }
    throw DbError(error.text());
}

} // namespace SqlErrors

namespace {
DbWait::Indicator indicator = nullptr;
// Number of `Scope` objects currently alive. With nested scopes the indicator is called with true
// once and with false once.
int depth = 0;
} // namespace

namespace DbWait {

void setIndicator(Indicator i) { indicator = i; }

Scope::Scope()
{
    if (depth++ == 0 && indicator)
        indicator(true);
}

Scope::~Scope()
{
    if (--depth == 0 && indicator)
        indicator(false);
}

} // namespace DbWait
