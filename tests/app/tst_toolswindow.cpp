/*
 * Tests the tools window (TfrmTools) and its file browser through Qt Test. Before each test, init
 * builds a fresh TestEnv and reloads the current rights. It installs a ScriptedPrompter that
 * records message boxes, and it sends file opening to a list, so no outside program starts;
 * cleanup undoes these steps in reverse. Most tests trigger a button or action, then compare
 * tblLog before and after to prove exactly one line was written, and check where the browser
 * points. Folder contents are read through entryNames, and the QTRY_ macros wait for the folder
 * watcher to catch changes made on disk.
 */
#include "TestEnv.h"
#include "maintenance/FileArea.h"
#include "maintenance/FileBrowser.h"
#include "maintenance/FolderModel.h"
#include "maintenance/NewFileDialog.h"
#include "maintenance/PasteFileDialog.h"
#include "maintenance/ToolsWindow.h"

#include "Prompter.h"
#include "db/Sql.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using ViewStyle = FileBrowser::ViewStyle;
// Registers ViewStyle with Qt's meta-type system so it can be held in a QVariant; the data tables
// below still carry styles as int.
Q_DECLARE_METATYPE(FileBrowser::ViewStyle)

namespace {

// Returns every Operate entry of tblLog in LogID order, so a test can take the whole log before an
// action and expect exactly before plus the new lines afterwards.
QStringList logLines()
{
    QStringList out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Creates or truncates the file and writes content; the QFile closes when it goes out of scope, so
// the data is on disk before the caller looks. A failed QVERIFY2 here only returns from this
// helper; the failure is still recorded for the test.
void touch(const QString &path, const QByteArray &content = {})
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
}

// Exact, case-sensitive match on the action text; returns the first match or nullptr, and callers
// that dereference the result directly depend on the caption existing.
QAction *action(QWidget *owner, const QString &text)
{
    for (QAction *a : owner->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Runs check() on the next modal dialog once it is up, then closes it.
void onNextDialog(const std::function<void(QDialog *)> &check)
{
    // A repeating timer rather than a single shot, because the dialog opens inside the triggering
    // call and runs its own event loop; the timer keeps firing every 10 ms inside that loop until
    // a modal dialog is active.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // The timer is also the connection's context, so deleteLater removes the connection together
    // with the timer.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Ticks that fire before the dialog is up do nothing and wait for the next one.
        if (!dialog)
            return;
        // Stops first so no later tick can run check a second time; reject then ends the dialog's
        // exec, and the call that opened it returns to the test.
        timer->stop();
        timer->deleteLater();
        check(dialog);
        dialog->reject();
    });
    timer->start();
}

} // namespace

// Qt Test runs the private slots in declaration order; init and cleanup wrap every test function
// and every data row, so each starts from a fresh environment.
class TestToolsWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowStandsOnTopBesideTheMainWindow();
    void closingTellsTheMainWindow();
    void toolShortcutsLogAndLaunch_data();
    void toolShortcutsLogAndLaunch();
    void envelopesNeedRight503();
    void browserCommandsLog_data();
    void browserCommandsLog();
    void fileCommandsOpenTheirDialogsAtTheCurrentFolder_data();
    void fileCommandsOpenTheirDialogsAtTheCurrentFolder();
    void upStopsAtTheRoot();
    void rootOnAFreshInstallationIsMadeAndEmpty();
    void listShowsFoldersFirstByName();
    void watcherShowsFilesMadeBehindItsBack();
    void recordWindowsPointTheBrowser();
    void doubleClickOpensFoldersAndFiles();
    void renameInPlaceNeverReplaces();
    void modelPassesTheTester();

private:
    // Test environment that owns the database and file area; rebuilt per test and released last in
    // cleanup.
    std::unique_ptr<TestEnv> m_env;
    // Captures message boxes shown by the window so tests can read their texts, titles and icons.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Paths handed to the file opener hook, in call order; emptied in init so each test sees only
    // its own openings.
    QStringList m_opened;
};

void TestToolsWindow::init()
{
    // The environment comes first because the rights refresh and everything else below read from
    // it.
    m_env = std::make_unique<TestEnv>();
    QVERIFY(m_env->ok());
    CurrentRights::instance().refresh();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_opened.clear();
    // Replaces the real opener with one that only records the path, so double-clicking a file in a
    // test launches nothing.
    FileBrowser::setFileOpener([this](const QString &path) { m_opened << path; });
}

