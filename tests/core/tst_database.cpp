// QXR_BOTH_ENGINES
// Opening only what is ours, and waiting for another workstation's lock without end or raw text.
#include "TestEnv.h"

#include "db/Database.h"
#include "db/Migrations.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "db/SqlErrors.h"
#include "session/Settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtTest>

namespace {

// A second connection of its own, as another workstation (or another tool) has it.
QSqlDatabase otherConnection(const QString &location, const QString &name = QStringLiteral("other"))
{
    // Builds the connection from the location. A server location is parsed as a URL: the port
    // falls back to 5432 when none is given, and the leading slash is dropped from the path, so a
    // path of /qxr names database qxr. Any other location is a SQLite file path. The result of
    // open() is not checked here, so callers test isOpen() themselves.
    QSqlDatabase db;
    if (Database::isServerLocation(location)) {
        const QUrl url(location);
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setDatabaseName(url.path().mid(1));
        db.setUserName(url.userName());
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(location);
    }
    db.open();
    return db;
}

void dropOther(const QString &name = QStringLiteral("other"))
{
    // Passing false looks the connection up without opening it. When no connection of that name
    // exists, the handle it returns is invalid.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

// Tables, with their row counts: what a refused open must leave as it was.
QStringList contents(const QString &location)
{
    // Each table becomes one "name:count" entry, with -1 where the count query returns no row.
    // Names are sorted and lowercased, so two snapshots compare equal whenever the same tables
    // hold the same numbers of rows.
    QStringList out;
    {
        // The connection and its queries live only inside this block. removeDatabase below must
        // run after no QSqlDatabase or QSqlQuery still uses the "look" connection.
        QSqlDatabase db = otherConnection(location, QStringLiteral("look"));
        QStringList tables = db.tables();
        tables.sort(Qt::CaseInsensitive);
        for (const QString &t : tables) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT count(*) FROM ") + t);
            out << QStringLiteral("%1:%2").arg(t.toLower()).arg(q.next() ? q.value(0).toInt() : -1);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return out;
}

QByteArray fileBytes(const QString &location)
{
    QFile f(location);
    // A server location, or a file that cannot be opened, gives an empty array. Because of that,
    // the byte-for-byte check in the refusal test only has effect on SQLite files.
    return !Database::isServerLocation(location) && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void refusesWhatIsNotAProgramDatabase_data();
    void refusesWhatIsNotAProgramDatabase();
    void busyDatabaseFailsInTimeKeepingTheEdit_data();
    void busyDatabaseFailsInTimeKeepingTheEdit();
    void serverConnectionSettings_data();
    void serverConnectionSettings();
};

void TestDatabase::cleanup()
{
    // Runs after every test row, so each row starts with no indicator callback, no open main
    // connection and no "other" connection registered.
    DbWait::setIndicator(nullptr);
    Database::close();
    dropOther();
}

void TestDatabase::refusesWhatIsNotAProgramDatabase_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("hint");
    // Each row gives the statements that turn the prepared database into one kind of non-program
    // database, plus the text the refusal must contain. "@KEEP@" keeps the current schema, and
    // "@NEWER@" becomes a version one past the latest migration.
    QTest::newRow("no tables") << QStringList{} << QStringLiteral("qxr-cli init");
    QTest::newRow("another program's tables")
        << QStringList{"CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL)", "INSERT INTO invoices VALUES (1, 2.5)"}
        << QStringLiteral("不是本程序的数据库");
    QTest::newRow("program tables without version")
        << QStringList{"CREATE TABLE tblUser (UserID VARCHAR(20))"} << QStringLiteral("不是本程序的数据库");
    QTest::newRow("newer version") << QStringList{"@KEEP@", "UPDATE qxr_schema SET version = @NEWER@"}
                                   << QStringLiteral("请升级程序");
}

// Only `init` makes a database: opening writes nothing into an empty, foreign or newer one.
void TestDatabase::refusesWhatIsNotAProgramDatabase()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, hint);
    TestEnv env(false);
    QXR_REQUIRE_ENV(env);
    QString error;
    // Unless the row starts with the @KEEP@ marker, every program table is dropped first, so the
    // row's statements run against an empty database.
    if (statements.value(0) == QLatin1String("@KEEP@"))
        statements.removeFirst();
    else
        QVERIFY2(Migrations::dropAll(Database::connection(), &error), qPrintable(error));
    {
        QSqlQuery q(Database::connection());
        for (QString sql : std::as_const(statements)) {
            // If the latest migration is 7, for example, the newer row stores version 8, which the
            // opening must reject.
            sql.replace(QLatin1String("@NEWER@"), QString::number(Migrations::latestVersion() + 1));
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
    }
    // The setup connection is closed so the open below starts with nothing open. The snapshot is
    // then taken through a separate connection.
    Database::close();
    const QStringList before = contents(env.location());
    const QByteArray bytes = fileBytes(env.location());

    // The open must fail, and its message must name both the row's hint and the location as
    // Database::describe renders it. It must also leave nothing open and change neither the
    // tables, their row counts nor the file's bytes.
    QVERIFY(!Database::open(env.location(), &error));
    QVERIFY2(error.contains(hint) && error.contains(Database::describe(env.location())), qPrintable(error));
    QVERIFY(!Database::isOpen());
    QCOMPARE(contents(env.location()), before);
    QVERIFY(fileBytes(env.location()) == bytes);
}

void TestDatabase::busyDatabaseFailsInTimeKeepingTheEdit_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("edit") << "edit";
    QTest::newRow("new row") << "insert";
    QTest::newRow("delete") << "delete";
}

