/*
 * Keeps the qxrDupKey table of normalised company names (kind N) and phone numbers (kind P) for
 * each customer, fed by the dirty marks in qxrDupDirty. catchUp takes the marked codes in rounds,
 * drops their keys and writes fresh ones from tblCustomers and tblLinkmans. likelyDuplicates and
 * groups catch up first and then look customers up by shared keys. Holders loads every key holder
 * once and answers batches of keys from memory. rebuildAll empties both tables and rewrites every
 * key, and storeKeys writes keys for given customers and clears their marks. KeyWriter and
 * Rebuilder reuse prepared statements, or SQLite's own statement on the program's connection.
 */
#include "DuplicateIndex.h"
#include "DuplicateKeys.h"

#include "db/Database.h"
#include "db/SqlDialect.h"
#include "db/SqlErrors.h"
#include "db/SqliteStatement.h"
#include "session/WorkProgress.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <array>
#include <memory>
#include <optional>

namespace {

const QString kName = QStringLiteral("N");
const QString kPhone = QStringLiteral("P");

// Codes handled per round: few enough for the engines' limits on bound values.
constexpr int kBatch = 400;
// 300 rows of three values each make 900 bound values per multi-row insert.
constexpr int kRowsPerInsert = 300;
// Counted in codes, not rounds: one transaction takes at most 25 rounds of 400.
constexpr int kPerTransaction = 10000;

// Builds a forward-only prepared query with positional binds and sends any prepare or exec error
// to SqlErrors::raise. The DbWait scope covers prepare, binding and exec.
QSqlQuery run(QSqlDatabase db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const DbWait::Scope waiting;
    if (!q.prepare(sql))
        SqlErrors::raise(q.lastError());
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec())
        SqlErrors::raise(q.lastError());
    return q;
}

QString insertKeysSql(qsizetype rows)
{
    // rows = 2 gives "VALUES (?,?,?),(?,?,?)". ON CONFLICT DO NOTHING skips a key that is already
    // stored, so a repeated key is not an error.
    QStringList marks(rows, QStringLiteral("(?,?,?)"));
    return QStringLiteral("INSERT INTO qxrDupKey (CustID, KeyKind, KeyValue) VALUES %1 ON CONFLICT DO NOTHING")
        .arg(marks.join(QLatin1Char(',')));
}

QVariantList keyValues(const QList<DuplicateIndex::Key> &keys)
{
    QVariantList values;
    values.reserve(keys.size() * 3);
    // The values are appended in the statement's column order (CustID, KeyKind, KeyValue), three
    // per key.
    for (const DuplicateIndex::Key &k : keys)
        values << k.custId << k.kind << k.value;
    return values;
}

void insertKeys(QSqlDatabase db, const QList<DuplicateIndex::Key> &keys)
{
    run(db, insertKeysSql(keys.size()), keyValues(keys));
}

