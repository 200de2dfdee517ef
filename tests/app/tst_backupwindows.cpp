// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "Prompter.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "db/Presence.h"
#include "maintenance/Backup.h"
#include "maintenance/BackupWindows.h"
#include "security/CurrentRights.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"
#include "session/Session.h"

#include <QApplication>
#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QUrl>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Fixed day that init passes to Session::setTodayOverride, so the dated safety-copy folder under
// Backup has a known name. The expected paths write that day with no zero padding.
const QDate kToday(2026, 12, 9);
// Numbers the fileScalar connections as probe_0, probe_1 and so on. addDatabase with a name that
// is still registered would replace that connection, so each probe needs a name of its own.
QAtomicInt probeCounter;

// The same value goes into both columns. Tests add these marker rows before and after a copy, then
// look for them to tell which data a copy or a restore holds.
void addCustomer(const QString &id)
{
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES (:id, :id)"), {{QStringLiteral("id"), id}});
}

// Reads through the program's own current connection. After a restore or a server switch, it sees
// whichever database the program now uses, not the file it started with.
bool hasCustomer(const QString &id)
{
    return Sql::exists(QStringLiteral("SELECT 1 FROM tblCustomers WHERE CustId = :id"), {{QStringLiteral("id"), id}});
}

// Counts log rows whose Operate text matches exactly. Refused commands must still leave exactly
// one such row.
int logLines(const QString &text)
{
    return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblLog WHERE Operate = :o"), {{QStringLiteral("o"), text}}).toInt();
}

// A statement's first value in a database file opened on its own connection; invalid when unreadable.
QVariant fileScalar(const QString &file, const QString &sql, const QString &bound)
{
    // A fresh name per call keeps probes from replacing each other or the program's default
    // connection.
    const QString name = QStringLiteral("probe_%1").arg(probeCounter.fetchAndAddRelaxed(1));
    QVariant out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // Read-only keeps a probe from changing the backup it inspects. SQLite also will not
        // create a missing file in this mode, so a missing copy fails to open and the result stays
        // invalid (toInt() then gives 0).
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            // Positional binding: every caller passes a statement with exactly one "?".
            q.addBindValue(bound);
            // A file that is not a database, or that lacks the table, fails here and leaves out
            // invalid.
            if (q.exec() && q.next())
                out = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// An unopenable file gives an empty array, the same as an empty file. Callers only compare bytes
// before and after to prove a file was not touched.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Succeeds only when every byte was written; WriteOnly truncates an existing file. Used to put
// non-database content under a .wdb name.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// The arguments of one call to the chooser hook installed in init. Each browse click adds one
// entry to m_calls.
struct ChooserCall {
    QString title, folder, name, filter;
};

// Runs `open` and answers the modal window it shows with `inside`, then closes it.
QString openAndClose(const std::function<void()> &open, const std::function<void(QDialog *)> &inside = {})
{
    QString seen;
    // The call is queued before open() because open() blocks in the dialog's own event loop; the
    // queued call runs inside that loop. seen stays empty when no modal QDialog is active.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = dialog->objectName();
        if (inside)
            inside(dialog);
        // inside may already have closed the dialog. Rejecting it otherwise ends the modal loop so
        // open() can return.
        if (dialog->isVisible())
            dialog->reject();
    });
    open();
    return seen;
}

} // namespace

// Copies of a database file: a database server is not copied by the program.
#define QXR_REQUIRE_FILE()                                                                    \
    do {                                                                                      \
        if (m_env->isPostgres())                                                              \
            QSKIP("the embedded database file only");                                        \
    } while (0)

// Each slot gets a fresh environment, prompter and output folder from init. The *_data slots feed
// one row per case to the slot of the same name.
class TestBackupWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowsShowTheirDesign_data();
    void windowsShowTheirDesign();
    void browsePutsChosenPathInField_data();
    void browsePutsChosenPathInField();
    void backupAsksThenCopies_data();
    void backupAsksThenCopies();
    void backupNeverOverwritesWithoutAsking_data();
    void backupNeverOverwritesWithoutAsking();
    void backupOntoLiveFileIsRefused();
    void restoreReplacesDataAfterSafetyCopy();
    void restoreRefusals_data();
    void restoreRefusals();
    void restoreAndLocationRefusedWhileAnotherCopyWorks_data();
    void restoreAndLocationRefusedWhileAnotherCopyWorks();
    void serverSettingSwitchesDatabase();
    void serverSettingRefusals_data();
    void serverSettingRefusals();
    void openShowsWindowOrServerMessage_data();
    void openShowsWindowOrServerMessage();

