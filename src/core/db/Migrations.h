#pragma once
#include <QSqlDatabase>
#include <QString>

// Schema versions. A new database is created from the current descriptors and stamped with the
// latest version; a database made by an older build gets the numbered, forward-only steps it
// lacks, each in one transaction.
namespace Migrations {

int latestVersion();
int currentVersion(const QSqlDatabase &db); // 0 when the database has no schema
bool hasSchema(const QSqlDatabase &db);

// What an existing database holds, read without writing anything.
enum class State {
    Empty,   // no tables at all
    Foreign, // tables, but not this program's (or this program's without a version)
    Older,   // this program's, needs the numbered steps
    Current,
    Newer,   // made by a newer build: never touched
};
State inspect(const QSqlDatabase &db, int *version = nullptr);
bool bringUpToDate(QSqlDatabase db, QString *error);
bool dropAll(QSqlDatabase db, QString *error);

// The statements that create the current schema (tables, then indexes) for the db's engine.
QStringList createStatements(const QSqlDatabase &db);

} // namespace Migrations
