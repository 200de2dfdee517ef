#include "Settings.h"
#include "Session.h"

#include <QSettings>
#include <algorithm>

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

int rankingBars()
{
    bool ok = false;
    const int n = value(QStringLiteral("Analysis/RankingBars"), 20).toInt(&ok);
    return ok ? std::clamp(n, 1, 200) : 20;
}

} // namespace Settings
