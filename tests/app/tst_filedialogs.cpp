/*
 * Tests the new-file and paste-file dialogs against a temporary program folder, with no database.
 * Each test gets a fresh folder: init resets the session, points it at that folder and creates the
 * start-up folders, and cleanup drops them in reverse order. Messages go to a ScriptedPrompter, so
 * refusals are read back as text and never block. The paste dialog's source chooser is swapped for
 * a lambda that returns m_chosen, which lets a test script the user's pick or a cancel. Checks
 * cover the files left on disk, what a refusal leaves untouched, and how a dialog's folder change
 * reaches a tools window.
 */
#include "maintenance/FileArea.h"
#include "maintenance/FileBrowser.h"
#include "maintenance/FolderPicker.h"
#include "maintenance/NewFileDialog.h"
#include "maintenance/PasteFileDialog.h"
#include "maintenance/ToolsWindow.h"

#include "Prompter.h"
#include "session/AppPaths.h"
#include "session/Session.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that can't be opened yields a marker instead of an empty array, so a missing file shows
// up in the failure output as a readable mismatch.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY2 in a void helper only returns from this helper on failure; QtTest still records the
// failure, but the calling test carries on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
}

// Lists plain files, hidden ones included, sorted by name. Folders are left out, so subfolders
// made at start-up never count as entries.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// The dialogs need no database: a program folder with its start-up folders is enough.
class TestFileDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newFileDialogLayout();
    void newFileOfEachType_data();
    void newFileOfEachType();
    void newFileRefusals_data();
    void newFileRefusals();
    void newButtonEmptiesTheName();
    void pasteCopiesOrCuts_data();
    void pasteCopiesOrCuts();
    void pasteOntoAnExistingName_data();
    void pasteOntoAnExistingName();
    void pasteWithoutSource();
    void changingTheFolderMovesTheBrowser();

private:
    // This test's program folder; resetting it deletes the folder and everything the test wrote
    // there.
    std::unique_ptr<QTemporaryDir> m_home;
    // Made anew for each test, so every test starts with no captured messages.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // What the scripted source chooser hands back; an empty value plays the user cancelling the
    // open-file dialog.
    QString m_chosen;
};

// The program folder is set before the start-up folders are created, so they land inside this
// test's temporary folder.
void TestFileDialogs::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    Session::reset();
    Session::setAppDir(m_home->path());
    AppPaths::createStartupFolders();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_chosen.clear();
    // The lambda reads m_chosen when it is called, not when it is installed, so a test can set
    // m_chosen just before it clicks the choose button.
    TfrmPasteFile::setSourceChooser([this](QWidget *, const QString &) { return m_chosen; });
}

void TestFileDialogs::cleanup()
{
    // The chooser is cleared first because its lambda captures this; the prompter and the folder
    // go next, before the next init builds new ones.
    TfrmPasteFile::setSourceChooser({});
    m_prompter.reset();
    m_home.reset();
}

// Checks the dialog's opening state: three types with none selected, focus in the name box, its
// captions and buttons, and the file area as the first and current drive entry.
void TestFileDialogs::newFileDialogLayout()
{
    TfrmNewFile dialog(FileArea::plansFolder());
    QCOMPARE(dialog.objectName(), QStringLiteral("frmNewFile"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("新建文件"));
    QCOMPARE(dialog.folder(), FileArea::plansFolder());
    QCOMPARE(dialog.typeList()->count(), 3);
    QCOMPARE(dialog.typeList()->item(1)->text(), QStringLiteral("Microsoft Word文档（*.doc)"));
    QVERIFY(dialog.typeList()->selectedItems().isEmpty());
    QCOMPARE(dialog.focusWidget(), dialog.nameEdit());
    QStringList labels;
    for (QLabel *l : dialog.findChildren<QLabel *>())
        labels << l->text();
    for (const char16_t *t : {u"文 件 名：", u"文件类型：", u"请选择文件目录：", u"双击选择文件目录"})
        QVERIFY2(labels.contains(QString::fromUtf16(t)), qPrintable(QString::fromUtf16(t)));
    QStringList buttons;
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        buttons << b->text();
    // Sorted so the comparison doesn't depend on the order in which the buttons were created.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("新建..."), QStringLiteral("确定")}));
    // The drive list offers the file area first.
    QCOMPARE(dialog.picker()->driveBox()->itemData(0).toString(), FileArea::root());
    QCOMPARE(dialog.picker()->driveBox()->currentIndex(), 0);
}

// type is the row picked in the type list. In the last row the dot in "v1.2" survives, and the
// extension is added after it rather than replacing ".2".
void TestFileDialogs::newFileOfEachType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("text") << 0 << QStringLiteral("说明") << QStringLiteral("说明.txt");
    QTest::newRow("word in Plans") << 1 << QStringLiteral("报价") << QStringLiteral("报价.doc");
    QTest::newRow("excel") << 2 << QStringLiteral("v1.2 表") << QStringLiteral("v1.2 表.xls");
}