private:
    // Recreated for every test. It supplies the application folder, the database location, the
    // engine in use and the default database file that the windows act on.
    std::unique_ptr<TestEnv> m_env;
    // Records every message box the windows show and returns answers queued with answer(). Tests
    // that queue nothing expect the window's question to be accepted.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Holds targets outside the application folder. It is deleted when reset, after the
    // environment.
    std::unique_ptr<QTemporaryDir> m_out;
    // One entry per chooser call, recorded by the lambda installed in init.
    QList<ChooserCall> m_calls;
    // What the chooser hook returns. Empty, as init leaves it, stands for a cancelled file dialog.
    QString m_choice;
};

void TestBackupWindows::init()
{
    m_env = std::make_unique<TestEnv>();
    QXR_REQUIRE_ENV(*m_env);
    // Set before any window exists so backup and restore name their dated folder from kToday.
    Session::setTodayOverride(kToday);
    // Rights are reread for the fresh database; restoreReplacesDataAfterSafetyCopy relies on right
    // 104 being held from the start.
    CurrentRights::instance().refresh();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_out = std::make_unique<QTemporaryDir>();
    m_calls.clear();
    m_choice.clear();
    // Reads m_choice when it is called, not when it is installed, so a test can choose the
    // returned path after init.
    const auto record = [this](QWidget *, const QString &title, const QString &folder, const QString &name,
                               const QString &filter) {
        m_calls << ChooserCall{title, folder, name, filter};
        return m_choice;
    };
    // The same recorder serves both hooks, so m_calls counts save and open choosers alike.
    BackupWindows::setSaveChooser(record);
    BackupWindows::setOpenChooser(record);
}

void TestBackupWindows::cleanup()
{
    // Both hooks and the day override are cleared so nothing installed here outlives the test.
    BackupWindows::setSaveChooser({});
    BackupWindows::setOpenChooser({});
    Session::setTodayOverride(QDate());
    m_prompter.reset();
    m_env.reset();
    m_out.reset();
}

// One row per window kind, with the object name, caption, path label and OK button text that the
// window must show.
void TestBackupWindows::windowsShowTheirDesign_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("ok");
    QTest::newRow("backup") << "backup" << "frmBackup" << "数据备份" << "请选择备份数据库的系统目录：" << "备份";
    QTest::newRow("restore") << "restore" << "frmRestore" << "数据恢复" << "请选择恢复数据库文件所在的系统目录："
                             << "恢复";
    QTest::newRow("server") << "server" << "frmServer" << "服务器设置" << "请选择数据库文件所在目录：" << "保存";
}

void TestBackupWindows::windowsShowTheirDesign()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QFETCH(QString, ok);
    std::unique_ptr<TfrmPathDialog> w;
    // Backup and restore windows start with the default target in the Backup folder, in native
    // separators.
    QString field = QDir::toNativeSeparators(m_env->appDir() + QStringLiteral("Backup/QXR30.wdb"));
    if (kind == QLatin1String("backup")) {
        w = std::make_unique<TfrmBackup>();
    } else if (kind == QLatin1String("restore")) {
        w = std::make_unique<TfrmRestore>();
    } else {
        w = std::make_unique<TfrmServer>();
        // The server window starts with the current database location. On PostgreSQL it shows the
        // Database::describe form instead of the raw location.
        field = m_env->isPostgres() ? Database::describe(m_env->location()) : m_env->location();
    }
    QCOMPARE(w->objectName(), name);
    QCOMPARE(w->windowTitle(), caption);
    QVERIFY(w->isModal());
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblPath"))->text(), label);
    QCOMPARE(w->pathEdit()->text(), field);
    QCOMPARE(w->browseButton()->text(), QStringLiteral("..."));
    QCOMPARE(w->okButton()->text(), ok);
    QCOMPARE(w->cancelButton()->text(), QStringLiteral("取消"));
    // Cancel must close with Rejected and show no message at all.
    w->show();
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    QCOMPARE(w->result(), int(QDialog::Rejected));
    QVERIFY(m_prompter->messages().isEmpty());
}

