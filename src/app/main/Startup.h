#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QApplication;
class QWidget;

// The program's start-up sequence and message loop. The steps are separate functions so that
// each can be checked on its own.
namespace Startup {

// The login step: true when a user logged in (CurrentUserID set), false to end the program.
using LoginStep = std::function<bool()>;

struct Options {
    QStringList arguments;  // empty: the application's own
    int splashMs = 1000;    // the splash stays up at least this long
    LoginStep login;        // empty: the login window
};

// AppDir from --home / QXR_HOME / the program's folder; sets AppDir and FilesDir.
QString resolveAppDir(QStringList arguments);

// Files, Files/Plans, Backup, Log: each only when missing and only when its parent exists.
void prepareFolders();

// Reads (or creates) Server.txt and opens the connection. On failure Server.txt is reset to the
// default location for the next start and *error says which database failed and why.
bool openDatabase(QString *error);
QString connectionFailureMessage(const QString &error);
// openDatabase, and on failure the message box and the same text on standard error.
bool connectOrExplain(QWidget *parent);

// The default data file must exist whatever Server.txt names.
bool dataFileCheck(QString *message);

// Chinese for Qt's own texts (file dialogs, standard buttons, the calendar): the locale and
// Qt's translation catalogue. False when the catalogue is not installed.
bool installChinese(QApplication &app);

int run(QApplication &app, const Options &options = {});

} // namespace Startup