void TestToolsWindow::cleanup()
{
    // Clears the static hook so it stops recording into this object between tests.
    FileBrowser::setFileOpener({});
    m_prompter.reset();
    // Rights are cleared before the environment they were loaded from is dropped.
    CurrentRights::instance().clear();
    m_env.reset();
}

void TestToolsWindow::windowStandsOnTopBesideTheMainWindow()
{
    TfrmTools tools;
    QCOMPARE(tools.objectName(), QStringLiteral("frmTools"));
    QCOMPARE(tools.windowTitle(), QStringLiteral("文件及工具栏"));
    QVERIFY(tools.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(tools.windowType(), Qt::Tool);

    const QRect mainFrame(100, 50, 800, 600);
    // showBeside lines the window's frame up with the right edge of the main frame, with its top
    // offset downwards by the given amount: here the top is 50 + 70 = 120.
    tools.showBeside(mainFrame, 70);
    QVERIFY(tools.isVisible());
    // QRect::right() is left + width - 1, so both sides are 100 + 800 - 1 = 899.
    QCOMPARE(tools.frameGeometry().right(), mainFrame.right());
    QCOMPARE(tools.frameGeometry().top(), 50 + 70);
}

void TestToolsWindow::closingTellsTheMainWindow()
{
    TfrmTools tools;
    tools.showBeside(QRect(0, 0, 800, 600), 60);
    // Only a close by the user emits visibilityToggledByUser; its single argument is the new
    // visibility, false here.
    QSignalSpy spy(&tools, &TfrmTools::visibilityToggledByUser);
    QVERIFY(tools.close());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QVERIFY(!tools.isVisible());
    // Hiding it from the main window is not a user's toggle.
    tools.showBeside(QRect(0, 0, 800, 600), 60);
    tools.hide();
    // hide() from code leaves the count at one, so the main window is not told of changes it made
    // itself.
    QCOMPARE(spy.size(), 1);
}

void TestToolsWindow::toolShortcutsLogAndLaunch_data()
{
    // Each row pairs a toolbar caption with the exact log line its click must add.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("log");
    QTest::newRow("calculator") << QStringLiteral("计算器") << QStringLiteral("工具-计算器");
    QTest::newRow("calendar") << QStringLiteral("日历") << QStringLiteral("工具-日历");
    QTest::newRow("system information") << QStringLiteral("系统信息") << QStringLiteral("工具-系统信息");
}

void TestToolsWindow::toolShortcutsLogAndLaunch()
{
    QFETCH(QString, caption);
    QFETCH(QString, log);
    TfrmTools tools;
    QStringList launched;
    // Launchers are given in the same order as the data rows, and each records the log text of its
    // tool, so launched can be compared directly with the expected log line.
    tools.setToolLaunchers({[&] { launched << QStringLiteral("工具-计算器"); },
                            [&] { launched << QStringLiteral("工具-日历"); },
                            [&] { launched << QStringLiteral("工具-系统信息"); }});
    QToolButton *button = tools.toolButton(caption);
    QVERIFY(button);
    QVERIFY(!button->icon().isNull());
    const QStringList before = logLines();
    button->click();
    QCOMPARE(logLines(), before + QStringList{log});
    // The click must log and then call only the matching launcher.
    QCOMPARE(launched, QStringList{log});

    // Without hooks the line is still written and nothing breaks.
    TfrmTools bare;
    bare.toolButton(caption)->click();
    // Two lines since before: one from the hooked window and one from the bare window with no
    // launchers.
    QCOMPARE(logLines().size(), before.size() + 2);
}

void TestToolsWindow::envelopesNeedRight503()
{
    TfrmTools tools;
    QSignalSpy requested(&tools, &TfrmTools::envelopeRequested);
    // Removes right 503 from Admin so the click below meets a user without it.
    Sql::exec(QStringLiteral("DELETE FROM tblUserRight WHERE UserID = :u AND RightID = :r"),
              {{QStringLiteral("u"), QStringLiteral("Admin")}, {QStringLiteral("r"), QStringLiteral("503")}});
    // Reloads the rights so the deleted row is seen by the check behind the button.
    CurrentRights::instance().refresh();
    const QStringList before = logLines();
    tools.toolButton(QStringLiteral("信封标签"))->click();
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("对不起，您不能使用信封标签打印功能！")});
    QCOMPARE(m_prompter->messages().first().title, QStringLiteral("系统提示"));
    QCOMPARE(m_prompter->messages().first().icon, QMessageBox::Warning);
    // The refusal comes before logging, so a refused click leaves tblLog unchanged and emits no
    // envelopeRequested.
    QCOMPARE(logLines(), before); // refused before logging
    QCOMPARE(requested.size(), 0);

    // Restores the right, then refreshes again before running the command directly.
    Sql::exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID) VALUES (:u, :r)"),
              {{QStringLiteral("u"), QStringLiteral("Admin")}, {QStringLiteral("r"), QStringLiteral("503")}});
    CurrentRights::instance().refresh();
    m_prompter->clear();
    // runEnvelopes is the same command without the button; with the right present it shows no
    // message, logs once and emits the request once.
    tools.runEnvelopes();
    QVERIFY(m_prompter->messages().isEmpty());
    QCOMPARE(logLines(), before + QStringList{QStringLiteral("工具-信封标签")});
    QCOMPARE(requested.size(), 1);
}