QString placeholders(qsizetype n)
{
    QStringList marks(n, QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

// Writes keys by statements of kRowsPerInsert rows, prepared once; the rest one row at a time.
class KeyWriter
{
public:
    explicit KeyWriter(QSqlDatabase db)
        : m_db(db)
    {
    }

    void write(const QList<DuplicateIndex::Key> &keys)
    {
        // SQLite's own statement, a key at a time, where db is the program's connection.
        if (!m_rawChecked) {
            m_rawChecked = true;
            // Checked once per writer. The raw statement is used only when m_db is the program's
            // own connection, the one SqliteStatement works on; any other connection uses the Qt
            // statements.
            if (SqliteStatement::available() && m_db.connectionName() == Database::connection().connectionName())
                m_raw = std::make_unique<SqliteStatement>(insertKeysSql(1));
        }
        if (m_raw) {
            const DbWait::Scope waiting;
            for (const DuplicateIndex::Key &k : keys) {
                m_raw->bind(0, k.custId);
                m_raw->bind(1, k.kind);
                m_raw->bind(2, k.value);
                m_raw->exec();
            }
            return;
        }
        qsizetype from = 0;
        // Full statements are used while at least kRowsPerInsert keys remain. For example, 650
        // keys give two 300-row inserts and then 50 single-row ones. Each statement is prepared
        // only the first time it is needed.
        for (; keys.size() - from >= kRowsPerInsert; from += kRowsPerInsert) {
            if (!m_full)
                m_full = prepare(kRowsPerInsert);
            bind(*m_full, keys, from, kRowsPerInsert);
        }
        if (from < keys.size() && !m_one)
            m_one = prepare(1);
        for (; from < keys.size(); ++from)
            bind(*m_one, keys, from, 1);
    }

private:
    QSqlQuery prepare(int rows)
    {
        QSqlQuery q(m_db);
        QStringList tuples(rows, QStringLiteral("(?,?,?)"));
        if (!q.prepare(QStringLiteral("INSERT INTO qxrDupKey (CustID, KeyKind, KeyValue) VALUES %1 ON CONFLICT DO NOTHING")
                           .arg(tuples.join(QLatin1Char(',')))))
            SqlErrors::raise(q.lastError());
        return q;
    }

    // Bind positions run on across rows: row r of the slice fills positions 3r, 3r+1 and 3r+2.
    static void bind(QSqlQuery &q, const QList<DuplicateIndex::Key> &keys, qsizetype from, int rows)
    {
        int i = 0;
        for (qsizetype k = from; k < from + rows; ++k) {
            q.bindValue(i++, keys.at(k).custId);
            q.bindValue(i++, keys.at(k).kind);
            q.bindValue(i++, keys.at(k).value);
        }
        const DbWait::Scope waiting;
        if (!q.exec())
            SqlErrors::raise(q.lastError());
    }

    QSqlDatabase m_db;
    std::optional<QSqlQuery> m_full, m_one;
    std::unique_ptr<SqliteStatement> m_raw;
    bool m_rawChecked = false;
};

// The statements of a catch-up, prepared once for all its rounds: the engine's parser spends
// time in proportion to the square of a statement's placeholders, which rounds of hundreds of
// codes would pay again and again. A round with fewer codes fills the rest with NULL, which
// matches nothing.
class Rebuilder
{
public:
    explicit Rebuilder(QSqlDatabase db)
        : m_db(db)
    {
        // All four statements take exactly kBatch positional values, so each round must bind that
        // many.
        const QString in = placeholders(kBatch);
        m_takeMarks = prepared(QStringLiteral("DELETE FROM qxrDupDirty WHERE CustID IN (%1)").arg(in));
        m_dropKeys = prepared(QStringLiteral("DELETE FROM qxrDupKey WHERE CustID IN (%1)").arg(in));
        m_customers = prepared(QStringLiteral("SELECT CustId, CustName, Telephone, MainTelephone FROM tblCustomers "
                                              "WHERE CustId IN (%1)").arg(in));
        m_contacts = prepared(QStringLiteral("SELECT CustID, Telephone, Mobile FROM tblLinkmans WHERE CustID IN (%1)").arg(in));
    }

    // The marks are taken first: a change made while the keys are rebuilt marks the customer again.
    void rebuild(const QStringList &codes)
    {
        QVariantList binds;
        for (const QString &c : codes)
            binds << c;
        // Short rounds are padded with null strings. IN (…, NULL) never matches on NULL, so the
        // padding touches no row.
        while (binds.size() < kBatch)
            binds << QVariant(QMetaType::fromType<QString>());
        exec(m_takeMarks, binds);
        // Old keys go before new ones are written, so a number that was removed from a customer
        // leaves no key behind.
        exec(m_dropKeys, binds);

        QMap<QString, QPair<QString, QStringList>> customers; // code -> name, numbers
        exec(m_customers, binds);
        while (m_customers.next())
            customers.insert(m_customers.value(0).toString(),
                             {m_customers.value(1).toString(), {m_customers.value(2).toString(), m_customers.value(3).toString()}});
        // finish releases the result before the next statement runs on the connection.
        m_customers.finish();
        exec(m_contacts, binds);
        while (m_contacts.next()) {
            // A contact whose code has no tblCustomers row is ignored, so a deleted customer gets
            // no keys.
            auto it = customers.find(m_contacts.value(0).toString());
            if (it != customers.end())
                it->second << m_contacts.value(1).toString() << m_contacts.value(2).toString();
        }
        m_contacts.finish();
        QList<DuplicateIndex::Key> keys;
        for (auto it = customers.cbegin(); it != customers.cend(); ++it)
            keys << DuplicateIndex::keysOf(it.key(), it->first, it->second);
        m_writer.write(keys);
    }

private:
    QSqlQuery prepared(const QString &sql)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            SqlErrors::raise(q.lastError());
        return q;
    }

    static void exec(QSqlQuery &q, const QVariantList &binds)
    {
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds.at(i));
        const DbWait::Scope waiting;
        if (!q.exec())
            SqlErrors::raise(q.lastError());
    }

    QSqlDatabase m_db;
    QSqlQuery m_takeMarks, m_dropKeys, m_customers, m_contacts;
    KeyWriter m_writer{m_db};
};

