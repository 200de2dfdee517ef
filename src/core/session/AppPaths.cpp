#include "AppPaths.h"
#include "Session.h"

#include <QDir>
#include <QFileInfo>

namespace AppPaths {

QString resolveAppDir(QStringList &args, const QString &exeDir)
{
    QString home;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--home") && i + 1 < args.size()) {
            home = args.at(i + 1);
            args.remove(i, 2);
            break;
        }
        if (a.startsWith(QLatin1String("--home="))) {
            home = a.mid(7);
            args.remove(i);
            break;
        }
    }
    if (home.isEmpty())
        home = qEnvironmentVariable("QXR_HOME");
    if (home.isEmpty())
        home = exeDir;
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
    createOneLevel(Session::filesDir());
    createOneLevel(plansDir());
    createOneLevel(backupDir());
    createOneLevel(logDir());
}

} // namespace AppPaths