void TestToolsWindow::browserCommandsLog_data()
{
    QTest::addColumn<bool>("inMenu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("log");
    // Rows that change the view store the expected ViewStyle as int; -1 marks commands that must
    // leave LargeIcons in place.
    QTest::addColumn<int>("style"); // -1: leaves the style alone
    QTest::newRow("toolbar refresh") << false << QStringLiteral("刷新") << QStringLiteral("文件管理-刷新") << -1;
    QTest::newRow("toolbar root") << false << QStringLiteral("文件根目录") << QStringLiteral("文件管理-文件根目录") << -1;
    QTest::newRow("toolbar up") << false << QStringLiteral("向上") << QStringLiteral("文件管理-向上") << -1;
    QTest::newRow("menu sort") << true << QStringLiteral("按名称排列") << QStringLiteral("文件管理-按名称排列") << -1;
    QTest::newRow("menu small") << true << QStringLiteral("小图标") << QStringLiteral("文件管理-显示小图标") << int(ViewStyle::SmallIcons);
    QTest::newRow("menu list") << true << QStringLiteral("列表...") << QStringLiteral("文件管理-显示列表") << int(ViewStyle::List);
    QTest::newRow("menu details") << true << QStringLiteral("详细资料...") << QStringLiteral("文件管理-显示详细资料") << int(ViewStyle::Details);
    QTest::newRow("menu refresh") << true << QStringLiteral("刷新") << QStringLiteral("文件管理-刷新") << -1;
}

void TestToolsWindow::browserCommandsLog()
{
    QFETCH(bool, inMenu);
    QFETCH(QString, caption);
    QFETCH(QString, log);
    QFETCH(int, style);
    TfrmTools tools;
    // Points the browser at a real folder so the commands have something to act on.
    tools.pointAt(FileArea::root());
    // Start from a style no command below sets, so a change is visible.
    tools.browser()->setViewStyle(ViewStyle::LargeIcons);
    // Menu commands live on the browser's context menu and toolbar commands on the file toolbar;
    // the cast gives both branches of the conditional the same QWidget type.
    QAction *a = action(inMenu ? static_cast<QWidget *>(tools.browser()->contextMenu()) : tools.fileToolBar(), caption);
    QVERIFY2(a, qPrintable(caption));
    const QStringList before = logLines();
    a->trigger();
    QCOMPARE(logLines(), before + QStringList{log});
    // With style -1 the view must still be LargeIcons; for the "menu list" row it must be List.
    QCOMPARE(int(tools.browser()->viewStyle()), style < 0 ? int(ViewStyle::LargeIcons) : style);
    if (style >= 0) {
        // The details view is a different widget; the icon styles share one list.
        QCOMPARE(tools.browser()->currentView()->inherits("QTreeView"), style == int(ViewStyle::Details));
        QVERIFY(tools.browser()->currentView()->isVisibleTo(tools.browser()));
    }
    // Large icons come back from any style.
    action(tools.browser()->contextMenu(), QStringLiteral("大图标"))->trigger();
    QCOMPARE(logLines().last(), QStringLiteral("文件管理-显示大图标"));
    QCOMPARE(tools.browser()->viewStyle(), ViewStyle::LargeIcons);
}

void TestToolsWindow::fileCommandsOpenTheirDialogsAtTheCurrentFolder_data()
{
    QTest::addColumn<QString>("caption"); // toolbar button
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("title");
    // Expected Session clip mode while the dialog is open; empty for new file, which does not set
    // one.
    QTest::addColumn<QString>("clipMode");
    QTest::newRow("new file") << QStringLiteral("新建文件") << QStringLiteral("文件管理-新建文件") << QStringLiteral("新建文件") << QString();
    QTest::newRow("cut") << QStringLiteral("剪切") << QStringLiteral("文件管理-剪切文件") << QStringLiteral("剪切文件") << QStringLiteral("Cut");
    QTest::newRow("copy") << QStringLiteral("复制") << QStringLiteral("文件管理-复制文件") << QStringLiteral("复制文件") << QStringLiteral("Copy");
}

void TestToolsWindow::fileCommandsOpenTheirDialogsAtTheCurrentFolder()
{
    QFETCH(QString, caption);
    QFETCH(QString, log);
    QFETCH(QString, title);
    QFETCH(QString, clipMode);
    TfrmTools tools;
    const QString plans = FileArea::ensurePlansFolder();
    tools.pointAt(plans);

    // Each command runs twice, first from the toolbar and then through the window's method, and
    // both routes must log and open the same dialog at the same folder.
    for (bool fromMenu : {false, true}) {
        // Sets the opposite of the expected mode first, so seeing the expected mode proves the
        // command wrote it; for new file this sets Cut, which is never checked.
        Session::setFileClipMode(clipMode == QLatin1String("Cut") ? QStringLiteral("Copy") : QStringLiteral("Cut"));
        QString seenTitle, seenFolder, seenMode;
        // Runs while the modal dialog is open, so the clip mode read here is the value in force
        // during the dialog.
        onNextDialog([&](QDialog *d) {
            seenTitle = d->windowTitle();
            seenMode = Session::fileClipMode();
            // The folder is read from whichever of the two dialog types opened.
            if (auto *n = qobject_cast<TfrmNewFile *>(d))
                seenFolder = n->folder();
            else if (auto *p = qobject_cast<TfrmPasteFile *>(d))
                seenFolder = p->folder();
        });
        const QStringList before = logLines();
        if (!fromMenu) {
            action(tools.fileToolBar(), caption)->trigger();
        } else if (caption == QStringLiteral("新建文件")) {
            tools.newFile();
        } else if (caption == QStringLiteral("剪切")) {
            tools.cutFile();
        } else {
            tools.copyFile();
        }
        // Exactly one log line per run, taken after the dialog has been closed by onNextDialog.
        QCOMPARE(logLines(), before + QStringList{log});
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenFolder, plans);
        if (!clipMode.isEmpty())
            QCOMPARE(seenMode, clipMode);
    }
}

