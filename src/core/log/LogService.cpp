/*
 * Runs the log's SQL through Sql::exec and turns rows into LogEntry values; exportIni loads the
 * target INI file, writes all entries with one setValues call and saves, so a load or save failure
 * returns the error text.
 */
#include "LogService.h"
#include "IniFile.h"

#include "db/Sql.h"

namespace LogService {

QList<LogEntry> entries()
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT LogID, LogDateTime, UserID, Operate FROM tblLog ORDER BY LogID"));
    QList<LogEntry> out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

void clear()
{
    Sql::exec(QStringLiteral("DELETE FROM tblLog"));
}

QString exportValue(const LogEntry &entry)
{
    return entry.dateTime + QLatin1Char(' ') + entry.userId + QLatin1Char(' ') + entry.operate;
}

QString exportIni(const QString &filePath, const QList<LogEntry> &entries)
{
    IniFile ini;
    QString error;
    // A file that exists but cannot be read stops the export before anything is written.
    if (!ini.load(filePath, &error))
        return error;
    QList<std::pair<QString, QString>> pairs;
    pairs.reserve(entries.size());
    for (const LogEntry &e : entries)
        pairs.append({QString::number(e.logId), exportValue(e)});
    // One call for all entries rewrites existing keys in place and removes their duplicates in a
    // single rebuild. Example: entry 7 becomes the line "7=" followed by the escaped time, user
    // and action.
    ini.setValues(QString::fromLatin1(exportSection), pairs); // decimal keys are always valid names
    if (!ini.save(filePath, &error))
        return error;
    return {};
}

QString exportIni(const QString &filePath)
{
    return exportIni(filePath, entries());
}

} // namespace LogService
