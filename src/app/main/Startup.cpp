/*
 * Runs the program's start-up in a fixed order: app folder, splash, main window, database, login,
 * rights, window state, data-file check, then the started hooks and the event loop. Each failure
 * returns its own exit code: 2 for the database, 1 for login, 4 for rights, 3 for firstShow. Once
 * the database is open, every path closes it.
 */
#include "Startup.h"
#include "MainWindow.h"
#include "SplashWindow.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "db/Database.h"
#include "maintenance/Backup.h"
#include "security/CurrentRights.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"
#include "session/Session.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <cstdio>

namespace Startup {

QString resolveAppDir(QStringList arguments)
{
    const QString dir = AppPaths::resolveAppDir(arguments, QCoreApplication::applicationDirPath());
    Session::setAppDir(dir);
    // The value Session holds is returned, not the resolved input.
    return Session::appDir();
}

void prepareFolders()
{
    AppPaths::createStartupFolders();
    AppPaths::copyShippedFiles(QCoreApplication::applicationDirPath());
}

bool openDatabase(QString *error)
{
    const QString location = ServerFile::databaseLocation();
    QString why;
    if (Database::open(location, &why)) {
        // What backups and restores cut short by a crash left behind.
        Backup::removeLeftovers();
        return true;
    }
    // The next start tries the default location.
    ServerFile::resetToDefault();
    if (error)
        *error = why.isEmpty() ? QStringLiteral("无法打开数据库 %1").arg(Database::describe(location)) : why;
    return false;
}

QString connectionFailureMessage(const QString &error)
{
    return QStringLiteral("无法连接数据库，程序将退出。\n%1\n\n下次启动将使用默认数据库：%2")
        .arg(error, AppPaths::defaultDatabaseFile());
}

bool connectOrExplain(QWidget *parent)
{
    QString error;
    if (openDatabase(&error))
        return true;
    const QString message = connectionFailureMessage(error);
    // The message is also written to stderr, so it is visible without the dialog.
    std::fprintf(stderr, "qxr: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    Prompter::error(parent, message);
    return false;
}

bool dataFileCheck(QString *message)
{
    if (QFileInfo(AppPaths::defaultDatabaseFile()).isFile())
        return true;
    if (message)
        *message = QStringLiteral("对不起，数据文件没有找到！请查找QXR30.wdb文件，\r并将文件复制到") + Session::appDir()
            + QStringLiteral("Data目录下！");
    return false;
}

bool installChinese(QApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Parented to the application so it lives as long as it; on a failed load it is deleted at
    // once.
    auto *qt = new QTranslator(&app);
    if (!qt->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}

int run(QApplication &app, const Options &options)
{
    // An empty argument list in the options means the application's own command line is used.
    resolveAppDir(options.arguments.isEmpty() ? app.arguments() : options.arguments);

    auto *splash = new TfrmSplash;
    splash->showAndWait(options.splashMs);

    TfrmMain main;
    prepareFolders();
    main.installFileAreaWindow();

    // The splash is the error dialog's parent, so the message appears over it; it is deleted on
    // both paths.
    if (!connectOrExplain(splash)) {
        delete splash;
        return 2;
    }
    delete splash;

    // A login step in the options replaces the registered one; having no step counts as a refusal.
    const LoginStep login = options.login ? options.login : LoginStep(MainCommands::windows().login);
    if (!login || !login()) {
        Database::close();
        return 1;
    }
    if (!CommandRunner::guarded(&main, [] { CurrentRights::instance().refresh(); })) {
        Database::close();
        return 4;
    }
    // This must follow the rights refresh, because enabling reads the cached rights.
    main.refreshEnabling();

    // Restored before show, so the window first appears at its saved place.
    main.restoreWindowState();
    main.show();
    if (!main.firstShow()) {
        Database::close();
        return 3;
    }
    for (const auto &start : MainCommands::windows().started)
        CommandRunner::guarded(&main, [&] { start(main); });
    const int code = app.exec();
    Database::close();
    return code;
}

} // namespace Startup
