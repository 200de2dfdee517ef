#pragma once
#include <QString>
#include <QStringList>

// Where the program keeps its files. AppDir is the program file's folder unless --home DIR or
// QXR_HOME names another program folder (several installations side by side).
namespace AppPaths {

// Picks --home from args (and removes it with its value), else QXR_HOME, else exeDir.
QString resolveAppDir(QStringList &args, const QString &exeDir);

QString serverFile();          // AppDir + "Server.txt"
QString defaultDatabaseFile(); // AppDir + "Data/QXR30.wdb"
QString backupDir();           // AppDir + "Backup/"
QString logDir();              // AppDir + "Log/"
QString reportDir();           // AppDir + "Data/Report/"
QString plansDir();            // FilesDir + "Plans/"

// Creates a folder only when its parent exists (one level at a time); false when it is
// missing afterwards. Failures are not reported to the user.
bool createOneLevel(const QString &dir);

// Start-up folders in their order: Files, Files/Plans, Backup, Log.
void createStartupFolders();

// Files shipped with the program (report templates, help) live beside the executable. A program
// folder chosen with --home gets a copy of those it lacks, so that its templates can be adapted
// without touching other installations; files already there are never replaced.
void copyShippedFiles(const QString &programDir);

} // namespace AppPaths