QString reasonOf(const QString &kind, const QString &value)
{
    // Any kind other than N is treated as a phone, and the value is shown in the reason.
    return kind == kName ? DuplicateIndex::nameReason() : DuplicateIndex::phoneReason(value);
}

DuplicateCandidate candidateFrom(const QSqlQuery &q, int first)
{
    // Reads five consecutive columns from first onward (code, name, two phones, owner); the
    // reasons start empty.
    return {q.value(first).toString(), q.value(first + 1).toString(), q.value(first + 2).toString(),
            q.value(first + 3).toString(), q.value(first + 4).toString(), {}};
}

void addReason(DuplicateCandidate &c, const QString &reason)
{
    if (!c.reasons.contains(reason))
        c.reasons << reason;
}

} // namespace

namespace DuplicateIndex {

QString nameReason() { return QStringLiteral("名称相同"); }
QString phoneReason(const QString &number) { return QStringLiteral("电话相同：") + number; }

// The name key is added only when the normalised name is not empty. Phones are de-duplicated
// across all fields in first-seen order: "123" in Telephone and again in a contact's Mobile yield
// one P key.
QList<Key> keysOf(const QString &custId, const QString &name, const QStringList &phoneFields)
{
    QList<Key> keys;
    const QString n = DuplicateKeys::companyName(name);
    if (!n.isEmpty())
        keys << Key{custId, kName, n};
    QSet<QString> seen;
    for (const QString &field : phoneFields)
        for (const QString &p : DuplicateKeys::phones(field))
            if (!seen.contains(p)) {
                seen.insert(p);
                keys << Key{custId, kPhone, p};
            }
    return keys;
}

// Returns the number of codes rebuilt; with no marks it is 0 and no Rebuilder is made.
int catchUp(QSqlDatabase db, bool insideTransaction)
{
    int done = 0;
    QStringList previous;
    bool finished = false;
    std::unique_ptr<Rebuilder> rebuilder; // made once there is work
    WorkProgress progress(QStringLiteral("正在建立查重索引"), QStringLiteral("个客户"));
    // A large backlog (the first look-up after the schema step) writes keys all over their
    // index: the embedded engine's small default page cache would spill and read pages back
    // again and again, so it is widened while the backlog lasts.
    const bool embedded = db.driverName() == QLatin1String("QSQLITE");
    int oldCache = 0;
    const auto restoreCache = qScopeGuard([&] {
        if (oldCache != 0)
            QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = %1").arg(oldCache));
    });
    // Rounds of kBatch codes; a transaction of our own takes up to kPerTransaction of them, so a
    // large backlog is not one commit per round.
    auto rounds = [&] {
        // Counts codes taken in this call of rounds. Reaching kPerTransaction returns with
        // finished still false, so the outer loop commits and starts another transaction.
        int taken = 0;
        while (taken < kPerTransaction) {
            QStringList codes;
            {
                // The scope ends this query before the round's other statements run on the
                // connection.
                QSqlQuery q = run(db, QStringLiteral("SELECT CustID FROM qxrDupDirty ORDER BY CustID LIMIT %1").arg(kBatch));
                while (q.next())
                    codes << q.value(0).toString();
            }
            // Reading the same codes as the last round means the rebuild did not remove their
            // marks, so the loop stops instead of spinning.
            if (codes.isEmpty() || codes == previous) {
                finished = true; // nothing left, or marks that cannot be taken (never loop on them)
                return;
            }
            if (!rebuilder) {
                // The cache is widened only when the first round is full. -65536 asks for 64 MiB.
                // A current value at or below that (an equal or larger cache) or 0 is left alone,
                // and oldCache is set only when the change succeeded, so the guard restores only
                // what was changed.
                if (embedded && codes.size() == kBatch) {
                    QSqlQuery q = run(db, QStringLiteral("PRAGMA cache_size"));
                    const int cache = q.next() ? q.value(0).toInt() : 0;
                    if (cache != 0 && cache > -65536 && QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -65536")))
                        oldCache = cache;
                }
                rebuilder = std::make_unique<Rebuilder>(db);
            }
            previous = codes;
            rebuilder->rebuild(codes);
            taken += int(codes.size());
            done += int(codes.size());
            progress.done(done);
        }
    };
    // Inside the caller's transaction, rounds simply repeats until finished. Otherwise each pass
    // gets its own transaction, rolled back and rethrown on any error.
    while (!finished) {
        if (insideTransaction) {
            rounds();
            continue;
        }
        if (!db.transaction())
            SqlErrors::raise(db.lastError());
        try {
            rounds();
            const DbWait::Scope waiting;
            if (!db.commit())
                SqlErrors::raise(db.lastError());
        } catch (...) {
            db.rollback();
            throw;
        }
    }
    return done;
}

Holders::Holders(QSqlDatabase db)
    : m_db(db)
{
    // Only keys of customers that still exist in tblCustomers are loaded. Each is stored under
    // kind, unit separator and value, and one key can have several holder codes.
    QSqlQuery q = run(db, QStringLiteral("SELECT k.KeyKind, k.KeyValue, k.CustID FROM qxrDupKey k "
                                         "JOIN tblCustomers c ON c.CustId = k.CustID"));
    while (q.next())
        m_holders.insert(q.value(0).toString() + QLatin1Char('\x1f') + q.value(1).toString(), q.value(2).toString());
}

QList<std::pair<int, DuplicateCandidate>> Holders::find(const QList<Key> &keys)
{
    QList<std::pair<int, DuplicateCandidate>> out;
    // The customers holding these keys that are not read yet, kBatch a statement; a short
    // round is filled with NULL.
    QStringList unread;
    QSet<QString> asked;
    // Gathers the holder codes that are neither cached in m_customers nor already queued, each
    // once, so each customer is read only once across calls.
    for (const Key &k : keys)
        for (auto it = m_holders.constFind(k.kind + QLatin1Char('\x1f') + k.value);
             it != m_holders.cend() && it.key() == k.kind + QLatin1Char('\x1f') + k.value; ++it)
            if (!m_customers.contains(it.value()) && !asked.contains(it.value())) {
                asked.insert(it.value());
                unread << it.value();
            }
    for (qsizetype from = 0; from < unread.size(); from += kBatch) {
        // The details statement is prepared on first need and reused by later calls on the same
        // Holders.
        if (!m_details) {
            m_details.emplace(m_db);
            m_details->setForwardOnly(true);
            if (!m_details->prepare(QStringLiteral("SELECT CustId, CustName, Telephone, MainTelephone, SUser FROM tblCustomers "
                                                   "WHERE CustId IN (%1)").arg(placeholders(kBatch))))
                SqlErrors::raise(m_details->lastError());
        }
        // Slots past the end of unread are bound to null strings, which match no CustId.
        for (int i = 0; i < kBatch; ++i)
            m_details->bindValue(i, from + i < unread.size() ? QVariant(unread.at(from + i)) : QVariant(QMetaType::fromType<QString>()));
        const DbWait::Scope waiting;
        if (!m_details->exec())
            SqlErrors::raise(m_details->lastError());
        while (m_details->next())
            m_customers.insert(m_details->value(0).toString(), candidateFrom(*m_details, 0));
        m_details->finish();
    }
    // Names first, then numbers; within each kBatch keys of a kind by customer code, as one
    // statement per round ordered by code gave them.
    for (const QString &kind : {kName, kPhone}) {
        QList<int> of; // the indexes of this kind's keys
        for (int i = 0; i < keys.size(); ++i)
            if (keys.at(i).kind == kind)
                of << i;
        for (qsizetype from = 0; from < of.size(); from += kBatch) {
            QList<std::pair<QString, int>> found; // code, key index
            for (qsizetype i = from; i < qMin(from + kBatch, of.size()); ++i) {
                const Key &k = keys.at(of.at(i));
                const QString id = k.kind + QLatin1Char('\x1f') + k.value;
                for (auto it = m_holders.constFind(id); it != m_holders.cend() && it.key() == id; ++it)
                    found.append({it.value(), of.at(i)});
            }
            std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &[code, k] : std::as_const(found)) {
                const auto c = m_customers.constFind(code);
                // A holder loaded at construction whose customer row was not read (it was deleted
                // since) is skipped.
                if (c == m_customers.cend())
                    continue; // gone meanwhile
                DuplicateCandidate candidate = *c;
                candidate.reasons << reasonOf(kind, keys.at(k).value);
                out.append({k, candidate});
            }
        }
    }
    return out;
}

void storeKeys(QSqlDatabase db, const QList<Key> &keys, const QStringList &codes)
{
    // Keys are written before the marks are cleared, so a failure midway leaves the marks for the
    // catch-up.
    KeyWriter(db).write(keys);
    // A customer whose contacts are stored already (under a code used before) has keys from
    // their numbers too: its mark stays for the catch-up.
    QSqlQuery q(db);
    // Clears the marks of the given codes in batches of kBatch, padded with nulls like the other
    // IN statements.
    if (!q.prepare(QStringLiteral("DELETE FROM qxrDupDirty WHERE CustID IN (%1) AND NOT EXISTS "
                                  "(SELECT 1 FROM tblLinkmans l WHERE l.CustID = qxrDupDirty.CustID)")
                       .arg(placeholders(kBatch))))
        SqlErrors::raise(q.lastError());
    for (qsizetype from = 0; from < codes.size(); from += kBatch) {
        for (int i = 0; i < kBatch; ++i)
            q.bindValue(i, from + i < codes.size() ? QVariant(codes.at(from + i)) : QVariant(QMetaType::fromType<QString>()));
        const DbWait::Scope waiting;
        if (!q.exec())
            SqlErrors::raise(q.lastError());
    }
}

QList<DuplicateCandidate> likelyDuplicates(QSqlDatabase db, const QString &name, const QStringList &phones,
                                           const QString &excludeCode, bool insideTransaction)
{
    // The index is brought up to date first, so recent changes to customers are seen.
    catchUp(db, insideTransaction);
    // The keys carry an empty code because they describe the name and numbers being checked, not a
    // stored customer.
    const QList<Key> keys = keysOf(QString(), name, phones);
    QMap<QString, DuplicateCandidate> found;
    for (const Key &k : keys) {
        QString sql = QStringLiteral("SELECT c.CustId, c.CustName, c.Telephone, c.MainTelephone, c.SUser "
                                     "FROM qxrDupKey k JOIN tblCustomers c ON c.CustId = k.CustID "
                                     "WHERE k.KeyKind = ? AND k.KeyValue = ?");
        QVariantList binds{k.kind, k.value};
        // excludeCode leaves out the customer being edited; an empty one excludes nothing.
        if (!excludeCode.isEmpty()) {
            sql += QStringLiteral(" AND k.CustID <> ?");
            binds << excludeCode;
        }
        QSqlQuery q = run(db, sql, binds);
        while (q.next()) {
            const QString code = q.value(0).toString();
            auto it = found.find(code);
            if (it == found.end())
                it = found.insert(code, candidateFrom(q, 0));
            // A customer found through several keys gets one entry with every distinct reason. The
            // QMap returns the results in code order.
            addReason(*it, reasonOf(k.kind, k.value));
        }
    }
    return found.values();
}

QList<DuplicateGroup> groups(QSqlDatabase db, const OwnerFilter &owner)
{
    // Lists every group of customers linked through any chain of shared keys, built with a
    // union-find over the rows.
    catchUp(db);
    QVariantList binds;
    QString outer, inner;
    // With an owner filter, both the row and the partner that shares its key must belong to the
    // user, so a key shared only with someone else's customer does not count.
    if (!owner.isEmpty()) {
        const QVariant user = owner.params.value(QStringLiteral(":SUser"));
        inner = QStringLiteral(" AND c2.SUser = ?");
        outer = QStringLiteral(" AND c.SUser = ?");
        binds << user << user;
    }
    // Ordering by code makes the first holder seen for each key the smallest code holding it.
    QSqlQuery q = run(db, QStringLiteral("SELECT k.KeyKind, k.KeyValue, c.CustId, c.CustName, c.Telephone, c.MainTelephone, c.SUser "
                                         "FROM qxrDupKey k JOIN tblCustomers c ON c.CustId = k.CustID "
                                         "WHERE EXISTS (SELECT 1 FROM qxrDupKey k2 JOIN tblCustomers c2 ON c2.CustId = k2.CustID "
                                         "WHERE k2.KeyKind = k.KeyKind AND k2.KeyValue = k.KeyValue AND k2.CustID <> k.CustID%1)%2 "
                                         "ORDER BY c.CustId, k.KeyKind, k.KeyValue")
                              .arg(inner, outer),
                      binds);

    QMap<QString, DuplicateCandidate> members;
    QHash<QString, QString> parent;
    // Follows parent links to the end; a code with no entry is its own root.
    auto root = [&parent](QString c) {
        while (parent.value(c, c) != c)
            c = parent.value(c);
        return c;
    };
    QHash<QString, QString> firstOfKey; // kind + value -> a customer holding it
    while (q.next()) {
        const QString kind = q.value(0).toString();
        const QString value = q.value(1).toString();
        const QString code = q.value(2).toString();
        auto it = members.find(code);
        if (it == members.end())
            it = members.insert(code, candidateFrom(q, 2));
        addReason(*it, reasonOf(kind, value));
        const QString key = kind + QLatin1Char('\x1f') + value;
        const auto first = firstOfKey.constFind(key);
        if (first == firstOfKey.cend()) {
            firstOfKey.insert(key, code);
            continue;
        }
        const QString a = root(code);
        const QString b = root(first.value());
        // The larger root is linked under the smaller, so every root is the smallest code in its
        // group. For example, if C1 and C5 share P:9 and C3 and C5 share N:x, the rows give C5→C3
        // and then C3→C1, and all three end under C1.
        if (a != b)
            parent.insert(std::max(a, b), std::min(a, b));
    }

    // Grouping by root sorts the groups by their smallest code, and each group's members are in
    // code order.
    QMap<QString, DuplicateGroup> byRoot; // ordered by the smallest code of the group
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        byRoot[root(it.key())].members << it.value();
    return byRoot.values();
}

QList<BulkLoad::Trigger> rowTriggers(const SqlDialect &dialect)
{
    // PostgreSQL uses one trigger name per table, while other dialects use names ending in Ins.
    if (dialect.isPostgres())
        return {{QStringLiteral("tblCustomers"), QStringLiteral("trDupCustomers")},
                {QStringLiteral("tblLinkmans"), QStringLiteral("trDupLinkmans")}};
    return {{QStringLiteral("tblCustomers"), QStringLiteral("trDupCustomersIns")},
            {QStringLiteral("tblLinkmans"), QStringLiteral("trDupLinkmansIns")}};
}

qint64 rebuildAll(QSqlDatabase db)
{
    // Clearing the marks together with the keys means no earlier mark is left for a catch-up to
    // redo.
    run(db, QStringLiteral("DELETE FROM qxrDupDirty"));
    run(db, QStringLiteral("DELETE FROM qxrDupKey"));

    // One prepared statement for the full batches of keys, re-bound each time; on SQLite its own
    // statement, a key at a time.
    std::unique_ptr<SqliteStatement> raw;
    if (SqliteStatement::available())
        raw = std::make_unique<SqliteStatement>(insertKeysSql(1));
    QSqlQuery full(db);
    // The 300-row statement is prepared only when SQLite's own statement is not available.
    if (!raw && !full.prepare(insertKeysSql(kRowsPerInsert)))
        SqlErrors::raise(full.lastError());
    QList<Key> pending;
    // Writes exactly the keys in pending and empties it. finishCustomer calls it only with
    // kRowsPerInsert keys, matching the 900 values of full.
    auto flush = [&] {
        const QVariantList values = keyValues(pending);
        pending.clear();
        if (raw) {
            for (qsizetype i = 0; i < values.size(); i += 3) {
                for (int k = 0; k < 3; ++k)
                    raw->bind(k, values.at(i + k));
                raw->exec();
            }
            return;
        }
        for (int i = 0; i < values.size(); ++i)
            full.bindValue(i, values.at(i));
        const DbWait::Scope waiting;
        if (!full.exec())
            SqlErrors::raise(full.lastError());
    };

    // Customers in code order, a batch at a time with their contacts' numbers beside them.
    constexpr int kCustomersPerRead = 5000;
    // Paged by code: the inner query picks up to 5000 customers after the last code, and the left
    // join adds one row per contact, so one customer can span several rows.
    const QString sql = QStringLiteral(
        "SELECT c.CustId, c.CustName, c.Telephone, c.MainTelephone, l.Telephone, l.Mobile "
        "FROM (SELECT CustId, CustName, Telephone, MainTelephone FROM tblCustomers WHERE CustId IS NOT NULL%1 "
        "ORDER BY CustId LIMIT %2) c LEFT JOIN tblLinkmans l ON l.CustID = c.CustId ORDER BY c.CustId");
    WorkProgress progress(QStringLiteral("正在建立查重索引"), QStringLiteral("个客户"));
    qint64 done = 0;
    QVariant last;
    for (;;) {
        // Read whole before writing: the server driver streams a result, and a statement run
        // before its end would cut it short.
        QList<std::array<QVariant, 6>> rows;
        {
            // last is invalid only for the first page, which then has no lower bound.
            QSqlQuery q = last.isValid() ? run(db, sql.arg(QStringLiteral(" AND CustId > ?")).arg(kCustomersPerRead), {last})
                                         : run(db, sql.arg(QString()).arg(kCustomersPerRead));
            while (q.next())
                rows.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)});
        }
        int customers = 0;
        QString code, name;
        QStringList numbers;
        auto finishCustomer = [&] {
            if (code.isNull())
                return;
            pending << keysOf(code, name, numbers);
            // At 300 or more pending keys, the first 300 are written and the rest carried over.
            // For example, 298 pending plus 5 new keys writes 300 and keeps 3.
            if (pending.size() >= kRowsPerInsert) {
                const QList<Key> rest = pending.mid(kRowsPerInsert);
                pending.resize(kRowsPerInsert);
                flush();
                pending = rest;
            }
            ++customers;
            progress.done(++done);
        };
        for (const auto &row : std::as_const(rows)) {
            const QString c = row[0].toString();
            // Rows of one customer are adjacent because of the ORDER BY, so a change of code
            // finishes the previous customer.
            if (c != code) {
                finishCustomer();
                code = c;
                name = row[1].toString();
                numbers = {row[2].toString(), row[3].toString()};
            }
            // A customer with no contacts comes as one row whose contact columns are null, and
            // that row adds no numbers.
            if (!row[4].isNull() || !row[5].isNull())
                numbers << row[4].toString() << row[5].toString();
        }
        finishCustomer();
        // A page with fewer than 5000 customers is the last one.
        if (customers < kCustomersPerRead)
            break;
        last = code;
    }
    // The last under-300 keys are written by insertKeys, which prepares a statement sized to the
    // remainder.
    for (qsizetype from = 0; from < pending.size(); from += kRowsPerInsert)
        insertKeys(db, pending.mid(from, kRowsPerInsert));
    return done;
}

} // namespace DuplicateIndex
