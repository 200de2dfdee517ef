/*
 * Drives every main-window command of the real program and measures each one, split across two
 * processes running the same executable. In the child, childMain installs a scripted prompter, a
 * ModalCloser, URL handlers that open nothing and a program finder that finds nothing, then starts
 * the program as Admin. Once the main window's event loop runs, soak() triggers each command and
 * writes one tab-separated line per command to stdout. In the parent, run() starts the child with
 * the home folder in an environment variable, parses those lines into a Result and bounds how long
 * it waits. childMain must set the global closer before soak runs, because soak and shownWindow
 * use it without a null check.
 */
#include "CommandSoak.h"

#include "Prompter.h"
#include "db/Database.h"
#include "shell/CommandTable.h"
#include "main/DesktopTools.h"
#include "shell/HostedWindow.h"
#include "main/MainWindow.h"
#include "main/Startup.h"
#include "session/Session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace CommandSoak {

namespace {

// Being set marks the child for isChild(). Its value is the home folder that childMain passes on
// as --home.
const char *const ChildVariable = "QXR_SOAK_HOME";
// By-hand screenshots of every window at a chosen main-window size (see bench_soak --shots).
const char *const ShotsVariable = "QXR_SOAK_SHOTS";
// Expects "WIDTHxHEIGHT", e.g. "1024x768", which soak turns into showNormal() and resize(1024,
// 768). Any value that does not split into exactly two parts is ignored.
const char *const SizeVariable = "QXR_SOAK_SIZE";

// Read again on every call. An empty value turns every screenshot off.
QString shotsDir() { return qEnvironmentVariable(ShotsVariable); }
// The caption of the command being run, without its '&', set by soak before each command. It
// prefixes the screenshot file names.
QString currentCommand;

// For example, currentCommand "客户/资料" and what "list" give "客户_资料-list.png": slashes in the whole
// name are replaced so they cannot act as folder separators.
void shoot(QWidget *w, const QString &what)
{
    if (shotsDir().isEmpty() || !w)
        return;
    QString name = currentCommand + QLatin1Char('-') + what;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    w->grab().save(shotsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Commands that start a program of the desktop instead of a window of ours.
const QStringList startsOtherPrograms = {QStringLiteral("Act_Calculator"), QStringLiteral("Act_Calendar"),
                                        QStringLiteral("Act_SysInfo")};

// Takes a line such as "VmRSS:   123456 kB", drops the key, trims it and keeps the first
// space-separated field, giving 123456. It returns 0 when the file cannot be opened, the key is
// absent or the number does not parse.
qint64 statusKb(const QByteArray &key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Each line is flushed at once so the parent, reading through a pipe, sees it immediately rather
// than when the buffer fills.
void say(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Answers every modal window a command opens by closing it, as a user pressing Esc would.
class ModalCloser : public QObject
{
public:
    QString lastClosed; // object name of the last modal window closed
    // Every 20 ms the timer looks for an active modal widget. It records that widget's object
    // name, or its class name when the object name is empty, saves a screenshot, then rejects the
    // widget if it is a dialog and closes it otherwise. This works inside a command's modal loop
    // because that loop still delivers timer events.
    ModalCloser()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                lastClosed = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName();
                shoot(w, lastClosed);
                if (auto *dialog = qobject_cast<QDialog *>(w))
                    dialog->reject();
                else
                    w->close();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Swallows what would open a browser or mail program.
class UrlSink : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this slot by the name "open", registered in childMain. It must
    // therefore be a real slot, which is why the class has Q_OBJECT and the file includes its moc
    // output.
    void open(const QUrl &) {}
};

// Removes mnemonic markers and trims, so "&Close " compares as "Close".
QString bare(QString caption)
{
    return caption.remove(QLatin1Char('&')).trimmed();
}

// The first visible, enabled button under root with this caption.
QAbstractButton *button(QWidget *root, const QString &caption)
{
    // findChildren searches recursively, so the first match in child order wins when two buttons
    // share a caption.
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->isEnabled() && bare(b->text()) == caption)
            return b;
    return nullptr;
}

// Returns null while no TfrmMain is visible, which soak treats as a fatal start-up failure.
TfrmMain *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<TfrmMain *>(w); main && main->isVisible())
            return main;
    return nullptr;
}

// A fixed three rounds of event processing let events posted by a click's handlers run before the
// next step. It does not wait until the queue is actually empty.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Set by childMain before the main window exists.
ModalCloser *closer = nullptr;

// The window a command showed: the hosted window in the work area, or the modal one closed.
QString shownWindow(TfrmMain *w)
{
    // A modal window closed during the command takes precedence. Otherwise the first hosted window
    // whose panel is visible is returned, and an empty string when there is neither.
    if (!closer->lastClosed.isEmpty())
        return closer->lastClosed;
    for (HostedWindow *h : w->hostedWindows())
        if (h->contentPanel()->isVisible())
            return h->objectName();
    return QString();
}

void soak()
{
    TfrmMain *w = mainWindow();
    if (!w) {
        std::fputs("soak: no main window\n", stderr);
        // Exit code 9 reaches the parent as Result::exitCode, with exitAnswered still false.
        QCoreApplication::exit(9);
        return;
    }
    if (const QStringList size = qEnvironmentVariable(SizeVariable).split(QLatin1Char('x')); size.size() == 2) {
        w->showNormal();
        w->resize(size[0].toInt(), size[1].toInt());
        settle();
    }
    say(QStringLiteral("STARTED"));
    for (const MainCommands::Command &c : MainCommands::commands()) {
        // Act_Exit would end the process, so it is run once after the loop.
        if (c.name == QLatin1String("Act_Exit"))
            continue;
        if (startsOtherPrograms.contains(c.name)) {
            say(QStringLiteral("SKIP\t") + c.name);
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        // Cleared so that shownWindow only reports a modal window closed by this command.
        closer->lastClosed.clear();
        currentCommand = bare(c.caption);
        const bool ran = w->runCommand(c.name);
        settle();
        const QString window = shownWindow(w);
        // Screenshots are taken only when a shots folder is set, the command ran, and no modal
        // window stood in for a hosted one.
        if (!shotsDir().isEmpty() && ran && closer->lastClosed.isEmpty()) {
            shoot(w, QStringLiteral("list"));
            // The window's editor: its 新增, then out again without saving.
            if (QAbstractButton *add = button(w->workArea(), QStringLiteral("新增"))) {
                add->click();
                settle();
                shoot(w, QStringLiteral("新增"));
                if (QAbstractButton *cancel = button(w->workArea(), QStringLiteral("取消"))) {
                    cancel->click();
                    settle();
                }
            }
        }
        // The measured time includes screenshots and 刷新 where present, but not the closing below.
        if (QAbstractButton *refresh = button(w->workArea(), QStringLiteral("刷新"))) {
            refresh->click();
            settle();
        }
        const qint64 ms = clock.elapsed();
        if (QAbstractButton *close = button(w->workArea(), QStringLiteral("关闭"))) {
            close->click();
            settle();
        }
        // Always seven fields, even when the window is empty, because split keeps empty parts.
        // run() accepts a STEP line only with exactly seven fields, so a new field must be added
        // on both sides.
        say(QStringLiteral("STEP\t%1\t%2\t%3\t%4\t%5\t%6")
                .arg(c.name)
                .arg(ms)
                .arg(statusKb("VmRSS:"))
                .arg(statusKb("VmHWM:"))
                .arg(ran ? 1 : 0)
                .arg(window));
    }
    // Printed before the exit command so the parent starts its end clock from the answer.
    say(QStringLiteral("EXIT"));
    w->runCommand(QStringLiteral("Act_Exit")); // the prompter answers 是
}

} // namespace

bool isChild()
{
    return qEnvironmentVariableIsSet(ChildVariable);
}

// The prompter, closer and sink live on this stack frame until Startup::run returns, so they cover
// the whole run.
int childMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    ScriptedPrompter prompter;
    ModalCloser modalCloser;
    closer = &modalCloser;
    UrlSink sink;
    for (const char *scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "open");
    // Every program lookup gets an empty string.
    DesktopTools::setProgramFinder([](const QStringList &) { return QString(); });

    Startup::Options options;
    options.arguments = {QStringLiteral("qxr"), QStringLiteral("--home"), qEnvironmentVariable(ChildVariable)};
    options.splashMs = 0;
    // Stands in for the login step: it sets the user and queues soak behind the start-up;
    // returning true lets start-up continue.
    options.login = [] {
        Session::setCurrentUserId(QStringLiteral("Admin"));
        QTimer::singleShot(0, &soak); // runs once the main window's message loop does
        return true;
    };
    return Startup::run(app, options);
}

Result run(const QString &program, const QString &home, int endLimitMs, int totalLimitMs)
{
    Result r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The system environment is copied so the child keeps everything else, such as the display,
    // and gains only the marker variable.
    env.insert(QString::fromLatin1(ChildVariable), home);
    p.setProcessEnvironment(env);
    p.start(program, {});
    // On a start failure the Result stays at its defaults: started false, exitCode -1, no steps.
    if (!p.waitForStarted(10000))
        return r;

    QElapsedTimer total;
    total.start();
    QElapsedTimer sinceExit;
    // Holds a partial line between reads, so only complete lines are parsed.
    QByteArray pending;
    auto readLines = [&] {
        pending += p.readAllStandardOutput();
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            // split always yields at least one element, so f[0] exists. Lines with an unknown tag
            // or a wrong field count are dropped.
            const QStringList f = QString::fromUtf8(pending.left(nl)).split(QLatin1Char('\t'));
            pending.remove(0, nl + 1);
            if (f[0] == QLatin1String("STARTED"))
                r.started = true;
            else if (f[0] == QLatin1String("SKIP") && f.size() == 2)
                r.skipped << f[1];
            else if (f[0] == QLatin1String("STEP") && f.size() == 7)
                r.steps << Step{f[1], f[2].toLongLong(), f[3].toLongLong(), f[4].toLongLong(), f[5] == QLatin1String("1"),
                                f[6]};
            else if (f[0] == QLatin1String("EXIT")) {
                r.exitAnswered = true;
                sinceExit.start();
            }
        }
    };
    // Polls in steps of at most 50 ms. With endLimitMs 3000, a child still running 3 s after EXIT
    // breaks the loop and is killed. Before EXIT, totalLimitMs bounds the wait.
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(50);
        readLines();
        if (r.exitAnswered && sinceExit.elapsed() > endLimitMs)
            break;
        if (!r.exitAnswered && total.elapsed() > totalLimitMs)
            break;
    }
    // Picks up lines written just before the child ended.
    readLines();
    // A killed child leaves ended false, endMs -1 and exitCode -1.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    } else {
        r.ended = r.exitAnswered;
        // Measured here, after the last poll and read, so it can exceed the real end time by about
        // one poll.
        r.endMs = r.exitAnswered ? sinceExit.elapsed() : -1;
        // A crash gives -1 rather than a meaningless exit code.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Only the last 4000 characters are kept for failure messages.
    r.output = QString::fromUtf8(p.readAllStandardError()).right(4000);
    return r;
}

} // namespace CommandSoak

#include "CommandSoak.moc"