void TestToolsWindow::upStopsAtTheRoot()
{
    TfrmTools tools;
    const QString root = FileArea::root();
    // Builds root/A/B so that two steps up reach the root.
    QVERIFY(QDir(root).mkpath(QStringLiteral("A/B")));
    tools.pointAt(root + QStringLiteral("/A/B"));
    tools.goUp();
    QCOMPARE(tools.currentFolder(), root + QStringLiteral("/A"));
    tools.goUp();
    QCOMPARE(tools.currentFolder(), root);
    // A third step at the root stays there but is still logged, hence three "up" lines at the end
    // of the log.
    tools.goUp();
    QCOMPARE(tools.currentFolder(), root);
    QCOMPARE(logLines().mid(logLines().size() - 3),
             QStringList(3, QStringLiteral("文件管理-向上")));
}

void TestToolsWindow::rootOnAFreshInstallationIsMadeAndEmpty()
{
    const QString root = FileArea::root();
    // Deletes the whole root, including anything the environment put in it, to look like a first
    // run.
    QVERIFY(QDir(root).removeRecursively());
    TfrmTools tools;
    // Starts outside the file area so the root command has to create the folder and move there.
    tools.pointAt(QDir::tempPath());
    action(tools.fileToolBar(), QStringLiteral("文件根目录"))->trigger();
    QVERIFY(QFileInfo(root).isDir());
    QCOMPARE(tools.currentFolder(), root);
    // The recreated root is empty; it has no Plans folder.
    QCOMPARE(tools.browser()->entryNames(), QStringList());
    // The freshly made root is watched like any other folder.
    touch(root + QStringLiteral("/first.txt"));
    // QTRY_COMPARE polls until the watcher has picked up the new file or the timeout fails the
    // test.
    QTRY_COMPARE(tools.browser()->entryNames(), QStringList{QStringLiteral("first.txt")});
}

