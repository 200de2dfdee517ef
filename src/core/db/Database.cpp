#include "Database.h"
#include "Migrations.h"
#include "Presence.h"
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
    // No user or password of our own: without them the server's usual rules apply (the login
    // name, PGPASSFILE / ~/.pgpass).
    if (!url.userName().isEmpty())
        db.setUserName(url.userName());
    const QString password = url.password().isEmpty() ? Settings::databasePassword() : url.password();
    if (!password.isEmpty())
        db.setPassword(password);
    QString sslMode;
    QStringList options;
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("sslmode"))
            sslMode = item.second;
        else if (item.first == QLatin1String("sslrootcert") || item.first == QLatin1String("sslcert")
                 || item.first == QLatin1String("sslkey") || item.first == QLatin1String("sslcrl"))
            options << QStringLiteral("%1=%2").arg(item.first, item.second);
    }
    if (sslMode.isEmpty()) {
        sslMode = Settings::databaseSslMode();
        if (sslMode.isEmpty()) {
            *error = QStringLiteral("设置 Database/SslMode 的值无效（可用 disable、allow、prefer、require、verify-ca、verify-full）。");
            return false;
        }
        const QString rootCert = Settings::value(QStringLiteral("Database/SslRootCert")).toString();
        if (!rootCert.isEmpty() && !query.hasQueryItem(QStringLiteral("sslrootcert")))
            options << QStringLiteral("sslrootcert=%1").arg(rootCert);
    } else if (!Settings::isSslMode(sslMode)) {
        *error = QStringLiteral("数据库地址中的 sslmode 无效：%1").arg(sslMode);
        return false;
    }
    options << QStringLiteral("sslmode=%1").arg(sslMode) << QStringLiteral("connect_timeout=10");
    db.setConnectOptions(options.join(QLatin1Char(';')));
    return true;
}

// Per session on the server: nothing waits for another workstation's lock longer than the
// busy timeout, no statement runs without end, and other copies can count this one.
bool configureSession(QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    const QStringList statements = {
        QStringLiteral("SET application_name = 'qxr'"),
        QStringLiteral("SET lock_timeout = %1").arg(qMax(1, Settings::busyTimeoutMs())),
        QStringLiteral("SET statement_timeout = %1").arg(Settings::statementTimeoutMs()),
    };
    for (const QString &sql : statements) {
        if (!q.exec(sql)) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// An existing embedded database, judged from its bytes before the engine opens it: the engine
// would happily turn an empty or foreign file into a database of its own.
bool checkDatabaseFile(const QString &location, QString *error)
{
    const QFileInfo info(location);
    if (!info.isFile()) {
        *error = QStringLiteral("数据库文件不存在：%1").arg(location);
        return false;
    }
    if (info.size() == 0) {
        *error = QStringLiteral("数据库文件 %1 是空文件，不是本程序的数据库。").arg(location);
        return false;
    }
    QFile f(location);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取数据库文件 %1：%2").arg(location, f.errorString());
        return false;
    }
    if (f.read(16) != QByteArray("SQLite format 3\0", 16)) {
        *error = QStringLiteral("文件 %1 不是数据库文件。").arg(location);
        return false;
    }
    return true;
}

// Only a database of this program at a version this build knows is opened for work; anything
// else is left exactly as it was.
bool checkProgramDatabase(const QSqlDatabase &db, const QString &location, QString *error)
{
    int version = 0;
    switch (Migrations::inspect(db, &version)) {
    case Migrations::State::Older:
    case Migrations::State::Current:
        return true;
    case Migrations::State::Empty:
        *error = QStringLiteral("数据库 %1 是空的，没有本程序的数据。请用 qxr-cli init 建立数据库，"
                                "或在 Server.txt 中指定本程序的数据库。")
                     .arg(Database::describe(location));
        return false;
    case Migrations::State::Foreign:
        *error = QStringLiteral("数据库 %1 不是本程序的数据库（其中没有本程序的数据表或版本信息），未作任何改动。")
                     .arg(Database::describe(location));
        return false;
    case Migrations::State::Newer:
        *error = QStringLiteral("数据库 %1 的版本（%2）比本程序所支持的版本（%3）新，请升级程序。")
                     .arg(Database::describe(location))
                     .arg(version)
                     .arg(Migrations::latestVersion());
        return false;
    }
    return false;
}

// `existing`: the location must already hold a database of this program (checked before anything
// is written); otherwise it is being created.
bool openRaw(const QString &location, bool existing, QString *error)
{
    if (QSqlDatabase::contains(QLatin1String(ConnectionName)))
        Database::close();
    const bool server = Database::isServerLocation(location);
    if (!server) {
        if (location.isEmpty()) {
            *error = QStringLiteral("数据库文件路径为空");
            return false;
        }
        // The embedded engine would quietly create a missing file; a missing file is an error.
        if (!QFileInfo(location).isFile()) {
            *error = QStringLiteral("数据库文件不存在：%1").arg(location);
            return false;
        }
        if (existing && !checkDatabaseFile(location, error))
            return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                                QLatin1String(ConnectionName));
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (server) {
        if (!configurePostgres(db, location, error))
            return false;
    } else {
        db.setDatabaseName(location);
        // Another copy of the program may be writing; wait for it instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(Settings::busyTimeoutMs()));
    }
    if (!db.open()) {
        *error = QStringLiteral("无法打开数据库 %1：%2").arg(Database::describe(location), db.lastError().text());
        return false;
    }
    if (server && !configureSession(db, error)) {
        *error = QStringLiteral("无法设置数据库 %1 的会话：%2").arg(Database::describe(location), *error);
        return false;
    }
    if (existing && !checkProgramDatabase(db, location, error))
        return false;
    if (!server) {
        QSqlQuery q(db);
        // Also proves the file is a database at all: a damaged file fails here.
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
    if (!openRaw(location, true, &err)) {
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
    // Restore and relocation on other copies count this one (a server counts its own sessions).
    if (isServerLocation(location))
        Presence::leave();
    else
        Presence::join(location);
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
    Presence::leave();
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
            // Its journals belong to whoever has it open: never pulled from under them.
            if (const int others = Presence::othersOn(location); others > 0) {
                *error = QStringLiteral("数据库文件 %1 正被 %2 个程序使用，不能覆盖。").arg(location).arg(others);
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
    if (!openRaw(location, false, &err)) {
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
