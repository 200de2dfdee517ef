/*
 * Keeps all session values in one function-local static struct built on first use, so reset clears
 * everything with a single assignment. setAppDir normalizes the folder to end in '/' and derives
 * FilesDir from it, so FilesDir only ever changes together with AppDir.
 */
#include "Session.h"

namespace {
struct Values {
    QString currentUserId, appDir, filesDir, fileClipMode, custPickTarget, accountMode;
    QDate todayOverride;
};
Values &values()
{
    static Values v;
    return v;
}
QString withSlash(const QString &dir)
{
    // An empty dir stays empty, so an unset AppDir does not become "/".
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')))
        return dir;
    return dir + QLatin1Char('/');
}
}

QString Session::currentUserId() { return values().currentUserId; }
void Session::setCurrentUserId(const QString &id) { values().currentUserId = id; }
QString Session::appDir() { return values().appDir; }
void Session::setAppDir(const QString &dir)
{
    values().appDir = withSlash(dir);
    // With an empty dir, FilesDir becomes the relative "Files/".
    values().filesDir = values().appDir + QStringLiteral("Files/");
}
QString Session::filesDir() { return values().filesDir; }
QString Session::fileClipMode() { return values().fileClipMode; }
void Session::setFileClipMode(const QString &mode) { values().fileClipMode = mode; }
QString Session::custPickTarget() { return values().custPickTarget; }
void Session::setCustPickTarget(const QString &target) { values().custPickTarget = target; }
QString Session::accountMode() { return values().accountMode; }
void Session::setAccountMode(const QString &mode) { values().accountMode = mode; }
QDate Session::today()
{
    // A default-constructed QDate is invalid, so after reset today() follows the clock again.
    return values().todayOverride.isValid() ? values().todayOverride : QDate::currentDate();
}
void Session::setTodayOverride(const QDate &date) { values().todayOverride = date; }
void Session::reset() { values() = Values{}; }