// Chooser title and filter per kind; the server window asks with a title and filter of its own.
void TestBackupWindows::browsePutsChosenPathInField_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::newRow("backup") << "backup" << "数据备份" << "数据文件 (*.wdb)";
    QTest::newRow("restore") << "restore" << "数据恢复" << "数据文件 (*.wdb)";
    QTest::newRow("server") << "server" << "服务器数据库文件路径设置" << "数据库文件 (*.wdb)";
}

void TestBackupWindows::browsePutsChosenPathInField()
{
    QXR_REQUIRE_FILE();
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    std::unique_ptr<TfrmPathDialog> w;
    if (kind == QLatin1String("backup"))
        w = std::make_unique<TfrmBackup>();
    else if (kind == QLatin1String("restore"))
        w = std::make_unique<TfrmRestore>();
    else
        w = std::make_unique<TfrmServer>();
    const QString before = w->pathEdit()->text();
    // m_choice is still empty, so the hook acts as a cancelled dialog and the field must keep its
    // text.
    QTest::mouseClick(w->browseButton(), Qt::LeftButton); // cancelled
    QCOMPARE(w->pathEdit()->text(), before);
    QCOMPARE(m_calls.size(), 1);
    QCOMPARE(m_calls.first().title, title);
    QCOMPARE(m_calls.first().name, QStringLiteral("QXR30.wdb"));
    QCOMPARE(m_calls.first().filter, filter);
    // The server chooser starts in Data and the other two in Backup/. Comparing absolute paths
    // ignores the trailing slash and separator style.
    const QString folder = kind == QLatin1String("server") ? m_env->appDir() + QStringLiteral("Data")
                                                          : m_env->appDir() + QStringLiteral("Backup/");
    QCOMPARE(QDir(m_calls.first().folder).absolutePath(), QDir(folder).absolutePath());

    // The name mixes non-ASCII text, a space, a semicolon and shell syntax. It must land in the
    // field unchanged apart from native separators.
    m_choice = m_out->filePath(QStringLiteral("名字 with space; $(rm x).wdb"));
    QTest::mouseClick(w->browseButton(), Qt::LeftButton);
    QCOMPARE(w->pathEdit()->text(), QDir::toNativeSeparators(m_choice));
}

// The third row leaves the path field empty; confirming then makes only the dated copy.
void TestBackupWindows::backupAsksThenCopies_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("target");
    QTest::newRow("confirmed") << true << QStringLiteral("copy.wdb");
    QTest::newRow("cancelled") << false << QStringLiteral("copy.wdb");
    QTest::newRow("empty path: dated copy only") << true << QString();
}

void TestBackupWindows::backupAsksThenCopies()
{
    QXR_REQUIRE_FILE();
    QFETCH(bool, confirm);
    QFETCH(QString, target);
    addCustomer(QStringLiteral("C1"));
    // An empty target means an empty path field.
    const QString path = target.isEmpty() ? QString() : m_out->filePath(target);
    TfrmBackup w;
    w.show();
    w.pathEdit()->setText(path);
    // Only the cancel row queues an answer. The others rely on the prompter accepting the
    // question.
    if (!confirm)
        m_prompter->answer(QMessageBox::Cancel);
    QCOMPARE(w.runBackup(), confirm);

    // The log line is written before the question, so it appears in the cancelled row too.
    QCOMPARE(logLines(QStringLiteral("系统设置-数据备份-备份")), 1);
    // In every row the first message is the confirmation question.
    const Prompter::Message &question = m_prompter->messages().first();
    QCOMPARE(question.text, TfrmBackup::questionText());
    QCOMPARE(question.title, QStringLiteral("系统提示"));
    QCOMPARE(question.icon, QMessageBox::Warning);
    QCOMPARE(question.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // Safety copy that every confirmed backup writes, under a Backup subfolder named after kToday.
    const QString dated = m_env->appDir() + QStringLiteral("Backup/2026-12-9/QXR30.wdb");
    // Cancelling stops everything: one message, the window stays open and neither file exists.
    if (!confirm) {
        QCOMPARE(m_prompter->messages().size(), 1);
        QVERIFY(w.isVisible());
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(dated));
        return;
    }
    QCOMPARE(m_prompter->lastText(), QStringLiteral("数据备份成功！"));
    QCOMPARE(m_prompter->messages().last().icon, QMessageBox::Information);
    QVERIFY(!w.isVisible());
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE CustId = ?");
    // C1 was added before the backup, so finding it proves the copy holds committed data.
    QCOMPARE(fileScalar(dated, sql, QStringLiteral("C1")).toInt(), 1);
    if (!path.isEmpty())
        QCOMPARE(fileScalar(path, sql, QStringLiteral("C1")).toInt(), 1);
    // Hidden entries count too, so any leftover side file would fail the check. Only the target
    // itself may appear, and nothing when the path was empty.
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden).size(), path.isEmpty() ? 0 : 1);
}

