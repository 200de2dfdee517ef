/*
 * Checks how the program starts against a throwaway program folder. It finds the database through
 * the first line of Server.txt and refuses files that are not this program's database without
 * changing them. It removes temporary copies left by a crashed copy and builds the folder tree one
 * level at a time. It then runs the splash, login and main window in full, and checks the Chinese
 * texts of Qt's dialogs and of the program's own message boxes. Most tests build a Home, write
 * Server.txt themselves, then call Startup::openDatabase, connectOrExplain or run. A
 * ScriptedPrompter made in the test records every message, so its count, text, icon and title can
 * be checked.
 */
#include "TestEnv.h"

#include "Prompter.h"
#include "db/Database.h"
#include "db/Migrations.h"
#include "log/ActionLog.h"
#include "main/MainWindow.h"
#include "main/Startup.h"
#include "maintenance/Leftovers.h"
#include "session/AppPaths.h"
#include "session/Session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The marker is returned instead of an empty array, so comparing a file that was never written
// against expected bytes fails with a readable value rather than an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The file is created or truncated, and it is closed when f leaves scope at the end of the helper,
// so a later read in the same test sees all of the bytes.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Runs statements on a file through a private connection, as another tool would have made it.
void sqliteFile(const QString &path, const QStringList &statements)
{
    {
        // The connection named "maker" keeps this work off the program's own connection, so the
        // file is made the way an unrelated tool would make it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &sql : statements)
            QVERIFY2(q.exec(sql), qPrintable(sql));
        db.close();
    }
    // The inner block destroys db and q first, because Qt wants no QSqlDatabase or query still
    // using a connection when removeDatabase drops it.
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

// Holds the exact bytes that start-up writes when it resets Server.txt: the program folder's
// Data/QXR30.wdb followed by CRLF, encoded as UTF-8.
QByteArray defaultLine() { return (Session::appDir() + QStringLiteral("Data/QXR30.wdb\r\n")).toUtf8(); }

// A program folder whose default database exists; Server.txt is whatever the test writes.
struct Home {
    // The TestEnv member is built before the constructor body runs, so the closing and removing
    // below act on the prepared environment.
    TestEnv env;
    // Any open connection is closed and Server.txt is deleted, so each test controls the
    // connection state and Server.txt content that start-up sees.
    Home()
    {
        Database::close();
        QFile::remove(AppPaths::serverFile());
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function and after every data row, so a database left open by one case
    // cannot satisfy the isOpen checks of the next.
    void cleanup() { Database::close(); }

    void serverFileMissingIsCreated();
    void onlyFirstLineIsUsed();
    void failedConnectionResetsServerFile_data();
    void failedConnectionResetsServerFile();
    void onlyProgramDatabasesAreOpened_data();
    void onlyProgramDatabasesAreOpened();
    void validDatabaseElsewhereButNoDataFile();
    void leftoversOfACrashedCopyGoAtStart();
    void foldersOneLevelAtATime();
    void runEndsWithoutLoginWhenConnectionFails();
    void runEndsAfterLoginWhenDataFileMissing();
    void runLoginCancelled();
    void runShowsMainWindowAfterLogin();
    void qtTextsInChinese();
    void messageBoxesOurOwn_data();
    void messageBoxesOurOwn();
};

// Without Server.txt, opening falls back to the default database and then writes its location as
// the file's only line. PostgreSQL is skipped because there the default location is not a file
// path.
void TestStartup::serverFileMissingIsCreated()
{
    Home home;
    QXR_REQUIRE_ENV(home.env);
    if (home.env.isPostgres())
        QSKIP("the default location is a file");
    QVERIFY(!QFile::exists(AppPaths::serverFile()));
    QString error;
    QVERIFY2(Startup::openDatabase(&error), qPrintable(error));
    QCOMPARE(readAll(AppPaths::serverFile()), defaultLine());
}

// Lines after the first are ignored. Because the first line opens, the whole file stays as
// written, the extra lines included.
void TestStartup::onlyFirstLineIsUsed()
{
    Home home;
    QXR_REQUIRE_ENV(home.env);
    const QByteArray content = home.env.location().toUtf8() + "\r\n/nowhere/else.wdb\r\nthird\r\n";
    writeAll(AppPaths::serverFile(), content);
    QString error;
    QVERIFY2(Startup::openDatabase(&error), qPrintable(error));
    QCOMPARE(readAll(AppPaths::serverFile()), content);
}

// In the "named" column, a row whose first line is empty has nothing to name, so it expects no
// text. "@SELF@" is replaced at run time with Server.txt's own path.
void TestStartup::failedConnectionResetsServerFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("named"); // what the message must name
    QTest::newRow("missing file") << QByteArray("/no/such/dir/kept.wdb\r\nsecond\r\n") << "/no/such/dir/kept.wdb";
    QTest::newRow("empty first line") << QByteArray("\r\n") << QString();
    QTest::newRow("not a database") << QByteArray("@SELF@\r\n") << "@SELF@";
}

// Every failing location ends the same way: connectOrExplain returns false, no connection is left
// open, exactly one Critical message is shown, and Server.txt is rewritten to defaultLine. The
// "missing file" row shows that the extra lines are dropped as well.
void TestStartup::failedConnectionResetsServerFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, named);
    Home home;
    QXR_REQUIRE_ENV(home.env);
    // A text file is no database: use Server.txt itself as the "database".
    content.replace("@SELF@", AppPaths::serverFile().toUtf8());
    named.replace("@SELF@", AppPaths::serverFile());
    writeAll(AppPaths::serverFile(), content);

    // The prompter has to exist before connectOrExplain runs, so the failure message is recorded
    // instead of shown.
    ScriptedPrompter prompter;
    QVERIFY(!Startup::connectOrExplain(nullptr));
    QVERIFY(!Database::isOpen());
    QCOMPARE(readAll(AppPaths::serverFile()), defaultLine());
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Critical);
    if (!named.isEmpty())
        QVERIFY2(prompter.lastText().contains(named), qPrintable(prompter.lastText()));
}

