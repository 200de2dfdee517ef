#include "Database.h"
#include "Migrations.h"
#include "session/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include <vector>

namespace {

const char *const ConnectionName = "qxr";

std::vector<std::function<void()>> &closingCallbacks()
{
    static std::vector<std::function<void()>> callbacks;
    return callbacks;
}

bool configurePostgres(QSqlDatabase &db, const QString &location, QString *error)
{
    const QUrl url(location);
    if (!url.isValid() || url.host().isEmpty()) {
        *error = QStringLiteral("数据库地址无效：%1").arg(Database::describe(location));
        return false;
    }
    db.setHostName(url.host());
    db.setPort(url.port(5432));
    db.setDatabaseName(url.path().mid(1));
    db.setUserName(url.userName().isEmpty() ? QStringLiteral("Admin") : url.userName());
    // The password travels in the URI only if the user put it there; otherwise the setting.
    db.setPassword(url.password().isEmpty() ? Settings::databasePassword() : url.password());
    QStringList options;
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("sslmode"))
            options << QStringLiteral("sslmode=%1").arg(item.second);
    }
    options << QStringLiteral("connect_timeout=10");
    db.setConnectOptions(options.join(QLatin1Char(';')));
    return true;
}

bool openRaw(const QString &location, QString *error)
{
    if (QSqlDatabase::contains(QLatin1String(ConnectionName)))
        Database::close();
    const bool server = Database::isServerLocation(location);
    QSqlDatabase db = QSqlDatabase::addDatabase(server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                                QLatin1String(ConnectionName));
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (server) {
        if (!configurePostgres(db, location, error))
            return false;
    } else {
        if (location.isEmpty()) {
            *error = QStringLiteral("数据库文件路径为空");
            return false;
        }
        // The embedded engine would quietly create a missing file; a missing file is an error.
        if (!QFileInfo(location).isFile()) {
            *error = QStringLiteral("数据库文件不存在：%1").arg(location);
            return false;
        }
        db.setDatabaseName(location);
        // Another copy of the program may be writing; wait for it instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db.open()) {
        *error = QStringLiteral("无法打开数据库 %1：%2").arg(Database::describe(location), db.lastError().text());
        return false;
    }
    if (!server) {
        QSqlQuery q(db);
        // Also proves the file is a database at all: a text file fails here.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
            *error = QStringLiteral("无法打开数据库 %1：%2").arg(location, q.lastError().text());
            return false;
        }
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    return true;
}

} // namespace

namespace Database {

bool isServerLocation(const QString &location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString describe(const QString &location)
{
    if (!isServerLocation(location))
        return location;
    QUrl url(location);
    url.setPassword(QString());
    return url.toString(QUrl::RemovePassword);
}

bool open(const QString &location, QString *error)
{
    QString err;
    if (!openRaw(location, &err)) {
        close();
        if (error)
            *error = err;
        return false;
    }
    if (!Migrations::bringUpToDate(connection(), &err)) {
        close();
        if (error)
            *error = QStringLiteral("数据库 %1 不可用：%2").arg(describe(location), err);
        return false;
    }
    return true;
}

void onClosing(std::function<void()> callback)
{
    closingCallbacks().push_back(std::move(callback));
}

void close()
{
    if (QSqlDatabase::contains(QLatin1String(ConnectionName))) {
        // A copy: a callback may register another one.
        const auto callbacks = closingCallbacks();
        for (const auto &callback : callbacks)
            callback();
    }
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(ConnectionName), false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(QLatin1String(ConnectionName)))
        QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
}

bool isOpen()
{
    return QSqlDatabase::contains(QLatin1String(ConnectionName))
        && QSqlDatabase::database(QLatin1String(ConnectionName), false).isOpen();
}

QSqlDatabase connection()
{
    return QSqlDatabase::database(QLatin1String(ConnectionName), false);
}

const SqlDialect &dialect()
{
    return SqlDialect::of(connection());
}

bool create(const QString &location, bool replace, QString *error)
{
    QString err;
    if (!isServerLocation(location)) {
        QFileInfo info(location);
        if (info.exists()) {
            if (!replace) {
                *error = QStringLiteral("数据库文件已存在：%1（使用 --force 覆盖）").arg(location);
                return false;
            }
            close();
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(location + suffix);
        }
        if (!QDir().mkpath(info.absolutePath())) {
            *error = QStringLiteral("无法创建目录：%1").arg(info.absolutePath());
            return false;
        }
        QFile f(location);
        if (!f.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("无法创建数据库文件：%1").arg(location);
            return false;
        }
        f.close();
    }
    if (!openRaw(location, &err)) {
        close();
        *error = err;
        return false;
    }
    QSqlDatabase db = connection();
    if (Migrations::hasSchema(db)) {
        if (!replace) {
            close();
            *error = QStringLiteral("数据库已包含数据：%1（使用 --force 覆盖）").arg(describe(location));
            return false;
        }
        if (!Migrations::dropAll(db, &err)) {
            close();
            *error = err;
            return false;
        }
    }
    if (!Migrations::bringUpToDate(db, &err)) {
        close();
        *error = err;
        return false;
    }
    return true;
}

} // namespace Database
