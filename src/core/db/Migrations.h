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
bool bringUpToDate(QSqlDatabase db, QString *error);
bool dropAll(QSqlDatabase db, QString *error);

// The statements that create the current schema (tables, then indexes) for the db's engine.
QStringList createStatements(const QSqlDatabase &db);

} // namespace Migrations
