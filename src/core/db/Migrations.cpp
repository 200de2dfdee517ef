#include "Migrations.h"
#include "Schema.h"
#include "SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <functional>

namespace {

const QString VersionTable = QStringLiteral("qxr_schema");

struct Step {
    int version;
    std::function<QStringList(const SqlDialect &)> statements;
};

// Steps after the first schema; append only, never edit a step that has shipped.
const QList<Step> &steps()
{
    static const QList<Step> all = {};
    return all;
}

bool execAll(QSqlDatabase &db, const QStringList &statements, QString *error)
{
    QSqlQuery q(db);
    for (const QString &sql : statements) {
        if (!q.exec(sql)) {
            *error = QStringLiteral("%1\n%2").arg(q.lastError().text(), sql);
            return false;
        }
    }
    return true;
}

bool tableExists(const QSqlDatabase &db, const QString &name)
{
    for (const QString &t : db.tables())
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

namespace Migrations {

int latestVersion() { return 1 + int(steps().size()); }

bool hasSchema(const QSqlDatabase &db)
{
    return tableExists(db, VersionTable) || tableExists(db, QStringLiteral("tblUser"));
}

State inspect(const QSqlDatabase &db, int *version)
{
    const int v = currentVersion(db);
    if (version)
        *version = v;
    if (v <= 0) {
        const QStringList tables = db.tables();
        // The engine's own bookkeeping (sqlite_sequence) outlives the tables it served.
        const bool any = std::any_of(tables.cbegin(), tables.cend(), [](const QString &t) {
            return !t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
        });
        return any ? State::Foreign : State::Empty;
    }
    if (v > latestVersion())
        return State::Newer;
    return v < latestVersion() ? State::Older : State::Current;
}

int currentVersion(const QSqlDatabase &db)
{
    if (!tableExists(db, VersionTable))
        return 0;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT max(version) FROM ") + VersionTable) || !q.next())
        return 0;
    return q.value(0).toInt();
}

QStringList createStatements(const QSqlDatabase &db)
{
    const SqlDialect &d = SqlDialect::of(db);
    QStringList out;
    for (const TableDef &t : Schema::tables()) {
        QStringList defs;
        const QString autoCol = t.autoNumberColumn();
        for (const ColumnDef &c : t.columns)
            defs << d.columnDefinition(c, t.key.contains(c.name));
        QStringList keyCols;
        for (const QString &k : t.key)
            keyCols << d.ident(k);
        if (autoCol.isEmpty())
            defs << QStringLiteral("PRIMARY KEY (%1)").arg(keyCols.join(QLatin1Char(',')));
        else if (t.key != QStringList{autoCol})
            defs << QStringLiteral("UNIQUE (%1)").arg(keyCols.join(QLatin1Char(',')));
        out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, defs.join(QStringLiteral(",\n  ")));
    }
    for (const TableDef &t : Schema::tables()) {
        for (const QStringList &index : t.indexes) {
            QStringList cols;
            for (const QString &c : index)
                cols << d.ident(c);
            out << QStringLiteral("CREATE INDEX ix_%1_%2 ON %1 (%3)")
                       .arg(t.name, index.join(QLatin1Char('_')), cols.join(QLatin1Char(',')));
        }
    }
    return out;
}

bool bringUpToDate(QSqlDatabase db, QString *error)
{
    const bool fresh = !hasSchema(db);
    const int from = currentVersion(db);
    if (!fresh && from == 0) {
        *error = QStringLiteral("不是本程序的数据库（缺少版本信息）");
        return false;
    }
    if (from > latestVersion()) {
        *error = QStringLiteral("数据库版本 %1 比本程序（%2）新，请升级程序").arg(from).arg(latestVersion());
        return false;
    }
    if (!fresh && from == latestVersion())
        return true;

    const SqlDialect &d = SqlDialect::of(db);
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QStringList statements;
    if (fresh) {
        statements = createStatements(db);
        statements << QStringLiteral("CREATE TABLE %1 (version INTEGER NOT NULL)").arg(VersionTable);
        statements << QStringLiteral("INSERT INTO %1 (version) VALUES (%2)").arg(VersionTable).arg(latestVersion());
    } else {
        for (const Step &s : steps())
            if (s.version > from)
                statements << s.statements(d);
        statements << QStringLiteral("UPDATE %1 SET version = %2").arg(VersionTable).arg(latestVersion());
    }
    if (!execAll(db, statements, error)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

bool dropAll(QSqlDatabase db, QString *error)
{
    QStringList statements;
    for (const TableDef &t : Schema::tables())
        if (tableExists(db, t.name))
            statements << QStringLiteral("DROP TABLE %1").arg(t.name);
    if (tableExists(db, VersionTable))
        statements << QStringLiteral("DROP TABLE %1").arg(VersionTable);
    return execAll(db, statements, error);
}

} // namespace Migrations
