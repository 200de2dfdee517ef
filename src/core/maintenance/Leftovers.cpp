/*
 * Finds and deletes the hidden scratch files that backups and restores write beside their targets.
 * scratchBeside builds a name from the host tag, this process's id and eight random hex digits,
 * and scratchPattern recognises such names together with their -wal, -shm and -journal companions.
 * removeIn uses the pattern's host and pid captures to judge each match: on this host the writer
 * must have ended, on another host the file must be over a day old. removeAll runs removeIn over
 * the database folders, the backup folder and each of its subfolders.
 */
#include "Leftovers.h"

#include "session/AppPaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <cerrno>
#include <signal.h>

namespace {

// Capture 1 is the host tag and capture 2 the pid; the greedy ".+" lets the target's own name
// contain dots.
const QRegularExpression &scratchPattern()
{
    // host, pid, random; then the engine's journals of the scratch file itself.
    static const QRegularExpression re(
        QStringLiteral(R"(^\..+\.([A-Za-z0-9_]+)-(\d+)-[0-9a-f]{8}\.tmp(-wal|-shm|-journal)?$)"));
    return re;
}

bool processRuns(qint64 pid)
{
    // Signal 0 sends nothing and only tests the pid; EPERM means the process exists under another
    // user, so it still counts as running.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

namespace Leftovers {

QString hostTag()
{
    QString host = QSysInfo::machineHostName();
    // Any character that is not a letter or digit becomes '_', e.g. "pc-01.lan" gives "pc_01_lan",
    // so the '-' before the pid stays unambiguous.
    for (QChar &c : host)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return host.isEmpty() ? QStringLiteral("host") : host;
}


QString scratchBeside(const QString &path)
{
    const QFileInfo info(path);
    // E.g. "/data/qxr.db" on host pc_01, pid 4321 gives "/data/.qxr.db.pc_01-4321-0a1b2c3d.tmp";
    // the random value is zero-padded to eight hex digits.
    return info.absolutePath() + QStringLiteral("/.%1.%2-%3-%4.tmp")
                                     .arg(info.fileName(), hostTag())
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

bool isScratchName(const QString &fileName) { return scratchPattern().match(fileName).hasMatch(); }

QStringList removeIn(const QString &folder)
{
    QStringList removed;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return removed;
    const QString host = hostTag();
    const qint64 self = QCoreApplication::applicationPid();
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    // The glob only pre-selects; the pattern decides. Hidden is needed because scratch names start
    // with a dot.
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral(".*.tmp*")}, QDir::Files | QDir::Hidden)) {
        const auto m = scratchPattern().match(info.fileName());
        if (!m.hasMatch())
            continue;
        const qint64 pid = m.captured(2).toLongLong();
        // This process's own files are never abandoned; another host's pid cannot be tested here,
        // so age is used instead.
        const bool abandoned = m.captured(1) == host ? pid != self && !processRuns(pid)
                                                     : info.lastModified().toUTC() < dayAgo;
        // A file that cannot be removed is left out of the result.
        if (abandoned && QFile::remove(info.absoluteFilePath()))
            removed << info.fileName();
    }
    return removed;
}

QStringList removeAll(const QString &liveFile)
{
    QStringList removed;
    QStringList folders = {QFileInfo(AppPaths::defaultDatabaseFile()).absolutePath()};
    // The live file's folder is added only when it differs from the default one, so no folder is
    // scanned twice.
    if (!liveFile.isEmpty() && !folders.contains(QFileInfo(liveFile).absolutePath()))
        folders << QFileInfo(liveFile).absolutePath();
    for (const QString &folder : std::as_const(folders))
        removed << removeIn(folder);
    const QString backup = AppPaths::backupDir();
    removed << removeIn(backup);
    // Only one level of subfolders below the backup folder is scanned.
    for (const QString &day : QDir(backup).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        removed << removeIn(backup + day);
    return removed;
}

} // namespace Leftovers
