// QXR_BOTH_ENGINES
// A command whose save meets another workstation's lock: wait cursor while it waits, the busy
// message instead of the engine's text, and the edit still pending.
#include "TestEnv.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "db/SqlErrors.h"
#include "session/Settings.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtTest>

class TestCommandRunner : public QObject
{
    Q_OBJECT
private slots:
    void busySaveShowsWaitThenMessageKeepingEdit();
};

void TestCommandRunner::busySaveShowsWaitThenMessageKeepingEdit()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // A busy timeout of 1 keeps the wait behind the other connection's lock short, so the save
    // fails quickly instead of blocking the test.
    Settings::setValue(QStringLiteral("Database/BusyTimeout"), 1);
    QString error;
    QVERIFY2(Database::open(env.location(), &error), qPrintable(error));
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C1', 'old')"));
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.open();
    QVERIFY(rs.locate(QStringLiteral("CustId"), QStringLiteral("C1")));

    {
        // A second, separately named connection stands in for the other workstation; its open
        // transaction is what blocks the save made through Database's connection.
        QSqlDatabase other;
        if (env.isPostgres()) {
            const QUrl url(env.location());
            other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("other"));
            other.setHostName(url.host());
            // 5432 is PostgreSQL's default port, used when the location URL names none; the URL
            // path minus its leading slash is the database name.
            other.setPort(url.port(5432));
            other.setDatabaseName(url.path().mid(1));
            other.setUserName(url.userName());
        } else {
            other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(env.location());
        }
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // SQLite's BEGIN IMMEDIATE takes the write lock at once, but in PostgreSQL BEGIN alone
        // locks nothing, so the table lock is taken explicitly.
        QVERIFY(lock.exec(env.isPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")));
        if (env.isPostgres())
            QVERIFY(lock.exec(QStringLiteral("LOCK TABLE tblCustomers IN ACCESS EXCLUSIVE MODE")));

        ScriptedPrompter prompter;
        bool waitCursorDuringSave = false;
        RecordSet *set = &rs;
        // run returns false because post() throws while the lock is held; the runner turns that
        // error into the busy warning.
        const bool ok = CommandRunner::run(nullptr, QString(), [&] {
            set->setValue(QStringLiteral("CustName"), QStringLiteral("new"));
            // The write marks its statement as one that may wait (core test); what the user then
            // sees is the command's indicator: the wait cursor.
            DbWait::Scope probe;
            waitCursorDuringSave = QGuiApplication::overrideCursor()
                && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            set->post();
        });
        QVERIFY(!ok);
        QVERIFY(waitCursorDuringSave);
        QVERIFY2(!QGuiApplication::overrideCursor(), "the wait cursor is gone after the failed save");
        QCOMPARE(prompter.messages().size(), 1);
        QCOMPARE(prompter.lastText(), QStringLiteral("数据库正忙，请稍后再试。"));
        QCOMPARE(prompter.messages().first().icon, QMessageBox::Warning);
        // The set is still in Edit and still holds the typed value, so the failed post kept the
        // user's change for another try.
        QCOMPARE(rs.state(), RecordSet::State::Edit);
        QCOMPARE(rs.value(QStringLiteral("CustName")).toString(), QStringLiteral("new"));

        // Once the lock is released, the same pending edit posts on the next run, and reading it
        // back through the other connection proves that it reached the database.
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        QVERIFY(CommandRunner::run(nullptr, QString(), [&] { set->post(); }));
        QSqlQuery check(other);
        QVERIFY(check.exec(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = 'C1'")) && check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("new"));
        other.close();
    }
    // removeDatabase runs only after the QSqlDatabase and QSqlQuery objects have gone out of
    // scope, as Qt requires, so no handle to the connection is still alive.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

QTEST_MAIN(TestCommandRunner)
#include "tst_commandrunner.moc"