void TestBackupWindows::backupNeverOverwritesWithoutAsking_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("No keeps the file") << false;
    QTest::newRow("Yes replaces it") << true;
}

void TestBackupWindows::backupNeverOverwritesWithoutAsking()
{
    QXR_REQUIRE_FILE();
    QFETCH(bool, overwrite);
    addCustomer(QStringLiteral("C2"));
    const QString path = m_out->filePath(QStringLiteral("old backup.wdb"));
    // A non-database file already sits at the target, so the window must ask before replacing it.
    QVERIFY(writeFile(path, "older backup"));
    TfrmBackup w;
    w.show();
    w.pathEdit()->setText(QDir::toNativeSeparators(path));
    // The first answer confirms the backup question; the second answers the overwrite question.
    m_prompter->answer(QMessageBox::Ok);
    m_prompter->answer(overwrite ? QMessageBox::Yes : QMessageBox::No);
    QCOMPARE(w.runBackup(), overwrite);
    // Question, overwrite question and success message when replacing; only the first two when
    // keeping the file.
    QCOMPARE(m_prompter->messages().size(), overwrite ? 3 : 2);
    const Prompter::Message &ask = m_prompter->messages().at(1);
    QVERIFY(ask.text.contains(QDir::toNativeSeparators(path)));
    QCOMPARE(ask.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so pressing Enter keeps the existing file.
    QCOMPARE(ask.defaultButton, QMessageBox::No);
    if (overwrite)
        QCOMPARE(fileScalar(path, QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE CustId = ?"), QStringLiteral("C2"))
                     .toInt(),
                 1);
    else
        QCOMPARE(readAll(path), QByteArray("older backup"));
}

void TestBackupWindows::backupOntoLiveFileIsRefused()
{
    QXR_REQUIRE_FILE();
    addCustomer(QStringLiteral("C3"));
    TfrmBackup w;
    w.show();
    w.pathEdit()->setText(QDir::toNativeSeparators(AppPaths::defaultDatabaseFile()));
    // The target is the live database file itself.
    QVERIFY(!w.runBackup());
    // No overwrite question for the live file: it is refused outright.
    QCOMPARE(m_prompter->messages().size(), 2);
    QVERIFY(m_prompter->lastText().startsWith(QStringLiteral("对不起，")));
    QCOMPARE(m_prompter->messages().last().icon, QMessageBox::Warning);
    QVERIFY(w.isVisible());
    // The refusal left the live data in place.
    QVERIFY(hasCustomer(QStringLiteral("C3")));
}

void TestBackupWindows::restoreReplacesDataAfterSafetyCopy()
{
    QXR_REQUIRE_FILE();
    addCustomer(QStringLiteral("KEPT"));
    const QString saved = m_out->filePath(QStringLiteral("saved.wdb"));
    QString error;
    // The snapshot holds KEPT but not LOST, which is added afterwards.
    QVERIFY2(Backup::snapshot(saved, false, &error), qPrintable(error));
    addCustomer(QStringLiteral("LOST"));
    // The set is fetched before the restore so the check afterwards is on this same object being
    // reopened.
    RecordSet *plan = DataModule::instance().set(QStringLiteral("qryPlan"));
    QVERIFY(CurrentRights::instance().holds(QStringLiteral("104")));

    TfrmRestore w;
    w.show();
    w.pathEdit()->setText(QDir::toNativeSeparators(saved));
    // No answer is queued, so the question is accepted.
    QVERIFY(w.runRestore());
    QCOMPARE(m_prompter->messages().first().text, TfrmRestore::questionText());
    QCOMPARE(m_prompter->messages().first().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(m_prompter->lastText(), QStringLiteral("数据恢复成功！"));
    QCOMPARE(m_prompter->messages().last().icon, QMessageBox::Information);
    QVERIFY(!w.isVisible());

    QVERIFY(hasCustomer(QStringLiteral("KEPT")));
    // The live data is now the snapshot's: KEPT present, LOST gone.
    QVERIFY(!hasCustomer(QStringLiteral("LOST")));
    // The safety copy was taken after the log line and holds the replaced data.
    const QString dated = m_env->appDir() + QStringLiteral("Backup/2026-12-9/QXR30.wdb");
    // The safety copy still holds LOST, so it was taken from the data before it was replaced.
    QCOMPARE(fileScalar(dated, QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE CustId = ?"), QStringLiteral("LOST"))
                 .toInt(),
             1);
    QCOMPARE(fileScalar(dated, QStringLiteral("SELECT COUNT(*) FROM tblLog WHERE Operate = ?"),
                        QStringLiteral("系统设置-数据恢复-恢复"))
                 .toInt(),
             1);
    // The schedule query is open again and the rights were read from the restored data.
    QVERIFY(plan->isActive());
    // Rights read again from the restored data still include 104.
    QVERIFY(CurrentRights::instance().holds(QStringLiteral("104")));
    // The restored connection accepts writes.
    addCustomer(QStringLiteral("NEXT"));
    QVERIFY(hasCustomer(QStringLiteral("NEXT")));
}

// Full messages are pinned for missing sources; the last two rows check only the common refusal
// prefix.
void TestBackupWindows::restoreRefusals_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << "missing.wdb" << "对不起，您要恢复的数据库文件不存在！";
    QTest::newRow("empty field") << "" << "对不起，您要恢复的数据库文件不存在！";
    QTest::newRow("not a database") << "notes.wdb" << "对不起，";
    QTest::newRow("the live file") << "<live>" << "对不起，";
}

void TestBackupWindows::restoreRefusals()
{
    QXR_REQUIRE_FILE();
    QFETCH(QString, source);
    QFETCH(QString, message);
    addCustomer(QStringLiteral("STAY"));
    QString path = source.isEmpty() ? QString() : m_out->filePath(source);
    if (source == QLatin1String("notes.wdb"))
        QVERIFY(writeFile(path, "just some notes"));
    if (source == QLatin1String("<live>"))
        path = AppPaths::defaultDatabaseFile();
    TfrmRestore w;
    w.show();
    // The field gets the path as is, without native separators.
    w.pathEdit()->setText(path);
    QVERIFY(!w.runRestore());
    // Two messages, the question and then the refusal, so the source is checked only after
    // confirmation.
    QCOMPARE(m_prompter->messages().size(), 2);
    QVERIFY2(m_prompter->lastText().startsWith(message), qPrintable(m_prompter->lastText()));
    QCOMPARE(m_prompter->messages().last().icon, QMessageBox::Warning);
    QVERIFY(w.isVisible());
    // After a refusal the database is still open and unchanged, the log has exactly one line, and
    // no safety copy was made.
    QVERIFY(Database::isOpen());
    QVERIFY(hasCustomer(QStringLiteral("STAY")));
    QCOMPARE(logLines(QStringLiteral("系统设置-数据恢复-恢复")), 1);
    QVERIFY(!QFileInfo::exists(m_env->appDir() + QStringLiteral("Backup/2026-12-9")));
}

void TestBackupWindows::restoreAndLocationRefusedWhileAnotherCopyWorks_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("restore") << "restore";
    QTest::newRow("location") << "location";
}

// Another copy works on the database (here announced the way a copy on this machine does it, or
// a session of the program on the server): the window says so, with the count, and changes
// nothing; the wait cursor is gone again.
void TestBackupWindows::restoreAndLocationRefusedWhileAnotherCopyWorks()
{
    QFETCH(QString, window);
    addCustomer(QStringLiteral("STAY"));
    QString error;
    const QString saved = m_out->filePath(QStringLiteral("saved.wdb"));
    // The skip comes before any copy is made when the server dump tools are absent.
    if (m_env->isPostgres() && !Backup::serverToolsMissing().isEmpty())
        QSKIP("pg_dump / pg_restore not installed");
    // PostgreSQL copies through Backup::backupTo with the fixed day; the file engine uses
    // Backup::snapshot.
    QVERIFY2(m_env->isPostgres() ? Backup::backupTo(saved, false, kToday, &error) : Backup::snapshot(saved, false, &error),
             qPrintable(error));
    // Wiping and recreating Backup removes any dated folder made for the saved copy, so the final
    // check sees only what the refused window did.
    QVERIFY(QDir(m_env->appDir() + QStringLiteral("Backup")).removeRecursively());
    QVERIFY(QDir().mkpath(m_env->appDir() + QStringLiteral("Backup")));

    std::unique_ptr<QLockFile> announced;
    QSqlDatabase session;
    // A second connection marked with the same application name plays another running copy. Port
    // 5432 is used when the location has none, and the path without its leading slash is the
    // database name.
    if (m_env->isPostgres()) {
        const QUrl url(m_env->location());
        session = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("copy"));
        session.setHostName(url.host());
        session.setPort(url.port(5432));
        session.setDatabaseName(url.path().mid(1));
        session.setUserName(url.userName());
        QVERIFY(session.open());
        QVERIFY(QSqlQuery(session).exec(QStringLiteral("SET application_name = 'qxr'")));
    } else {
        // On the file engine another copy is a held lock file in the database's presence folder.
        // tryLock(0) does not wait, and the lock stays held until announced is destroyed.
        const QString folder = Presence::folderFor(m_env->location());
        QVERIFY(QDir().mkpath(folder));
        announced = std::make_unique<QLockFile>(folder + QStringLiteral("/otherhost-1.lock"));
        QVERIFY(announced->tryLock(0));
    }
    // The server file's first line is recorded to prove that the refusal left it alone.
    const QByteArray serverBefore = ServerFile::readFirstLine(AppPaths::serverFile()).toUtf8();

    bool done = true;
    if (window == QLatin1String("restore")) {
        TfrmRestore w;
        w.show();
        w.pathEdit()->setText(saved);
        done = w.runRestore();
        // Restore asks first and then refuses; the location window refuses without asking.
        QCOMPARE(m_prompter->messages().size(), 2); // the question, then the refusal
    } else {
        TfrmServer w;
        w.show();
        // On PostgreSQL an added parameter makes the location differ from the current one; the
        // file engine points at the saved copy.
        w.pathEdit()->setText(m_env->isPostgres() ? m_env->location() + QStringLiteral("?sslmode=disable") : saved);
        done = w.runSave();
        QCOMPARE(m_prompter->messages().size(), 1);
    }
    QVERIFY(!done);
    // The refusal names the count of other copies: exactly one here.
    QVERIFY2(m_prompter->lastText().contains(QStringLiteral("另有 1 个")), qPrintable(m_prompter->lastText()));
    QCOMPARE(m_prompter->messages().last().icon, QMessageBox::Warning);
    // The wait cursor was popped again on the refusal path.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(Database::isOpen());
    QVERIFY(hasCustomer(QStringLiteral("STAY")));
    QCOMPARE(ServerFile::readFirstLine(AppPaths::serverFile()).toUtf8(), serverBefore);
    QVERIFY(!QFileInfo::exists(m_env->appDir() + QStringLiteral("Backup/2026-12-9")));
    // The connection is closed and the handle dropped before removeDatabase; otherwise Qt reports
    // the connection still in use.
    if (session.isValid()) {
        session.close();
        session = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    }
}

void TestBackupWindows::serverSettingSwitchesDatabase()
{
    QXR_REQUIRE_FILE();
    addCustomer(QStringLiteral("HERE"));
    // Snapshot holds HERE but not ONLYHERE, so the test can tell which file the program reads
    // after the switch.
    const QString other = m_out->filePath(QStringLiteral("shared.wdb"));
    QString error;
    QVERIFY2(Backup::snapshot(other, false, &error), qPrintable(error));
    addCustomer(QStringLiteral("ONLYHERE"));

    TfrmServer w;
    w.show();
    m_choice = other;
    // The browse click runs the recorder hook, which puts other in the field.
    QTest::mouseClick(w.browseButton(), Qt::LeftButton);
    QVERIFY(w.runSave());
    // The only message is the success message: no question is asked before switching.
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("服务器设置成功！")});
    QVERIFY(!w.isVisible());
    // Both the stored setting and the live connection now point at the other file.
    QCOMPARE(ServerFile::readFirstLine(AppPaths::serverFile()), other);
    QCOMPARE(Database::connection().databaseName(), other);
    QVERIFY(hasCustomer(QStringLiteral("HERE")));
    QVERIFY(!hasCustomer(QStringLiteral("ONLYHERE")));
    QCOMPARE(logLines(QStringLiteral("系统设置-服务器设置-保存")), 0); // written to the old database
    // The save's log line went to the default file, read here on a separate connection.
    QCOMPARE(fileScalar(AppPaths::defaultDatabaseFile(), QStringLiteral("SELECT COUNT(*) FROM tblLog WHERE Operate = ?"),
                        QStringLiteral("系统设置-服务器设置-保存"))
                 .toInt(),
             1);
    // The schedule query was reopened on the new connection.
    QVERIFY(DataModule::instance().set(QStringLiteral("qryPlan"))->isActive());
}