// Another workstation holds a write lock: the save waits no longer than the configured busy
// timeout, shows the wait indicator meanwhile, fails with the busy message (never the engine's
// text), and what the user typed is still pending; once the lock is gone the same save works.
void TestDatabase::busyDatabaseFailsInTimeKeepingTheEdit()
{
    QFETCH(QString, change);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // The value is in seconds, as the server test's 2.5 coming back as a 2500ms lock_timeout
    // shows, so the save below should wait about one second.
    Settings::setValue(QStringLiteral("Database/BusyTimeout"), 1);
    QString error;
    QVERIFY2(Database::open(env.location(), &error), qPrintable(error)); // the timeout is read on opening
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C1', '旧名称')"));

    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.open();
    QVERIFY(rs.locate(QStringLiteral("CustId"), QStringLiteral("C1")));

    QSqlDatabase other = otherConnection(env.location());
    QVERIFY2(other.isOpen(), qPrintable(other.lastError().text()));
    QSqlQuery lock(other);
    // On PostgreSQL, an access-exclusive table lock inside an open transaction blocks both reads
    // and writes of tblCustomers. On SQLite, BEGIN IMMEDIATE takes the write lock, so any other
    // writer waits.
    if (env.isPostgres()) {
        QVERIFY(lock.exec(QStringLiteral("BEGIN")));
        QVERIFY(lock.exec(QStringLiteral("LOCK TABLE tblCustomers IN ACCESS EXCLUSIVE MODE")));
    } else {
        QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    }

    if (change == QLatin1String("edit")) {
        rs.setValue(QStringLiteral("CustName"), QStringLiteral("新名称"));
    } else if (change == QLatin1String("insert")) {
        rs.append();
        rs.setValue(QStringLiteral("CustId"), QStringLiteral("C2"));
        rs.setValue(QStringLiteral("CustName"), QStringLiteral("新客户"));
    }
    // The state before saving is recorded so the test can show that a failed save leaves it
    // exactly as it was.
    const RecordSet::State pending = rs.state();
    // Both are static so that the capture-less lambda given to setIndicator can reach them. Each
    // call appends the elapsed milliseconds, whichever way the indicator turned.
    static QList<qint64> indicator; // times the indicator went on and off
    indicator.clear();
    static QElapsedTimer clock;
    clock.start();
    DbWait::setIndicator([](bool) { indicator << clock.elapsed(); });

    QString message;
    bool busy = false;
    // Any DbError other than the busy one leaves busy false, and its message becomes the failure
    // text below. The busy error still carries the engine's text, but only through engineText().
    try {
        if (change == QLatin1String("delete"))
            rs.remove();
        else
            rs.post();
    } catch (const DbBusyError &e) {
        busy = true;
        message = e.message();
        QVERIFY(!e.engineText().isEmpty());
    } catch (const DbError &e) {
        message = e.message();
    }
    const qint64 waited = clock.elapsed();
    QVERIFY2(busy, qPrintable(message));
    QCOMPARE(message, QStringLiteral("数据库正忙，请稍后再试。"));
    // With a one-second timeout, the wait must reach 800 ms yet stay under 5000 ms.
    QVERIFY2(waited >= 800 && waited < 5000, qPrintable(QString::number(waited)));
    // On and off once per statement (a save reads the row before it writes it); one of them waits.
    QVERIFY2(indicator.size() >= 2 && indicator.size() % 2 == 0, qPrintable(QString::number(indicator.size())));
    qint64 longest = 0;
    // Entries are read as on/off pairs. For example, timestamps 3, 5, 7, 1012 give intervals of 2
    // and 1005, and the longest interval must cover the blocked statement's wait.
    for (qsizetype i = 0; i + 1 < indicator.size(); i += 2)
        longest = std::max(longest, indicator.at(i + 1) - indicator.at(i));
    QVERIFY2(longest >= 800, "the indicator is on while the statement waits");

    // Nothing lost: the edit is pending as typed, the row to delete still there.
    QCOMPARE(rs.state(), pending);
    if (change == QLatin1String("edit"))
        QCOMPARE(rs.value(QStringLiteral("CustName")).toString(), QStringLiteral("新名称"));
    if (change == QLatin1String("insert"))
        QCOMPARE(rs.value(QStringLiteral("CustId")).toString(), QStringLiteral("C2"));
    if (change == QLatin1String("delete"))
        QCOMPARE(rs.value(QStringLiteral("CustId")).toString(), QStringLiteral("C1"));

    // Rolling back releases the other connection's lock. The very same pending change is then
    // saved again without being retyped.
    QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
    if (change == QLatin1String("delete"))
        rs.remove();
    else
        QVERIFY(rs.post());
    QCOMPARE(rs.state(), RecordSet::State::Browse);
    // The result is read through the other connection, so it shows what was committed rather than
    // what the record set holds in memory.
    QSqlQuery check(other);
    QVERIFY(check.exec(QStringLiteral("SELECT CustId, CustName FROM tblCustomers ORDER BY CustId")));
    QStringList rows;
    while (check.next())
        rows << check.value(0).toString() + QLatin1Char('=') + check.value(1).toString();
    // An edit renames C1, an insert adds C2 beside the untouched C1, and a delete leaves the table
    // empty.
    const QStringList expected = change == QLatin1String("edit")     ? QStringList{"C1=新名称"}
                                 : change == QLatin1String("insert") ? QStringList{"C1=旧名称", "C2=新客户"}
                                                                     : QStringList{};
    QCOMPARE(rows, expected);
}

