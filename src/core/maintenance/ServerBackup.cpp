/*
 * Runs the PostgreSQL client tools for backup and restore and checks the archives they produce.
 * Each tool call goes through runTool, which finds the executable with toolPath, passes connection
 * values through toolEnvironment and gathers output, error text and success into a Run. dump lets
 * pg_dump write to a scratch name from Leftovers, keeps the file only after verifyArchive accepts
 * it and then renames it onto the target. verifyArchive chains a magic-byte test, a
 * table-of-contents check, a full read and a read of the schema-version table. otherSessions
 * counts the program's other connections through the open database connection.
 */
#include "ServerBackup.h"
#include "Leftovers.h"

#include "db/Database.h"
#include "db/Migrations.h"
#include "session/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <QVersionNumber>
#include <cstdio>

namespace {

// A null pointer means the caller wants no text.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The connection as the tools' environment: nothing secret on a command line.
QProcessEnvironment toolEnvironment(const QString &location)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (location.isEmpty()) // reading an archive: no connection
        return env;
    const QUrl url(location);
    env.insert(QStringLiteral("PGHOST"), url.host());
    env.insert(QStringLiteral("PGPORT"), QString::number(url.port(5432)));
    env.insert(QStringLiteral("PGDATABASE"), url.path().mid(1));
    if (!url.userName().isEmpty())
        env.insert(QStringLiteral("PGUSER"), url.userName());
    // A password in the URL wins over the setting; when both are empty PGPASSWORD is not set at
    // all.
    const QString password = url.password().isEmpty() ? Settings::databasePassword() : url.password();
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    const QUrlQuery query(url);
    const QString sslMode = query.queryItemValue(QStringLiteral("sslmode"));
    // PGSSLMODE is always set, from the URL's sslmode or else the setting.
    env.insert(QStringLiteral("PGSSLMODE"), sslMode.isEmpty() ? Settings::databaseSslMode() : sslMode);
    // Presence is tested, not emptiness: "sslrootcert=" in the URL overrides the setting and then
    // leaves PGSSLROOTCERT unset.
    const QString rootCert = query.hasQueryItem(QStringLiteral("sslrootcert"))
        ? query.queryItemValue(QStringLiteral("sslrootcert"))
        : Settings::value(QStringLiteral("Database/SslRootCert")).toString();
    if (!rootCert.isEmpty())
        env.insert(QStringLiteral("PGSSLROOTCERT"), rootCert);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    // This name differs from the 'qxr' that otherSessions counts, so the tools' own connections
    // are not counted as other sessions.
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("qxr-maintenance"));
    // A restore waits for other sessions' locks no longer than a statement of the program does.
    env.insert(QStringLiteral("PGOPTIONS"),
               QStringLiteral("-c lock_timeout=%1").arg(qMax(1, Settings::busyTimeoutMs())));
    return env;
}

// ok holds only for a normal exit with code 0; out is raw standard output, err the trimmed
// standard error or a made-up message.
struct Run {
    bool ok = false;
    QByteArray out;
    QString err;
};

Run runTool(const QString &tool, const QStringList &args, const QString &location)
{
    Run r;
    // A missing tool is reported without starting any process.
    const QString path = ServerBackup::toolPath(tool);
    if (path.isEmpty()) {
        r.err = ServerBackup::missingToolMessage(tool);
        return r;
    }
    QProcess p;
    p.setProcessEnvironment(toolEnvironment(location));
    p.start(path, args);
    if (!p.waitForStarted()) {
        r.err = QStringLiteral("无法启动 %1：%2").arg(path, p.errorString());
        return r;
    }
    // Closing standard input gives a tool that reads it end of input rather than a wait.
    p.closeWriteChannel();
    // Large databases take their time; the statement timeout bounds the server's side.
    p.waitForFinished(-1);
    r.out = p.readAllStandardOutput();
    r.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // When the tool failed silently, e.g. "pg_dump 失败（退出码 1）".
    if (!r.ok && r.err.isEmpty())
        r.err = QStringLiteral("%1 失败（退出码 %2）").arg(tool).arg(p.exitCode());
    return r;
}

} // namespace

