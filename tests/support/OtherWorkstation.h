#pragma once
#include "db/Database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Another copy of the program on the same database, for tests of several workstations: a
// second connection (own name, same location as the program's) that writes behind the
// program's back.
class OtherWorkstation
{
public:
    OtherWorkstation()
    {
        m_db = QSqlDatabase::cloneDatabase(Database::connection(), name());
        if (!m_db.open())
            qFatal("second connection: %s", qPrintable(m_db.lastError().text()));
    }
    ~OtherWorkstation()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name());
    }
    OtherWorkstation(const OtherWorkstation &) = delete;
    OtherWorkstation &operator=(const OtherWorkstation &) = delete;

    // A statement with positional values; a failure fails the test.
    void exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(m_db);
        QVERIFY2(q.prepare(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
        for (const QVariant &v : binds)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
    }
    // The first value of the first row, "<no row>" when there is none.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("<no row>");
        return q.value(0);
    }

private:
    static QString name() { return QStringLiteral("qxr-other-workstation"); }
    QSqlDatabase m_db;
};