void TestToolsWindow::listShowsFoldersFirstByName()
{
    const QString root = FileArea::root();
    for (const char *f : {"b.txt", "a.doc", "C.xls"})
        touch(root + QLatin1Char('/') + QString::fromLatin1(f));
    QVERIFY(QDir(root).mkpath(QStringLiteral("zeta")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("Alpha")));
    TfrmTools tools;
    tools.pointAt(root);
    // Folders first, then files, each group sorted by name without regard to case: Alpha, Plans,
    // zeta, then a.doc, b.txt, C.xls. Plans is already in the root from the environment.
    QCOMPARE(tools.browser()->entryNames(),
             (QStringList{QStringLiteral("Alpha"), QStringLiteral("Plans"), QStringLiteral("zeta"),
                          QStringLiteral("a.doc"), QStringLiteral("b.txt"), QStringLiteral("C.xls")}));

    // Several items can be picked at once.
    QAbstractItemView *view = tools.browser()->currentView();
    // ExtendedSelection lets the user pick several rows with Ctrl and Shift.
    QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    FolderModel *model = tools.browser()->model();
    view->selectionModel()->select(model->indexOfName(QStringLiteral("a.doc")), QItemSelectionModel::Select);
    view->selectionModel()->select(model->indexOfName(QStringLiteral("C.xls")), QItemSelectionModel::Select);
    // The expected order is C.xls then a.doc, which is not the display order, so this comparison
    // also fixes the order selectedPaths returns.
    QCOMPARE(tools.browser()->selectedPaths(),
             (QStringList{root + QStringLiteral("/C.xls"), root + QStringLiteral("/a.doc")}));
    // The selection survives a change of view style.
    tools.browser()->setViewStyle(ViewStyle::Details);
    QCOMPARE(tools.browser()->selectedPaths().size(), 2);
}

