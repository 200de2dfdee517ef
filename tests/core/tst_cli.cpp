/*
 * Runs the built command-line tool end to end as a child process and then inspects the exit code,
 * the output streams, the files it left and the database it wrote. Each case gets its own
 * temporary program folder, passed by --home or QXR_HOME. Database checks reopen the created file
 * in this process through Database::open and Sql::scalar, so each check closes it again before the
 * next run or the next open. Password cases write the secret into a file with writeFile and judge
 * the stored hash only through PasswordHash::verify. The two server cases run only when
 * QXR_TEST_PG_URI names a PostgreSQL server, and each creates and drops a scratch database of its
 * own.
 */
#include "db/Database.h"
#include "db/Sql.h"
#include "security/PasswordHash.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// Runs the built qxr-cli as a user would and looks at what it left on disk and in the database.
class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void initCreatesProgramFolder();
    void initTakesFirstLineOfPasswordFile();
    void initWithoutPasswordLeavesItUnset();
    void initLaysOutShippedFilesKeepingOwnOnes();
    void initNeedsAPasswordSource();
    void existingDatabaseNeedsForce();
    void homeFromEnvironment();
    void usageErrors_data();
    void usageErrors();
    void demoFillsDatabaseOnce();
    void initOnServer();
    void initOnServerKeepsPasswordOutOfServerFile();

private:
    // Outcome of one child run. code stays -1 when the process timed out or did not exit normally,
    // so a test expecting 0, 1 or 2 fails in those cases too.
    struct Result {
        int code = -1;
        QString out, err;
    };
    Result run(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
    static QString adminPassword(const QString &dbFile); // stored hash, closes again
    // Always writes to pw.txt inside dir, so a second call on the same dir overwrites the first;
    // tests that need two password files use a second temporary dir.
    static QString writeFile(const QTemporaryDir &dir, const QByteArray &content);

    // Path of the executable under test, set once in initTestCase; every other case starts this
    // file.
    QString m_cli;
};

void TestCli::initTestCase()
{
    // QXR_BIN_DIR lets the build put the tool elsewhere; without it the tool is looked for beside
    // this test executable.
    const QString binDir = qEnvironmentVariable("QXR_BIN_DIR", QCoreApplication::applicationDirPath());
    m_cli = binDir + QStringLiteral("/qxr-cli");
    // A QFAIL in initTestCase stops all later cases, so a missing binary shows as one clear
    // message instead of many failed runs.
    if (!QFileInfo(m_cli).isExecutable())
        QFAIL(qPrintable(QStringLiteral("qxr-cli not built: ") + m_cli));
}

