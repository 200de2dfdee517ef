#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Writing a large number of rows at once (demo data) without paying per row for what can be
// built once afterwards: the secondary indexes of the loaded tables are dropped and made again
// from their own definitions (a sort instead of a million random inserts), and the row triggers
// of derived tables are suspended while their owners fill those tables in one pass. On SQLite
// the connection also gets a large page cache and a rollback journal for the load (a WAL would
// receive every page once more and then copy it into the file); both go back afterwards.
//
// Sequence: construct outside the transaction, suspend() inside it, write the rows,
// restoreIndexes() / restoreTriggers() before the commit. What is suspended is suspended inside
// the transaction only: other connections never see the database without it, and a rollback
// brings it all back. Throws DbError.
class BulkLoad
{
public:
    struct Trigger {
        QString table, name;
    };

    // tuneConnection false: only suspends (a writer inside its transaction already, whose
    // connection settings cannot change there any more). cacheKiB: the page cache of the load.
    explicit BulkLoad(bool tuneConnection = true, int cacheKiB = 262144);
    ~BulkLoad(); // the connection's own settings again
    BulkLoad(const BulkLoad &) = delete;
    BulkLoad &operator=(const BulkLoad &) = delete;

    // Drops the secondary (not unique) indexes of these tables and suspends these triggers.
    void suspend(const QStringList &tables, const QList<Trigger> &triggers);
    // Makes the dropped indexes of these tables again (all of them when empty), reporting progress.
    void restoreIndexes(const QStringList &tables = {});
    void restoreTriggers();

private:
    bool m_sqlite = true;
    bool m_tuned = true;
    int m_cacheSize = 0;
    QString m_journal;
    QList<QPair<QString, QString>> m_indexes;  // table, CREATE INDEX statement
    QList<QPair<Trigger, QString>> m_triggers; // SQLite: the CREATE TRIGGER statement
};
