// QXR_BOTH_ENGINES
#include "OtherConnection.h"
#include "TestEnv.h"

#include "Prompter.h"
#include "db/Database.h"
#include "db/Sql.h"
#include "main/Calculator.h"
#include "shell/CommandTable.h"
#include "main/DataImportDialog.h"
#include "main/DesktopTools.h"
#include "main/HelpLinks.h"
#include "shell/HostedWindow.h"
#include "main/MainWindow.h"
#include "schedule/PlanList.h"
#include "schedule/ScheduleWindows.h"
#include "main/NumLockWatcher.h"
#include "security/CurrentRights.h"
#include "security/RightCatalogue.h"
#include "session/Session.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

namespace {

// What the rights catalogue says each code enables in the main window, written out here so
// that the command table is checked against it rather than against itself.
const QHash<QString, QString> &commandOfCode()
{
    // Built once on the first call and shared by every caller. Keys are right codes as text and
    // values are action object names. Code "412" is absent, and the "412 enables nothing" row in
    // enabling_data depends on that absence.
    static const QHash<QString, QString> map = {
        {"101", "Act_Password"},      {"102", "Act_UserManage"},     {"103", "Act_Backup"},
        {"104", "Act_Restore"},       {"105", "Act_SysLog"},         {"106", "Act_UserRegist"},
        {"107", "Act_Server"},        {"108", "Act_ImportRecords"},  {"201", "Act_Department"},     {"202", "Act_Region"},
        {"203", "Act_Country"},       {"204", "Act_CurrencyRate"},   {"205", "Act_FinanceOrgan"},
        {"206", "Act_Vocation"},      {"207", "Act_OperateStyle"},   {"208", "Act_OperateOrigin"},
        {"209", "Act_OperateState"},  {"210", "Act_CustLevel"},      {"211", "Act_CustState"},
        {"212", "Act_CustOrigin"},    {"301", "Act_Customers"},      {"302", "Act_Linkman"},
        {"303", "Act_Operaters"},     {"304", "Act_OperatesInfo"},   {"305", "Act_Plan"},
        {"306", "Act_Gathering"},     {"307", "Act_Payment"},        {"401", "Act_RegionAnalyse"},
        {"402", "Act_TimeAnalyse"},   {"403", "Act_CustLevelAnalyse"}, {"404", "Act_CustOriginAnalyse"},
        {"405", "Act_CustStateAnalyse"}, {"406", "Act_CustVocationAnalyse"}, {"407", "Act_InOutAnalyse"},
        {"408", "Act_OperateOriginAnalyse"}, {"409", "Act_OperateStyleAnalyse"},
        {"410", "Act_OperateSortAnalyse"}, {"411", "Act_CustomerSortAnalyse"},
        {"413", "Act_OperaterSortAnalyse"}, {"414", "Act_FinanceAnalyse"}, {"501", "Act_Board"},
        {"502", "Act_Mail"},          {"503", "Act_Envelop"},       {"308", "Act_Duplicates"},
    };
    return map;
}
// These commands are enabled only by the administrator flag on tblUser, never by a code in
// tblUserRight. enabling() adds them to the gated set, and the "admin flag only" row expects
// exactly these two to be enabled.
const QStringList adminCommands = {"Act_Assign", "Act_OperaterTrack"};

// Returns the Operate text of every tblLog row in LogID order, so comparisons see commands in the
// order they ran. With no rows the list is empty, which is what tests expect after a refused or
// unlogged action.
QStringList logLines()
{
    QStringList out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Tests call this once setup is done, so later logLines() comparisons count only what the steps
// under test wrote.
void clearLog() { Sql::exec(QStringLiteral("DELETE FROM tblLog")); }

// Makes "op" the current user with exactly these codes (all flags) and administrator flag.
void becomeUser(const QStringList &codes, bool admin)
{
    // The dialect supplies the engine's boolean value for the Sys and right flag columns and
    // quotes identifiers. The quoting matters because Insert, Modify, Delete, Query and Print are
    // used as column names and some of them are SQL keywords.
    const SqlDialect &d = Database::dialect();
    // Both the right rows and the user row are deleted before inserting, so each call replaces the
    // previous state rather than adding to it. For example, becomeUser({"305"}) after a call with
    // every code leaves only 305.
    Sql::exec(QStringLiteral("DELETE FROM tblUserRight WHERE UserID = :u"), {{"u", "op"}});
    Sql::exec(QStringLiteral("DELETE FROM tblUser WHERE UserID = :u"), {{"u", "op"}});
    Sql::exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :n, :s)"),
              {{"u", "op"}, {"n", "操作员"}, {"s", d.toDb(admin, ColType::Bool)}});
    // A single :b parameter is bound to all five flag columns, so every listed code gets full
    // insert, modify, delete, query and print rights.
    const QString insert = QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, %2, %3, %4, %5) "
                                          "VALUES (:u, :r, :b, :b, :b, :b, :b)")
                               .arg(d.ident("Insert"), d.ident("Modify"), d.ident("Delete"), d.ident("Query"),
                                    d.ident("Print"));
    // An empty codes list inserts no rights, which leaves the user with the administrator flag (if
    // given) as its only source of rights.
    for (const QString &c : codes)
        Sql::exec(insert, {{"u", "op"}, {"r", c}, {"b", d.toDb(true, ColType::Bool)}});
    // The database rows are written first and the rights cache is refreshed afterwards. Windows
    // read the cache, so a refresh run before the inserts would load stale rights.
    Session::setCurrentUserId(QStringLiteral("op"));
    CurrentRights::instance().refresh();
}