TestCli::Result TestCli::run(const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    // Standard input is not a terminal, so the tool cannot prompt for a password;
    // initNeedsAPasswordSource relies on this to see init refuse instead of waiting for input.
    p.setStandardInputFile(QProcess::nullDevice()); // never a terminal
    p.start(m_cli, args);
    Result r;
    // Two minutes leave room for a demo fill or a server init. On timeout the child is killed and
    // reaped, and r is returned with code -1 and empty output.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash counts as -1 instead of whatever exit code QProcess reports for it.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Returns a marker starting with '<' instead of a hash when the file cannot be opened. No hash
// verifies against the marker, and initWithoutPasswordLeavesItUnset checks for the '<' to tell an
// open failure from an unset password.
QString TestCli::adminPassword(const QString &dbFile)
{
    QString error;
    if (!Database::open(dbFile, &error))
        return QStringLiteral("<open failed: %1>").arg(error);
    const QVariant v = Sql::scalar(QStringLiteral("SELECT Password FROM tblUser WHERE UserID = 'Admin'"));
    // Closed before returning, so tests can call this between runs and then open the same database
    // again themselves.
    Database::close();
    return v.toString();
}

QString TestCli::writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("pw.txt"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

void TestCli::initCreatesProgramFolder()
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("程序 folder")); // not there yet; space and CJK
    const QString pw = writeFile(dir, "s3cret\n");
    // The global --home comes before the command and the command's options come after it, as in
    // every run here.
    const Result r = run({QStringLiteral("--home"), home, QStringLiteral("init"), QStringLiteral("--admin-password-file"), pw});
    QVERIFY2(r.code == 0, qPrintable(r.err));

    // The database name and the subfolders below are fixed relative to the home folder.
    const QString db = home + QStringLiteral("/Data/QXR30.wdb");
    QVERIFY(QFileInfo(db).isFile());
    for (const char *sub : {"Files", "Files/Plans", "Backup", "Log", "Data/Report"})
        QVERIFY2(QFileInfo(home + QLatin1Char('/') + QLatin1String(sub)).isDir(), sub);
    QFile server(home + QStringLiteral("/Server.txt"));
    QVERIFY(server.open(QIODevice::ReadOnly));
    // Server.txt holds the absolute database path followed by CRLF, so home is normalised through
    // QDir before comparing.
    QCOMPARE(QString::fromUtf8(server.readAll()), QDir(home).absolutePath() + QStringLiteral("/Data/QXR30.wdb\r\n"));

    QString error;
    QVERIFY2(Database::open(db, &error), qPrintable(error));
    // More than 30 right rows show that rights were seeded for Admin, without tying the test to an
    // exact count.
    QVERIFY(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblUserRight WHERE UserID = 'Admin'")).toInt() > 30);
    QVERIFY(Sql::scalar(QStringLiteral("SELECT Sys FROM tblUser WHERE UserID = 'Admin'")).toBool());
    QVERIFY(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblColor")).toInt() > 0);
    // Closed here because adminPassword opens the file again itself.
    Database::close();
    const QString stored = adminPassword(db);
    // The plain password must not appear in the column; only the hash check may accept it.
    QVERIFY(!stored.contains(QLatin1String("s3cret")));
    QVERIFY(PasswordHash::verify(QStringLiteral("s3cret"), stored));
    // The trailing newline from the file is not part of the password.
    QVERIFY(!PasswordHash::verify(QStringLiteral("s3cret\n"), stored));
}

void TestCli::initTakesFirstLineOfPasswordFile()
{
    QTemporaryDir dir;
    // The first line ends in CRLF, and the last check below shows the CR is stripped as well as
    // the LF.
    const QString pw = writeFile(dir, "first line\r\nsecond line\n");
    const Result r = run({QStringLiteral("--home"), dir.path(), QStringLiteral("init"), QStringLiteral("--admin-password-file"), pw});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString stored = adminPassword(dir.filePath(QStringLiteral("Data/QXR30.wdb")));
    QVERIFY(PasswordHash::verify(QStringLiteral("first line"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("second line"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("first line\r"), stored));

    // An empty first line is no password at all: refused instead of quietly leaving it unset.
    QTemporaryDir other;
    const QString empty = writeFile(other, "\nsecond\n");
    const Result e = run({QStringLiteral("--home"), other.path(), QStringLiteral("init"), QStringLiteral("--admin-password-file"), empty});
    // Exit code 1 marks a refusal while running, as opposed to 2 for the usage errors in
    // usageErrors.
    QCOMPARE(e.code, 1);
    QVERIFY(!e.err.isEmpty());
    // The refusal comes before any file is made.
    QVERIFY(!QFileInfo::exists(other.filePath(QStringLiteral("Data/QXR30.wdb"))));
}

void TestCli::initWithoutPasswordLeavesItUnset()
{
    QTemporaryDir dir;
    // --no-admin-password is the explicit way to leave the Admin password unset.
    const Result r = run({QStringLiteral("--home"), dir.path(), QStringLiteral("init"), QStringLiteral("--no-admin-password")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString stored = adminPassword(dir.filePath(QStringLiteral("Data/QXR30.wdb")));
    // Guards against the open-failure marker, which would otherwise pass the two checks below as
    // well.
    QVERIFY2(!stored.startsWith(QLatin1Char('<')), qPrintable(stored));
    QVERIFY(!PasswordHash::isSet(stored));
    // Not even an empty entry opens an unset password.
    QVERIFY(!PasswordHash::verify(QString(), stored));
}

void TestCli::initLaysOutShippedFilesKeepingOwnOnes()
{
    // A separate program folder gets the templates and help beside the program, but a template
    // the installation has adapted stays as it is.
    QTemporaryDir dir;
    // The Report folder is made first so that the adapted template can be in place before init
    // runs.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Data/Report")));
    const QString own = dir.filePath(QStringLiteral("Data/Report/frCustomers.frf"));
    {
        QFile f(own);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("own layout\n");
    }
    const Result r = run({QStringLiteral("--home"), dir.path(), QStringLiteral("init"), QStringLiteral("--no-admin-password")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Templates are copied from beside the tool, so the shipped copy must exist there for the next
    // check to mean anything.
    const QString shipped = QFileInfo(m_cli).absolutePath();
    QVERIFY(QFileInfo::exists(shipped + QStringLiteral("/Data/Report/frPlan.frf")));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("Data/Report/frPlan.frf"))));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("help/index.html"))));
    QFile f(own);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Byte for byte the same, so init did not overwrite the existing template.
    QCOMPARE(f.readAll(), QByteArray("own layout\n"));
}

void TestCli::initNeedsAPasswordSource()
{
    // Standard input is not a terminal here: no password is invented, nothing is created.
    QTemporaryDir dir;
    const Result r = run({QStringLiteral("--home"), dir.path(), QStringLiteral("init")});
    QCOMPARE(r.code, 1);
    // With no password option and no terminal, the error names --admin-password-file as the way
    // out.
    QVERIFY(r.err.contains(QLatin1String("--admin-password-file")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Data/QXR30.wdb"))));
    // Neither the database nor Server.txt is written, so a refused init leaves the folder empty.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Server.txt"))));
}

void TestCli::existingDatabaseNeedsForce()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Data/QXR30.wdb"));
    const QString pw1 = writeFile(dir, "old-pw\n");
    // First init with the old password; the customer row added next stands for real data that must
    // survive.
    QCOMPARE(run({QStringLiteral("--home"), dir.path(), QStringLiteral("init"), QStringLiteral("--admin-password-file"), pw1}).code, 0);
    QString error;
    QVERIFY2(Database::open(db, &error), qPrintable(error));
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('K1', 'kept')"));
    Database::close();

    // pw2 goes into another dir because writeFile always uses pw.txt and would overwrite pw1.
    QTemporaryDir other;
    const QString pw2 = writeFile(other, "new-pw\n");
    const Result refused = run({QStringLiteral("--home"), dir.path(), QStringLiteral("init"), QStringLiteral("--admin-password-file"), pw2});
    QCOMPARE(refused.code, 1);
    // Without --force the existing database is kept as it was: the old password still verifies and
    // the customer row is still there.
    QVERIFY(refused.err.contains(QLatin1String("--force")));
    QVERIFY(PasswordHash::verify(QStringLiteral("old-pw"), adminPassword(db)));
    QVERIFY2(Database::open(db, &error), qPrintable(error));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblCustomers")).toInt(), 1);
    Database::close();

    // With --force the database is built again from scratch: the customer row is gone and tblUser
    // holds only the new Admin.
    const Result forced = run({QStringLiteral("--home"), dir.path(), QStringLiteral("init"), QStringLiteral("--force"),
                               QStringLiteral("--admin-password-file"), pw2});
    QVERIFY2(forced.code == 0, qPrintable(forced.err));
    const QString stored = adminPassword(db);
    QVERIFY(PasswordHash::verify(QStringLiteral("new-pw"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("old-pw"), stored));
    QVERIFY2(Database::open(db, &error), qPrintable(error));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblCustomers")).toInt(), 0);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblUser")).toInt(), 1);
    Database::close();
}

void TestCli::homeFromEnvironment()
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QXR_HOME takes the place of --home when no --home is given.
    env.insert(QStringLiteral("QXR_HOME"), dir.path());
    const Result r = run({QStringLiteral("init"), QStringLiteral("--no-admin-password")}, env);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Data/QXR30.wdb"))).isFile());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Server.txt"))).isFile());
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stream"); // where the text must appear
    // Help goes to standard output with code 0; every other row is checked on standard error. Code
    // 2 marks a usage error caught before any work, and 1 a failure after the arguments were
    // accepted.
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << "用法";
    QTest::newRow("command help") << QStringList{QStringLiteral("init"), QStringLiteral("--help")} << 0 << "用法";
    QTest::newRow("no command") << QStringList{} << 2 << "缺少命令";
    QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")} << 2 << "frobnicate";
    QTest::newRow("unknown option") << QStringList{QStringLiteral("init"), QStringLiteral("--no-admin-password"), QStringLiteral("--bogus")} << 2 << "--bogus";
    QTest::newRow("password file without value") << QStringList{QStringLiteral("init"), QStringLiteral("--admin-password-file")} << 2 << "--admin-password-file";
    // --no-admin-password and --admin-password-file exclude each other, and the message must name
    // --no-admin-password.
    QTest::newRow("two password sources") << QStringList{QStringLiteral("init"), QStringLiteral("--no-admin-password"), QStringLiteral("--admin-password-file"), QStringLiteral("x")} << 2 << "--no-admin-password";
    QTest::newRow("server not a uri") << QStringList{QStringLiteral("init"), QStringLiteral("--no-admin-password"), QStringLiteral("--server"), QStringLiteral("/tmp/x.wdb")} << 2 << "postgresql://";
    // A missing password file gets past the argument checks and fails only when it is read, hence
    // code 1 and not 2.
    QTest::newRow("missing password file") << QStringList{QStringLiteral("init"), QStringLiteral("--admin-password-file"), QStringLiteral("/nonexistent/pw")} << 1 << "/nonexistent/pw";
    QTest::newRow("demo without count") << QStringList{QStringLiteral("demo")} << 2 << "--customers";
    QTest::newRow("demo count not a number") << QStringList{QStringLiteral("demo"), QStringLiteral("--customers"), QStringLiteral("many")} << 2 << "--customers";
    QTest::newRow("demo zero customers") << QStringList{QStringLiteral("demo"), QStringLiteral("--customers"), QStringLiteral("0")} << 2 << "--customers";
    // demo needs a database made by init first, and this fresh home has none.
    QTest::newRow("demo before init") << QStringList{QStringLiteral("demo"), QStringLiteral("--customers"), QStringLiteral("5")} << 1 << "init";
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, stream);
    QTemporaryDir dir;
    // Each row gets its own empty home, so the 'demo before init' row really finds no database.
    const Result r = run(QStringList{QStringLiteral("--home"), dir.path()} + args);
    QCOMPARE(r.code, code);
    // Both streams go into the failure message to show where the text actually landed.
    QVERIFY2((code == 0 ? r.out : r.err).contains(stream), qPrintable(r.out + r.err));
    // No row, not even help, may create the database.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Data/QXR30.wdb"))));
}

