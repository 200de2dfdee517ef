#pragma once
#include <QList>
#include <QString>

// One row of tblLog.
struct LogEntry {
    qint64 logId = 0;
    QString dateTime;
    QString userId;
    QString operate;
};

// Reading, exporting and clearing the operation log (the log viewer's work). Database failures
// throw DbError; file failures are returned as text.
namespace LogService {

// All entries in LogID order, which is the order they were written.
QList<LogEntry> entries();

// Deletes every entry. The clear command writes its own line first, so afterwards the log is empty.
void clear();

// The exported value of one entry: time text, user and action separated by single spaces.
QString exportValue(const LogEntry &entry);

// Writes the entries into section [LogFile] of an INI file, key = LogID in decimal. An existing
// file keeps everything else; keys already there are replaced, so exporting twice gives one key
// per entry. The file is UTF-8 (see IniFile for the format and escaping). Returns an empty text on
// success, otherwise what went wrong; a failed export leaves the file as it was.
QString exportIni(const QString &filePath, const QList<LogEntry> &entries);
// Same, for the entries now in the log.
QString exportIni(const QString &filePath);

inline constexpr char exportSection[] = "LogFile";

} // namespace LogService