// Closes whatever modal dialog a command opens and remembers its object name.
class ModalCatcher : public QObject
{
public:
    // Holds the object names of the modal widgets found, in the order they were found. Tests
    // compare it to an empty list to prove no window opened.
    QStringList seen;
    ModalCatcher()
    {
        // The 20 ms poll only fires while an event loop is running, such as the nested loop inside
        // a dialog's exec(). A command that opens a modal therefore returns once the next tick
        // closes it.
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Without a modal widget the tick does nothing. A QDialog is rejected so its exec()
            // returns, and any other modal widget is closed.
            if (QWidget *w = QApplication::activeModalWidget()) {
                seen << w->objectName();
                if (auto *dlg = qobject_cast<QDialog *>(w))
                    dlg->reject();
                else
                    w->close();
            }
        });
        // The timer starts in the constructor and stops when the member is destroyed. The catcher
        // must therefore exist before the command that opens the dialog runs.
        m_timer.start();
    }

private:
    QTimer m_timer;
};

struct VisibleItem {
    QString caption;
    bool operator==(const VisibleItem &o) const { return caption == o.caption; }
};

// The menu as the user sees it: visible items, separators collapsed the way QMenu draws them.
QStringList visibleItems(QMenu *menu)
{
    // Hidden actions are skipped before any separator check, so a separator between two hidden
    // groups never survives. Example: actions [sep, A, sep, hidden X, sep, B, sep] give [A, -, B].
    QStringList out;
    for (QAction *a : menu->actions()) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator()) {
            // A separator is recorded only after a visible item and never twice in a row. This
            // drops a leading separator and collapses runs.
            if (!out.isEmpty() && out.last() != QLatin1String("-"))
                out << QStringLiteral("-");
            continue;
        }
        out << a->text();
    }
    // Trailing separators are trimmed last, because only at the end of the loop is it known that
    // nothing visible follows.
    while (!out.isEmpty() && out.last() == QLatin1String("-"))
        out.removeLast();
    return out;
}

// Matching is on the exact menu bar text, including the "(&X)" mnemonic part. It returns nullptr
// when no title matches, and callers check for that with QVERIFY2.
QMenu *menuTitled(QMainWindow &w, const QString &title)
{
    for (QAction *a : w.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

// QDesktopServices::setUrlHandler names the receiving slot as a string, so this class needs
// Q_OBJECT and a real slot. Each URL that openUrl hands over is appended in call order.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// The label makes the content panel non-empty. The object name lets hosting() tell the two samples
// apart.
class SampleHosted : public HostedWindow
{
public:
    explicit SampleHosted(const QString &name)
    {
        setObjectName(name);
        new QLabel(name, contentPanel());
    }
};

} // namespace

// init() and cleanup() run around every test function and around each data row, so each row gets
// its own environment and a cleared rights cache.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        // The program finder is replaced with a lambda that returns an empty QString for any list
        // of names it is given.
        DesktopTools::setProgramFinder([](const QStringList &) { return QString(); });
    }
    void cleanup()
    {
        // The environment is torn down first, and then the rights cache is emptied so the next
        // test does not start with the previous user's rights.
        m_env.reset();
        CurrentRights::instance().clear();
    }

    void enabling_data();
    void enabling();
    void withoutPlanRightEverySurfaceIsGreyed();
    void rightsChangedElsewhere_data();
    void rightsChangedElsewhere();
    void tableAgreesWithRightCatalogue();
    void everyCommandDoesSomething();
    void adminOnlyCommands_data();
    void adminOnlyCommands();
    void exitQuestion();
    void numLockUpdatesAtOnce();
    void windowMenuTicks();
    void mailtoEncoding();
    void helpCommandsOpenTheirUrls();
    void menuStructure();
    void hiddenItemsAndShortcuts_data();
    void hiddenItemsAndShortcuts();
    void hosting();
    void dataImportWindows();
    void calculator_data();
    void calculator();

private:
    std::unique_ptr<TestEnv> m_env;
};

// The enabled column lists only gated commands, meaning those in commandOfCode() or adminCommands.
// Every other command is expected to be enabled whatever the rights are.
void TestMainWindow::enabling_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("enabled"); // among the gated commands

    QTest::newRow("nothing") << QStringList() << false << QStringList();
    QTest::newRow("404 enables customer origin") << QStringList{"404"} << false << QStringList{"Act_CustOriginAnalyse"};
    QTest::newRow("405 enables customer state") << QStringList{"405"} << false << QStringList{"Act_CustStateAnalyse"};
    QTest::newRow("412 enables nothing") << QStringList{"412"} << false << QStringList();
    QTest::newRow("413 enables salesperson ranking") << QStringList{"413"} << false << QStringList{"Act_OperaterSortAnalyse"};
    QTest::newRow("414 enables finance") << QStringList{"414"} << false << QStringList{"Act_FinanceAnalyse"};
    QTest::newRow("407 enables hidden in/out") << QStringList{"407"} << false << QStringList{"Act_InOutAnalyse"};
    QTest::newRow("admin flag only") << QStringList() << true << adminCommands;
    QTest::newRow("102 and 105 without admin flag")
        << QStringList{"102", "105"} << false << QStringList{"Act_UserManage", "Act_SysLog"};
    // The codes are taken from the catalogue rather than from commandOfCode(), so a catalogue code
    // missing from the hand-written map is still granted here. With the admin flag off, the
    // expected set is every map value but neither of the admin-only commands.
    QStringList allCodes;
    for (const RightEntry &e : RightCatalogue::entries())
        allCodes << e.code;
    QStringList everything = commandOfCode().values();
    QTest::newRow("every code, no admin flag") << allCodes << false << everything;
}

