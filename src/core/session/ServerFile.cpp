/*
 * Reads and writes Server.txt, whose first line names the database. databaseLocation tells a
 * missing file (a null result) apart from an existing one, so only a missing file is created with
 * the default path. An unreadable file yields an empty, non-null location.
 */
#include "ServerFile.h"
#include "AppPaths.h"

#include <QFile>
#include <QSaveFile>

namespace ServerFile {

QString readFirstLine(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        return QString();
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral(""); // exists but unreadable: an empty location, which fails to open
    // Only the first line is read, and its line end is stripped whether it is LF or CR LF.
    QByteArray line = f.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

bool writeLine(const QString &path, const QString &line)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves the old line in
    // place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(line.toUtf8());
    f.write("\r\n");
    return f.commit();
}

QString databaseLocation()
{
    const QString file = AppPaths::serverFile();
    QString line = readFirstLine(file);
    if (line.isNull()) {
        line = AppPaths::defaultDatabaseFile();
        // The write result is ignored: the default is returned even when the file cannot be
        // created.
        writeLine(file, line);
    }
    return line;
}

void resetToDefault()
{
    writeLine(AppPaths::serverFile(), AppPaths::defaultDatabaseFile());
}

} // namespace ServerFile