// The kind column picks how the foreign file is built below. The hint column holds a phrase the
// single message must contain besides the file's path.
void TestStartup::onlyProgramDatabasesAreOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("hint"); // what the message must say
    QTest::newRow("zero-length file") << "empty" << QStringLiteral("是空文件");
    QTest::newRow("text file") << "text" << QStringLiteral("不是数据库文件");
    QTest::newRow("database without tables") << "blank" << QStringLiteral("qxr-cli init");
    QTest::newRow("another program's tables") << "foreign" << QStringLiteral("不是本程序的数据库");
    QTest::newRow("program tables without version") << "unversioned" << QStringLiteral("不是本程序的数据库");
    QTest::newRow("newer schema version") << "newer" << QStringLiteral("请升级程序");
}

// Start-up names what is wrong and leaves the file byte for byte as it was: no tables written
// into it, no journal mode switched, no journal files left beside it.
void TestStartup::onlyProgramDatabasesAreOpened()
{
    QFETCH(QString, kind);
    QFETCH(QString, hint);
    Home home;
    QXR_REQUIRE_ENV(home.env);
    QTemporaryDir elsewhere;
    QString path = elsewhere.filePath("other.wdb");
    if (kind == "empty") {
        writeAll(path, QByteArray());
    } else if (kind == "text") {
        writeAll(path, "name,phone\r\n");
    } else if (kind == "blank") {
        sqliteFile(path, {"PRAGMA user_version=7"});
    } else if (kind == "foreign") {
        sqliteFile(path, {"CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL)",
                          "INSERT INTO invoices (total) VALUES (12.5)"});
    } else if (kind == "unversioned") {
        sqliteFile(path, {"CREATE TABLE tblUser (UserID TEXT)"});
    } else if (kind == "newer") {
        QString error;
        // A real program database is created, then closed, so the private connection can edit it
        // and isOpen starts false for the checks that follow.
        QVERIFY2(Database::create(path, false, &error), qPrintable(error));
        Database::close();
        // The schema version is set one past the newest this build knows; for example, a
        // latestVersion of 12 leaves 13 in the file.
        sqliteFile(path, {QStringLiteral("UPDATE qxr_schema SET version = %1").arg(Migrations::latestVersion() + 1)});
    }
    // The bytes are saved before Server.txt points at the file, so the comparison after the
    // refusal proves start-up wrote nothing into it.
    const QByteArray before = readAll(path);
    writeAll(AppPaths::serverFile(), path.toUtf8() + "\r\n");

    ScriptedPrompter prompter;
    QVERIFY(!Startup::connectOrExplain(nullptr));
    QVERIFY(!Database::isOpen());
    QCOMPARE(prompter.messages().size(), 1);
    QVERIFY2(prompter.lastText().contains(path) && prompter.lastText().contains(hint), qPrintable(prompter.lastText()));
    QVERIFY(readAll(path) == before);
    // SQLite leaves -wal and -shm files in WAL mode and a -journal file in rollback mode; none of
    // the three may remain after the refusal.
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QVERIFY2(!QFile::exists(path + suffix), suffix);
    // Counting hidden files too, the folder must still hold only other.wdb, which catches a side
    // file of any other name.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Moving the database out of Data still opens, because Server.txt names it. dataFileCheck then
// fails with the exact message, including the bare "\r" line break and the program folder's Data
// path.
void TestStartup::validDatabaseElsewhereButNoDataFile()
{
    Home home;
    QXR_REQUIRE_ENV(home.env);
    if (home.env.isPostgres())
        QSKIP("moves the SQLite file");
    QTemporaryDir elsewhere;
    const QString moved = elsewhere.filePath("other.wdb");
    // PostgreSQL is skipped because this test renames the SQLite database file on disk.
    QVERIFY(QFile::rename(AppPaths::defaultDatabaseFile(), moved));
    writeAll(AppPaths::serverFile(), moved.toUtf8() + "\r\n");

    QString error;
    QVERIFY2(Startup::openDatabase(&error), qPrintable(error));
    QString message;
    QVERIFY(!Startup::dataFileCheck(&message));
    QCOMPARE(message, QStringLiteral("对不起，数据文件没有找到！请查找QXR30.wdb文件，\r并将文件复制到") + Session::appDir()
                          + QStringLiteral("Data目录下！"));
    QCOMPARE(readAll(AppPaths::serverFile()), moved.toUtf8() + "\r\n"); // a good location stays
}

// A backup or restore cut short by a crash left its hidden temporary copies; the next start
// removes them, and leaves alone what a running copy is still writing and files of other names.
void TestStartup::leftoversOfACrashedCopyGoAtStart()
{
    Home home;
    QXR_REQUIRE_ENV(home.env);
    writeAll(AppPaths::serverFile(), home.env.location().toUtf8() + "\r\n");
    // Starting a short sleep and waiting for it to finish gives a process ID that no longer runs,
    // so a temporary name built with it belongs to a copy that has ended.
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0.2")});
    QVERIFY(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    // This dated subfolder under Backup checks that the cleanup also looks one folder below
    // Backup.
    const QString dated = AppPaths::backupDir() + QStringLiteral("2026-12-1/");
    QVERIFY(QDir().mkpath(dated));
    // The crashed name and the running name differ only in the process ID. Both use
    // Leftovers::hostTag(), so only whether that process is alive decides which name is removed.
    const QString crashed = QStringLiteral(".QXR30.wdb.%1-%2-0badc0de.tmp").arg(Leftovers::hostTag()).arg(endedPid);
    const QString running =
        QStringLiteral(".QXR30.wdb.%1-%2-0badc0de.tmp").arg(Leftovers::hostTag()).arg(QCoreApplication::applicationPid());
    const QString dataDir = Session::appDir() + QStringLiteral("Data/");
    // The ended copy's files are checked in Data (with its -journal), directly in Backup, and in
    // the dated subfolder.
    const QStringList gone = {dataDir + crashed, dataDir + crashed + QStringLiteral("-journal"),
                              AppPaths::backupDir() + crashed, dated + crashed};
    // Three files must stay: the file carrying this test's own live process ID, a hidden .tmp
    // whose name does not fit the pattern, and an ordinary database file in a backup folder.
    const QStringList kept = {dataDir + running, AppPaths::backupDir() + QStringLiteral(".keep.tmp"),
                              dated + QStringLiteral("QXR30.wdb")};
    for (const QString &f : gone + kept)
        writeAll(f, "partial");

    QString error;
    // The cleanup happens as part of openDatabase, so no separate call is needed before the
    // checks.
    QVERIFY2(Startup::openDatabase(&error), qPrintable(error));
    for (const QString &f : gone)
        QVERIFY2(!QFile::exists(f), qPrintable(f));
    for (const QString &f : kept)
        QVERIFY2(QFile::exists(f), qPrintable(f));
}

// No TestEnv is built here. Each case points AppDir at a temporary folder and calls prepareFolders
// directly, so only the folder logic runs.
void TestStartup::foldersOneLevelAtATime()
{
    QTemporaryDir dir;
    Session::setAppDir(dir.path());
    Startup::prepareFolders();
    for (const char *sub : {"Files", "Files/Plans", "Backup", "Log"})
        QVERIFY2(QFileInfo(dir.filePath(sub)).isDir(), sub);

    // Files cannot be made (a file stands in its way): Plans is not forced through, the others are made.
    QTemporaryDir blocked;
    Session::setAppDir(blocked.path());
    // A plain file called Files sits where the folder belongs, so Files/Plans cannot be created
    // under it. Backup and Log, which do not depend on it, must still appear.
    writeAll(blocked.filePath("Files"), "x");
    Startup::prepareFolders();
    QVERIFY(!QFileInfo(blocked.filePath("Files/Plans")).exists());
    QVERIFY(QFileInfo(blocked.filePath("Files")).isFile());
    QVERIFY(QFileInfo(blocked.filePath("Backup")).isDir());
    QVERIFY(QFileInfo(blocked.filePath("Log")).isDir());

    // An AppDir that does not exist gets nothing created beneath it, not even itself.
    Session::setAppDir(dir.filePath("gone/deeper"));
    Startup::prepareFolders();
    // Checking "gone" instead of "gone/deeper" shows that no parent folder was created on the way
    // either.
    QVERIFY(!QFileInfo::exists(dir.filePath("gone")));
}

// The failure comes before login, so the login hook is never asked. No splashMs is set here, so
// the default splash time applies, which the elapsed check bounds from below.
void TestStartup::runEndsWithoutLoginWhenConnectionFails()
{
    Home home;
    QXR_REQUIRE_ENV(home.env);
    const QString appDir = Session::appDir();
    writeAll(AppPaths::serverFile(), "/no/such/file.wdb\r\n");
    ScriptedPrompter prompter;
    bool asked = false;
    Startup::Options o;
    o.arguments = {"qxr", "--home", appDir};
    // The login hook only records that it was called and reports success; the test requires that
    // it never runs.
    o.login = [&] { asked = true; return true; };
    QElapsedTimer t;
    t.start();
    const int code = Startup::run(*qApp, o);
    // 950 ms leaves some slack under the roughly one second the splash stays up.
    QVERIFY(t.elapsed() >= 950); // the splash stays up about a second
    QVERIFY(code != 0);
    QVERIFY(!asked);
    QCOMPARE(prompter.messages().size(), 1);
    QVERIFY(prompter.lastText().contains("/no/such/file.wdb"));
    QCOMPARE(readAll(AppPaths::serverFile()), defaultLine());
}

// The connection succeeds on the moved file, so login runs first. The data-file check fails after
// it, with a single Warning titled 系统提示, and run returns non-zero.
void TestStartup::runEndsAfterLoginWhenDataFileMissing()
{
    Home home;
    QXR_REQUIRE_ENV(home.env);
    if (home.env.isPostgres())
        QSKIP("moves the SQLite file");
    const QString appDir = Session::appDir();
    QTemporaryDir elsewhere;
    const QString moved = elsewhere.filePath("other.wdb");
    QVERIFY(QFile::rename(AppPaths::defaultDatabaseFile(), moved));
    writeAll(AppPaths::serverFile(), moved.toUtf8() + "\r\n");

    ScriptedPrompter prompter;
    bool asked = false;
    Startup::Options o;
    o.arguments = {"qxr", "--home", appDir};
    // A 10 ms splash keeps the test short; this test does not check the splash length.
    o.splashMs = 10;
    o.login = [&] {
        asked = true;
        Session::setCurrentUserId("Admin");
        return true;
    };
    const int code = Startup::run(*qApp, o);
    QVERIFY(code != 0);
    QVERIFY(asked);
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Warning);
    QCOMPARE(prompter.messages().first().title, QStringLiteral("系统提示"));
    QVERIFY(prompter.lastText().startsWith(QStringLiteral("对不起，数据文件没有找到！")));
}

// When the login hook returns false, run returns non-zero without any message, and no top-level
// window is left visible.
void TestStartup::runLoginCancelled()
{
    Home home;
    QXR_REQUIRE_ENV(home.env);
    ScriptedPrompter prompter;
    Startup::Options o;
    o.arguments = {"qxr", "--home", Session::appDir()};
    o.splashMs = 10;
    o.login = [] { return false; };
    QVERIFY(Startup::run(*qApp, o) != 0);
    QCOMPARE(prompter.messages().size(), 0);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

// The program folder is wiped and rebuilt with just Data and a fresh database, and Server.txt is
// removed. run must then recreate the folders and Server.txt and show TfrmMain.
void TestStartup::runShowsMainWindowAfterLogin()
{
    Home home;
    QXR_REQUIRE_ENV(home.env);
    const QString appDir = Session::appDir();
    // The folder is deleted entirely, so the folder checks at the end prove that run created
    // Files, Plans, Backup and Log.
    QDir(appDir).removeRecursively(); // recreated below with just the data file
    QVERIFY(QDir().mkpath(appDir + "Data"));
    QString error;
    QVERIFY2(Database::create(home.env.location(), true, &error), qPrintable(error));
    Database::close();
    QFile::remove(AppPaths::serverFile());

    ScriptedPrompter prompter; // the exit question is answered Yes
    Startup::Options o;
    o.arguments = {"qxr", "--home", appDir};
    o.splashMs = 10;
    o.login = [] {
        Session::setCurrentUserId("Admin");
        return true;
    };
    QString seenTitle, seenOperator;
    // The timer is queued before run starts, so it fires inside run's event loop. It records the
    // title and status field 1 of the visible main window, then closes that window, which raises
    // the exit question and ends run.
    QTimer::singleShot(300, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *main = qobject_cast<TfrmMain *>(w); main && main->isVisible()) {
                seenTitle = main->windowTitle();
                seenOperator = main->statusText(1);
                main->close();
            }
    });
    // run returns 0 only after the main window closes and the exit question is answered.
    QCOMPARE(Startup::run(*qApp, o), 0);
    QCOMPARE(seenTitle, QStringLiteral("Orvik客户管理QXR4.0"));
    QCOMPARE(seenOperator, QStringLiteral("操作员：  Admin"));
    QCOMPARE(prompter.texts(), QStringList{TfrmMain::exitQuestion()});
    for (const char *sub : {"Files", "Files/Plans", "Backup", "Log"})
        QVERIFY2(QFileInfo(appDir + sub).isDir(), sub);
    // Server.txt was removed above, so this is the default line written by the start that just
    // ran.
    QCOMPARE(readAll(appDir + "Server.txt"), (appDir + "Data/QXR30.wdb\r\n").toUtf8());
}

