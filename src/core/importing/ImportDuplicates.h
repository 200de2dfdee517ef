#pragma once
#include "duplicates/DuplicateIndex.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

// The likely duplicates among imported customers, by the keys the editors check on saving a new
// customer: each row is compared with the stored customers and with the rows of the file before
// it (as if they had been saved one by one). A likely duplicate is imported all the same and
// listed with its reason, "可能重复：C001 某某公司（名称相同）".
//
// The rows' keys also go into the duplicate index in bulk, inside the import's transaction, so
// the first look-up after a large import does not build them one customer at a time.
class ImportDuplicates
{
public:
    // Brings the index up to date first (its own transactions; throws DbError).
    explicit ImportDuplicates(QSqlDatabase db);

    // A row that passed its checks, with its values as stored; `stored` when it is being stored.
    void add(qint64 line, const QString &code, const QString &name, const QStringList &phones,
             const QStringList &cells, bool stored);
    // Compares the rows added since the last call with the stored customers (their keys read
    // into memory at the first call; one statement per few hundred customers found for their
    // details); called every few hundred rows and at the end. Throws DbError.
    void resolve();
    qsizetype unresolved() const { return m_pending.size(); }
    // Inside the import's transaction, once the stored rows added so far are in the table.
    void store();

    struct Notice {
        qint64 line = 0;
        QString reason; // "可能重复：…"
        QStringList cells;
    };
    // By line.
    QList<Notice> notices() const;

private:
    struct Match {
        QString code, name;
        qint64 line = 0; // a row of the file, 0 for a stored customer
        QStringList reasons;
    };
    struct Row {
        qint64 line = 0;
        QStringList cells;
        QList<Match> matches;
    };
    struct Pending {
        qint64 line = 0;
        QStringList cells;
        QList<DuplicateIndex::Key> keys;
    };
    struct First {
        qint64 line = 0;
        QString code, name;
    };
    void note(qint64 line, const QStringList &cells, const Match &match);

    QSqlDatabase m_db;
    std::unique_ptr<DuplicateIndex::Holders> m_holders; // made with the first rows to compare
    QList<Pending> m_pending;             // rows not yet compared with the stored customers
    QList<DuplicateIndex::Key> m_toStore; // keys of stored rows not yet written
    QStringList m_storedCodes;            // their customers
    QHash<QString, First> m_firstOfKey;   // kind + value -> the first row of the file holding it
    QSet<QString> m_codes;                // every code of the file's rows
    QHash<qint64, Row> m_flagged;         // line -> what it may duplicate
};