void TestMainWindow::enabling()
{
    QXR_REQUIRE_ENV(*m_env);
    QFETCH(QStringList, codes);
    QFETCH(bool, admin);
    QFETCH(QStringList, enabled);

    // The window is built before the user is set, so refreshEnabling() is called explicitly to
    // apply the new rights at once instead of waiting for the window's timer.
    TfrmMain w;
    becomeUser(codes, admin);
    w.refreshEnabling();

    // Expected state per command: a gated command is enabled only if it is listed in enabled, and
    // any other command must be enabled. For the "404" row this means Act_CustOriginAnalyse is on,
    // every other gated command is off, and commands such as Act_Exit stay on.
    QStringList gated = commandOfCode().values() + adminCommands;
    for (const MainCommands::Command &c : MainCommands::commands()) {
        QAction *a = w.action(c.name);
        QVERIFY2(a, qPrintable(c.name));
        const bool expected = gated.contains(c.name) ? enabled.contains(c.name) : true;
        QVERIFY2(a->isEnabled() == expected, qPrintable(c.name));
    }
    // This also catches a map or adminCommands name that has no action in the window's command
    // table.
    for (const QString &name : gated)
        QVERIFY2(w.action(name), qPrintable(name + " missing"));

    // Rights change while the window is open: the timer picks the new cache up.
    becomeUser({"305"}, false);
    // True only when Act_Plan is the sole enabled gated command. QTRY_VERIFY keeps processing
    // events while it polls, so the window's timer gets the chance to reread the refreshed cache.
    const auto onlyPlan = [&] {
        for (const QString &name : gated)
            if (w.action(name)->isEnabled() != (name == QLatin1String("Act_Plan")))
                return false;
        return true;
    };
    QTRY_VERIFY(onlyPlan());
}

void TestMainWindow::withoutPlanRightEverySurfaceIsGreyed()
{
    QXR_REQUIRE_ENV(*m_env);
    // The scripted prompter is in place before anything runs, so any message a refused command
    // shows is answered without a real dialog.
    ScriptedPrompter prompter;
    QStringList codes;
    // The user holds every catalogue code except 305, plus the administrator flag. Act_Plan is
    // then the only gated command without its right, while Act_Customers stays enabled as a
    // control.
    for (const RightEntry &e : RightCatalogue::entries())
        if (e.code != "305")
            codes << e.code;
    becomeUser(codes, true);
    TfrmMain w;
    w.show();
    // The window must be active for QTest::keyClick's F6 to reach the action's shortcut rather
    // than being dropped.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    clearLog();

    QAction *plan = w.action("Act_Plan");
    QCOMPARE(plan->isEnabled(), false);
    QVERIFY(plan->isVisible());
    auto *nav = w.findChild<QToolButton *>("Nav_Act_Plan");
    auto *top = w.findChild<QToolButton *>("Top_Act_Plan");
    QVERIFY(nav && top);
    QCOMPARE(nav->isEnabled(), false);
    QCOMPARE(top->isEnabled(), false);
    QVERIFY(w.findChild<QToolButton *>("Nav_Act_Customers")->isEnabled());

    // The shortcut, the navigation button, the top button and runCommand are all tried while the
    // right is missing. runCommand reports false and the log stays empty, so no entry point runs
    // or logs a disabled command.
    QTest::keyClick(&w, Qt::Key_F6);
    QTest::mouseClick(nav, Qt::LeftButton);
    QTest::mouseClick(top, Qt::LeftButton);
    QCOMPARE(w.runCommand("Act_Plan"), false);
    QCOMPARE(logLines(), QStringList());

    // The same key with the right does run it.
    becomeUser(codes + QStringList{"305"}, true);
    // This waits until the window's periodic check has enabled both buttons again. After that, F6
    // and the navigation button each log one line, which gives the two identical entries expected.
    QTRY_VERIFY(nav->isEnabled() && top->isEnabled());
    QTest::keyClick(&w, Qt::Key_F6);
    QTest::mouseClick(nav, Qt::LeftButton);
    QCOMPARE(logLines(), (QStringList{"客户业务管理-日程安排", "客户业务管理-日程安排"}));
}

void TestMainWindow::rightsChangedElsewhere_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("command");
    // %no and %yes are replaced with the dialect's boolean literals before the statement is sent,
    // so a single SQL text works on either engine.
    QTest::addColumn<QString>("revoke");  // run by another workstation; %no/%yes are the engine's booleans
    QTest::addColumn<QString>("restore");
    QTest::addColumn<QString>("logText");
    QTest::newRow("right revoked") << QStringList{"305"} << false << "Act_Plan"
                                   << "DELETE FROM tblUserRight WHERE UserID = 'op' AND RightID = '305'"
                                   << "INSERT INTO tblUserRight (UserID, RightID) VALUES ('op', '305')"
                                   << "客户业务管理-日程安排";
    QTest::newRow("administrator flag taken") << QStringList() << true << "Act_Assign"
                                              << "UPDATE tblUser SET Sys = %no WHERE UserID = 'op'"
                                              << "UPDATE tblUser SET Sys = %yes WHERE UserID = 'op'"
                                              << "客户业务管理-客户业务工作分配";
}

