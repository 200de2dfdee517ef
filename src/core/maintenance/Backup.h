#pragma once
#include <QDate>
#include <QString>

// Backup, restore and the database location. The embedded database stays open in WAL mode, so
// copies are taken through the engine (a consistent snapshot that includes the WAL), never by
// copying the file; a server database is copied by the server's own tools (ServerBackup). A
// restore or relocation switches the one connection only after the new database has been
// checked, falls back to the old one on any failure, and is refused while other copies of the
// program work on the live database.
namespace Backup {

QString databaseFileName(); // "QXR30.wdb"
QString backupFolder();     // AppDir + "Backup/"
QString defaultBackupFile(); // AppDir + "Backup/QXR30.wdb"

// The dated copies: one folder per day, named by the short date ("2026-12-9").
QString datedFolderName(const QDate &day);
QString datedCopyPath(const QDate &day);

// The live database as Server.txt names it (created with the default location when missing).
QString liveLocation();
// True when the database is on a PostgreSQL server.
bool liveIsServer();
// Why backup or restore of the server database cannot run here (its tools are missing);
// empty when they can.
QString serverToolsMissing();

// Other running copies of the program on the live database: for a file, the copies that
// announced themselves beside it (Presence); for a server, its sessions of the program.
int otherUsers();
// The refusal of a restore or relocation while `others` copies work on the database.
QString inUseMessage(int others, bool restore);

// Temporary files that interrupted backups and restores left beside the live file, in the backup
// folder and in its dated folders (see Leftovers); the names removed.
QStringList removeLeftovers();

// Same file on disk (also through links or different spellings); false when either is missing.
bool sameFile(const QString &a, const QString &b);
// The file the open connection works on (the embedded database), or the target would clobber it.
bool isLiveDatabaseFile(const QString &path);

// Writes a consistent copy of the open embedded database to `target`, through a temporary file
// beside it that replaces the target in one rename. An existing target is replaced only when
// `replace`; the live file itself is never a target.
bool snapshot(const QString &target, bool replace, QString *error);

enum class DatedCopy { Written, AlreadyThere, Failed };
// Today's dated copy, written only when that day has none yet (the first copy of a day stays).
// The backup folder must exist; the day's folder is created below it. For a server database it
// is an archive of pg_dump's custom format under the same name.
DatedCopy makeDatedCopy(const QDate &day, QString *error);

// True when `file` is a readable, undamaged database of this program (schema version and
// tables); otherwise *why says what is wrong. Never changes the file.
bool isProgramDatabase(const QString &file, QString *why);

// "备份": the dated copy, then the copy to `target` (none when empty). An existing target is
// replaced only when `replaceTarget`.
bool backupTo(const QString &target, bool replaceTarget, const QDate &day, QString *error);

// "恢复": checks `source`, copies it next to the live file, takes the dated safety copy, closes
// the connection, swaps the files in one rename and reconnects. On any failure the old database
// is live again and *error says what happened.
bool restoreFrom(const QString &source, const QDate &day, QString *error);

// "保存" of the location window: opens `location` (a database file of this program or a
// postgresql:// URI), and only when that works rewrites Server.txt with it. On failure the old
// connection is open again and Server.txt is unchanged.
bool relocate(const QString &location, QString *error);

// After a reconnection: the schedule query open again and the user's rights read again.
void refreshAfterReconnect();

} // namespace Backup