namespace ServerBackup {

QString toolPath(const QString &tool)
{
    // PATH is searched first, so a tool found there wins over the configured folder.
    QString found = QStandardPaths::findExecutable(tool);
    if (!found.isEmpty())
        return found;
    const QString configured = Settings::value(QStringLiteral("Database/PgToolsDir")).toString();
    if (!configured.isEmpty()) {
        found = QStandardPaths::findExecutable(tool, {configured});
        if (!found.isEmpty())
            return found;
    }
    // Debian keeps the tools of each installed version here; the newest reads every older server.
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorted newest first by version, not by text: "16" comes before "9.6", which plain string
    // order would put last.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
    });
    for (const QString &v : std::as_const(names)) {
        found = QStandardPaths::findExecutable(tool, {versions.filePath(v + QStringLiteral("/bin"))});
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString missingToolMessage(const QString &tool)
{
    return QStringLiteral("找不到数据库服务器的工具 %1。请安装 PostgreSQL 客户端程序（postgresql-client），"
                          "并把它所在的文件夹加入 PATH，或在设置 Database/PgToolsDir 中指定该文件夹。")
        .arg(tool);
}

bool looksLikeArchive(const QString &file)
{
    QFile f(file);
    // A file that cannot be opened, or is shorter than five bytes, is not an archive.
    return f.open(QIODevice::ReadOnly) && f.read(5) == "PGDMP";
}

bool verifyArchive(const QString &file, QString *why)
{
    if (!looksLikeArchive(file)) {
        setError(why, QStringLiteral("不是数据库服务器的备份文件"));
        return false;
    }
    // An empty location gives the tool no connection; it only reads the file.
    const Run list = runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, QString());
    if (!list.ok) {
        setError(why, list.err);
        return false;
    }
    // Entries read like "215; 1259 16385 TABLE public tbluser qxr".
    const QString toc = QString::fromUtf8(list.out).toLower();
    for (const QString &table : {QStringLiteral("qxr_schema"), QStringLiteral("tbluser"), QStringLiteral("tblcustomers")}) {
        if (!toc.contains(QStringLiteral(" table public %1 ").arg(table))
            || !toc.contains(QStringLiteral(" table data public %1 ").arg(table))) {
            setError(why, QStringLiteral("备份中缺少数据表 %1，不是本系统的备份").arg(table));
            return false;
        }
    }
    // The archive reads through to its end: a cut-off or damaged file fails here.
    const Run whole = runTool(QStringLiteral("pg_restore"), {QStringLiteral("--file=%1").arg(QProcess::nullDevice()), file},
                              QString());
    if (!whole.ok) {
        setError(why, whole.err);
        return false;
    }
    // "--file=-" writes the SQL to standard output, where the table's rows sit between a "COPY
    // ..." line and a "\." line.
    const Run data = runTool(QStringLiteral("pg_restore"),
                             {QStringLiteral("--data-only"), QStringLiteral("--table=qxr_schema"),
                              QStringLiteral("--file=-"), file},
                             QString());
    if (!data.ok) {
        setError(why, data.err);
        return false;
    }
    int version = 0;
    bool inCopy = false;
    // Each data row is read as one integer and the largest kept, e.g. rows 3 and 7 give 7; a row
    // that does not parse counts as 0.
    for (const QByteArray &line : data.out.split('\n')) {
        if (line.startsWith("COPY ")) {
            inCopy = true;
        } else if (inCopy && line == "\\.") {
            inCopy = false;
        } else if (inCopy) {
            version = qMax(version, line.trimmed().toInt());
        }
    }
    if (version <= 0) {
        setError(why, QStringLiteral("备份中没有版本信息，不是本系统的备份"));
        return false;
    }
    // Only a version newer than this build's latest migration is refused; older ones pass.
    if (version > Migrations::latestVersion()) {
        setError(why, QStringLiteral("备份的版本 %1 比本程序（%2）新").arg(version).arg(Migrations::latestVersion()));
        return false;
    }
    return true;
}

bool dump(const QString &location, const QString &target, QString *error)
{
    // The scratch file lies in the target's folder, so the final rename stays within one file
    // system and the target is untouched until it.
    const QString scratch = Leftovers::scratchBeside(target);
    const Run r = runTool(QStringLiteral("pg_dump"),
                          {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                           QStringLiteral("--lock-wait-timeout=%1").arg(qMax(1, Settings::busyTimeoutMs())),
                           QStringLiteral("--file=%1").arg(scratch)},
                          location);
    if (!r.ok) {
        // Each failure path removes the scratch file, so a failed dump leaves neither a partial
        // target nor a leftover.
        QFile::remove(scratch);
        setError(error, r.err);
        return false;
    }
    QString why;
    if (!verifyArchive(scratch, &why)) {
        QFile::remove(scratch);
        setError(error, QStringLiteral("备份文件检查失败：%1").arg(why));
        return false;
    }
    if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(scratch);
        setError(error, QStringLiteral("无法把临时文件改名为 %1").arg(target));
        return false;
    }
    return true;
}

bool restore(const QString &location, const QString &archive, QString *error)
{
    // --clean with --if-exists drops objects before recreating them without errors for absent
    // ones; --single-transaction with --exit-on-error rolls everything back at the first error.
    const Run r = runTool(QStringLiteral("pg_restore"),
                          {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                           QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"),
                           QStringLiteral("--no-privileges"), QStringLiteral("--dbname=%1").arg(QUrl(location).path().mid(1)),
                           archive},
                          location);
    if (!r.ok) {
        setError(error, r.err);
        return false;
    }
    return true;
}

int otherSessions()
{
    // A failed query or a missing row gives 0; the program's own backend is excluded by its pid.
    QSqlQuery q(Database::connection());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND application_name = 'qxr' AND pid <> pg_backend_pid()"))
        || !q.next())
        return 0;
    return q.value(0).toInt();
}

} // namespace ServerBackup