// Another workstation changes the logged-in user's rights: a command clicked before the idle
// check noticed is refused (and logged like any refusal); idle, the commands follow within
// seconds both ways, without anything run.
void TestMainWindow::rightsChangedElsewhere()
{
    QXR_REQUIRE_ENV(*m_env);
    QFETCH(QStringList, codes);
    QFETCH(bool, admin);
    QFETCH(QString, command);
    QFETCH(QString, revoke);
    QFETCH(QString, restore);
    QFETCH(QString, logText);
    const SqlDialect &d = Database::dialect();
    // The SQL string is taken by value, so replace() edits a copy and the fetched column stays
    // unchanged for later reuse.
    const auto engine = [&](QString sql) {
        return sql.replace("%no", d.boolLiteral(false)).replace("%yes", d.boolLiteral(true));
    };

    ScriptedPrompter prompter;
    ModalCatcher modal;
    becomeUser(codes, admin);
    TfrmMain w;
    w.refreshEnabling();
    clearLog();
    // This is a second database connection to the same location. Changes made through it reach the
    // window only when its rights cache is reread.
    OtherConnection other(m_env->location());
    QVERIFY2(other.isOpen(), qPrintable(other.error()));
    QAction *a = w.action(command);
    QVERIFY(a->isEnabled());

    QVERIFY2(other.exec(engine(revoke)), qPrintable(other.error()));
    // The action is still enabled because neither a refresh nor a run has read the changed rights
    // yet.
    QVERIFY(a->isEnabled()); // nothing has looked yet
    // runCommand returns true here even though the command is refused. The run reads the revoked
    // rights, writes the usual log line, shows one warning, disables the action, and opens neither
    // a hosted window nor a modal.
    QVERIFY(w.runCommand(command));
    QCOMPARE(logLines(), QStringList{logText});
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("对不起，您没有使用该功能的权限！")});
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Warning);
    QVERIFY(!a->isEnabled());
    QVERIFY(w.hostedWindows().isEmpty());
    QCOMPARE(modal.seen, QStringList());

    QVERIFY2(other.exec(engine(restore)), qPrintable(other.error()));
    // The idle check must notice both the restore and the second revoke within five seconds. The
    // unchanged log and the single message afterwards prove that the idle refresh neither runs the
    // command nor prompts.
    QTRY_VERIFY_WITH_TIMEOUT(a->isEnabled(), 5000);
    QVERIFY2(other.exec(engine(revoke)), qPrintable(other.error()));
    QTRY_VERIFY_WITH_TIMEOUT(!a->isEnabled(), 5000);
    QCOMPARE(logLines(), QStringList{logText});
    QCOMPARE(prompter.messages().size(), 1);
}

// This needs no environment because it only compares static tables. Each right-gated command's
// caption, passed through plainCaption, must map to its right code in the catalogue, and that code
// must map back to the same command name in commandOfCode().
void TestMainWindow::tableAgreesWithRightCatalogue()
{
    for (const MainCommands::Command &c : MainCommands::commands()) {
        if (c.gate != MainCommands::Gate::Right)
            continue;
        QCOMPARE(RightCatalogue::codeForCommand(MainCommands::plainCaption(c.caption)), c.right);
        QCOMPARE(commandOfCode().value(c.right), c.name);
    }
}

// A command that only writes its log line looks like a working menu item to its user.
void TestMainWindow::everyCommandDoesSomething()
{
    // Any command whose effect is empty is collected. The failure message lists all of them joined
    // by commas, not just the first one found.
    QStringList idle;
    for (const MainCommands::Command &c : MainCommands::commands())
        if (!c.effect)
            idle << c.name;
    QVERIFY2(idle.isEmpty(), qPrintable(idle.join(QStringLiteral(", "))));
}

void TestMainWindow::adminOnlyCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("logText");
    QTest::addColumn<QString>("window");
    // Each row pairs an admin-only command with its right code, its log text and the object name
    // of the modal window it opens for an administrator.
    QTest::newRow("用户管理") << "Act_UserManage" << "102" << "系统设置-用户管理" << "frmUser";
    QTest::newRow("系统日志") << "Act_SysLog" << "105" << "系统设置-系统日志" << "frmSysLog";
}

void TestMainWindow::adminOnlyCommands()
{
    QXR_REQUIRE_ENV(*m_env);
    QFETCH(QString, command);
    QFETCH(QString, code);
    QFETCH(QString, logText);
    QFETCH(QString, window);

    ScriptedPrompter prompter;
    ModalCatcher modal;
    TfrmMain w;
    // With the code but no administrator flag, the action is enabled (as the "102 and 105" row of
    // enabling_data also shows). Running it still logs, shows a single warning with the system
    // title, and opens no window.
    becomeUser({code}, false);
    w.refreshEnabling();
    clearLog();
    QVERIFY(w.action(command)->isEnabled());
    QVERIFY(w.runCommand(command));
    QCOMPARE(logLines(), QStringList{logText});
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(prompter.lastText(), QStringLiteral("对不起，只有系统管理员才享有该权限！"));
    QCOMPARE(prompter.messages().first().title, QStringLiteral("系统提示"));
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Warning);
    QCOMPARE(modal.seen, QStringList());

    // An administrator gets the window.
    becomeUser({code}, true);
    // Clearing the prompter first makes the size check count only the administrator's run.
    // contains() is used because the catcher may also record other modal widgets.
    prompter.clear();
    QVERIFY(w.runCommand(command));
    QCOMPARE(prompter.messages().size(), 0);
    QVERIFY2(modal.seen.contains(window), qPrintable(modal.seen.join(',')));
    // Opening the window also switches the navigation toolbox to the system settings page.
    QCOMPARE(w.navigationPage(), QStringLiteral("系统设置"));
}