void TestDatabase::serverConnectionSettings_data()
{
    QTest::addColumn<QString>("uriUser");     // "" = none in the URI
    QTest::addColumn<QString>("uriQuery");    // appended to the URI
    QTest::addColumn<QString>("sslSetting");  // Database/SslMode, "" = not set
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("hint");
    // The test server has no TLS: "prefer" falls back to plain, "require" cannot be met.
    QTest::newRow("defaults") << "qxr" << "" << "" << true << "";
    QTest::newRow("no user: the login's, not a built-in one") << "" << "" << "" << true << "";
    QTest::newRow("setting requires TLS") << "qxr" << "" << "require" << false << "SSL";
    QTest::newRow("setting verify-full") << "qxr" << "" << "verify-full" << false << "SSL";
    // The URI's sslmode overrides the setting, so verify-full is ignored and a plain connection
    // succeeds.
    QTest::newRow("URI sslmode wins over the setting") << "qxr" << "?sslmode=disable" << "verify-full" << true << "";
    QTest::newRow("URI sslmode require") << "qxr" << "?sslmode=require" << "" << false << "SSL";
    QTest::newRow("unknown setting") << "qxr" << "" << "sometimes" << false << "Database/SslMode";
}

void TestDatabase::serverConnectionSettings()
{
    QFETCH(QString, uriUser);
    QFETCH(QString, uriQuery);
    QFETCH(QString, sslSetting);
    QFETCH(bool, opens);
    QFETCH(QString, hint);
    TestEnv env(false);
    QXR_REQUIRE_ENV(env);
    // Only a server location has user names, TLS modes and session settings to check.
    if (!env.isPostgres())
        QSKIP("server connections only");
    // The environment's connection is closed, so the open below reads the settings just written.
    Database::close();
    if (!sslSetting.isEmpty())
        Settings::setValue(QStringLiteral("Database/SslMode"), sslSetting);
    Settings::setValue(QStringLiteral("Database/BusyTimeout"), 2.5);
    Settings::setValue(QStringLiteral("Database/StatementTimeout"), 40);
    QUrl url(env.location());
    const QString user = url.userName();
    // An empty uriUser removes the user from the URL, and the open then falls back to PGUSER. The
    // query text is appended raw after toString().
    url.setUserName(uriUser);
    const QString location = url.toString() + uriQuery;
    // Without a user in the URI libpq takes the login name, here given through the environment.
    const QByteArray oldUser = qgetenv("PGUSER");
    qputenv("PGUSER", user.toUtf8());
    // The guard resets PGUSER on every exit, including the early return taken by refused rows.
    const auto restoreUser = qScopeGuard([&] { qputenv("PGUSER", oldUser); });

    QString error;
    QCOMPARE(Database::open(location, &error), opens);
    // For a refused open, the test only checks that its message contains the hint: "SSL" for unmet
    // TLS modes, or the setting's name for an unknown value.
    if (!opens) {
        QVERIFY2(error.contains(hint), qPrintable(error));
        return;
    }
    QSqlQuery q(Database::connection());
    // All four values are read from the live session, so they show what the open actually sent.
    // current_user must equal the URI's original user whether or not the user was left in the URI.
    QVERIFY(q.exec(QStringLiteral("SELECT current_setting('lock_timeout'), current_setting('statement_timeout'), "
                                  "current_setting('application_name'), current_user")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("2500ms"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("40s"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("qxr"));
    QCOMPARE(q.value(3).toString(), user);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
