#pragma once
#include "SearchIndex.h"

#include <QString>
#include <QVariantMap>

// "Column contains the user's text" for the name and address columns that qxrSearch copies,
// answered through the search box's index instead of a scan of the list's table. The condition
// selects the row's code from qxrSearch, where the index narrows the candidates and the copy of
// the column is checked with the very LIKE/ILIKE the scan would use, so the rows are exactly the
// scan's: the copies are written by triggers in the writing transaction, the index follows them
// the same way, and rows whose short-text words the catch-up has not written yet are checked
// from the copy directly. Where the index cannot answer (no index, text too short for it or not
// held by the word index) the condition is the scan itself.
namespace IndexedContains {

enum class Field { Name, Address };

struct Condition {
    QString where;       // a term to AND with the others of a filter
    QVariantMap params;  // the user's text, always bound
    QString path;        // how it is answered: "FTS5 trigram", "words", "pg_trgm" or "scan"
};

// codeExpr and columnExpr as written in the list's statement (the kind's code column and the
// column copied as field). paramKey names the LIKE pattern as the caller binds it (":Text" or
// "Text"); further parameters get names made from it. The text is trimmed by the caller.
Condition build(SearchIndex::Kind kind, Field field, const QString &codeExpr, const QString &columnExpr,
                const QString &paramKey, const QString &text);

// The plain scan the condition stands for (also what build() gives without an index).
Condition scan(const QString &columnExpr, const QString &paramKey, const QString &text);

} // namespace IndexedContains
