#pragma once
#include "db/BulkLoad.h"
#include "security/OwnerFilter.h"

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class SqlDialect;

// A customer that shares a key with another record, and why.
struct DuplicateCandidate {
    QString custId;
    QString custName;
    QString telephone;
    QString mainTelephone;
    QString owner;        // SUser
    QStringList reasons;  // "名称相同", "电话相同：1012345678"
};

// A set of customers linked by shared keys (A and B by name, B and C by a number: one group).
struct DuplicateGroup {
    QList<DuplicateCandidate> members; // by code
};

// The duplicate keys of the customers (qxrDupKey), kept by the program. Every lookup first
// brings the keys of customers marked as changed (qxrDupDirty, set by triggers) up to date, so
// rows written by another workstation, an import or an older program are found too.
//
// insideTransaction: the caller holds an open transaction on db (an import, a merge); the keys
// are then written in it instead of in transactions of their own.
namespace DuplicateIndex {

// Brings the keys of every marked customer up to date; returns how many were done. A long one
// (the first after the schema step, or after a bulk load that bypassed the program) reports
// its progress through WorkProgress.
int catchUp(QSqlDatabase db, bool insideTransaction = false);

// Bulk loads (demo data): the triggers that mark customers row by row, to be suspended
// (BulkLoad) while the rows go in. rebuildAll() then makes the keys of every customer from
// nothing, as marking all of them and catching up would, in one pass inside the caller's
// transaction, and leaves no marks. Returns the customers done. Throws DbError.
QList<BulkLoad::Trigger> rowTriggers(const SqlDialect &dialect);
qint64 rebuildAll(QSqlDatabase db);

// One key of a customer: kind "N" (name) or "P" (a number) and the normalised value.
struct Key {
    QString custId;
    QString kind;
    QString value;
};
// The keys of a customer with this name and these number fields, as the catch-up makes them.
QList<Key> keysOf(const QString &custId, const QString &name, const QStringList &phones);

// For a writer of many customers at once (an import), after a catch-up: the stored customers
// holding any of the keys, as (index into keys, candidate with that key's reason). The stored
// keys are read into memory once when made (throws DbError); a find looks up only the
// customers it names.
class Holders
{
public:
    explicit Holders(QSqlDatabase db);
    QList<std::pair<int, DuplicateCandidate>> find(const QList<Key> &keys);

private:
    QSqlDatabase m_db;
    QMultiHash<QString, QString> m_holders;        // kind + '\x1f' + value -> code
    QHash<QString, DuplicateCandidate> m_customers; // the holders found so far, by code
    std::optional<QSqlQuery> m_details;
};
// The same writer, inside its transaction, once the customers `codes` are stored: writes their
// keys (all of them, from keysOf) and takes their marks, so no look-up builds them again. The
// index ends as a catch-up would leave it.
void storeKeys(QSqlDatabase db, const QList<Key> &keys, const QStringList &codes);

// The customers that share the normalised name or a normalised number with the given values,
// except excludeCode (the customer itself when it is stored already). Every customer counts,
// whoever owns it, as for the code check "查重". Throws DbError.
QList<DuplicateCandidate> likelyDuplicates(QSqlDatabase db, const QString &name, const QStringList &phones,
                                           const QString &excludeCode = QString(), bool insideTransaction = false);

// Every group of two or more customers that the owner filter lets the user see.
QList<DuplicateGroup> groups(QSqlDatabase db, const OwnerFilter &owner);

// The reason texts.
QString nameReason();                        // "名称相同"
QString phoneReason(const QString &number);  // "电话相同：" + number

} // namespace DuplicateIndex
