/*
 * Reads and writes qxr.ini in AppDir, opening a fresh QSettings for each call so that every read
 * sees the file as it is now and follows Session::appDir. The typed getters apply defaults and
 * limits on top of value(): timeouts are converted from seconds to milliseconds, the SSL mode is
 * checked against libpq's names, and the ranking bar count is clamped. setDatabasePassword orders
 * its steps so that the password is only written into an owner-only file.
 */
#include "Settings.h"
#include "Session.h"

#include <QFile>
#include <QSettings>
#include <algorithm>

namespace {

// Seconds may be fractional, so "2.5" gives 2500 ms. A non-numeric or below-minimum value falls
// back to the default. Values over a day are capped at 86400 s so that the int result cannot
// overflow.
int seconds(const QString &key, int defaultSeconds, int minimum)
{
    bool ok = false;
    const double s = Settings::value(key, defaultSeconds).toDouble(&ok);
    if (!ok || s < minimum)
        return defaultSeconds * 1000;
    return int(qMin(s, 86400.0) * 1000);
}

} // namespace

namespace Settings {

QString filePath()
{
    return Session::appDir() + QStringLiteral("qxr.ini");
}

QVariant value(const QString &key, const QVariant &defaultValue)
{
    QSettings s(filePath(), QSettings::IniFormat);
    return s.value(key, defaultValue);
}

void setValue(const QString &key, const QVariant &value)
{
    QSettings s(filePath(), QSettings::IniFormat);
    s.setValue(key, value);
}

QString databasePassword()
{
    return value(QStringLiteral("Database/Password")).toString();
}

bool restrictToOwner()
{
    return QFile::setPermissions(filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool setDatabasePassword(const QString &password)
{
    // Restricted before the password is written, and again after: the settings are rewritten
    // through a new file, which keeps the permissions of the one it replaces.
    if (!QFile::exists(filePath())) {
        // Creating an empty file first gives restrictToOwner a file to set permissions on.
        QFile f(filePath());
        if (!f.open(QIODevice::WriteOnly))
            return false;
    }
    if (!restrictToOwner())
        return false;
    {
        QSettings s(filePath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Database/Password"), password);
        // sync writes the file now, so status reports a failure before the function returns.
        s.sync();
        if (s.status() != QSettings::NoError)
            return false;
    }
    return restrictToOwner();
}

bool isSslMode(const QString &mode)
{
    static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                      QStringLiteral("require"), QStringLiteral("verify-ca"),
                                      QStringLiteral("verify-full")};
    return modes.contains(mode);
}

QString databaseSslMode()
{
    // The value is trimmed and lower-cased, so " Require " is accepted as "require". An unknown
    // name yields an empty string, not "prefer".
    const QString mode = value(QStringLiteral("Database/SslMode"), QStringLiteral("prefer")).toString().trimmed().toLower();
    return isSslMode(mode) ? mode : QString();
}

int busyTimeoutMs() { return seconds(QStringLiteral("Database/BusyTimeout"), 10, 0); }

int statementTimeoutMs() { return seconds(QStringLiteral("Database/StatementTimeout"), 300, 0); }

QString initialUserPassword()
{
    return value(QStringLiteral("Users/InitialPassword"), QStringLiteral("583920")).toString();
}

int rankingBars()
{
    bool ok = false;
    const int n = value(QStringLiteral("Analysis/RankingBars"), 20).toInt(&ok);
    // A non-number gives 20; 0 becomes 1 and 500 becomes 200.
    return ok ? std::clamp(n, 1, 200) : 20;
}

} // namespace Settings
