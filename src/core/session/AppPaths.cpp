/*
 * Builds the program's file locations from Session's AppDir and FilesDir, and creates or fills the
 * folders beneath them. resolveAppDir produces the folder that Session::setAppDir is given, and
 * every other path here is plain concatenation onto those trailing-slash folders. Because
 * createOneLevel makes a single level per call, Files has to exist before Files/Plans is created.
 */
#include "AppPaths.h"
#include "Session.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace AppPaths {

QString resolveAppDir(QStringList &args, const QString &exeDir)
{
    QString home;
    // Only the first --home found is used and removed; any later ones stay in args.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // A bare --home as the last argument has no value and is left in args.
        if (a == QLatin1String("--home") && i + 1 < args.size()) {
            home = args.at(i + 1);
            args.remove(i, 2);
            break;
        }
        if (a.startsWith(QLatin1String("--home="))) {
            // mid(7) skips the seven characters of "--home=". "--home=" alone gives an empty home,
            // which falls through to QXR_HOME.
            home = a.mid(7);
            args.remove(i);
            break;
        }
    }
    if (home.isEmpty())
        home = qEnvironmentVariable("QXR_HOME");
    if (home.isEmpty())
        home = exeDir;
    // A relative home is resolved against the current working directory.
    return QDir(home).absolutePath();
}

QString serverFile() { return Session::appDir() + QStringLiteral("Server.txt"); }
QString defaultDatabaseFile() { return Session::appDir() + QStringLiteral("Data/QXR30.wdb"); }
QString backupDir() { return Session::appDir() + QStringLiteral("Backup/"); }
QString logDir() { return Session::appDir() + QStringLiteral("Log/"); }
QString reportDir() { return Session::appDir() + QStringLiteral("Data/Report/"); }
QString plansDir() { return Session::filesDir() + QStringLiteral("Plans/"); }

bool createOneLevel(const QString &dir)
{
    // The trailing slash is chopped so that fileName() gives the last folder name rather than an
    // empty string.
    QFileInfo info(dir.endsWith(QLatin1Char('/')) ? dir.chopped(1) : dir);
    if (info.isDir())
        return true;
    QDir parent = info.dir();
    if (!parent.exists())
        return false;
    return parent.mkdir(info.fileName());
}

void createStartupFolders()
{
    // The order matters: Plans lies under Files, and each call makes only one level.
    createOneLevel(Session::filesDir());
    createOneLevel(plansDir());
    createOneLevel(backupDir());
    createOneLevel(logDir());
}

void copyShippedFiles(const QString &programDir)
{
    const QDir from(programDir);
    const QDir to(Session::appDir());
    // A program folder that does not exist gets nothing, as with the start-up folders.
    if (!from.exists() || !to.exists() || QFileInfo(from.absolutePath()).canonicalFilePath() == QFileInfo(to.absolutePath()).canonicalFilePath())
        return;
    for (const QString &sub : {QStringLiteral("Data/Report"), QStringLiteral("help")}) {
        QDirIterator it(from.filePath(sub), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            // relativeFilePath keeps the Data/Report/… or help/… layout under AppDir.
            const QString target = to.filePath(from.relativeFilePath(source));
            if (QFileInfo::exists(target))
                continue;
            // mkpath builds the whole chain of missing subfolders. Copy failures are ignored.
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(source, target);
        }
    }
}

} // namespace AppPaths