void TestToolsWindow::watcherShowsFilesMadeBehindItsBack()
{
    TfrmTools tools;
    // Creates the folder for customer C001 and returns its path.
    const QString folder = FileArea::ensureCustomerFolder(QStringLiteral("C001"));
    touch(folder + QStringLiteral("/b.txt"));
    tools.pointAt(folder);
    tools.show();
    QCOMPARE(tools.browser()->entryNames(), QStringList{QStringLiteral("b.txt")});
    // Selects b.txt so the test can later prove a refresh leaves unchanged rows selected.
    tools.browser()->currentView()->selectionModel()->select(
        tools.browser()->model()->indexOfName(QStringLiteral("b.txt")), QItemSelectionModel::Select);

    touch(folder + QStringLiteral("/a.txt"));
    // The new file must appear without any command, sorted before b.txt.
    QTRY_COMPARE(tools.browser()->entryNames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    QVERIFY(QFile::remove(folder + QStringLiteral("/a.txt")));
    QTRY_COMPARE(tools.browser()->entryNames(), QStringList{QStringLiteral("b.txt")});
    // Rows that did not change keep their selection.
    QCOMPARE(tools.browser()->selectedPaths(), QStringList{folder + QStringLiteral("/b.txt")});
}

void TestToolsWindow::recordWindowsPointTheBrowser()
{
    TfrmTools tools;
    // The window follows FileArea's pointing calls without being told directly; a customer folder
    // sits directly under the root.
    FileArea::instance().pointAtCustomer(QStringLiteral("客户001"));
    QCOMPARE(tools.currentFolder(), FileArea::root() + QStringLiteral("/客户001"));
    // A name with ".." must not climb out: the resulting folder's parent is still the operators
    // folder.
    FileArea::instance().pointAtSalesperson(QStringLiteral("../x"));
    QCOMPARE(QFileInfo(tools.currentFolder()).absolutePath(), FileArea::operatersFolder());
    FileArea::instance().pointAtPlans();
    QCOMPARE(tools.currentFolder(), FileArea::plansFolder());
}

void TestToolsWindow::doubleClickOpensFoldersAndFiles()
{
    TfrmTools tools;
    const QString root = FileArea::root();
    touch(root + QStringLiteral("/合同.doc"));
    tools.pointAt(root);
    FolderModel *model = tools.browser()->model();
    // Activating a file passes its full path to the opener hook and leaves the current folder
    // unchanged.
    tools.browser()->activate(model->indexOfName(QStringLiteral("合同.doc")));
    QCOMPARE(m_opened, QStringList{root + QStringLiteral("/合同.doc")});
    QCOMPARE(tools.currentFolder(), root);
    // Activating a folder moves into it and calls no opener, so m_opened still holds one path.
    tools.browser()->activate(model->indexOfName(QStringLiteral("Plans")));
    QCOMPARE(tools.currentFolder(), FileArea::plansFolder());
    QCOMPARE(m_opened.size(), 1);
}

void TestToolsWindow::renameInPlaceNeverReplaces()
{
    TfrmTools tools;
    const QString root = FileArea::root();
    touch(root + QStringLiteral("/a.txt"), "A");
    touch(root + QStringLiteral("/b.txt"), "B");
    tools.pointAt(root);
    FolderModel *model = tools.browser()->model();
    // Rows can be edited in place, which sends the new name to setData.
    QVERIFY(model->flags(model->indexOfName(QStringLiteral("a.txt"))).testFlag(Qt::ItemIsEditable));

    // Renaming onto an existing name fails and shows one message; b.txt keeps its content "B".
    QVERIFY(!model->setData(model->indexOfName(QStringLiteral("a.txt")), QStringLiteral("b.txt")));
    QCOMPARE(m_prompter->messages().size(), 1);
    // A name containing a path part is refused too, with a second message, and a.txt is left where
    // it was.
    QVERIFY(!model->setData(model->indexOfName(QStringLiteral("a.txt")), QStringLiteral("../a.txt")));
    QCOMPARE(m_prompter->messages().size(), 2);
    QFile b(root + QStringLiteral("/b.txt"));
    QVERIFY(b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), QByteArray("B"));
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/a.txt")));

    // A plain new name succeeds: the file is renamed on disk and the old name is gone.
    QVERIFY(model->setData(model->indexOfName(QStringLiteral("a.txt")), QStringLiteral("报价.txt")));
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/报价.txt")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/a.txt")));
    // Waits until the list shows the new name in sorted order: Plans, b.txt, then the new Chinese
    // name.
    QTRY_COMPARE(tools.browser()->entryNames(),
                 (QStringList{QStringLiteral("Plans"), QStringLiteral("b.txt"), QStringLiteral("报价.txt")}));
}

void TestToolsWindow::modelPassesTheTester()
{
    FolderModel model;
    // The tester checks the model's internal consistency on every change signal, and reports
    // broken rules as Qt Test failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString root = FileArea::root();
    touch(root + QStringLiteral("/m.txt"));
    // Root holds m.txt plus Plans from the environment when the model loads it.
    model.setFolder(root);
    touch(root + QStringLiteral("/a.txt"));
    QVERIFY(QDir(root).mkpath(QStringLiteral("Z")));
    // After a.txt and Z are added the watcher must bring the count to 4: Plans, Z, a.txt, m.txt.
    QTRY_COMPARE(model.rowCount(), 4);
    QVERIFY(QFile::remove(root + QStringLiteral("/m.txt")));
    QTRY_COMPARE(model.rowCount(), 3);
    model.setFolder(root + QStringLiteral("/Z"));
    // Switching to an empty folder is seen at once, without waiting.
    QCOMPARE(model.rowCount(), 0);
}

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot.
QTEST_MAIN(TestToolsWindow)
#include "tst_toolswindow.moc"