void TestBackupWindows::serverSettingRefusals_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << "nowhere.wdb" << "对不起，您设置的服务器中数据库文件不存在！";
    QTest::newRow("a folder") << "<folder>" << "对不起，您设置的服务器中数据库文件不存在！";
    QTest::newRow("not a database") << "text.wdb" << "对不起，";
}

void TestBackupWindows::serverSettingRefusals()
{
    QXR_REQUIRE_FILE();
    QFETCH(QString, path);
    QFETCH(QString, message);
    // The folder row uses the output folder itself, which exists but is not a file.
    QString target = m_out->filePath(path);
    if (path == QLatin1String("<folder>"))
        target = m_out->path();
    if (path == QLatin1String("text.wdb"))
        QVERIFY(writeFile(target, "text"));
    // The raw bytes of the server file before the save, compared afterwards.
    const QByteArray serverBefore = readAll(AppPaths::serverFile());
    TfrmServer w;
    w.show();
    w.pathEdit()->setText(target);
    QVERIFY(!w.runSave());
    // One message, the refusal, with no question before it.
    QCOMPARE(m_prompter->messages().size(), 1);
    QVERIFY2(m_prompter->lastText().startsWith(message), qPrintable(m_prompter->lastText()));
    QCOMPARE(readAll(AppPaths::serverFile()), serverBefore);
    // The connection still uses the default database file.
    QCOMPARE(Database::connection().databaseName(), AppPaths::defaultDatabaseFile());
    // The refused save still logs exactly one line.
    QCOMPARE(logLines(QStringLiteral("系统设置-服务器设置-保存")), 1);
}

