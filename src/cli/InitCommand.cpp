/*
 * Sets up a new installation from the command line. runInit reads init's options, gets the Admin
 * password, creates the program folders, copies the shipped files, creates and seeds the database
 * and writes Server.txt. The helpers report their own errors through Cli::err and return false, so
 * runInit only turns false into Exit::Failed. The password is settled before any folder or
 * database is made, so a refused or mistyped password leaves nothing on disk. Server.txt is
 * written only after every database step has succeeded.
 */
#include "CliCommon.h"

#include "db/Database.h"
#include "db/InitialData.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"
#include "session/Session.h"
#include "session/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads one line from the terminal with echo switched off; echo comes back on every path out.
bool readHidden(const QString &prompt, QString *line)
{
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    termios old{};
    // tcgetattr fails when stdin is not a terminal, such as a pipe; the settings are then left
    // alone and the line is read as typed.
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios silent = old;
        silent.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the newline, so the cursor moves on after the hidden entry and the
        // next prompt starts on its own line.
        silent.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string s;
    // ok is false at end of input; the terminal is restored before returning either way.
    const bool ok = bool(std::getline(std::cin, s));
    if (tty)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // Input with CRLF endings leaves a carriage return behind: "abc\r" becomes "abc".
    if (!s.empty() && s.back() == '\r')
        s.pop_back();
    *line = QString::fromStdString(s);
    return ok;
}

// Admin's password from the terminal (twice), from the first line of a file, or none.
bool adminPassword(const QString &file, bool fileGiven, bool none, QString *password)
{
    password->clear();
    // With --no-admin-password the password stays empty and nothing is read.
    if (none)
        return true;
    if (fileGiven) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            Cli::err(QStringLiteral("无法读取口令文件：%1").arg(file));
            return false;
        }
        QByteArray line = f.readLine();
        // Every trailing newline character goes, so a first line of "secret\r\n" gives "secret";
        // later lines of the file are ignored.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        *password = QString::fromUtf8(line);
        if (password->isEmpty()) {
            Cli::err(QStringLiteral("口令文件的第一行为空：%1（不设口令请用 --no-admin-password）").arg(file));
            return false;
        }
        return true;
    }
    // Without a terminal there is nobody to prompt, so one of the two options is required.
    if (!isatty(STDIN_FILENO)) {
        Cli::err(QStringLiteral("没有终端可输入 Admin 的口令：请使用 --admin-password-file FILE 或 --no-admin-password"));
        return false;
    }
    QString first, second;
    // Both readings must succeed; end of input on either counts as no password.
    if (!readHidden(QStringLiteral("Admin 的新口令："), &first) || !readHidden(QStringLiteral("再输入一次："), &second)) {
        Cli::err(QStringLiteral("没有读到口令"));
        return false;
    }
    if (first.isEmpty()) {
        Cli::err(QStringLiteral("口令不能为空（不设口令请用 --no-admin-password）"));
        return false;
    }
    if (first != second) {
        Cli::err(QStringLiteral("两次输入的口令不一致"));
        return false;
    }
    *password = first;
    return true;
}

bool makeFolders()
{
    const QString app = Session::appDir();
    if (!QDir().mkpath(app)) {
        Cli::err(QStringLiteral("无法创建程序文件夹：%1").arg(app));
        return false;
    }
    // These calls are not checked one by one; the loop below checks afterwards that each needed
    // folder exists as a directory.
    AppPaths::createOneLevel(app + QStringLiteral("Data"));
    AppPaths::createOneLevel(AppPaths::reportDir());
    AppPaths::createStartupFolders();
    for (const QString &dir : {app + QStringLiteral("Data"), AppPaths::reportDir(), Session::filesDir(),
                               AppPaths::plansDir(), AppPaths::backupDir(), AppPaths::logDir()}) {
        if (!QFileInfo(dir).isDir()) {
            Cli::err(QStringLiteral("无法创建文件夹：%1").arg(dir));
            return false;
        }
    }
    return true;
}

