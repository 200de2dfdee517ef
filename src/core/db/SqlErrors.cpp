#include "SqlErrors.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDbBusy, "qxr.db.busy")

DbBusyError::DbBusyError(const QString &engineText)
    : DbError(SqlErrors::busyMessage()), m_engineText(engineText)
{
}

namespace SqlErrors {

QString busyMessage() { return QStringLiteral("数据库正忙，请稍后再试。"); }

bool isSqliteBusyCode(int code)
{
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