void TestBackupWindows::openShowsWindowOrServerMessage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("backup") << "backup";
    QTest::newRow("restore") << "restore";
    QTest::newRow("server") << "server";
}

void TestBackupWindows::openShowsWindowOrServerMessage()
{
    QFETCH(QString, kind);
    // Removing the Backup folder lets the last check see whether opening the window creates it.
    QVERIFY(QDir(m_env->appDir() + QStringLiteral("Backup")).removeRecursively());
    // Owner of the opened window; it lives on the stack until the test ends.
    QWidget parent;
    std::function<void()> open;
    QString window;
    if (kind == QLatin1String("backup")) {
        open = [&] { BackupWindows::openBackup(&parent); };
        window = QStringLiteral("frmBackup");
    } else if (kind == QLatin1String("restore")) {
        open = [&] { BackupWindows::openRestore(&parent); };
        window = QStringLiteral("frmRestore");
    } else {
        open = [&] { BackupWindows::openServerSettings(&parent); };
        window = QStringLiteral("frmServer");
    }
    // The window name is read and the window rejected from inside its modal loop.
    const QString seen = openAndClose(open);
    // On a server the same windows work through the server's tools, when they are installed.
    if (m_env->isPostgres() && kind != QLatin1String("server") && !Backup::serverToolsMissing().isEmpty()) {
        // With the server tools missing, backup and restore show a message naming them instead of
        // a window.
        QVERIFY(seen.isEmpty());
        QCOMPARE(m_prompter->messages().size(), 1);
        QVERIFY(m_prompter->lastText().contains(QStringLiteral("pg_")));
        return;
    }
    QCOMPARE(seen, window);
    QVERIFY(m_prompter->messages().isEmpty());
    // Backup and restore make the backup folder their dialogs start in.
    QCOMPARE(QFileInfo::exists(m_env->appDir() + QStringLiteral("Backup")), kind != QLatin1String("server"));
}

QTEST_MAIN(TestBackupWindows)
#include "tst_backupwindows.moc"
