#pragma once
#include <QString>
#include <QStringList>

// Temporary files of backups and restores. They are written beside their final place under a
// hidden name that says who writes them (".<name>.<host>-<pid>-<random>.tmp", plus the engine's
// journals of it) and renamed into place when complete. A copy that crashed leaves them behind;
// they are removed at the next start and before the next backup, once nobody can still be
// writing them: the process on this machine has ended, or, for another machine on a shared
// folder, the file has not changed for a day.
namespace Leftovers {

QString scratchBeside(const QString &path);
QString hostTag(); // this machine's name as it appears in scratch names
bool isScratchName(const QString &fileName);

// Removes the leftovers directly in `folder`; returns the names removed.
QStringList removeIn(const QString &folder);
// The folder of the live database file and of the default one, the backup folder and its
// dated folders.
QStringList removeAll(const QString &liveFile);

} // namespace Leftovers
