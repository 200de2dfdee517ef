#pragma once
#include "db/BulkLoad.h"
#include "security/OwnerFilter.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class SqlDialect;
class QSqlDatabase;

// One table of our own, qxrSearch, holds per customer, contact, operation and salesperson the
// columns the search box looks at (code, name, phones, e-mail, address) and the pinyin of the
// name. Triggers on the four tables keep the raw columns current whoever writes (an editor, an
// import, another workstation, a hand-made statement) and mark the pinyin stale (NULL) when the
// name changes; the program fills stale pinyin (catchUp) because the engines cannot
// transliterate. Indexed by FTS5 with the trigram tokenizer on SQLite and by pg_trgm on
// PostgreSQL where the extension can be created; without it the search scans.
//
// The index is meant for every contains-query over these columns, not only the search box:
// a list filtering 客户名称 can take the codes from qxrSearch (kind 'C', column name) and check
// the column itself on the few rows that come back.
namespace SearchIndex {

enum class Kind { Customer, Contact, Operation, Salesperson };
QList<Kind> allKinds();
QString kindCaption(Kind kind);  // "客户", "联系人", "业务", "业务员"
QString kindRight(Kind kind);    // the right of the kind's list: 301, 302, 304, 303
QChar kindLetter(Kind kind);     // as stored in qxrSearch.kind
bool kindHasOwner(Kind kind);    // under the owner rule (salespeople are not)

struct Hit {
    Kind kind = Kind::Customer;
    QString code;
    QString name;
    QString phone;
    QString email;
    QString address;
};

struct Query {
    QString text;
    QList<Kind> kinds = allKinds(); // the kinds the user may open
    OwnerFilter owner;              // ListRowOwnerFilter() of the user
    int perKind = 8;
};

// The statements a search runs, one per kind, in order (for benchmarks and for reading plans).
struct Statement {
    Kind kind = Kind::Customer;
    QString sql;
    QVariantMap params;
};
QList<Statement> plan(const Query &query);

// Hits grouped by kind in the order of query.kinds, at most perKind of each. Text of one or
// two characters (too short for a trigram) is looked for by scanning, which stops as soon as
// each kind has its hits. Throws DbError.
QList<Hit> search(const Query &query);

// Fills the pinyin of stale rows, at most maxRows of them (all when negative), in batches of
// one transaction each; returns how many rows it filled. Cheap when nothing is stale (one
// lookup in a partial index). Throws DbError.
int catchUp(int maxRows = -1);
// Rows waiting for their pinyin.
int staleCount();

// Bulk loads (demo data): the triggers that feed the table row by row and its full-text
// indexes, to be suspended (BulkLoad) while the rows go in. fillAfterBulkLoad(), run while they
// are suspended, then adds in one pass the rows they would have added, with the ids they would
// have given and the pinyin the catch-up would have written, and rebuilds the full-text indexes.
// Returns the rows added. Throws DbError.
QList<BulkLoad::Trigger> rowTriggers(const SqlDialect &dialect);
qint64 fillAfterBulkLoad();
// SQLite, a writer of many rows of one kind (an import) with that kind's insert trigger
// suspended: adds in one statement the rows the trigger would have added for the rows of the
// kind's table after rowid afterRowid, numbered on in the order of their rowids, pinyin left
// stale for the catch-up. The full-text indexes are fed by their own triggers as they are for
// the trigger's rows. Returns the rows added. Throws DbError.
qint64 addRowsAfter(Kind kind, qint64 afterRowid);

// How the open database indexes the search: "FTS5 trigram", "pg_trgm" or "scan".
QString indexKind();

// For statements of our own over qxrSearch (IndexedContains): the row ids a kind owns on SQLite
// (low and high, both excluded) and the expression PostgreSQL's trigram index is built on.
QPair<qint64, qint64> idRange(Kind kind);
QString documentExpr();

// The schema step that makes the table, its index and triggers and fills it from the data
// already there (pinyin left stale). Run inside the migration's transaction.
QStringList schemaStatements(const SqlDialect &dialect);
// What dropping the schema must remove besides the tables.
QStringList dropStatements(const SqlDialect &dialect);
QStringList ownTables(); // in the order they are to be dropped

} // namespace SearchIndex