void TestMainWindow::exitQuestion()
{
    QXR_REQUIRE_ENV(*m_env);
    ScriptedPrompter prompter;
    TfrmMain w;
    becomeUser({}, false);
    w.refreshEnabling();
    w.show();
    clearLog();

    // The scripted answer applies to the next question. Answering No leaves the window open, but
    // the Act_Exit command writes its log line anyway.
    prompter.answer(QMessageBox::No);
    QVERIFY(w.runCommand("Act_Exit"));
    QCOMPARE(logLines(), QStringList{"系统设置-退出系统"});
    QCOMPARE(prompter.messages().size(), 1);
    const Prompter::Message m = prompter.messages().first();
    QCOMPARE(m.text, QStringLiteral("真的要退出Orvik客户管理专家吗？"));
    QCOMPARE(m.title, QStringLiteral("系统退出确认"));
    QCOMPARE(m.icon, QMessageBox::Question);
    // The question offers Yes and No with No as the default button, so pressing Enter would keep
    // the program running.
    QCOMPARE(m.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(m.defaultButton, QMessageBox::No);
    QVERIFY(w.isVisible());

    // The close box asks too but writes nothing.
    prompter.answer(QMessageBox::No);
    // The close box asks the same question but writes no log line. close() returns false when the
    // answer is No, so the window stays visible.
    QCOMPARE(w.close(), false);
    QVERIFY(w.isVisible());
    QCOMPARE(prompter.messages().size(), 2);
    QCOMPARE(logLines(), QStringList{"系统设置-退出系统"});

    prompter.answer(QMessageBox::Yes);
    // After Yes the window closes, and the log still holds only the line written by Act_Exit.
    QCOMPARE(w.close(), true);
    QVERIFY(!w.isVisible());
    QCOMPARE(logLines(), QStringList{"系统设置-退出系统"});
}

void TestMainWindow::numLockUpdatesAtOnce()
{
    QXR_REQUIRE_ENV(*m_env);
    TfrmMain w;
    // An empty reader makes the watcher count Num Lock presses itself instead of asking the
    // platform for the state.
    w.numLockWatcher()->setReader({}); // track the key itself, as without X11
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString before = w.statusText(4);
    // Panel 4 shows "NUM" or nothing depending on the real key state when the test starts, so the
    // checks below compare against before instead of a fixed value.
    QVERIFY(before.isEmpty() || before == QLatin1String("NUM"));

    // Delivered through the window like a real key, passed on to the focus widget and its
    // parents: it must flip the panel exactly once, without waiting for the clock.
    QTest::keyPress(w.windowHandle(), Qt::Key_NumLock);
    // The press alone must flip the panel at once, and the release must not flip it back. A full
    // click then flips it once more, returning it to before.
    QCOMPARE(w.statusText(4), before.isEmpty() ? QStringLiteral("NUM") : QString());
    QTest::keyRelease(w.windowHandle(), Qt::Key_NumLock);
    QCOMPARE(w.statusText(4), before.isEmpty() ? QStringLiteral("NUM") : QString());
    QTest::keyClick(w.windowHandle(), Qt::Key_NumLock);
    QCOMPARE(w.statusText(4), before);
    // Other keys leave it alone.
    QTest::keyClick(w.windowHandle(), Qt::Key_A);
    QCOMPARE(w.statusText(4), before);

    // Where the platform reports the state, the report wins over counting.
    bool state = true;
    // The reader captures state by reference, so changing state changes the next reading. The
    // reported value wins over counting: it shows "NUM" for true and empty for false whatever the
    // count says.
    w.numLockWatcher()->setReader([&state] { return std::optional<bool>(state); });
    QTest::keyClick(w.windowHandle(), Qt::Key_NumLock);
    QCOMPARE(w.statusText(4), QStringLiteral("NUM"));
    state = false;
    QTest::keyClick(w.windowHandle(), Qt::Key_NumLock);
    QCOMPARE(w.statusText(4), QString());
}

void TestMainWindow::windowMenuTicks()
{
    QXR_REQUIRE_ENV(*m_env);
    ScriptedPrompter prompter;
    TfrmMain w;
    QWidget fileArea;
    QStringList pointed;
    // The callback records each directory that the file area is pointed at, so the first show can
    // be checked to point it at the session's files directory exactly once.
    w.setFileAreaWindow(&fileArea, [&](const QString &dir) { pointed << dir; });
    becomeUser({}, false);
    w.show();
    // firstShow() being true shows that the show above ran the window's first-show setup. The
    // status panels 0 to 2 then hold the welcome text, the operator id and a time prefix.
    QVERIFY(w.firstShow());
    QCOMPARE(pointed, QStringList{Session::filesDir()});
    QCOMPARE(w.statusText(0), QStringLiteral("欢迎使用Orvik客户管理专家！"));
    QCOMPARE(w.statusText(1), QStringLiteral("操作员：  op"));
    QVERIFY(w.statusText(2).startsWith(QStringLiteral("当前系统时间：   ")));
    clearLog();

    QAction *nav = w.action("Act_Navigation");
    QAction *files = w.action("Act_FileArea");
    auto *splitter = w.findChild<QSplitter *>("Splitter");
    QVERIFY(nav->isChecked() && files->isChecked());
    QVERIFY(w.isNavigationShown());
    QVERIFY(fileArea.isVisible());

    // Turning off navigation hides the toolbox and its splitter handle as well. The top navigation
    // button toggles the same state back and writes the same log line.
    QVERIFY(w.runCommand("Act_Navigation"));
    QVERIFY(!nav->isChecked());
    QVERIFY(!w.isNavigationShown());
    QVERIFY(!splitter->handle(1)->isVisible());
    QVERIFY(w.runCommand("Act_NavigationButton")); // the top button does the same
    QVERIFY(nav->isChecked());
    QVERIFY(w.isNavigationShown());
    QVERIFY(splitter->handle(1)->isVisible());

    QVERIFY(w.runCommand("Act_FileArea"));
    QVERIFY(!files->isChecked());
    QVERIFY(!fileArea.isVisible());
    QVERIFY(w.runCommand("Act_FileArea"));
    QVERIFY(files->isChecked());
    QVERIFY(fileArea.isVisible());

    // A list command hides the window but keeps the tick; the top button then flips both on
    // their own, so they disagree until the menu item is used.
    w.hideFileArea(false);
    // hideFileArea hides the file area while leaving its menu tick on. The top button then flips
    // visibility and the tick separately, so the file area is visible and unticked until
    // Act_FileArea sets both back on.
    QVERIFY(files->isChecked());
    QTest::mouseClick(w.findChild<QToolButton *>("Top_Act_FileAreaButton"), Qt::LeftButton);
    QVERIFY(fileArea.isVisible());
    QVERIFY(!files->isChecked());
    QVERIFY(w.runCommand("Act_FileArea"));
    QVERIFY(files->isChecked());
    QVERIFY(fileArea.isVisible());

    // The log counts six commands: two navigation toggles and four file-area toggles (three menu
    // runs and one top-button click). hideFileArea writes nothing.
    QCOMPARE(logLines(), (QStringList{"窗口-系统导航", "窗口-系统导航", "窗口-文件管理及工具栏", "窗口-文件管理及工具栏",
                                      "窗口-文件管理及工具栏", "窗口-文件管理及工具栏"}));
    QCOMPARE(prompter.messages().size(), 0);
}

void TestMainWindow::mailtoEncoding()
{
    // The subject's ':' and '!' characters and its spaces are percent-encoded rather than left as
    // '+' or passed through.
    QCOMPARE(HelpLinks::mailtoText("support@qxr-crm.example", "Subject:Wanna ask a question!", "Hello!"),
             QStringLiteral("mailto:support@qxr-crm.example?subject=Subject%3AWanna%20ask%20a%20question%21&body=Hello%21"));
    // Characters that would split the link are encoded, not passed through.
    QCOMPARE(HelpLinks::mailtoText("a@b.example", "x&body=y?z", "中 文"),
             QStringLiteral("mailto:a@b.example?subject=x%26body%3Dy%3Fz&body=%E4%B8%AD%20%E6%96%87"));
}

void TestMainWindow::helpCommandsOpenTheirUrls()
{
    QXR_REQUIRE_ENV(*m_env);
    // For these three schemes, QDesktopServices::openUrl is routed to sink.open instead of the
    // desktop, so the test sees each URL without anything being launched.
    UrlSink sink;
    for (const char *scheme : {"mailto", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "open");
    TfrmMain w;
    becomeUser({}, false);
    clearLog();
    QVERIFY(w.runCommand("Act_ContactUs"));
    QVERIFY(w.runCommand("Act_WebSite"));
    QVERIFY(w.runCommand("Act_Help"));
    for (const char *scheme : {"mailto", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

    // The handlers are removed before the checks, so a failing comparison cannot leave them
    // pointing at a sink that is about to be destroyed.
    QCOMPARE(sink.urls.size(), 3);
    const QUrl mail = sink.urls.at(0);
    QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
    QCOMPARE(mail.path(), QStringLiteral("support@qxr-crm.example"));
    // The mailto query is decoded fully, so the comparison uses the plain subject and body text
    // rather than their encoded forms.
    const QUrlQuery query(mail);
    QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("Subject:Wanna ask a question!"));
    QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded), QStringLiteral("Hello!"));
    QCOMPARE(sink.urls.at(1), QUrl("https://www.qxr-crm.example"));
    QCOMPARE(sink.urls.at(2), QUrl::fromLocalFile(Session::appDir() + "help/index.html"));
    QCOMPARE(logLines(), (QStringList{"帮助-联系我们", "帮助-公司及产品介绍", "帮助-系统帮助"}));
}

void TestMainWindow::menuStructure()
{
    QXR_REQUIRE_ENV(*m_env);
    TfrmMain w;
    QStringList titles;
    for (QAction *a : w.menuBar()->actions())
        titles << a->text();
    // Menu titles are compared with their "(&X)" mnemonics, in menu bar order.
    QCOMPARE(titles, (QStringList{"系统设置(&S)", "基础资料(&B)", "客户业务管理(&C)", "文件管理(&F)", "图表分析(&G)",
                                  "工具(&T)", "窗口(&W)", "帮助(&H)"}));

    const QList<QPair<QString, QStringList>> expected = {
        {"系统设置(&S)", {"口令设置", "用户管理", "-", "数据备份", "数据恢复", "-", "系统日志", "用户信息", "-", "数据导入", "-",
                           "退出系统(&X)"}},
        {"基础资料(&B)", {"部门设置", "地区设置", "国家信息", "-", "币别汇率设置", "金融机构设置", "行业类别设置", "-",
                           "业务类型设置", "业务来源设置", "业务状态设置", "-", "客户级别定义", "客户状态定义", "客户来源定义"}},
        {"客户业务管理(&C)", {"客户资料", "联系人资料", "业务员资料", "-", "业务资料", "-", "日程安排", "-", "应收账款",
                               "应付账款", "-", "重复客户", "-", "客户业务工作分配", "业务员跟踪管理"}},
        {"文件管理(&F)", {"新建文件", "剪切文件", "复制文件"}},
        {"图表分析(&G)", {"地区分布分析", "按时间分析", "-", "客户级别分析", "客户来源分析", "客户状态分析", "客户行业分析",
                           "-", "业务来源分析", "业务类型分析", "-", "业务排行榜", "客户排行榜", "业务员绩效排行榜", "-",
                           "资金分配分析"}},
        {"工具(&T)", {"公告板", "-", "计算器", "日历", "系统信息", "-", "发送记录", "-", "信封标签"}},
        {"窗口(&W)", {"系统导航", "文件管理及工具栏"}},
        {"帮助(&H)", {"关于QXR4.0", "如何使用", "-", "公司及其产品介绍", "联系我们..."}},
    };
    for (const auto &[title, items] : expected) {
        QMenu *menu = menuTitled(w, title);
        QVERIFY2(menu, qPrintable(title));
        // visibleItems ignores hidden actions and collapses separators, so each list is what the
        // user sees even when hidden items sit between groups.
        QCOMPARE(visibleItems(menu), items);
    }

    // The import submenu holds the customer and contact import; its two old windows stay hidden,
    // reachable as commands only.
    QMenu *sys = menuTitled(w, "系统设置(&S)");
    // The import submenu is found by object name among the system menu's children. Its single
    // action is the combined customer and contact import, while Act_DataIn and Act_DataInHW exist
    // only as window commands.
    auto *import = sys->findChild<QMenu *>("N数据导入");
    QVERIFY(import);
    QVERIFY(sys->actions().contains(import->menuAction()));
    QCOMPARE(import->title(), QStringLiteral("数据导入"));
    QVERIFY(import->menuAction()->isVisible());
    QCOMPARE(visibleItems(import), (QStringList{"导入客户/联系人..."}));
    QStringList held;
    for (QAction *a : import->actions())
        held << a->text();
    QCOMPARE(held, (QStringList{"导入客户/联系人..."}));
    QVERIFY(w.action("Act_DataIn") && w.action("Act_DataInHW"));

    // Navigation pages and their buttons, in order.
    auto *toolbox = w.findChild<QToolBox *>("PnLeft");
    QVERIFY(toolbox);
    const QList<QPair<QString, QStringList>> pages = {
        {"系统设置", {"口令设置", "用户管理", "数据备份", "数据恢复", "系统日志", "用户信息"}},
        {"基础资料", {"部门设置", "币别汇率设置", "金融机构设置", "行业类别设置", "业务类型设置", "业务来源设置",
                      "客户级别定义", "客户状态定义"}},
        {"业务管理", {"客户资料", "联系人资料", "业务员资料", "业务资料", "日程安排", "应收账款", "应付账款"}},
        {"图表分析", {"地区分布分析", "按时间分析", "客户级别分析", "业务来源分析", "业务类型分析", "业务排行榜",
                      "客户排行榜", "业务员绩效排行榜"}},
    };
    // findChildren returns buttons in child order, so this comparison also fixes the order of the
    // buttons on each page, not just which buttons exist.
    QCOMPARE(toolbox->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        QCOMPARE(toolbox->itemText(i), pages.at(i).first);
        QStringList buttons;
        for (QToolButton *b : toolbox->widget(i)->findChildren<QToolButton *>())
            buttons << b->text();
        QCOMPARE(buttons, pages.at(i).second);
    }

    QStringList top;
    for (QToolButton *b : w.findChild<QWidget *>("PnTop")->findChildren<QToolButton *>()) {
        top << b->text();
        // Every top button's tooltip must equal its text.
        QCOMPARE(b->toolTip(), b->text());
    }
    QCOMPARE(top, (QStringList{"口令设置", "客户资料", "联系人资料", "业务员资料", "业务资料", "日程安排", "系统导航",
                               "文件管理及工具栏", "公司网站", "帮助", "退出系统"}));
}

void TestMainWindow::hiddenItemsAndShortcuts_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("logText");
    QTest::newRow("Ctrl+K") << "Act_Password" << QKeySequence("Ctrl+K") << "系统设置-口令设置";
    QTest::newRow("Ctrl+U") << "Act_UserManage" << QKeySequence("Ctrl+U") << "系统设置-用户管理";
    QTest::newRow("Ctrl+B") << "Act_Backup" << QKeySequence("Ctrl+B") << "系统设置-数据备份";
    QTest::newRow("Ctrl+R") << "Act_Restore" << QKeySequence("Ctrl+R") << "系统设置-数据恢复";
    QTest::newRow("Ctrl+L") << "Act_SysLog" << QKeySequence("Ctrl+L") << "系统设置-系统日志";
    QTest::newRow("Ctrl+I") << "Act_UserRegist" << QKeySequence("Ctrl+I") << "系统设置-用户信息";
    QTest::newRow("F2") << "Act_Customers" << QKeySequence(Qt::Key_F2) << "客户业务管理-客户资料";
    QTest::newRow("F3") << "Act_Linkman" << QKeySequence(Qt::Key_F3) << "客户业务管理-联系人资料";
    QTest::newRow("F4") << "Act_Operaters" << QKeySequence(Qt::Key_F4) << "客户业务管理-业务员资料";
    QTest::newRow("F5") << "Act_OperatesInfo" << QKeySequence(Qt::Key_F5) << "客户业务管理-业务资料";
    QTest::newRow("F6") << "Act_Plan" << QKeySequence(Qt::Key_F6) << "客户业务管理-日程安排";
    QTest::newRow("Ctrl+Alt+M") << "Act_Gathering" << QKeySequence("Ctrl+Alt+M") << "客户业务管理-应收账款";
    QTest::newRow("Ctrl+Alt+N") << "Act_Payment" << QKeySequence("Ctrl+Alt+N") << "客户业务管理-应付账款";
    QTest::newRow("F7") << "Act_Board" << QKeySequence(Qt::Key_F7) << "工具-公告板";
    QTest::newRow("F8 hidden mail") << "Act_Mail" << QKeySequence(Qt::Key_F8) << "工具-邮件群发";
    QTest::newRow("F9") << "Act_Envelop" << QKeySequence(Qt::Key_F9) << "工具-信封标签";
    QTest::newRow("F1") << "Act_Help" << QKeySequence(Qt::Key_F1) << "帮助-系统帮助";
    QTest::newRow("F12") << "Act_WebSite" << QKeySequence(Qt::Key_F12) << "帮助-公司及产品介绍";
}

