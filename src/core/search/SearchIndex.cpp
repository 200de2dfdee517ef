#include "SearchIndex.h"
#include "Pinyin.h"

#include "db/Database.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "db/SqlErrors.h"
#include "db/SqliteStatement.h"
#include "session/WorkProgress.h"

#include <QSqlQuery>
#include <memory>

namespace SearchIndex {

namespace {

// Where each kind's rows come from. The columns are the base table's own names.
struct Source {
    Kind kind;
    QString table, code, owner, name;
    QStringList phones;
    QString email, address;
};

const QList<Source> &sources()
{
    static const QList<Source> all = {
        {Kind::Customer, QStringLiteral("tblCustomers"), QStringLiteral("CustId"), QStringLiteral("SUser"),
         QStringLiteral("CustName"), {QStringLiteral("Telephone"), QStringLiteral("MainTelephone")},
         QStringLiteral("Email"), QStringLiteral("Address")},
        {Kind::Contact, QStringLiteral("tblLinkmans"), QStringLiteral("LinkmanID"), QStringLiteral("SUser"),
         QStringLiteral("Name"), {QStringLiteral("Telephone"), QStringLiteral("Mobile")}, QStringLiteral("Email"),
         QStringLiteral("HomeAddress")},
        {Kind::Operation, QStringLiteral("tblOperates"), QStringLiteral("OperateID"), QStringLiteral("SUser"),
         QStringLiteral("OperateTitle"), {}, {}, {}},
        {Kind::Salesperson, QStringLiteral("tblOperaters"), QStringLiteral("OperaterID"), {}, QStringLiteral("Name"),
         {QStringLiteral("CTelephone"), QStringLiteral("HTelephone"), QStringLiteral("Mobile")}, QStringLiteral("Email"),
         QStringLiteral("Address")},
    };
    return all;
}

// On SQLite each kind owns a range of row ids, so the full-text index hands out one kind's rows
// by a rowid range and a query for one kind stops after its first hits.
constexpr qint64 kKindSpan = qint64(1) << 40;
qint64 kindBase(Kind kind) { return (qint64(kind) + 1) * kKindSpan; }

// Everything searchable of a row as one text; the separator cannot be typed, so a match never
// runs from one column into the next. Also the expression of PostgreSQL's trigram index.
const QString kDoc = QStringLiteral(
    "(coalesce(code,'') || '\x1f' || coalesce(name,'') || '\x1f' || coalesce(phone,'') || '\x1f' || "
    "coalesce(email,'') || '\x1f' || coalesce(address,'') || '\x1f' || coalesce(pinyin,''))");

QString orNull(const QString &prefix, const QString &column)
{
    return column.isEmpty() ? QStringLiteral("NULL") : prefix + column;
}

QString phoneExpr(const QString &prefix, const QStringList &phones)
{
    if (phones.isEmpty())
        return QStringLiteral("NULL");
    QStringList parts;
    for (const QString &p : phones)
        parts << QStringLiteral("coalesce(%1%2,'')").arg(prefix, p);
    return QStringLiteral("nullif(trim(%1),'')").arg(parts.join(QStringLiteral(" || ' ' || ")));
}

// owner, name, phone, email, address of a row named by prefix ("NEW.", "t.")
QString valueList(const Source &s, const QString &prefix)
{
    return QStringList{orNull(prefix, s.owner), prefix + s.name, phoneExpr(prefix, s.phones),
                       orNull(prefix, s.email), orNull(prefix, s.address)}
        .join(QStringLiteral(", "));
}

QString watchedColumns(const Source &s)
{
    QStringList cols{s.code, s.name};
    if (!s.owner.isEmpty())
        cols << s.owner;
    cols << s.phones;
    if (!s.email.isEmpty())
        cols << s.email;
    if (!s.address.isEmpty())
        cols << s.address;
    return cols.join(QStringLiteral(", "));
}

// Changed text makes the derived columns stale (NULL) for the catch-up; a new owner alone
// (work assignment) keeps them.
QString upsertTail(const SqlDialect &d)
{
    const bool pg = d.isPostgres();
    QStringList same;
    for (const char *c : {"name", "phone", "email", "address"})
        same << (pg ? QStringLiteral("qxrSearch.%1 IS NOT DISTINCT FROM EXCLUDED.%1") : QStringLiteral("%1 IS excluded.%1"))
                       .arg(QLatin1String(c));
    const QString cond = same.join(QStringLiteral(" AND "));
    QString tail = QStringLiteral(" ON CONFLICT (kind, code) DO UPDATE SET owner = EXCLUDED.owner, name = EXCLUDED.name, "
                                  "phone = EXCLUDED.phone, email = EXCLUDED.email, address = EXCLUDED.address, "
                                  "pinyin = CASE WHEN %1 THEN %2 END")
                       .arg(cond, pg ? QStringLiteral("qxrSearch.pinyin") : QStringLiteral("pinyin"));
    if (!pg)
        tail += QStringLiteral(", chars = CASE WHEN %1 THEN chars END").arg(cond);
    return tail;
}

QString nextId(Kind kind)
{
    const qint64 base = kindBase(kind);
    return QStringLiteral("coalesce((SELECT id FROM qxrSearch WHERE id > %1 AND id < %2 ORDER BY id DESC LIMIT 1), %1) + 1")
        .arg(base)
        .arg(base + kKindSpan);
}

QStringList sqliteStatements()
{
    QStringList out;
    out << QStringLiteral("CREATE TABLE qxrSearch (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, code TEXT NOT NULL, "
                          "owner TEXT, name TEXT, phone TEXT, email TEXT, address TEXT, pinyin TEXT, chars TEXT, UNIQUE (kind, code))");
    // Indexed by the column itself: a partial index the planner only scans when the query
    // constrains its column, and this one is what makes the check before each keystroke cheap.
    // On its own column: the planner searches a partial index only when the query constrains
    // that column, and this lookup runs before every keystroke.
    out << QStringLiteral("CREATE INDEX ix_qxrSearch_stale ON qxrSearch (pinyin) WHERE pinyin IS NULL");
    for (const Source &s : sources()) {
        const qint64 base = kindBase(s.kind);
        out << QStringLiteral("INSERT INTO qxrSearch (id, kind, code, owner, name, phone, email, address) "
                              "SELECT %1 + row_number() OVER (ORDER BY t.%2), '%3', t.%2, %4 FROM %5 t "
                              "WHERE t.%2 IS NOT NULL ON CONFLICT DO NOTHING")
                   .arg(base)
                   .arg(s.code, kindLetter(s.kind), valueList(s, QStringLiteral("t.")), s.table);
    }
    out << QStringLiteral("CREATE VIRTUAL TABLE qxrSearchFts USING fts5(code, name, phone, email, address, pinyin, "
                          "content='qxrSearch', content_rowid='id', tokenize='trigram')");
    out << QStringLiteral("INSERT INTO qxrSearchFts (qxrSearchFts) VALUES ('rebuild')");
    // Text of one or two characters, too short for a trigram: whole words and single Chinese
    // characters (chars: every non-Latin character spaced out), with prefix indexes for one-
    // and two-letter beginnings. Filled by the catch-up with the pinyin.
    out << QStringLiteral("CREATE VIRTUAL TABLE qxrSearchWords USING fts5(chars, content='qxrSearch', content_rowid='id', "
                          "tokenize='unicode61', prefix='1 2')");
    // Empty words for now, but every row must be known to the index before its first 'delete'.
    out << QStringLiteral("INSERT INTO qxrSearchWords (qxrSearchWords) VALUES ('rebuild')");
    out << QStringLiteral("CREATE TRIGGER qxrSearchWords_ai AFTER INSERT ON qxrSearch BEGIN "
                          "INSERT INTO qxrSearchWords (rowid, chars) VALUES (new.id, new.chars); END");
    out << QStringLiteral("CREATE TRIGGER qxrSearchWords_ad AFTER DELETE ON qxrSearch BEGIN "
                          "INSERT INTO qxrSearchWords (qxrSearchWords, rowid, chars) VALUES ('delete', old.id, old.chars); END");
    out << QStringLiteral("CREATE TRIGGER qxrSearchWords_au AFTER UPDATE ON qxrSearch WHEN old.chars IS NOT new.chars BEGIN "
                          "INSERT INTO qxrSearchWords (qxrSearchWords, rowid, chars) VALUES ('delete', old.id, old.chars); "
                          "INSERT INTO qxrSearchWords (rowid, chars) VALUES (new.id, new.chars); END");
    const QString cols = QStringLiteral("code, name, phone, email, address, pinyin");
    const QString newVals = QStringLiteral("new.code, new.name, new.phone, new.email, new.address, new.pinyin");
    const QString oldVals = QStringLiteral("old.code, old.name, old.phone, old.email, old.address, old.pinyin");
    out << QStringLiteral("CREATE TRIGGER qxrSearch_ai AFTER INSERT ON qxrSearch BEGIN "
                          "INSERT INTO qxrSearchFts (rowid, %1) VALUES (new.id, %2); END")
               .arg(cols, newVals);
    out << QStringLiteral("CREATE TRIGGER qxrSearch_ad AFTER DELETE ON qxrSearch BEGIN "
                          "INSERT INTO qxrSearchFts (qxrSearchFts, rowid, %1) VALUES ('delete', old.id, %2); END")
               .arg(cols, oldVals);
    // Only what the index holds: a new owner (work assignment) leaves the index alone.
    out << QStringLiteral("CREATE TRIGGER qxrSearch_au AFTER UPDATE ON qxrSearch WHEN old.code IS NOT new.code "
                          "OR old.name IS NOT new.name OR old.phone IS NOT new.phone OR old.email IS NOT new.email "
                          "OR old.address IS NOT new.address OR old.pinyin IS NOT new.pinyin BEGIN "
                          "INSERT INTO qxrSearchFts (qxrSearchFts, rowid, %1) VALUES ('delete', old.id, %2); "
                          "INSERT INTO qxrSearchFts (rowid, %1) VALUES (new.id, %3); END")
               .arg(cols, oldVals, newVals);

    const QString tail = upsertTail(SqlDialect::sqlite());
    for (const Source &s : sources()) {
        const QString letter = kindLetter(s.kind);
        const QString insertNew =
            QStringLiteral("INSERT INTO qxrSearch (id, kind, code, owner, name, phone, email, address) "
                           "SELECT %1, '%2', new.%3, %4 WHERE new.%3 IS NOT NULL%5")
                .arg(nextId(s.kind), letter, s.code, valueList(s, QStringLiteral("new.")), tail);
        out << QStringLiteral("CREATE TRIGGER qxrSearch_%1_ai AFTER INSERT ON %1 BEGIN %2; END").arg(s.table, insertNew);
        out << QStringLiteral("CREATE TRIGGER qxrSearch_%1_au AFTER UPDATE OF %2 ON %1 BEGIN "
                              "DELETE FROM qxrSearch WHERE kind = '%3' AND code = old.%4 AND old.%4 IS NOT new.%4; %5; END")
                   .arg(s.table, watchedColumns(s), letter, s.code, insertNew);
        out << QStringLiteral("CREATE TRIGGER qxrSearch_%1_ad AFTER DELETE ON %1 BEGIN "
                              "DELETE FROM qxrSearch WHERE kind = '%2' AND code = old.%3; END")
                   .arg(s.table, letter, s.code);
    }
    return out;
}

QString pgFunction(const Source &s) { return QStringLiteral("qxr_search_%1").arg(s.table.toLower()); }

QStringList postgresStatements()
{
    QStringList out;
    out << QStringLiteral("CREATE TABLE qxrSearch (kind TEXT NOT NULL, code TEXT NOT NULL, owner TEXT, name TEXT, "
                          "phone TEXT, email TEXT, address TEXT, pinyin TEXT, PRIMARY KEY (kind, code))");
    out << QStringLiteral("CREATE INDEX ix_qxrSearch_stale ON qxrSearch (pinyin) WHERE pinyin IS NULL");
    for (const Source &s : sources())
        out << QStringLiteral("INSERT INTO qxrSearch (kind, code, owner, name, phone, email, address) "
                              "SELECT '%1', t.%2, %3 FROM %4 t WHERE t.%2 IS NOT NULL ON CONFLICT DO NOTHING")
                   .arg(kindLetter(s.kind), s.code, valueList(s, QStringLiteral("t.")), s.table);
    // pg_trgm is optional: a server without it (or a user not allowed to create it) gets the
    // table without the index, and the search scans. The exception block keeps the migration's
    // transaction usable.
    out << QStringLiteral("DO $qxr$ BEGIN CREATE EXTENSION IF NOT EXISTS pg_trgm; "
                          "EXCEPTION WHEN OTHERS THEN RAISE NOTICE 'pg_trgm not available: %', SQLERRM; END $qxr$");
    out << QStringLiteral("DO $qxr$ BEGIN IF EXISTS (SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm') THEN "
                          "EXECUTE $i$CREATE INDEX ix_qxrSearch_trgm ON qxrSearch USING gin (%1 gin_trgm_ops)$i$; "
                          "END IF; END $qxr$")
               .arg(kDoc);

    const QString tail = upsertTail(SqlDialect::postgres());
    for (const Source &s : sources()) {
        const QString letter = kindLetter(s.kind);
        out << QStringLiteral(
                   "CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $qxr$ BEGIN "
                   "IF TG_OP <> 'INSERT' THEN "
                   "  IF TG_OP = 'DELETE' OR OLD.%2 IS DISTINCT FROM NEW.%2 THEN "
                   "    DELETE FROM qxrSearch WHERE kind = '%3' AND code = OLD.%2; "
                   "  END IF; "
                   "END IF; "
                   "IF TG_OP <> 'DELETE' AND NEW.%2 IS NOT NULL THEN "
                   "  INSERT INTO qxrSearch (kind, code, owner, name, phone, email, address) "
                   "  VALUES ('%3', NEW.%2, %4)%5; "
                   "END IF; "
                   "RETURN NULL; END $qxr$")
                   .arg(pgFunction(s), s.code, letter, valueList(s, QStringLiteral("NEW.")), tail);
        out << QStringLiteral("CREATE TRIGGER qxrSearch_%1 AFTER INSERT OR DELETE OR UPDATE OF %2 ON %1 "
                              "FOR EACH ROW EXECUTE FUNCTION %3()")
                   .arg(s.table, watchedColumns(s), pgFunction(s));
    }
    return out;
}

// SQLite's planner judges the stale index by statistics taken when it may have held every row
// (an ANALYZE right after a bulk load); the check before each keystroke must not scan instead.
QString staleIndex(bool pg) { return pg ? QString() : QStringLiteral(" INDEXED BY ix_qxrSearch_stale"); }

// Every character outside ASCII stands alone as a word; Latin words and digits stay whole.
QString wordsForm(const QStringList &parts)
{
    QString out;
    for (const QString &part : parts) {
        for (const char32_t ch : part.toUcs4()) {
            if (ch < 0x80) {
                out += QChar(char16_t(ch));
            } else {
                out += QLatin1Char(' ');
                out += QString::fromUcs4(&ch, 1);
                out += QLatin1Char(' ');
            }
        }
        out += QLatin1Char(' ');
    }
    return out;
}

// The short text as a query of the word index, or empty when it has to be scanned for: Latin
// letters and digits match the beginning of a word ("bj" finds the initials "bjcs", "138" a
// mobile number), Chinese characters match those characters in a row.
QString wordsQuery(const QString &text)
{
    bool latin = true, other = true;
    for (const char32_t ch : text.toUcs4()) {
        const bool alnum = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        latin = latin && alnum;
        other = other && ch >= 0x80 && QChar::isLetter(ch);
    }
    if (latin)
        return QLatin1Char('"') + text + QStringLiteral("\"*");
    if (other)
        return QLatin1Char('"') + wordsForm({text}).simplified() + QLatin1Char('"');
    return {};
}

QString ftsPhrase(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// What the program adds to a row (the engines cannot transliterate): its pinyin and, on SQLite,
// its words for the short-text index (none on PostgreSQL, which has no word index to feed).
struct Derived {
    QString pinyin;
    QVariant chars;
};

Derived derivedOf(bool pg, const QString &code, const QVariant &name, const QVariant &phone, const QVariant &email,
                  const QVariant &address)
{
    Derived d;
    d.pinyin = Pinyin::searchForm(name.toString());
    if (!pg)
        d.chars = wordsForm({code, name.toString(), phone.toString(), email.toString(), address.toString(), d.pinyin});
    return d;
}

Hit hitFrom(Kind kind, const QSqlQuery &q)
{
    Hit h;
    h.kind = kind;
    h.code = q.value(0).toString();
    h.name = q.value(1).toString();
    h.phone = q.value(2).toString();
    h.email = q.value(3).toString();
    h.address = q.value(4).toString();
    return h;
}

} // namespace

QList<Kind> allKinds() { return {Kind::Customer, Kind::Contact, Kind::Operation, Kind::Salesperson}; }

QString kindCaption(Kind kind)
{
    switch (kind) {
    case Kind::Customer: return QStringLiteral("客户");
    case Kind::Contact: return QStringLiteral("联系人");
    case Kind::Operation: return QStringLiteral("业务");
    case Kind::Salesperson: return QStringLiteral("业务员");
    }
    return {};
}

QString kindRight(Kind kind)
{
    switch (kind) {
    case Kind::Customer: return QStringLiteral("301");
    case Kind::Contact: return QStringLiteral("302");
    case Kind::Operation: return QStringLiteral("304");
    case Kind::Salesperson: return QStringLiteral("303");
    }
    return {};
}

QChar kindLetter(Kind kind)
{
    switch (kind) {
    case Kind::Customer: return QLatin1Char('C');
    case Kind::Contact: return QLatin1Char('L');
    case Kind::Operation: return QLatin1Char('O');
    case Kind::Salesperson: return QLatin1Char('S');
    }
    return {};
}

bool kindHasOwner(Kind kind) { return kind != Kind::Salesperson; }

// Built anew from the data each time it runs: a database stamped with an older version may
// already hold the table, its indexes and triggers.
QStringList schemaStatements(const SqlDialect &dialect)
{
    QStringList out;
    if (dialect.isPostgres()) {
        out << dropStatements(dialect) << QStringLiteral("DROP TABLE IF EXISTS qxrSearch CASCADE");
        return out + postgresStatements();
    }
    for (const Source &src : sources())
        for (const char *suffix : {"ai", "au", "ad"})
            out << QStringLiteral("DROP TRIGGER IF EXISTS qxrSearch_%1_%2").arg(src.table, QString::fromLatin1(suffix));
    for (const QString &t : ownTables())
        out << QStringLiteral("DROP TABLE IF EXISTS %1").arg(t);
    return out + sqliteStatements();
}

QStringList dropStatements(const SqlDialect &dialect)
{
    QStringList out;
    if (dialect.isPostgres())
        for (const Source &s : sources())
            out << QStringLiteral("DROP FUNCTION IF EXISTS %1() CASCADE").arg(pgFunction(s));
    return out;
}

QStringList ownTables() { return {QStringLiteral("qxrSearchFts"), QStringLiteral("qxrSearchWords"), QStringLiteral("qxrSearch")}; }

QPair<qint64, qint64> idRange(Kind kind) { return {kindBase(kind), kindBase(kind) + kKindSpan}; }

QString documentExpr() { return kDoc; }

QString indexKind()
{
    if (Database::dialect().isPostgres())
        return Sql::exists(QStringLiteral("SELECT 1 FROM pg_indexes WHERE indexname = 'ix_qxrsearch_trgm'"))
                   ? QStringLiteral("pg_trgm")
                   : QStringLiteral("scan");
    return Sql::exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'qxrSearchFts'"))
               ? QStringLiteral("FTS5 trigram")
               : QStringLiteral("scan");
}

int staleCount()
{
    return Sql::scalar(QStringLiteral("SELECT count(*) FROM qxrSearch%1 WHERE pinyin IS NULL")
                           .arg(staleIndex(Database::dialect().isPostgres())))
        .toInt();
}

int catchUp(int maxRows)
{
    const bool pg = Database::dialect().isPostgres();
    constexpr int kBatch = 2000;
    int filled = 0;
    while (maxRows < 0 || filled < maxRows) {
        const int want = maxRows < 0 ? kBatch : qMin(kBatch, maxRows - filled);
        QSqlQuery rows = Sql::exec(
            QStringLiteral("SELECT kind, code, name, phone, email, address FROM qxrSearch%1 WHERE pinyin IS NULL LIMIT %2")
                .arg(staleIndex(pg))
                .arg(want));
        struct Row { QString kind, code; QVariant name, phone, email, address; };
        QList<Row> batch;
        while (rows.next())
            batch.append({rows.value(0).toString(), rows.value(1).toString(), rows.value(2), rows.value(3), rows.value(4),
                          rows.value(5)});
        rows.finish();
        if (batch.isEmpty())
            break;
        // Computed values go to a scratch table and into the index by one statement per
        // batch: the full-text indexes write their pending changes out at the end of every
        // statement that touches them, so row-by-row updates would cost a segment each.
        int done = 0;
        {
            TransactionGuard tx;
            QSqlQuery ins(Database::connection());
            // Not prepared: the server prepares no CREATE.
            // On the server, gone with the transaction (no notice about an existing table).
            const QString columns = QStringLiteral("(kind TEXT, code TEXT, name TEXT, phone TEXT, email TEXT, address TEXT, "
                                                   "pinyin TEXT, chars TEXT)");
            if (!ins.exec(pg ? QStringLiteral("CREATE TEMP TABLE qxrSearchFill %1 ON COMMIT DROP").arg(columns)
                             : QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS qxrSearchFill %1").arg(columns)))
                SqlErrors::raise(ins.lastError());
            ins.prepare(QStringLiteral("INSERT INTO qxrSearchFill VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
            for (const Row &r : batch) {
                const Derived derived = derivedOf(pg, r.code, r.name, r.phone, r.email, r.address);
                for (const QVariant &v : {QVariant(r.kind), QVariant(r.code), r.name, r.phone, r.email, r.address})
                    ins.addBindValue(v);
                ins.addBindValue(derived.pinyin);
                ins.addBindValue(derived.chars);
                if (!ins.exec())
                    SqlErrors::raise(ins.lastError());
            }
            // Only rows that still hold the text that was read: one changed meanwhile stays stale
            // for the next round.
            const QString same = pg ? QStringLiteral("qxrSearch.%1 IS NOT DISTINCT FROM f.%1") : QStringLiteral("qxrSearch.%1 IS f.%1");
            QStringList guard;
            for (const char *c : {"name", "phone", "email", "address"})
                guard << same.arg(QLatin1String(c));
            QSqlQuery up = Sql::exec(QStringLiteral("UPDATE qxrSearch SET pinyin = f.pinyin%1 FROM qxrSearchFill f "
                                                    "WHERE qxrSearch.kind = f.kind AND qxrSearch.code = f.code "
                                                    "AND qxrSearch.pinyin IS NULL AND %2")
                                         .arg(pg ? QString() : QStringLiteral(", chars = f.chars"), guard.join(QStringLiteral(" AND "))));
            done = up.numRowsAffected();
            if (!pg)
                Sql::exec(QStringLiteral("DELETE FROM qxrSearchFill"));
            tx.commit();
        }
        filled += done;
        if (done == 0 || batch.size() < want)
            break;
    }
    return filled;
}

QList<BulkLoad::Trigger> rowTriggers(const SqlDialect &dialect)
{
    QList<BulkLoad::Trigger> out;
    for (const Source &s : sources())
        out.append({s.table, dialect.isPostgres() ? QStringLiteral("qxrSearch_%1").arg(s.table)
                                                  : QStringLiteral("qxrSearch_%1_ai").arg(s.table)});
    if (!dialect.isPostgres())
        for (const char *name : {"qxrSearch_ai", "qxrSearchWords_ai"})
            out.append({QStringLiteral("qxrSearch"), QString::fromLatin1(name)});
    return out;
}

qint64 fillAfterBulkLoad()
{
    const bool pg = Database::dialect().isPostgres();
    const int columns = pg ? 8 : 10;
    const int perStatement = 999 / columns;
    const QString head = pg ? QStringLiteral("INSERT INTO qxrSearch (kind, code, owner, name, phone, email, address, pinyin) VALUES ")
                            : QStringLiteral("INSERT INTO qxrSearch (id, kind, code, owner, name, phone, email, address, pinyin, chars) VALUES ");
    const QString one = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    auto prepared = [&](int rows) {
        QSqlQuery q(Database::connection());
        if (!q.prepare(head + QStringList(rows, one).join(QLatin1Char(','))))
            SqlErrors::raise(q.lastError());
        return q;
    };
    // SQLite: its own statement, a row at a time; the server: batches of rows.
    std::unique_ptr<SqliteStatement> raw;
    if (!pg && SqliteStatement::available())
        raw = std::make_unique<SqliteStatement>(head + one);
    QSqlQuery full = raw ? QSqlQuery(Database::connection()) : prepared(perStatement);
    QVariantList pending;
    pending.reserve(perStatement * columns);
    auto write = [&](QSqlQuery &q) {
        for (int i = 0; i < pending.size(); ++i)
            q.bindValue(i, pending.at(i));
        const DbWait::Scope waiting;
        if (!q.exec())
            SqlErrors::raise(q.lastError());
        pending.clear();
    };

    WorkProgress progress(QStringLiteral("正在建立搜索索引"), QStringLiteral("行"));
    qint64 added = 0;
    for (const Source &s : sources()) {
        // The triggers number a kind's rows on from its highest id, in the order they were
        // written: on SQLite the order of the rowid.
        const qint64 base = kindBase(s.kind);
        qint64 nextId = pg ? 0
                           : 1 + Sql::scalar(QStringLiteral("SELECT coalesce(max(id), %1) FROM qxrSearch WHERE id > %1 AND id < %2")
                                                 .arg(base)
                                                 .arg(base + kKindSpan))
                                     .toLongLong();
        const QString order = pg ? QStringLiteral("t.%1").arg(s.code) : QStringLiteral("t.rowid");
        // Rows the table had before (and the index with them) are left as they are.
        const QString sql = QStringLiteral("SELECT %1, t.%2, %3 FROM %4 t WHERE t.%2 IS NOT NULL%6 "
                                           "AND NOT EXISTS (SELECT 1 FROM qxrSearch x WHERE x.kind = '%5' AND x.code = t.%2) "
                                           "ORDER BY %1 LIMIT 5000")
                                .arg(order, s.code, valueList(s, QStringLiteral("t.")), s.table, kindLetter(s.kind));
        QVariant last;
        for (;;) {
            // Read whole before writing: the server driver streams a result, and a statement
            // run before its end would cut it short.
            struct Row { QString code; QVariant owner, name, phone, email, address; };
            QList<Row> batch;
            {
                QSqlQuery q = last.isValid() ? Sql::exec(sql.arg(QStringLiteral(" AND %1 > :last").arg(order)), {{QStringLiteral(":last"), last}})
                                             : Sql::exec(sql.arg(QString()));
                while (q.next()) {
                    last = q.value(0);
                    batch.append({q.value(1).toString(), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6)});
                }
            }
            for (const auto &[code, owner, name, phone, email, address] : std::as_const(batch)) {
                const Derived derived = derivedOf(pg, code, name, phone, email, address);
                if (!pg)
                    pending << nextId++;
                pending << QString(kindLetter(s.kind)) << code << owner << name << phone << email << address << derived.pinyin;
                if (!pg)
                    pending << derived.chars;
                if (raw) {
                    for (int i = 0; i < columns; ++i)
                        raw->bind(i, pending.at(i));
                    raw->exec();
                    pending.clear();
                } else if (pending.size() == perStatement * columns) {
                    write(full);
                }
                progress.done(++added);
            }
            if (batch.size() < 5000)
                break;
        }
        if (!pending.isEmpty()) {
            QSqlQuery tail = prepared(int(pending.size() / columns));
            write(tail);
        }
    }
    if (!pg) {
        // Once over the whole table: cheaper than a segment per statement that feeding the
        // indexes row by row writes, and the same terms. A larger in-memory hash for the build
        // (64 MB instead of 1 MB) writes fewer, larger segments, which leaves fewer to merge; the
        // setting then goes back to the default and out of the stored configuration.
        for (const QString fts : {QStringLiteral("qxrSearchFts"), QStringLiteral("qxrSearchWords")}) {
            Sql::exec(QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('hashsize', 67108864)").arg(fts));
            Sql::exec(QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(fts));
            Sql::exec(QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('hashsize', 1048576)").arg(fts));
            Sql::exec(QStringLiteral("DELETE FROM %1_config WHERE k = 'hashsize'").arg(fts));
            progress.done(added);
        }
    }
    return added;
}

qint64 addRowsAfter(Kind kind, qint64 afterRowid)
{
    for (const Source &s : sources()) {
        if (s.kind != kind)
            continue;
        const qint64 base = kindBase(kind);
        const qint64 last = Sql::scalar(QStringLiteral("SELECT coalesce(max(id), %1) FROM qxrSearch WHERE id > %1 AND id < %2")
                                            .arg(base)
                                            .arg(base + kKindSpan))
                                .toLongLong();
        // The trigger's statement, over the new rows at once. The full-text indexes' in-memory
        // hash is widened for it (64 MB instead of 1 MB: fewer, larger segments, fewer merges)
        // and then goes back to the default and out of the stored configuration, as for the
        // bulk load above.
        const auto hash = [](qint64 bytes) {
            for (const char *fts : {"qxrSearchFts", "qxrSearchWords"})
                Sql::exec(QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('hashsize', %2)").arg(QLatin1String(fts)).arg(bytes));
        };
        hash(67108864);
        QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO qxrSearch (id, kind, code, owner, name, phone, email, address) "
                                               "SELECT :last + row_number() OVER (ORDER BY t.rowid), '%1', t.%2, %3 FROM %4 t "
                                               "WHERE t.rowid > :after AND t.%2 IS NOT NULL ORDER BY t.rowid%5")
                                    .arg(kindLetter(kind), s.code, valueList(s, QStringLiteral("t.")), s.table,
                                         upsertTail(SqlDialect::sqlite())),
                                {{QStringLiteral(":last"), last}, {QStringLiteral(":after"), afterRowid}});
        const qint64 added = q.numRowsAffected();
        hash(1048576);
        for (const char *fts : {"qxrSearchFts", "qxrSearchWords"})
            Sql::exec(QStringLiteral("DELETE FROM %1_config WHERE k = 'hashsize'").arg(QLatin1String(fts)));
        return added;
    }
    return 0;
}

QList<Statement> plan(const Query &query)
{
    QList<Statement> out;
    const QString text = query.text.trimmed();
    if (text.isEmpty() || query.perKind <= 0)
        return out;
    const SqlDialect &d = Database::dialect();
    const bool fts = !d.isPostgres() && indexKind() == QLatin1String("FTS5 trigram");
    const bool trigramLength = text.toUcs4().size() >= 3;
    // Pinyin typed with spaces between the syllables ("bei jing") is stored without them.
    QString joined = text;
    joined.remove(QLatin1Char(' '));
    const bool alsoJoined = joined != text && !joined.isEmpty();

    const QString words = fts && !trigramLength ? wordsQuery(text) : QString();
    QVariantMap params;
    if (!words.isEmpty())
        params.insert(QStringLiteral(":w"), words);
    if (fts && trigramLength) {
        QString match = ftsPhrase(text);
        if (alsoJoined)
            match += QStringLiteral(" OR pinyin : ") + ftsPhrase(joined);
        params.insert(QStringLiteral(":q"), match);
    } else {
        params.insert(QStringLiteral(":p"), containsPattern(text));
        if (alsoJoined)
            params.insert(QStringLiteral(":p2"), containsPattern(joined));
    }

    for (const Kind kind : query.kinds) {
        Statement st;
        st.kind = kind;
        st.params = params;
        const bool owned = kindHasOwner(kind) && !query.owner.isEmpty();
        if (owned)
            st.params.insert(QStringLiteral(":SUser"), query.owner.params.value(QStringLiteral(":SUser")));
        if (fts && trigramLength) {
            // The kind's rowid range lets the index hand out only that kind's rows.
            st.sql = QStringLiteral("SELECT s.code, s.name, s.phone, s.email, s.address FROM qxrSearchFts "
                                    "JOIN qxrSearch s ON s.id = qxrSearchFts.rowid "
                                    "WHERE qxrSearchFts MATCH :q AND qxrSearchFts.rowid > :lo AND qxrSearchFts.rowid < :hi%1 "
                                    "LIMIT %2")
                         .arg(owned ? QStringLiteral(" AND s.owner = :SUser") : QString())
                         .arg(query.perKind);
        } else if (!words.isEmpty()) {
            // The word index, and the few rows whose words the catch-up has not written yet.
            const QString owner = owned ? QStringLiteral(" AND owner = :SUser") : QString();
            st.sql = QStringLiteral("SELECT * FROM (SELECT s.code, s.name, s.phone, s.email, s.address FROM qxrSearchWords "
                                    "JOIN qxrSearch s ON s.id = qxrSearchWords.rowid "
                                    "WHERE qxrSearchWords MATCH :w AND qxrSearchWords.rowid > :lo AND qxrSearchWords.rowid < :hi%1 "
                                    "LIMIT %3) UNION ALL SELECT * FROM (SELECT code, name, phone, email, address FROM qxrSearch "
                                    "INDEXED BY ix_qxrSearch_stale "
                                    "WHERE pinyin IS NULL AND id > :lo AND id < :hi AND %2%4 LIMIT %3) LIMIT %3")
                         .arg(owned ? QStringLiteral(" AND s.owner = :SUser") : QString(),
                              d.containsExpr(kDoc, QStringLiteral(":p")))
                         .arg(query.perKind)
                         .arg(owner);
        } else {
            // PostgreSQL: its trigram index where the text is long enough. Otherwise (and for
            // short text mixing letters and signs) a scan in the kind's own order, which stops
            // as soon as the kind has its hits.
            QString cond = d.containsExpr(kDoc, QStringLiteral(":p"));
            if (alsoJoined)
                cond = QStringLiteral("(%1 OR %2)").arg(cond, d.containsExpr(QStringLiteral("pinyin"), QStringLiteral(":p2")));
            const QString range = d.isPostgres() ? QStringLiteral("kind = :k") : QStringLiteral("id > :lo AND id < :hi");
            st.sql = QStringLiteral("SELECT code, name, phone, email, address FROM qxrSearch WHERE %1 AND %2%3 LIMIT %4")
                         .arg(range, cond, owned ? QStringLiteral(" AND owner = :SUser") : QString())
                         .arg(query.perKind);
            if (d.isPostgres())
                st.params.insert(QStringLiteral(":k"), QString(kindLetter(kind)));
        }
        if (!d.isPostgres()) {
            st.params.insert(QStringLiteral(":lo"), kindBase(kind));
            st.params.insert(QStringLiteral(":hi"), kindBase(kind) + kKindSpan);
        }
        out << st;
    }
    return out;
}

QList<Hit> search(const Query &query)
{
    QList<Hit> out;
    for (const Statement &st : plan(query)) {
        QSqlQuery q = Sql::exec(st.sql, st.params);
        while (q.next())
            out << hitFrom(st.kind, q);
    }
    return out;
}

} // namespace SearchIndex
