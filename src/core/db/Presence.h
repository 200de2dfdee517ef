#pragma once
#include <QString>

// Which running copies of the program work on one embedded database file, across processes on
// one machine and across machines sharing the folder.
//
// Each copy that opens the file holds a lock file of its own, <file>.users/<host>-<pid>.lock,
// through QLockFile: created exclusively, held with an advisory lock (flock) for as long as the
// copy runs, and touched every minute. Counting tries to take each of the others' lock files:
// one that can be taken was left by a copy that has ended (its process is gone, or its file has
// not been touched for ten minutes and nobody holds its lock) and is removed on the way; one
// that cannot is a running copy.
namespace Presence {

// This process works on `databaseFile` now (and no longer on the file it announced before).
void join(const QString &databaseFile);
// This process no longer works on any file.
void leave();
// Other running copies with `databaseFile` open.
int othersOn(const QString &databaseFile);

QString folderFor(const QString &databaseFile); // databaseFile + ".users"

} // namespace Presence