// Qt's own dialogs speak Chinese once the start-up has installed its catalogue.
void TestStartup::qtTextsInChinese()
{
    // installChinese must succeed before any translation is looked up, because translate only
    // consults catalogues already installed on the application.
    QVERIFY(Startup::installChinese(*qApp));
    // The list holds four Qt source strings with their contexts. Each must translate to text that
    // differs from the English and contains at least one CJK Unified Ideograph.
    for (const auto &[context, text] : {std::pair{"QFileDialog", "File &name:"}, std::pair{"QFileDialog", "Look in:"},
                                        std::pair{"QFileDialog", "Save As"}, std::pair{"QPlatformTheme", "Cancel"}}) {
        const QString shown = QCoreApplication::translate(context, text);
        QVERIFY2(shown != QLatin1String(text), text);
        bool chinese = false;
        // chinese turns true as soon as one character falls in U+4E00 to U+9FFF and then stays
        // true; for example, a translation of "Cancel" passes if one of its characters is in that
        // range.
        for (QChar c : shown)
            chinese = chinese || (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff);
        QVERIFY2(chinese, qPrintable(shown));
    }
    // Installing the catalogue also sets the default QLocale to Chinese.
    QCOMPARE(QLocale().language(), QLocale::Chinese);
}

// Every box says 确定/取消/是/否 whatever Qt's catalogue holds, carries only its own title, and a
// question whose Yes or OK destroys defaults to the harmless answer.
void TestStartup::messageBoxesOurOwn_data()
{
    // The kind column selects which Prompter call the test makes. The captions are compared after
    // sorting, so only the set of buttons counts, while defaultCaption must match exactly.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("defaultCaption");
    QTest::newRow("warning") << 0 << QStringList{QStringLiteral("确定")} << QStringLiteral("确定");
    QTest::newRow("delete question") << 1 << QStringList{QStringLiteral("确定"), QStringLiteral("取消")}
                                     << QStringLiteral("取消");
    QTest::newRow("save question") << 2 << QStringList{QStringLiteral("是"), QStringLiteral("否")}
                                   << QStringLiteral("是");
    QTest::newRow("overwrite question") << 3 << QStringList{QStringLiteral("是"), QStringLiteral("否")}
                                        << QStringLiteral("否");
}

