#include "Migrations.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "search/SearchIndex.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <functional>

namespace {

const QString VersionTable = QStringLiteral("qxr_schema");

struct Step {
    int version;
    std::function<QStringList(const SqlDialect &)> statements;
    // The step makes objects no TableDef describes (the program's own tables): a new database,
    // made from the descriptors, gets them from the step too.
    bool ownObjects = false;
};

// The rights change marker: one counter that every change to tblUserRight, and to the account
// columns rights depend on (UserID, Sys), moves inside the changing transaction. Triggers move
// it, so writers that know nothing of it (an older program, a hand-made statement) move it too;
// a workstation then rereads its rights only when the counter differs from the one it saw.
QStringList rightsVersion(const SqlDialect &d)
{
    QStringList out{QStringLiteral("CREATE TABLE tblRightsVersion (Version BIGINT NOT NULL)"),
                    QStringLiteral("INSERT INTO tblRightsVersion (Version) VALUES (1)")};
    const QString bump = QStringLiteral("UPDATE tblRightsVersion SET Version = Version + 1");
    if (d.isPostgres()) {
        // Before the statement: every writer takes the counter's row lock ahead of any row of the
        // rights tables, so two workstations saving rights wait for each other, never deadlock.
        out << QStringLiteral("CREATE OR REPLACE FUNCTION qxr_rights_changed() RETURNS trigger LANGUAGE plpgsql "
                              "AS $qxr$ BEGIN %1; RETURN NULL; END $qxr$")
                   .arg(bump)
            << QStringLiteral("CREATE TRIGGER trRightsVersionRights BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE "
                              "ON tblUserRight FOR EACH STATEMENT EXECUTE FUNCTION qxr_rights_changed()")
            << QStringLiteral("CREATE TRIGGER trRightsVersionUser BEFORE INSERT OR DELETE OR UPDATE OF UserID, Sys "
                              "ON tblUser FOR EACH STATEMENT EXECUTE FUNCTION qxr_rights_changed()");
    } else {
        const QStringList events = {QStringLiteral("INSERT ON tblUserRight"), QStringLiteral("UPDATE ON tblUserRight"),
                                    QStringLiteral("DELETE ON tblUserRight"), QStringLiteral("INSERT ON tblUser"),
                                    QStringLiteral("DELETE ON tblUser"), QStringLiteral("UPDATE OF UserID, Sys ON tblUser")};
        for (int i = 0; i < events.size(); ++i)
            out << QStringLiteral("CREATE TRIGGER trRightsVersion%1 AFTER %2 BEGIN %3; END").arg(i).arg(events.at(i), bump);
    }
    return out;
}

// Steps after the first schema; append only, never edit a step that has shipped.
const QList<Step> &steps()
{
    static const QList<Step> all = {
        {2, rightsVersion, true},
        // The search box's table, its trigram index and the triggers that keep it current.
        {3, SearchIndex::schemaStatements, true},
    };
    return all;
}

// Tables of the program's own that no TableDef describes (dropped with the schema).
const QStringList &ownTables()
{
    static const QStringList names = QStringList{QStringLiteral("tblRightsVersion")} + SearchIndex::ownTables();
    return names;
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
        for (const Step &s : steps())
            if (s.ownObjects)
                statements << s.statements(d);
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
    for (const QString &t : ownTables())
        if (tableExists(db, t))
            statements << QStringLiteral("DROP TABLE %1").arg(t);
    if (SqlDialect::of(db).isPostgres())
        statements << QStringLiteral("DROP FUNCTION IF EXISTS qxr_rights_changed()");
    statements << SearchIndex::dropStatements(SqlDialect::of(db));
    if (tableExists(db, VersionTable))
        statements << QStringLiteral("DROP TABLE %1").arg(VersionTable);
    return execAll(db, statements, error);
}

} // namespace Migrations
