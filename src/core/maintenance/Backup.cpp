/*
 * Backs up, restores and relocates the program's database, whether it is an embedded SQLite file
 * or a server location that ServerBackup handles with pg_dump and pg_restore. A backup first makes
 * the day's dated copy in the backup folder, which is written at most once per day, and then the
 * optional chosen copy. SQLite copies go through the engine's backup API into a scratch file
 * beside the target, which is then renamed over it. A restore checks a copy of the chosen file,
 * makes the dated copy and a private copy of the current data, closes the one shared Database
 * connection, swaps the files and reopens, going back to the private copy if the reopen fails.
 * Other users, counted by Presence or by server sessions, block restore and relocation.
 */
#include "Backup.h"
#include "Leftovers.h"
#include "ServerBackup.h"

#include "db/DataModule.h"
#include "db/Database.h"
#include "db/Migrations.h"
#include "db/Presence.h"
#include "db/Schema.h"
#include "security/CurrentRights.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"
#include "session/Settings.h"
#include "session/WorkProgress.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

// The path is cleaned, then encoded for the C file APIs.
QByteArray nativeName(const QString &path) { return QFile::encodeName(QDir::cleanPath(path)); }

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Returns the raw handle only when the open Qt connection uses the SQLite driver. Any other driver
// fails the type-name check and gives null, and liveIsServer relies on that.
sqlite3 *liveHandle()
{
    QSqlDatabase db = Database::connection();
    if (!db.isValid() || !db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The embedded file the connection works on; empty for a server or no connection.
QString liveFile()
{
    if (!liveHandle())
        return {};
    return Database::connection().databaseName();
}

// A name in the same folder, so that the final rename stays on one file system.
QString scratchBeside(const QString &path) { return Leftovers::scratchBeside(path); }

// Missing side files are skipped quietly.
void removeJournals(const QString &path)
{
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

void removeDatabaseFile(const QString &path)
{
    QFile::remove(path);
    removeJournals(path);
}

// Replaces `to` by `from` in one step (POSIX rename).
bool renameOver(const QString &from, const QString &to, QString *error)
{
    // POSIX rename replaces an existing target in one step. The scratch file lies in the same
    // folder as the target, so the rename never crosses file systems.
    if (std::rename(nativeName(from).constData(), nativeName(to).constData()) != 0) {
        setError(error, QStringLiteral("无法把临时文件改名为 %1：%2").arg(to, QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    return true;
}

// The engine's page-by-page copy: it reads through the source connection, so committed
// content still in the WAL is included and the copy is one consistent state.
bool copyDatabase(sqlite3 *from, const QString &to, QString *error)
{
    sqlite3 *dest = nullptr;
    int rc = sqlite3_open_v2(nativeName(to).constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const auto closeDest = qScopeGuard([&] { sqlite3_close(dest); });
    if (rc != SQLITE_OK) {
        setError(error, QStringLiteral("无法创建文件 %1：%2").arg(to, QString::fromUtf8(sqlite3_errmsg(dest))));
        return false;
    }
    sqlite3_backup *backup = sqlite3_backup_init(dest, "main", from, "main");
    if (!backup) {
        setError(error, QString::fromUtf8(sqlite3_errmsg(dest)));
        return false;
    }
    // In steps, so that a large file shows its progress. Another copy of the program may hold a
    // lock for a moment; wait up to about ten seconds in all.
    WorkProgress progress(QStringLiteral("正在备份数据库"), QStringLiteral("页"));
    int waits = 0;
    for (;;) {
        // 1024 pages per step; progress is pages copied so far. For example, a database of 5000
        // pages shows 1024 after the first step.
        rc = sqlite3_backup_step(backup, 1024);
        if (rc == SQLITE_OK) {
            progress.done(sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup));
            continue;
        }
        // Only BUSY and LOCKED are retried, with 50 ms sleeps. waits is never reset, so the cap
        // counts every wait of the whole copy. DONE and any error leave the loop.
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || ++waits >= 200)
            break;
        sqlite3_sleep(50);
    }
    // finish runs in every case; the last step's code decides the outcome.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        setError(error, QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    // The copy carries the WAL flag of its source; as a rollback-journal file it stays one
    // self-contained file, also when it is only read (readers of a WAL file leave -shm files).
    char *message = nullptr;
    rc = sqlite3_exec(dest, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        setError(error, QString::fromUtf8(message ? message : sqlite3_errstr(rc)));
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The version and tables only this program's databases have.
bool checkSchema(const QSqlDatabase &db, QString *why)
{
    QSqlQuery q(db);
    // quick_check returns the single row "ok" when the file is sound; otherwise its first row is
    // shown as the damage.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()) {
        setError(why, q.lastError().text());
        return false;
    }
    if (q.value(0).toString() != QLatin1String("ok")) {
        setError(why, QStringLiteral("文件已损坏（%1）").arg(q.value(0).toString()));
        return false;
    }
    // The statement is released before Migrations runs its own queries on the same connection.
    q.finish();
    const int version = Migrations::currentVersion(db);
    if (version <= 0) {
        setError(why, QStringLiteral("不是本系统的数据文件"));
        return false;
    }
    if (version > Migrations::latestVersion()) {
        setError(why, QStringLiteral("数据文件版本 %1 比本程序（%2）新").arg(version).arg(Migrations::latestVersion()));
        return false;
    }
    QStringList present;
    // Names are compared in lower case on both sides, so case differences in table names do not
    // matter.
    for (const QString &t : db.tables())
        present << t.toLower();
    // Older versions lack later tables (they are added on opening); these were there from the start.
    QStringList required = {QStringLiteral("tblUser"), QStringLiteral("tblUserRight"), QStringLiteral("tblLog"),
                            QStringLiteral("tblCustomers")};
    // A file at the latest version must hold every table of Schema. Older versions need only the
    // four base tables.
    if (version == Migrations::latestVersion()) {
        required.clear();
        for (const TableDef &t : Schema::tables())
            required << t.name;
    }
    for (const QString &name : std::as_const(required)) {
        if (!present.contains(name.toLower())) {
            setError(why, QStringLiteral("缺少数据表 %1").arg(name));
            return false;
        }
    }
    return true;
}

// Gives each check a connection name of its own, so simultaneous checks never share one Qt
// connection.
QAtomicInt checkCounter;

bool reopen(const QString &location, QString *error)
{
    QString why;
    if (Database::open(location, &why))
        return true;
    setError(error, why);
    return false;
}

} // namespace

namespace Backup {

QString databaseFileName() { return QStringLiteral("QXR30.wdb"); }
QString backupFolder() { return AppPaths::backupDir(); }
QString defaultBackupFile() { return backupFolder() + databaseFileName(); }

// Month and day have no leading zeros in the folder name.
QString datedFolderName(const QDate &day) { return day.toString(QStringLiteral("yyyy-M-d")); }

QString datedCopyPath(const QDate &day)
{
    return backupFolder() + datedFolderName(day) + QLatin1Char('/') + databaseFileName();
}

QString liveLocation() { return ServerFile::databaseLocation(); }

// While a connection is open, the driver decides: no SQLite handle means a server. Otherwise the
// configured location text decides.
bool liveIsServer()
{
    if (Database::isOpen())
        return !liveHandle();
    return Database::isServerLocation(liveLocation());
}

QString serverToolsMissing()
{
    // A backup is read back by pg_restore before it counts; a restore takes its safety copy first.
    for (const QString &tool : {QStringLiteral("pg_dump"), QStringLiteral("pg_restore")})
        if (ServerBackup::toolPath(tool).isEmpty())
            return ServerBackup::missingToolMessage(tool);
    return {};
}

int otherUsers()
{
    // No connection means no one to count.
    if (!Database::isOpen())
        return 0;
    if (liveIsServer())
        return ServerBackup::otherSessions();
    return Presence::othersOn(liveFile());
}

QString inUseMessage(int others, bool restore)
{
    return QStringLiteral("另有 %1 个工作站（本程序）正在使用当前数据库，现在不能%2。\r"
                          "请让其他工作站先退出本程序，再%2！")
        .arg(others)
        .arg(restore ? QStringLiteral("恢复数据") : QStringLiteral("更改数据库位置"));
}

QStringList removeLeftovers() { return Leftovers::removeAll(liveIsServer() ? QString() : liveFile()); }

// canonicalFilePath is empty for a file that does not exist, so a missing file never matches
// anything; links resolve to their target.
bool sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

bool isLiveDatabaseFile(const QString &path)
{
    const QString live = liveFile();
    if (live.isEmpty() || path.isEmpty())
        return false;
    if (sameFile(path, live))
        return true;
    // The journals beside it are part of the live database too.
    const QString clean = QFileInfo(path).absoluteFilePath();
    const QString liveAbs = QFileInfo(QFileInfo(live).canonicalFilePath()).absoluteFilePath();
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        if (clean == QFileInfo(live).absoluteFilePath() + suffix || clean == liveAbs + suffix
            || sameFile(path, live + suffix))
            return true;
    }
    return false;
}

// The target changes only through the final rename; every failure before or during it removes the
// scratch file and leaves the target as it was.
bool snapshot(const QString &target, bool replace, QString *error)
{
    sqlite3 *live = liveHandle();
    if (!live) {
        setError(error, QStringLiteral("没有打开的数据文件"));
        return false;
    }
    if (isLiveDatabaseFile(target)) {
        setError(error, QStringLiteral("不能把数据备份到正在使用的数据库文件 %1").arg(target));
        return false;
    }
    const QFileInfo info(target);
    if (info.isDir()) {
        setError(error, QStringLiteral("%1 是一个目录").arg(target));
        return false;
    }
    if (info.exists() && !replace) {
        setError(error, QStringLiteral("文件 %1 已存在").arg(target));
        return false;
    }
    if (!info.absoluteDir().exists()) {
        setError(error, QStringLiteral("目录 %1 不存在").arg(info.absolutePath()));
        return false;
    }
    const QString scratch = scratchBeside(target);
    if (!copyDatabase(live, scratch, error)) {
        removeDatabaseFile(scratch);
        return false;
    }
    // Journals of the replaced file would otherwise be read as part of the new one.
    if (info.exists())
        removeJournals(target);
    if (!renameOver(scratch, target, error)) {
        removeDatabaseFile(scratch);
        return false;
    }
    return true;
}

DatedCopy makeDatedCopy(const QDate &day, QString *error)
{
    const QString path = datedCopyPath(day);
    // The first copy of a day is kept: an existing file returns AlreadyThere and is never
    // replaced.
    if (QFileInfo::exists(path))
        return DatedCopy::AlreadyThere;
    const QString folder = backupFolder() + datedFolderName(day);
    if (!AppPaths::createOneLevel(folder)) {
        setError(error, QStringLiteral("无法创建目录 %1").arg(folder));
        return DatedCopy::Failed;
    }
    if (liveIsServer())
        return ServerBackup::dump(liveLocation(), path, error) ? DatedCopy::Written : DatedCopy::Failed;
    // replace is false, so a file appearing meanwhile is not overwritten.
    return snapshot(path, false, error) ? DatedCopy::Written : DatedCopy::Failed;
}

bool isProgramDatabase(const QString &file, QString *why)
{
    if (!QFileInfo(file).isFile()) {
        setError(why, QStringLiteral("文件不存在"));
        return false;
    }
    // Read-only, with up to 10000 ms of waiting for locks, so checking a file never changes it.
    const QString name = QStringLiteral("qxr_check_%1").arg(checkCounter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            setError(why, db.lastError().text());
        else
            ok = checkSchema(db, why);
        // The connection is closed and its handle goes out of scope before removeDatabase, as Qt
        // requires for removing a connection name.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

namespace {

// Every check on the target runs before anything is written. An existing target is allowed without
// replaceTarget when it is the day's dated copy, because makeDatedCopy handles that file itself.
bool serverBackupTo(const QString &target, bool replaceTarget, const QDate &day, QString *error)
{
    if (const QString missing = serverToolsMissing(); !missing.isEmpty()) {
        setError(error, missing);
        return false;
    }
    if (!target.isEmpty()) {
        const QFileInfo info(target);
        if (info.isDir()) {
            setError(error, QStringLiteral("%1 是一个目录").arg(target));
            return false;
        }
        if (info.exists() && !replaceTarget && !sameFile(target, datedCopyPath(day))) {
            setError(error, QStringLiteral("文件 %1 已存在").arg(target));
            return false;
        }
        if (!info.absoluteDir().exists()) {
            setError(error, QStringLiteral("目录 %1 不存在").arg(info.absolutePath()));
            return false;
        }
    }
    QString why;
    const DatedCopy dated = makeDatedCopy(day, &why);
    if (dated == DatedCopy::Failed) {
        setError(error, QStringLiteral("日期备份 %1 失败：%2").arg(datedCopyPath(day), why));
        return false;
    }
    if (target.isEmpty())
        return true;
    // A target that is the dated copy counts as done only when this call wrote it. A copy already
    // made earlier that day is refused.
    if (sameFile(target, datedCopyPath(day))) {
        if (dated == DatedCopy::Written)
            return true;
        setError(error, QStringLiteral("当天的日期备份 %1 不能被覆盖").arg(target));
        return false;
    }
    if (!ServerBackup::dump(liveLocation(), target, &why)) {
        setError(error, why);
        return false;
    }
    return true;
}

} // namespace

bool backupTo(const QString &target, bool replaceTarget, const QDate &day, QString *error)
{
    // Scratch files left by earlier runs are cleared from the live side and from the target folder
    // before new ones are made.
    removeLeftovers();
    if (!target.isEmpty())
        Leftovers::removeIn(QFileInfo(target).absolutePath());
    if (liveIsServer())
        return serverBackupTo(target, replaceTarget, day, error);
    if (!liveHandle()) {
        setError(error, QStringLiteral("没有打开的数据文件"));
        return false;
    }
    // An empty target skips this check; then only the dated copy is made.
    if (!target.isEmpty() && isLiveDatabaseFile(target)) {
        setError(error, QStringLiteral("不能把数据备份到正在使用的数据库文件 %1").arg(target));
        return false;
    }
    QString why;
    const DatedCopy dated = makeDatedCopy(day, &why);
    if (dated == DatedCopy::Failed) {
        setError(error, QStringLiteral("日期备份 %1 失败：%2").arg(datedCopyPath(day), why));
        return false;
    }
    if (target.isEmpty())
        return true;
    if (sameFile(target, datedCopyPath(day))) {
        if (dated == DatedCopy::Written)
            return true;
        // The first copy of a day stays.
        setError(error, QStringLiteral("当天的日期备份 %1 不能被覆盖").arg(target));
        return false;
    }
    if (!snapshot(target, replaceTarget, &why)) {
        setError(error, why);
        return false;
    }
    return true;
}

namespace {

// The order is tools, source file, archive check, other sessions, dated copy, then close, restore
// and reopen. The current data stays untouched until the restore step.
bool serverRestoreFrom(const QString &source, const QDate &day, QString *error)
{
    if (const QString missing = serverToolsMissing(); !missing.isEmpty()) {
        setError(error, missing);
        return false;
    }
    if (!QFileInfo(source).isFile()) {
        setError(error, QStringLiteral("文件 %1 不存在").arg(source));
        return false;
    }
    QString why;
    if (!ServerBackup::verifyArchive(source, &why)) {
        setError(error, QStringLiteral("%1 不是本系统的有效备份（%2），当前数据未作改变。").arg(source, why));
        return false;
    }
    if (const int others = otherUsers(); others > 0) {
        setError(error, inUseMessage(others, true));
        return false;
    }
    if (makeDatedCopy(day, &why) == DatedCopy::Failed) {
        setError(error, QStringLiteral("日期备份 %1 失败（%2），当前数据未作改变。").arg(datedCopyPath(day), why));
        return false;
    }
    const QString location = liveLocation();
    Database::close();
    // One transaction on the server: a failure leaves the data as it was.
    const bool restored = ServerBackup::restore(location, source, &why);
    QString openWhy;
    // The reopen runs whether or not the restore worked, so the program keeps a connection; the
    // message says which of the two failed.
    const bool reopened = reopen(location, &openWhy);
    if (!restored) {
        setError(error, reopened ? QStringLiteral("数据恢复失败（%1），当前数据未作改变。").arg(why)
                                 : QStringLiteral("数据恢复失败（%1），且无法重新连接数据库（%2）。").arg(why, openWhy));
        return false;
    }
    if (!reopened) {
        setError(error, QStringLiteral("数据已恢复，但无法重新连接数据库（%1）。日期备份：%2").arg(openWhy, datedCopyPath(day)));
        return false;
    }
    return true;
}

} // namespace

bool restoreFrom(const QString &source, const QDate &day, QString *error)
{
    if (liveIsServer())
        return serverRestoreFrom(source, day, error);
    const QString live = liveFile();
    if (live.isEmpty()) {
        setError(error, QStringLiteral("没有打开的数据文件"));
        return false;
    }
    if (!QFileInfo(source).isFile()) {
        setError(error, QStringLiteral("文件 %1 不存在").arg(source));
        return false;
    }
    if (isLiveDatabaseFile(source)) {
        setError(error, QStringLiteral("%1 是正在使用的数据库文件，不能用它恢复。").arg(source));
        return false;
    }
    // Another copy would go on writing into the replaced file, and its journals are its own.
    if (const int others = Presence::othersOn(live); others > 0) {
        setError(error, inUseMessage(others, true));
        return false;
    }

    // 1. The chosen backup, copied beside the live file and checked there.
    const QString incoming = scratchBeside(live);
    auto dropIncoming = qScopeGuard([&] { removeDatabaseFile(incoming); });
    QString why;
    {
        sqlite3 *src = nullptr;
        // The source is read through the engine, so a WAL source is read in full and a file that
        // is not a database fails here.
        const int rc = sqlite3_open_v2(nativeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
        const auto closeSrc = qScopeGuard([&] { sqlite3_close(src); });
        if (rc != SQLITE_OK) {
            setError(error, QStringLiteral("无法读取 %1：%2，当前数据未作改变。").arg(source, QString::fromUtf8(sqlite3_errmsg(src))));
            return false;
        }
        sqlite3_busy_timeout(src, 10000);
        if (!copyDatabase(src, incoming, &why)) {
            setError(error, QStringLiteral("%1 不是有效的数据文件（%2），当前数据未作改变。").arg(source, why));
            return false;
        }
    }
    // The checked file is the copy that will be swapped in, not the source.
    if (!isProgramDatabase(incoming, &why)) {
        setError(error, QStringLiteral("%1 不是本系统的有效数据文件（%2），当前数据未作改变。").arg(source, why));
        return false;
    }

    // 2. The dated safety copy and a private copy of the current data to fall back on.
    if (makeDatedCopy(day, &why) == DatedCopy::Failed) {
        setError(error, QStringLiteral("日期备份 %1 失败（%2），当前数据未作改变。").arg(datedCopyPath(day), why));
        return false;
    }
    // The current data is copied through the live connection. This copy is deleted on return
    // unless it is renamed back over a failed restore.
    const QString aside = scratchBeside(live);
    auto dropAside = qScopeGuard([&] { removeDatabaseFile(aside); });
    if (!copyDatabase(liveHandle(), aside, &why)) {
        setError(error, QStringLiteral("无法保存当前数据（%1），当前数据未作改变。").arg(why));
        return false;
    }

    // 3. The swap, with the connection closed, and only while no other copy came in meanwhile.
    const QString location = live;
    Database::close();
    // The connection is closed, so the count is taken again: another copy may have opened the file
    // since the first check.
    if (const int others = Presence::othersOn(location); others > 0) {
        QString again;
        reopen(location, &again);
        setError(error, inUseMessage(others, true));
        return false;
    }
    // A failed rename leaves the live file as it was, so it is simply reopened.
    if (!renameOver(incoming, location, &why)) {
        QString again;
        reopen(location, &again);
        setError(error, QStringLiteral("数据恢复失败（%1），当前数据未作改变。").arg(why));
        return false;
    }
    // incoming is now the live file and must not be deleted by the guard.
    dropIncoming.dismiss();
    // The old file's journals must not be read as part of the restored one.
    removeJournals(location);
    QString openWhy;
    if (!reopen(location, &openWhy)) {
        QString back;
        // The copy aside is kept on disk when the rename back fails, because the guard is
        // dismissed only on success.
        if (renameOver(aside, location, &back)) {
            dropAside.dismiss();
            removeJournals(location);
        }
        QString again;
        const bool reopened = reopen(location, &again);
        setError(error, reopened ? QStringLiteral("数据恢复失败（%1），原有数据已保留。").arg(openWhy)
                                 : QStringLiteral("数据恢复失败（%1），且无法重新打开原有数据（%2）。日期备份：%3")
                                       .arg(openWhy, again, datedCopyPath(day)));
        return false;
    }
    return true;
}

namespace {

// Server.txt never holds a password: one typed into the URI goes to the owner-only settings.
bool writeServerFile(const QString &location)
{
    QString line = location;
    if (Database::isServerLocation(location)) {
        QUrl url(location);
        if (!url.password().isEmpty()) {
            // If the password cannot be stored, Server.txt is left as it was and the call fails.
            if (!Settings::setDatabasePassword(url.password()))
                return false;
            url.setPassword(QString());
            line = url.toString();
        }
    }
    return ServerFile::writeLine(AppPaths::serverFile(), line);
}

} // namespace

bool relocate(const QString &location, QString *error)
{
    const QString old = liveLocation();
    QString why;
    // Only file locations are checked here; a server location is tried when it is opened.
    if (!Database::isServerLocation(location)) {
        if (!QFileInfo(location).isFile()) {
            setError(error, QStringLiteral("文件 %1 不存在").arg(location));
            return false;
        }
        if (!isProgramDatabase(location, &why)) {
            setError(error, QStringLiteral("%1 不是本系统的有效数据文件（%2），设置未作改变。").arg(location, why));
            return false;
        }
    }
    // The database in use already: only Server.txt is rewritten, the connection stays.
    if (Database::isOpen() && location == old) {
        if (writeServerFile(location))
            return true;
        setError(error, QStringLiteral("无法写入 %1，设置未作改变。").arg(AppPaths::serverFile()));
        return false;
    }
    if (const int others = otherUsers(); others > 0) {
        setError(error, inUseMessage(others, false));
        return false;
    }
    Database::close();
    // On failure the old location is reopened; its own failure is not reported.
    if (!reopen(location, &why)) {
        QString again;
        reopen(old, &again);
        setError(error, QStringLiteral("无法连接到 %1（%2），设置未作改变。").arg(Database::describe(location), why));
        return false;
    }
    // Server.txt is written only after the new location has opened. If writing fails, the
    // connection goes back to the old location.
    if (!writeServerFile(location)) {
        Database::close();
        QString again;
        reopen(old, &again);
        setError(error, QStringLiteral("无法写入 %1，设置未作改变。").arg(AppPaths::serverFile()));
        return false;
    }
    return true;
}

void refreshAfterReconnect()
{
    // Reloads qryPlan and the current rights through the newly opened connection.
    DataModule::instance().set(QStringLiteral("qryPlan"));
    CurrentRights::instance().refresh();
}

} // namespace Backup
