#include "Presence.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTimer>
#include <memory>
#include <sys/types.h>
#include <utime.h>

namespace {

using namespace std::chrono_literals;

constexpr auto TouchInterval = 60s;
constexpr auto StaleAfter = 10min;

struct Own {
    QString file;      // the database file
    QString lockPath;  // our lock file
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QTimer> touch;
};

Own &own()
{
    static Own o;
    return o;
}

QString hostPart()
{
    QString host = QSysInfo::machineHostName();
    for (QChar &c : host)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    return host.isEmpty() ? QStringLiteral("host") : host;
}

QString canonical(const QString &file)
{
    const QString c = QFileInfo(file).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(file).absoluteFilePath() : c;
}

} // namespace

namespace Presence {

QString folderFor(const QString &databaseFile) { return canonical(databaseFile) + QStringLiteral(".users"); }

void leave()
{
    Own &o = own();
    o.touch.reset();
    if (o.lock)
        o.lock->unlock();
    o.lock.reset();
    o.file.clear();
    o.lockPath.clear();
}

void join(const QString &databaseFile)
{
    leave();
    const QString folder = folderFor(databaseFile);
    // A folder that cannot be made (read-only share) leaves this copy uncounted, not stopped.
    if (!QDir().mkpath(folder))
        return;
    Own &o = own();
    o.file = canonical(databaseFile);
    o.lockPath = folder + QStringLiteral("/%1-%2.lock").arg(hostPart()).arg(QCoreApplication::applicationPid());
    o.lock = std::make_unique<QLockFile>(o.lockPath);
    o.lock->setStaleLockTime(StaleAfter);
    // A file of our own name can only be a leftover of an earlier process with our pid (after a
    // restart of the machine): unless somebody holds its lock, it goes.
    if (QFileInfo::exists(o.lockPath))
        o.lock->removeStaleLockFile();
    if (!o.lock->tryLock(0)) {
        o.lock.reset();
        return;
    }
    // Copies on other machines judge us by the age of the file.
    if (QCoreApplication::instance()) {
        o.touch = std::make_unique<QTimer>();
        o.touch->setInterval(TouchInterval);
        QObject::connect(o.touch.get(), &QTimer::timeout, [path = QFile::encodeName(o.lockPath)] {
            ::utime(path.constData(), nullptr);
        });
        o.touch->start();
    }
}

int othersOn(const QString &databaseFile)
{
    const QString folder = folderFor(databaseFile);
    const QDir dir(folder);
    if (!dir.exists())
        return 0;
    const Own &o = own();
    int count = 0;
    for (const QString &name : dir.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        if (o.lock && path == o.lockPath)
            continue;
        QLockFile probe(path);
        probe.setStaleLockTime(StaleAfter);
        if (probe.tryLock(0)) {
            probe.unlock(); // it was left behind by a copy that ended: gone now
            continue;
        }
        if (probe.error() == QLockFile::LockFailedError)
            ++count;
    }
    return count;
}

} // namespace Presence
