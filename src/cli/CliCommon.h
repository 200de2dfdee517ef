#pragma once
#include <QString>
#include <QStringList>

// Exit codes of qxr-cli: scripts tell a mistake in the call from a failure of the work.
namespace Exit {
constexpr int Ok = 0;
constexpr int Failed = 1; // the command ran and could not do its work
constexpr int Usage = 2;  // unknown command or option, missing or bad value
}

namespace Cli {

void out(const QString &text); // one line on stdout
void err(const QString &text); // one line on stderr, prefixed "qxr-cli: "
QString usage();

// Takes "--name VALUE" or "--name=VALUE" out of args. Returns false (and says why) when the
// option is present without a value.
bool takeValue(QStringList &args, const QString &name, QString *value, bool *present);
bool takeFlag(QStringList &args, const QString &name);

// Opens the database the program folder's server file names and returns its location; on
// failure says why on stderr and returns a null string (the caller exits with Exit::Failed).
QString openProgramDatabase();

int runInit(QStringList args);
int runDemo(QStringList args);
int runImport(QStringList args);

} // namespace Cli
