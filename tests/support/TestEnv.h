#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A fresh program folder with its own database for one test, made by the product's own init
// code. QXR_TEST_ENGINE=postgresql puts the database into a new PostgreSQL database on the
// server named by QXR_TEST_PG_URI (dropped again by the destructor).
class TestEnv
{
public:
    explicit TestEnv(bool seed = true, const QString &adminPassword = QStringLiteral("admin-pw"));
    ~TestEnv();

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString appDir() const;      // with trailing '/'
    QString location() const { return m_location; } // what Server.txt holds
    bool isPostgres() const;

    static bool postgresRequested();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_location;
    QString m_pgDatabase;
    bool m_ok = false;
    QString m_error;
};

// Skips the current test function when the environment could not be set up.
#define QXR_REQUIRE_ENV(env)                                                                  \
    do {                                                                                      \
        if (!(env).ok())                                                                      \
            QFAIL(qPrintable(QStringLiteral("test environment: ") + (env).error()));          \
    } while (0)
