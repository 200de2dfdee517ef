#pragma once
#include <QString>

// Server.txt: one line naming the database, either a file path (embedded SQLite) or a
// postgresql:// URI. Only the first line is read, verbatim; the program writes exactly one
// line ended by CR LF.
namespace ServerFile {

// First line of the file (without its line end); null when the file does not exist.
QString readFirstLine(const QString &path);
bool writeLine(const QString &path, const QString &line);

// Reads Server.txt, creating it with the default database path when missing.
QString databaseLocation();
// After a failed connection the next start tries the default location.
void resetToDefault();

} // namespace ServerFile