void TestCli::demoFillsDatabaseOnce()
{
    QTemporaryDir dir;
    QCOMPARE(run({QStringLiteral("--home"), dir.path(), QStringLiteral("init"), QStringLiteral("--no-admin-password")}).code, 0);
    const Result r = run({QStringLiteral("--home"), dir.path(), QStringLiteral("demo"), QStringLiteral("--customers"),
                          QStringLiteral("40"), QStringLiteral("--seed"), QStringLiteral("3")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString db = dir.filePath(QStringLiteral("Data/QXR30.wdb"));
    QString error;
    QVERIFY2(Database::open(db, &error), qPrintable(error));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblCustomers")).toInt(), 40);
    // 120 operation rows for 40 customers, three for each customer on average in this run.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblOperates")).toInt(), 120);
    Database::close();

    // A second run would mix demo codes into existing data: refused, nothing added.
    const Result again = run({QStringLiteral("--home"), dir.path(), QStringLiteral("demo"), QStringLiteral("--customers"), QStringLiteral("40")});
    // A second demo fill on a database that already has data is refused with code 1.
    QCOMPARE(again.code, 1);
    QVERIFY(!again.err.isEmpty());
    QVERIFY2(Database::open(db, &error), qPrintable(error));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblCustomers")).toInt(), 40);
    Database::close();
}

void TestCli::initOnServer()
{
    // Runs only when QXR_TEST_PG_URI points at a server whose user may create databases.
    const QString base = qEnvironmentVariable("QXR_TEST_PG_URI");
    if (base.isEmpty())
        QSKIP("QXR_TEST_PG_URI is not set");
    const QUrl baseUrl(base);
    // The process id keeps the scratch database name apart from other test runs at the same time.
    const QString name = QStringLiteral("qxr_cli_%1").arg(QCoreApplication::applicationPid());
    // Runs one statement over a short-lived connection to the database named in the base URI. The
    // inner block ends every QSqlDatabase copy before removeDatabase, which Qt needs to remove the
    // connection without a warning.
    auto admin = [&](const QString &sql) {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("cli_admin"));
            db.setHostName(baseUrl.host());
            // 5432 is used when the URI gives no port.
            db.setPort(baseUrl.port(5432));
            // The URI path starts with '/', which mid(1) drops to leave the database name.
            db.setDatabaseName(baseUrl.path().mid(1));
            db.setUserName(baseUrl.userName());
            db.setPassword(baseUrl.password());
            ok = db.open() && QSqlQuery(db).exec(sql);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cli_admin"));
        return ok;
    };
    QVERIFY(admin(QStringLiteral("CREATE DATABASE ") + name));
    QUrl url(baseUrl);
    // Same server and credentials as the base URI, with only the database name replaced.
    url.setPath(QLatin1Char('/') + name);
    const QString uri = url.toString();

    QTemporaryDir dir;
    const QString pw = writeFile(dir, "pg-pw\n");
    const Result r = run({QStringLiteral("--home"), dir.path(), QStringLiteral("init"), QStringLiteral("--server"), uri,
                          QStringLiteral("--admin-password-file"), pw});
    // Second init without --force on the now filled server database; its refusal is checked
    // further down.
    const Result again = run({QStringLiteral("--home"), dir.path(), QStringLiteral("init"), QStringLiteral("--server"), uri,
                              QStringLiteral("--no-admin-password")});
    // All reads are done before the drop and all checks after it, so a failing check cannot leave
    // the scratch database behind.
    QString stored, error;
    bool opened = Database::open(uri, &error);
    if (opened) {
        stored = Sql::scalar(QStringLiteral("SELECT Password FROM tblUser WHERE UserID = 'Admin'")).toString();
        Database::close();
    }
    // A server init still writes a local database file into the home folder.
    const bool localOpened = Database::open(dir.filePath(QStringLiteral("Data/QXR30.wdb")), &error);
    int localUsers = -1;
    if (localOpened) {
        localUsers = Sql::scalar(QStringLiteral("SELECT count(*) FROM tblUser")).toInt();
        Database::close();
    }
    // WITH (FORCE) drops the database even while other sessions are still connected to it.
    admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));

    QVERIFY2(r.code == 0, qPrintable(r.err));
    QFile server(dir.filePath(QStringLiteral("Server.txt")));
    QVERIFY(server.open(QIODevice::ReadOnly));
    // For a server, Server.txt holds the URI itself instead of a file path.
    QCOMPARE(QString::fromUtf8(server.readAll()), uri + QStringLiteral("\r\n"));
    QVERIFY2(opened, qPrintable(error));
    QVERIFY(PasswordHash::verify(QStringLiteral("pg-pw"), stored));
    // The default file exists for the start-up check: a real, empty database with the schema.
    QVERIFY(localOpened);
    QCOMPARE(localUsers, 0);
    QCOMPARE(again.code, 1);
    QVERIFY(again.err.contains(QLatin1String("--force")));
}

