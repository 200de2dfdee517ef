/*
 * Builds a throw-away installation for one test: a temporary application folder with its start-up
 * folders, a server file naming the database, a created and optionally seeded database, and Admin
 * as the current user. With QXR_TEST_ENGINE set to postgresql it creates a uniquely named
 * PostgreSQL database through a short-lived admin connection and drops it in the destructor;
 * otherwise it uses the default database file. The constructor stops at the first failure, leaving
 * m_error set and m_ok false.
 */
#include "TestEnv.h"

#include "db/Database.h"
#include "db/InitialData.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"
#include "session/Session.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

// The process id plus this counter keeps names unique across parallel test processes and several
// environments in one process.
QAtomicInt counter;

bool adminExec(const QString &sql, QString *error)
{
    const QUrl url(qEnvironmentVariable("QXR_TEST_PG_URI"));
    const QString name = QStringLiteral("qxr_test_admin");
    bool ok = false;
    {
        // Reuses the admin connection if one is still registered under this name.
        QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                       : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        // Without a database in the URI it connects to "postgres", so CREATE and DROP DATABASE run
        // from a database other than the one they target.
        db.setDatabaseName(url.path().mid(1).isEmpty() ? QStringLiteral("postgres") : url.path().mid(1));
        db.setUserName(url.userName());
        db.setPassword(url.password());
        if (!db.isOpen() && !db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                *error = q.lastError().text();
        }
        // Closing inside the block lets the handle go out of scope before removeDatabase, which
        // expects no handle to remain.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

bool TestEnv::postgresRequested()
{
    return qEnvironmentVariable("QXR_TEST_ENGINE") == QLatin1String("postgresql");
}

TestEnv::TestEnv(bool seed, const QString &adminPassword)
    : m_dir(std::make_unique<QTemporaryDir>())
{
    // Closes whatever an earlier test left open before the application folder changes.
    Database::close();
    Session::reset();
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    Session::setAppDir(m_dir->path());
    QDir(m_dir->path()).mkpath(QStringLiteral("Data/Report"));
    AppPaths::createStartupFolders();

    if (postgresRequested()) {
        const QString base = qEnvironmentVariable("QXR_TEST_PG_URI");
        if (base.isEmpty()) {
            m_error = QStringLiteral("QXR_TEST_PG_URI is not set");
            return;
        }
        // For example, process 4242's third environment gets qxr_t_4242_2.
        m_pgDatabase = QStringLiteral("qxr_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
        if (!adminExec(QStringLiteral("CREATE DATABASE %1").arg(m_pgDatabase), &m_error))
            return;
        QUrl url(base);
        // Same server and credentials as the base URI, with the path replaced by the new database.
        url.setPath(QLatin1Char('/') + m_pgDatabase);
        m_location = url.toString();
    } else {
        m_location = AppPaths::defaultDatabaseFile();
    }
    // The server file is written before the database is created.
    ServerFile::writeLine(AppPaths::serverFile(), m_location);
    if (!Database::create(m_location, false, &m_error))
        return;
    // The default data file must exist for the start-up check even when the server holds the data.
    if (postgresRequested())
        QFile(AppPaths::defaultDatabaseFile()).open(QIODevice::WriteOnly);
    if (seed) {
        try {
            InitialData::seed(adminPassword);
        } catch (const std::exception &e) {
            m_error = QString::fromUtf8(e.what());
            return;
        }
    }
    Session::setCurrentUserId(QStringLiteral("Admin"));
    m_ok = true;
}

TestEnv::~TestEnv()
{
    Database::close();
    if (!m_pgDatabase.isEmpty()) {
        QString err;
        // FORCE ends connections still using it; a failed drop is ignored.
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase), &err);
    }
}

QString TestEnv::appDir() const { return Session::appDir(); }
// True only once a PostgreSQL database name was generated.
bool TestEnv::isPostgres() const { return !m_pgDatabase.isEmpty(); }
