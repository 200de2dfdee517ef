#pragma once
#include "SqlDialect.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The one connection of the program. The location is the first line of Server.txt: a file path
// (embedded SQLite) or a postgresql:// URI (shared server).
namespace Database {

bool isServerLocation(const QString &location);

// Opens the connection and brings its schema up to date. On failure returns false with a
// message that names the database and the reason.
bool open(const QString &location, QString *error);
// Runs the closing callbacks first, while the connection is still usable, and only then removes
// the connection: anything that reacts to the close (windows refreshing from a reset record set)
// must never run inside Qt's connection removal, which holds the connection registry's lock.
void close();
// Called at the start of every close(), in registration order.
void onClosing(std::function<void()> callback);
bool isOpen();

QSqlDatabase connection();
const SqlDialect &dialect();

// For `init`: creates a new, empty database at the location (an SQLite file, or the schema in
// an empty PostgreSQL database). Refuses an existing database unless `replace`.
bool create(const QString &location, bool replace, QString *error);

// Human-readable location without a password, for messages and logs.
QString describe(const QString &location);

} // namespace Database
