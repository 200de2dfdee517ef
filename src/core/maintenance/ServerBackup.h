#pragma once
#include <QString>

// Backup and restore of a PostgreSQL database through the server's own tools: pg_dump writes an
// archive in its custom format, pg_restore reads it back. The tools are looked up on PATH, then
// in the folder of the Database/PgToolsDir setting, then in /usr/lib/postgresql/<version>/bin.
// Connection values go to the tools through the environment (PGHOST, PGPASSWORD, PGSSLMODE...),
// never on their command line.
namespace ServerBackup {

QString toolPath(const QString &tool); // empty when not found
QString missingToolMessage(const QString &tool);

// True when the file starts like an archive of pg_dump's custom format.
bool looksLikeArchive(const QString &file);
// pg_restore can read the whole table of contents, the program's tables are in it and its
// schema version is one this build can open.
bool verifyArchive(const QString &file, QString *why);

// Writes an archive of the database at `location` to `target`: to a temporary file beside it,
// verified, then renamed over the target.
bool dump(const QString &location, const QString &target, QString *error);

// Replaces the contents of the database at `location` by the archive, in one transaction: on
// any error the database is left as it was. The caller has closed its own connection.
bool restore(const QString &location, const QString &archive, QString *error);

// Other sessions of the program on the open server database.
int otherSessions();

} // namespace ServerBackup
