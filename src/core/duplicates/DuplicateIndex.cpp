#include "DuplicateIndex.h"
#include "DuplicateKeys.h"

#include "db/SqlDialect.h"
#include "db/SqlErrors.h"
#include "db/SqliteStatement.h"
#include "session/WorkProgress.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <array>
#include <memory>

namespace {

const QString kName = QStringLiteral("N");
const QString kPhone = QStringLiteral("P");

// Codes handled per round: few enough for the engines' limits on bound values.
constexpr int kBatch = 400;
constexpr int kRowsPerInsert = 300;
constexpr int kPerTransaction = 10000;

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

QString placeholders(qsizetype n)
{
    QStringList marks(n, QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

struct Key {
    QString custId;
    QString kind;
    QString value;
};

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

// The marks are taken first: a change made while the keys are rebuilt marks the customer again.
QString insertKeysSql(qsizetype rows)
{
    QStringList marks(rows, QStringLiteral("(?,?,?)"));
    return QStringLiteral("INSERT INTO qxrDupKey (CustID, KeyKind, KeyValue) VALUES %1 ON CONFLICT DO NOTHING")
        .arg(marks.join(QLatin1Char(',')));
}

QVariantList keyValues(const QList<Key> &keys)
{
    QVariantList values;
    values.reserve(keys.size() * 3);
    for (const Key &k : keys)
        values << k.custId << k.kind << k.value;
    return values;
}

void insertKeys(QSqlDatabase db, const QList<Key> &keys)
{
    run(db, insertKeysSql(keys.size()), keyValues(keys));
}

void rebuild(QSqlDatabase db, const QStringList &codes)
{
    QVariantList binds;
    for (const QString &c : codes)
        binds << c;
    const QString in = placeholders(codes.size());
    run(db, QStringLiteral("DELETE FROM qxrDupDirty WHERE CustID IN (%1)").arg(in), binds);
    run(db, QStringLiteral("DELETE FROM qxrDupKey WHERE CustID IN (%1)").arg(in), binds);

    QMap<QString, QPair<QString, QStringList>> customers; // code -> name, numbers
    {
        QSqlQuery q = run(db, QStringLiteral("SELECT CustId, CustName, Telephone, MainTelephone FROM tblCustomers "
                                             "WHERE CustId IN (%1)").arg(in), binds);
        while (q.next())
            customers.insert(q.value(0).toString(), {q.value(1).toString(), {q.value(2).toString(), q.value(3).toString()}});
    }
    {
        QSqlQuery q = run(db, QStringLiteral("SELECT CustID, Telephone, Mobile FROM tblLinkmans WHERE CustID IN (%1)").arg(in), binds);
        while (q.next()) {
            auto it = customers.find(q.value(0).toString());
            if (it != customers.end())
                it->second << q.value(1).toString() << q.value(2).toString();
        }
    }
    QList<Key> keys;
    for (auto it = customers.cbegin(); it != customers.cend(); ++it)
        keys << keysOf(it.key(), it->first, it->second);

    for (qsizetype from = 0; from < keys.size(); from += kRowsPerInsert)
        insertKeys(db, keys.mid(from, kRowsPerInsert));
}

QString reasonOf(const QString &kind, const QString &value)
{
    return kind == kName ? DuplicateIndex::nameReason() : DuplicateIndex::phoneReason(value);
}

DuplicateCandidate candidateFrom(const QSqlQuery &q, int first)
{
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

int catchUp(QSqlDatabase db, bool insideTransaction)
{
    int done = 0;
    QStringList previous;
    bool finished = false;
    // Rounds of kBatch codes; a transaction of our own takes up to kPerTransaction of them, so a
    // large backlog (the first look-up after the schema step) is not one commit per round.
    auto rounds = [&] {
        int taken = 0;
        while (taken < kPerTransaction) {
            QStringList codes;
            {
                QSqlQuery q = run(db, QStringLiteral("SELECT CustID FROM qxrDupDirty ORDER BY CustID LIMIT %1").arg(kBatch));
                while (q.next())
                    codes << q.value(0).toString();
            }
            if (codes.isEmpty() || codes == previous) {
                finished = true; // nothing left, or marks that cannot be taken (never loop on them)
                return;
            }
            previous = codes;
            rebuild(db, codes);
            taken += int(codes.size());
            done += int(codes.size());
        }
    };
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

QList<BulkLoad::Trigger> rowTriggers(const SqlDialect &dialect)
{
    if (dialect.isPostgres())
        return {{QStringLiteral("tblCustomers"), QStringLiteral("trDupCustomers")},
                {QStringLiteral("tblLinkmans"), QStringLiteral("trDupLinkmans")}};
    return {{QStringLiteral("tblCustomers"), QStringLiteral("trDupCustomersIns")},
            {QStringLiteral("tblLinkmans"), QStringLiteral("trDupLinkmansIns")}};
}

qint64 rebuildAll(QSqlDatabase db)
{
    run(db, QStringLiteral("DELETE FROM qxrDupDirty"));
    run(db, QStringLiteral("DELETE FROM qxrDupKey"));

    // One prepared statement for the full batches of keys, re-bound each time; on SQLite its own
    // statement, a key at a time.
    std::unique_ptr<SqliteStatement> raw;
    if (SqliteStatement::available())
        raw = std::make_unique<SqliteStatement>(insertKeysSql(1));
    QSqlQuery full(db);
    if (!raw && !full.prepare(insertKeysSql(kRowsPerInsert)))
        SqlErrors::raise(full.lastError());
    QList<Key> pending;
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
            if (c != code) {
                finishCustomer();
                code = c;
                name = row[1].toString();
                numbers = {row[2].toString(), row[3].toString()};
            }
            if (!row[4].isNull() || !row[5].isNull())
                numbers << row[4].toString() << row[5].toString();
        }
        finishCustomer();
        if (customers < kCustomersPerRead)
            break;
        last = code;
    }
    for (qsizetype from = 0; from < pending.size(); from += kRowsPerInsert)
        insertKeys(db, pending.mid(from, kRowsPerInsert));
    return done;
}

QList<DuplicateCandidate> likelyDuplicates(QSqlDatabase db, const QString &name, const QStringList &phones,
                                           const QString &excludeCode, bool insideTransaction)
{
    catchUp(db, insideTransaction);
    const QList<Key> keys = keysOf(QString(), name, phones);
    QMap<QString, DuplicateCandidate> found;
    for (const Key &k : keys) {
        QString sql = QStringLiteral("SELECT c.CustId, c.CustName, c.Telephone, c.MainTelephone, c.SUser "
                                     "FROM qxrDupKey k JOIN tblCustomers c ON c.CustId = k.CustID "
                                     "WHERE k.KeyKind = ? AND k.KeyValue = ?");
        QVariantList binds{k.kind, k.value};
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
            addReason(*it, reasonOf(k.kind, k.value));
        }
    }
    return found.values();
}

QList<DuplicateGroup> groups(QSqlDatabase db, const OwnerFilter &owner)
{
    catchUp(db);
    QVariantList binds;
    QString outer, inner;
    if (!owner.isEmpty()) {
        const QVariant user = owner.params.value(QStringLiteral(":SUser"));
        inner = QStringLiteral(" AND c2.SUser = ?");
        outer = QStringLiteral(" AND c.SUser = ?");
        binds << user << user;
    }
    QSqlQuery q = run(db, QStringLiteral("SELECT k.KeyKind, k.KeyValue, c.CustId, c.CustName, c.Telephone, c.MainTelephone, c.SUser "
                                         "FROM qxrDupKey k JOIN tblCustomers c ON c.CustId = k.CustID "
                                         "WHERE EXISTS (SELECT 1 FROM qxrDupKey k2 JOIN tblCustomers c2 ON c2.CustId = k2.CustID "
                                         "WHERE k2.KeyKind = k.KeyKind AND k2.KeyValue = k.KeyValue AND k2.CustID <> k.CustID%1)%2 "
                                         "ORDER BY c.CustId, k.KeyKind, k.KeyValue")
                              .arg(inner, outer),
                      binds);

    QMap<QString, DuplicateCandidate> members;
    QHash<QString, QString> parent;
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
        if (a != b)
            parent.insert(std::max(a, b), std::min(a, b));
    }

    QMap<QString, DuplicateGroup> byRoot; // ordered by the smallest code of the group
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        byRoot[root(it.key())].members << it.value();
    return byRoot.values();
}

} // namespace DuplicateIndex
