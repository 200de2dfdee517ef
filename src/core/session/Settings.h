#pragma once
#include <QString>
#include <QVariant>

// Program settings kept in AppDir + "qxr.ini". Values that used to be built into the program
// (initial account password) live here with their old values as defaults.
namespace Settings {

QString filePath();
QVariant value(const QString &key, const QVariant &defaultValue = {});
void setValue(const QString &key, const QVariant &value);

// The database server's password (Database/Password): empty when none is configured, and then
// none is sent. Setting it leaves the settings file readable by its owner only.
QString databasePassword();
bool setDatabasePassword(const QString &password);
// Makes the settings file readable and writable by its owner only (it may hold a password).
bool restrictToOwner();

// Database/SslMode for server connections: "prefer" unless configured (libpq's modes, up to
// "verify-full"); a sslmode in the server URI wins. Empty when the setting names no such mode.
QString databaseSslMode();
bool isSslMode(const QString &mode);

// How long a statement waits for a lock held by another workstation before it fails with the
// busy message: Database/BusyTimeout in seconds, 10 unless configured.
int busyTimeoutMs();
// Upper bound of any one statement on the server: Database/StatementTimeout in seconds, 300
// unless configured; 0 switches it off.
int statementTimeoutMs();

QString initialUserPassword();     // given to accounts created in user management
// How many of a ranking's first rows get a bar of their own ("Analysis/RankingBars", default 20,
// held to 1..200); the table beside the chart sums the rest.
int rankingBars();

} // namespace Settings
