#pragma once
#include <QString>
#include <QVariant>

// Program settings kept in AppDir + "qxr.ini". Values that used to be built into the program
// (database password, initial account password) live here with their old values as defaults.
namespace Settings {

QVariant value(const QString &key, const QVariant &defaultValue = {});
void setValue(const QString &key, const QVariant &value);

QString databasePassword();        // used where the engine takes a password
QString initialUserPassword();     // given to accounts created in user management
// How many of a ranking's first rows get a bar of their own ("Analysis/RankingBars", default 20,
// held to 1..200); the table beside the chart sums the rest.
int rankingBars();

} // namespace Settings