// Server.txt is readable by anyone who can read the program folder: a password in the URI ends up
// in the settings file instead, which only its owner may read.
void TestCli::initOnServerKeepsPasswordOutOfServerFile()
{
    const QString base = qEnvironmentVariable("QXR_TEST_PG_URI");
    if (base.isEmpty())
        QSKIP("QXR_TEST_PG_URI is not set");
    QUrl url(base);
    const QString name = QStringLiteral("qxr_cli_pw_%1").arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("cli_admin"));
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setDatabaseName(url.path().mid(1));
        db.setUserName(url.userName());
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE DATABASE ") + name));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cli_admin"));
    // qScopeGuard runs on every exit from the function, including the early return of a failed
    // QVERIFY.
    const auto drop = qScopeGuard([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("cli_admin"));
            db.setHostName(url.host());
            db.setPort(url.port(5432));
            // base is parsed again because url gets the scratch name as its path below, and the
            // drop has to connect to the base database instead.
            db.setDatabaseName(QUrl(base).path().mid(1));
            db.setUserName(url.userName());
            if (db.open())
                QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cli_admin"));
    });
    url.setPath(QLatin1Char('/') + name);
    const QString withoutPassword = url.toString();
    // The colon and the at sign have to be encoded in the URI and decoded by the tool to match the
    // settings value checked below.
    url.setPassword(QStringLiteral("s3cret:pw@x")); // the trust-auth test server ignores it
    const QString withPassword = url.toString();
    QVERIFY(withPassword.contains(QLatin1String("s3cret")));

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("qxr.ini"));
    {
        QFile old(ini); // settings already there, readable by all: they stay, and become private
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Company]\nWebAddress=www.example.test\n");
    }
    // Readable by group and others before the run.
    QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ReadOther));
    const Result r = run({QStringLiteral("--home"), dir.path(), QStringLiteral("init"), QStringLiteral("--server"),
                          withPassword, QStringLiteral("--no-admin-password")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The password must not be echoed on either stream.
    QVERIFY(!r.out.contains(QLatin1String("s3cret")) && !r.err.contains(QLatin1String("s3cret")));

    QFile server(dir.filePath(QStringLiteral("Server.txt")));
    QVERIFY(server.open(QIODevice::ReadOnly));
    // Server.txt gets the URI with the password taken out.
    QCOMPARE(QString::fromUtf8(server.readAll()), withoutPassword + QStringLiteral("\r\n"));
    // ReadUser and WriteUser repeat the owner bits for the current user and are masked out; what
    // remains must be owner read and write only.
    QCOMPARE(QFileInfo(ini).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QSettings settings(ini, QSettings::IniFormat);
    // The password now sits under Database/Password, and the Company entry that was there before
    // is kept.
    QCOMPARE(settings.value(QStringLiteral("Database/Password")).toString(), QStringLiteral("s3cret:pw@x"));
    QCOMPARE(settings.value(QStringLiteral("Company/WebAddress")).toString(), QStringLiteral("www.example.test"));

    // The program connects with what Server.txt and the settings say, not with a password of its own.
    const Result demo = run({QStringLiteral("--home"), dir.path(), QStringLiteral("demo"), QStringLiteral("--customers"),
                             QStringLiteral("3")});
    // A successful demo fill shows that Server.txt and the settings together are enough to
    // connect.
    QVERIFY2(demo.code == 0, qPrintable(demo.err));
}

// Runs under a QCoreApplication, which applicationDirPath and applicationPid above need.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
