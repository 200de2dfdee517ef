#include "Settings.h"
#include "Session.h"

#include <QSettings>

namespace {
QString iniPath()
{
    return Session::appDir() + QStringLiteral("qxr.ini");
}
}

namespace Settings {

QVariant value(const QString &key, const QVariant &defaultValue)
{
    QSettings s(iniPath(), QSettings::IniFormat);
    return s.value(key, defaultValue);
}

void setValue(const QString &key, const QVariant &value)
{
    QSettings s(iniPath(), QSettings::IniFormat);
    s.setValue(key, value);
}

QString databasePassword()
{
    return value(QStringLiteral("Database/Password"), QStringLiteral("pamirodesknulvat")).toString();
}

QString initialUserPassword()
{
    return value(QStringLiteral("Users/InitialPassword"), QStringLiteral("583920")).toString();
}

} // namespace Settings