// The file is created empty in the folder handed to the dialog, not in the file area root, and the
// dialog stays open for further files. Its file list may update after the click returns, so it is
// polled with QTRY_COMPARE.
void TestFileDialogs::newFileOfEachType()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, file);
    const QString plans = FileArea::plansFolder();
    TfrmNewFile dialog(plans);
    dialog.show();
    dialog.nameEdit()->setText(name);
    dialog.typeList()->setCurrentRow(type);
    dialog.okButton()->click();
    QVERIFY(m_prompter->messages().isEmpty());
    QCOMPARE(entries(plans), QStringList{file});
    QCOMPARE(QFileInfo(plans + QLatin1Char('/') + file).size(), 0);
    QVERIFY(entries(FileArea::root()).isEmpty());
    QVERIFY(dialog.isVisible()); // stays open for more files
    QTRY_COMPARE(dialog.picker()->fileList()->entryNames(), QStringList{file});
}

// focusOnName says where focus goes after the warning: the name box for any name problem, the type
// list only when the name is fine and the type is missing. The second row shows that an empty name
// is reported before a missing type. Path separators, a backslash, "." and ".." all share one
// message.
void TestFileDialogs::newFileRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("focusOnName");
    const QString bad = QStringLiteral("文件名称不能含有“\\”、“/”或控制字符，也不能是“.”或“..”！");
    QTest::newRow("empty name") << QString() << 0 << QStringLiteral("请输入需要创建的文件名称！") << true;
    QTest::newRow("empty name, no type") << QString() << -1 << QStringLiteral("请输入需要创建的文件名称！") << true;
    QTest::newRow("no type") << QStringLiteral("a") << -1 << QStringLiteral("请选择需要创建的文件的类型！") << false;
    QTest::newRow("parent path") << QStringLiteral("../x") << 0 << bad << true;
    QTest::newRow("sub path") << QStringLiteral("a/b") << 0 << bad << true;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << 0 << bad << true;
    QTest::newRow("dot dot") << QStringLiteral("..") << 0 << bad << true;
    QTest::newRow("dot") << QStringLiteral(".") << 1 << bad << true;
    QTest::newRow("existing name") << QStringLiteral("old") << 0 << QStringLiteral("该文件已存在，请输入其他文件名称！") << true;
}

// The customer folder holds old.txt beforehand. Each row must raise exactly one warning, keep
// old.txt and its contents, and create nothing in the file area root or its parent. The "existing
// name" row types "old" with type 0, which makes "old.txt".
void TestFileDialogs::newFileRefusals()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(bool, focusOnName);
    const QString folder = FileArea::ensureCustomerFolder(QStringLiteral("C001"));
    writeFile(folder + QStringLiteral("/old.txt"), "keep me");
    TfrmNewFile dialog(folder);
    dialog.show();
    dialog.nameEdit()->setText(name);
    dialog.typeList()->setCurrentRow(type);
    dialog.okButton()->click();
    QCOMPARE(m_prompter->texts(), QStringList{message});
    QCOMPARE(m_prompter->messages().first().icon, QMessageBox::Warning);
    QCOMPARE(dialog.focusWidget(), focusOnName ? static_cast<QWidget *>(dialog.nameEdit()) : dialog.typeList());
    QCOMPARE(entries(folder), QStringList{QStringLiteral("old.txt")});
    QCOMPARE(readAll(folder + QStringLiteral("/old.txt")), QByteArray("keep me"));
    QCOMPARE(entries(FileArea::root()), QStringList());
    // The parent of the file area root is checked as well, so a name such as "../x" can't have
    // written outside the file area.
    QCOMPARE(entries(QFileInfo(FileArea::root()).absolutePath()), QStringList());
}

// The new button empties the name and puts focus back in the name box, even when focus was
// elsewhere.
void TestFileDialogs::newButtonEmptiesTheName()
{
    TfrmNewFile dialog(FileArea::root());
    dialog.show();
    dialog.nameEdit()->setText(QStringLiteral("报价"));
    dialog.typeList()->setFocus();
    dialog.newButton()->click();
    QCOMPARE(dialog.nameEdit()->text(), QString());
    QCOMPARE(dialog.focusWidget(), dialog.nameEdit());
}

// mode is the session's file clipboard mode; title is the window title that mode must produce.
void TestFileDialogs::pasteCopiesOrCuts_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("title");
    QTest::newRow("copy") << QStringLiteral("Copy") << QStringLiteral("复制文件");
    QTest::newRow("cut") << QStringLiteral("Cut") << QStringLiteral("剪切文件");
}