bool createAndSeed(const QString &location, bool force, const QString &password, bool seed)
{
    QString error;
    // force is handed to Database::create as is, and the error text comes from it.
    if (!Database::create(location, force, &error)) {
        Cli::err(error);
        return false;
    }
    if (seed) {
        // A failure while seeding still closes the database before returning, so no connection
        // stays open after an error.
        try {
            InitialData::seed(password);
        } catch (const std::exception &e) {
            Cli::err(QStringLiteral("无法写入初始数据：%1").arg(QString::fromUtf8(e.what())));
            Database::close();
            return false;
        }
    }
    // Each call leaves the database closed, which lets runInit call this twice in a row for two
    // locations.
    Database::close();
    return true;
}

} // namespace

namespace Cli {

int runInit(QStringList args)
{
    QString server, passwordFile;
    bool serverGiven = false, fileGiven = false;
    // takeValue and takeFlag remove what they match from args, so whatever is left afterwards is
    // an unknown argument.
    if (!takeValue(args, QStringLiteral("--server"), &server, &serverGiven)
        || !takeValue(args, QStringLiteral("--admin-password-file"), &passwordFile, &fileGiven))
        return Exit::Usage;
    const bool force = takeFlag(args, QStringLiteral("--force"));
    const bool noPassword = takeFlag(args, QStringLiteral("--no-admin-password"));
    if (!args.isEmpty()) {
        err(QStringLiteral("init: 未知参数：%1").arg(args.join(QLatin1Char(' '))));
        return Exit::Usage;
    }
    // The Admin password has one source: a file, none, or the terminal.
    if (fileGiven && noPassword) {
        err(QStringLiteral("init: --admin-password-file 与 --no-admin-password 不能同时使用"));
        return Exit::Usage;
    }
    if (serverGiven && !Database::isServerLocation(server)) {
        err(QStringLiteral("init: --server 需要 postgresql:// 地址：%1").arg(server));
        return Exit::Usage;
    }

    QString password;
    if (!adminPassword(passwordFile, fileGiven, noPassword, &password))
        return Exit::Failed;
    if (!makeFolders())
        return Exit::Failed;
    AppPaths::copyShippedFiles(QCoreApplication::applicationDirPath());

    const QString defaultFile = AppPaths::defaultDatabaseFile();
    const QString location = serverGiven ? server : defaultFile;
    // The main location is always seeded with the Admin password; the default file made below for
    // a server installation is created empty and unseeded.
    if (!createAndSeed(location, force, password, true))
        return Exit::Failed;
    // The start-up check looks for the default file even when the data live on a server; an
    // existing one is left alone, since it may hold another installation's data.
    if (serverGiven && !QFileInfo::exists(defaultFile) && !createAndSeed(defaultFile, false, QString(), false))
        return Exit::Failed;
    // Server.txt is read by anyone who can read the program folder: a password given in the URI
    // goes into the settings file, readable by its owner only.
    QString serverLine = location;
    if (serverGiven) {
        QUrl url(server);
        if (!url.password().isEmpty()) {
            if (!Settings::setDatabasePassword(url.password())) {
                err(QStringLiteral("无法写入 %1").arg(Settings::filePath()));
                return Exit::Failed;
            }
            url.setPassword(QString());
            serverLine = url.toString();
        }
    }
    if (!ServerFile::writeLine(AppPaths::serverFile(), serverLine)) {
        err(QStringLiteral("无法写入 %1").arg(AppPaths::serverFile()));
        return Exit::Failed;
    }
    out(QStringLiteral("已建立数据库：%1").arg(Database::describe(location)));
    out(QStringLiteral("程序文件夹：%1").arg(Session::appDir()));
    if (password.isEmpty())
        out(QStringLiteral("Admin 尚未设置口令，第一次登录时设定。"));
    return Exit::Ok;
}

} // namespace Cli