// The handler builds the box with Prompter::build and returns NoButton without showing it. The
// handler is cleared before any check, so later tests get the normal Prompter behaviour again.
void TestStartup::messageBoxesOurOwn()
{
    QFETCH(int, kind);
    QFETCH(QStringList, captions);
    QFETCH(QString, defaultCaption);
    QMessageBox *box = nullptr;
    // The lambda captures box by reference, so the box built inside the call is visible to the
    // test after the Prompter call returns.
    Prompter::setHandler([&](const Prompter::Message &m) {
        box = Prompter::build(nullptr, m);
        return QMessageBox::NoButton;
    });
    switch (kind) {
    case 0: Prompter::warn(nullptr, QStringLiteral("请输入客户名称！")); break;
    case 1: Prompter::okCancel(nullptr, QStringLiteral("您真的要删除该业务子项记录吗？")); break;
    case 2: Prompter::yesNo(nullptr, QStringLiteral("日程安排尚未保存，保存吗？")); break;
    // Only this row passes QMessageBox::No explicitly, which is why its default is 否 while the
    // plain yesNo of row 2 defaults to 是.
    case 3: Prompter::yesNo(nullptr, QStringLiteral("文件已存在，覆盖吗？"), Prompter::defaultTitle(), QMessageBox::No); break;
    }
    Prompter::setHandler({});
    QVERIFY(box);
    // The box was built with no parent, so the unique_ptr deletes it when the test returns.
    std::unique_ptr<QMessageBox> owned(box);
    QStringList shown;
    for (QAbstractButton *b : box->buttons())
        shown << b->text();
    shown.sort();
    captions.sort();
    QCOMPARE(shown, captions);
    QVERIFY(box->defaultButton());
    QCOMPARE(box->defaultButton()->text(), defaultCaption);
    QCOMPARE(box->windowTitle(), QStringLiteral("系统提示"));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