// The chosen file is pasted into the Plans folder. With Cut the source must be gone afterwards;
// with Copy it must still be there. The dialog stays open, and its list shows the pasted file once
// it refreshes.
void TestFileDialogs::pasteCopiesOrCuts()
{
    QFETCH(QString, mode);
    QFETCH(QString, title);
    const QString from = FileArea::ensureCustomerFolder(QStringLiteral("C001"));
    const QString to = FileArea::plansFolder();
    writeFile(from + QStringLiteral("/合同.doc"), "contract");
    Session::setFileClipMode(mode);
    TfrmPasteFile dialog(to);
    QCOMPARE(dialog.objectName(), QStringLiteral("frmPasteFile"));
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.folder(), to);
    dialog.show();

    // This must be set before the click, because the chooser reads m_chosen at the moment it is
    // called.
    m_chosen = from + QStringLiteral("/合同.doc");
    dialog.chooseButton()->click();
    QCOMPARE(dialog.source(), m_chosen);
    dialog.pasteButton()->click();
    QVERIFY(m_prompter->messages().isEmpty());
    QCOMPARE(readAll(to + QStringLiteral("/合同.doc")), QByteArray("contract"));
    const bool cut = mode == QLatin1String("Cut");
    QCOMPARE(QFileInfo::exists(m_chosen), !cut);
    QVERIFY(dialog.isVisible());
    QTRY_COMPARE(dialog.picker()->fileList()->entryNames(), QStringList{QStringLiteral("合同.doc")});
}

void TestFileDialogs::pasteOntoAnExistingName_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("sameFolder");
    QTest::newRow("copy onto a namesake") << QStringLiteral("Copy") << false;
    QTest::newRow("cut onto a namesake") << QStringLiteral("Cut") << false;
    QTest::newRow("copy into its own folder") << QStringLiteral("Copy") << true;
    QTest::newRow("cut into its own folder") << QStringLiteral("Cut") << true;
}

// Pasting onto a name the target folder already holds is refused in both modes, and pasting a file
// into its own folder counts as such a clash. Neither the source nor the target may change.
void TestFileDialogs::pasteOntoAnExistingName()
{
    QFETCH(QString, mode);
    QFETCH(bool, sameFolder);
    const QString from = FileArea::ensureCustomerFolder(QStringLiteral("C001"));
    const QString to = sameFolder ? from : FileArea::plansFolder();
    writeFile(from + QStringLiteral("/a.txt"), "new");
    if (!sameFolder)
        writeFile(to + QStringLiteral("/a.txt"), "old");
    Session::setFileClipMode(mode);
    TfrmPasteFile dialog(to);
    m_chosen = from + QStringLiteral("/a.txt");
    // Calls the dialog's actions directly, without showing it.
    dialog.chooseSource();
    dialog.pasteFile();
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("目标文件夹中已有同名文件，不能粘贴！")});
    QCOMPARE(readAll(m_chosen), QByteArray("new"));
    QCOMPARE(readAll(to + QStringLiteral("/a.txt")), sameFolder ? QByteArray("new") : QByteArray("old"));
}

// With no source chosen, pasting warns under the system prompt title.
void TestFileDialogs::pasteWithoutSource()
{
    Session::setFileClipMode(QStringLiteral("Cut"));
    TfrmPasteFile dialog(FileArea::root());
    m_chosen.clear(); // the user cancels the open-file dialog
    dialog.chooseSource();
    dialog.pasteFile();
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("请选择源文件！")});
    QCOMPARE(m_prompter->messages().first().title, QStringLiteral("系统提示"));
}

// An open tools window follows the folder of a file dialog. Building a dialog doesn't move it;
// setFolder does, and so does opening a folder from the dialog's own file list. Moving the paste
// dialog to the root selects drive entry 0, which is the file area.
void TestFileDialogs::changingTheFolderMovesTheBrowser()
{
    TfrmTools tools;
    tools.pointAt(FileArea::root());
    const QString customer = FileArea::ensureCustomerFolder(QStringLiteral("C001"));

    TfrmNewFile newFile(FileArea::root());
    QCOMPARE(tools.currentFolder(), FileArea::root()); // opening alone moves nothing
    newFile.setFolder(FileArea::plansFolder());
    QCOMPARE(tools.currentFolder(), FileArea::plansFolder());
    // Opening a folder from the dialog's own file list is a change of folder too.
    newFile.picker()->fileList()->setCurrentFolder(customer);
    QCOMPARE(newFile.folder(), customer);
    QCOMPARE(tools.currentFolder(), customer);

    Session::setFileClipMode(QStringLiteral("Copy"));
    TfrmPasteFile paste(customer);
    paste.setFolder(FileArea::root());
    QCOMPARE(tools.currentFolder(), FileArea::root());
    QCOMPARE(paste.picker()->driveBox()->currentIndex(), 0);
}

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