void TestMainWindow::hiddenItemsAndShortcuts()
{
    QXR_REQUIRE_ENV(*m_env);
    QFETCH(QString, command);
    QFETCH(QKeySequence, key);
    QFETCH(QString, logText);

    ScriptedPrompter prompter;
    ModalCatcher modal;
    // The sink receives the https and file URLs opened by Act_WebSite and Act_Help, so pressing
    // their shortcuts launches nothing outside the test.
    UrlSink sink;
    for (const char *scheme : {"https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "open");
    QStringList codes;
    for (const RightEntry &e : RightCatalogue::entries())
        codes << e.code;
    // Granting every catalogue code plus the administrator flag enables every command, so a
    // shortcut that does not log points to a key problem rather than to rights.
    becomeUser(codes, true);
    TfrmMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    clearLog();

    // The declared shortcut is checked before pressing it, so a mismatch shows up as a wrong key
    // rather than as a missing log line.
    QCOMPARE(w.action(command)->shortcut(), key);
    QTest::keySequence(&w, key);
    // QTRY_COMPARE polls because a command that opens a modal logs only once the catcher's timer
    // closes that modal.
    QTRY_COMPARE(logLines(), QStringList{logText});
    for (const char *scheme : {"https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TestMainWindow::hosting()
{
    QXR_REQUIRE_ENV(*m_env);
    TfrmMain w;
    w.show();
    SampleHosted a("frmA"), b("frmB");
    QVERIFY(w.startView()->isVisible());

    // Hosting reparents the window's content panel into the work area and sizes it to the work
    // area's rect. It also hides the start view and switches the navigation toolbox to the named
    // page.
    w.host(&a, "业务管理");
    QCOMPARE(w.navigationPage(), QStringLiteral("业务管理"));
    QVERIFY(!w.startView()->isVisible());
    QCOMPARE(a.contentPanel()->parentWidget(), w.workArea());
    QVERIFY(a.contentPanel()->isVisible());
    QCOMPARE(a.contentPanel()->geometry(), w.workArea()->rect());

    // A newly hosted window hides the previous panel but keeps it as a child of the work area, so
    // it can be shown again later.
    w.host(&b, "图表分析");
    QVERIFY(!a.contentPanel()->isVisible());
    QVERIFY(b.contentPanel()->isVisible());
    QCOMPARE(a.contentPanel()->parentWidget(), w.workArea()); // hidden, still a child

    // "关闭" of a hosted window leads to the schedule list, which replaces the start view.
    w.returnToSchedule();
    // returnToSchedule shows the list window from ScheduleWindows and hides both hosted panels.
    // The start view stays hidden because the schedule list takes its place.
    HostedWindow *schedule = ScheduleWindows::of(w).list();
    QVERIFY(schedule->contentPanel()->isVisible());
    QVERIFY(!w.startView()->isVisible());
    QVERIFY(!a.contentPanel()->isVisible() && !b.contentPanel()->isVisible());

    // A second return, after b is hosted again without a page name, again shows the schedule list
    // and hides b.
    w.host(&b);
    w.returnToSchedule();
    QVERIFY(schedule->contentPanel()->isVisible());
    QVERIFY(!b.contentPanel()->isVisible());
}

void TestMainWindow::dataImportWindows()
{
    QXR_REQUIRE_ENV(*m_env);
    QString filterAsked;
    // The chooser hook records the filter it is asked for and returns a fixed path, so no file
    // dialog opens.
    DataImportDialog::setFileChooser([&](QWidget *, const QString &filter) {
        filterAsked = filter;
        return QStringLiteral("/data/cards.dbf");
    });
    TfrmDataIn in;
    in.show();
    in.findChild<QPushButton *>("btnChoose")->click();
    QCOMPARE(filterAsked, QStringLiteral("dBase III 文件(*.dbf)"));
    QCOMPARE(in.chosenPath(), QStringLiteral("/data/cards.dbf"));
    in.hide();
    in.show();
    // The chosen path is cleared on each show, so the hide and show in between must empty it.
    QCOMPARE(in.chosenPath(), QString()); // cleared each time it is shown
    QCOMPARE(in.windowTitle(), QStringLiteral("掌握快名通数据导入"));

    TfrmDataInHW hw;
    hw.show();
    hw.findChild<QPushButton *>("btnChoose")->click();
    QCOMPARE(filterAsked, QStringLiteral("Microsoft Excel 文件(*.xls)"));
    QCOMPARE(hw.windowTitle(), QStringLiteral("汉王名片通数据导入"));
    // The hook is reset to an empty function before the main window part, so the import commands
    // below run without it.
    DataImportDialog::setFileChooser({});

    ScriptedPrompter prompter;
    ModalCatcher modal;
    TfrmMain w;
    becomeUser({}, false);
    clearLog();
    QVERIFY(w.runCommand("Act_DataIn"));
    QVERIFY(w.runCommand("Act_DataInHW"));
    // Each import command opens its own modal dialog, which the catcher closes. The log line for
    // each carries the submenu path.
    QCOMPARE(modal.seen, (QStringList{"frmDataIn", "frmDataInHW"}));
    QCOMPARE(logLines(), (QStringList{"系统设置-数据导入-掌握快名通", "系统设置-数据导入-汉王名片通"}));
}

void TestMainWindow::calculator_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("display");
    // Operations are applied in key order without precedence: 2 + 3 gives 5, and × 4 gives 20
    // rather than 14.
    QTest::newRow("left to right") << QStringList{"2", "+", "3", "×", "4", "="} << "20";
    // 1.5 + 1.5 is shown as "3", with no trailing fraction.
    QTest::newRow("decimals") << QStringList{"1", ".", "5", "+", "1", ".", "5", "="} << "3";
    // The minus key is the "−" label, while the display shows a negative result with an ASCII
    // hyphen.
    QTest::newRow("negative") << QStringList{"9", "−", "1", "0", "="} << "-1";
    QTest::newRow("division") << QStringList{"7", "÷", "2", "="} << "3.5";
    // Dividing by zero replaces the number with an error text. A digit pressed next starts a new
    // number, as the last row shows.
    QTest::newRow("divide by zero") << QStringList{"7", "÷", "0", "="} << "不能除以零";
    QTest::newRow("clear") << QStringList{"7", "+", "2", "C"} << "0";
    // A second operator pressed right after the first replaces it: 6 + × 2 = gives 12.
    QTest::newRow("operator replaced") << QStringList{"6", "+", "×", "2", "="} << "12";
    QTest::newRow("after error digits start afresh") << QStringList{"1", "÷", "0", "=", "4"} << "4";
}

void TestMainWindow::calculator()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, display);
    // The calculator needs no database environment. Keys are pressed by their label strings, and
    // the result is read from the engine's display rather than from a widget.
    TfrmCalculator calc;
    QCOMPARE(calc.windowTitle(), QStringLiteral("tarnhol计算器"));
    for (const QString &k : keys)
        calc.press(k);
    QCOMPARE(calc.engine().display(), display);
}

// Both TestMainWindow and UrlSink are Q_OBJECT classes defined in this .cpp, so the moc output for
// this file has to be included at its end.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
