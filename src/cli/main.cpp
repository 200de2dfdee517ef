#include "CliCommon.h"
#include "PrintCommand.h"

#include "session/AppPaths.h"
#include "session/Session.h"
#include "session/WorkProgress.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <unistd.h>

// qxr-cli: the program's work for scripts and administrators, on the same core as the windows.
int main(int argc, char *argv[])
{
    // "print" lays text out with the GUI font engine; offscreen, so it needs no display.
    bool print = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--home") == 0 && ++i)
            continue;
        print = qstrcmp(argv[i], "print") == 0;
        if (!QByteArray(argv[i]).startsWith("--home="))
            break;
    }
    if (print && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(print ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    QStringList args = QCoreApplication::arguments().mid(1);

    // A trailing --home without its folder would otherwise be taken for a command.
    if (!args.isEmpty() && args.last() == QLatin1String("--home")) {
        Cli::err(QStringLiteral("选项 --home 缺少参数值"));
        return Exit::Usage;
    }
    Session::setAppDir(AppPaths::resolveAppDir(args, QCoreApplication::applicationDirPath()));
    // Long work (demo data, large prints) says how far it is on stderr, on one line at a terminal.
    static const bool terminal = isatty(fileno(stderr));
    WorkProgress::setHandler([](const QString &text) {
        if (terminal)
            std::fprintf(stderr, "\r\033[K%s", text.toUtf8().constData());
        else if (!text.isEmpty())
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::fflush(stderr);
    });

    if (args.isEmpty()) {
        Cli::err(QStringLiteral("缺少命令"));
        std::fputs(Cli::usage().toUtf8().constData(), stderr);
        return Exit::Usage;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")
        || args.contains(QLatin1String("--help"))) {
        Cli::out(Cli::usage().chopped(1));
        return Exit::Ok;
    }
    if (command == QLatin1String("init"))
        return Cli::runInit(args);
    if (command == QLatin1String("demo"))
        return Cli::runDemo(args);
    if (command == QLatin1String("import"))
        return Cli::runImport(args);
    if (command == QLatin1String("print"))
        return runPrintCommand(args);

    Cli::err(QStringLiteral("未知命令：%1").arg(command));
    std::fputs(Cli::usage().toUtf8().constData(), stderr);
    return Exit::Usage;
}
