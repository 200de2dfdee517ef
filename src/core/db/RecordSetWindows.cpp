// A large RecordSet held as windows of rows: its order made unique by the key, the count from
// the engine, rows read by keyset from a neighbouring window or by offset from the nearer end,
// and positions of keys computed by counting the rows before them.
#include "RecordSet.h"
#include "Database.h"
#include "DbError.h"
#include "LookupCache.h"
#include "SqlDialect.h"
#include "Schema.h"

#include <QRegularExpression>

namespace {

// -2 marks a setting not yet read: windowThreshold and windowRows fill these from the environment
// on first use, unless setWindowing has set them first.
int g_threshold = -2;
int g_windowRows = -2;

// A few hundred rows per window and a couple of dozen windows: a screenful, some scrolling
// back and forth, and the current row's window, whatever the table's size.
int g_maxWindows = 24;

// Gives the variable's integer value, or fallback when it is unset or not a whole number, since ok
// stays false then.
int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// The terms of an ORDER BY: commas outside brackets and quotes.
QStringList splitTerms(const QString &order)
{
    // Example: "a, f(b, c) DESC, 'x,y'" gives "a", " f(b, c) DESC" and " 'x,y'". Terms keep their
    // spaces; buildOrderTerms trims them and skips empty ones.
    QStringList out;
    int depth = 0;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QChar ch = order.at(i);
        // Inside a quote only the same quote character ends it, so commas and brackets there are
        // part of the term.
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`')) {
            quote = ch;
        } else if (ch == QLatin1Char('(')) {
            ++depth;
        } else if (ch == QLatin1Char(')')) {
            --depth;
        } else if (ch == QLatin1Char(',') && depth == 0) {
            out << order.mid(start, i - start);
            start = i + 1;
        }
    }
    // The text after the last comma is always added, so an empty order yields a single empty term.
    out << order.mid(start);
    return out;
}

// A SQL NULL and a null QString both count as no value here; an empty but non-null string is a
// value.
bool isNothing(const QVariant &v)
{
    return v.isNull() || (v.metaType().id() == QMetaType::QString && static_cast<const QString *>(v.constData())->isNull());
}

// Rows in the opposite order (a window read from the end of the set).
RecordSetCells reversedRows(const RecordSetCells &cells)
{
    // Builds new column-wise storage, copying each column from its last row to its first: rows a,
    // b, c come out as c, b, a.
    std::vector<RecordSetCells::Column> columns;
    const int rows = cells.rowCount();
    for (int c = 0; c < cells.columnCount(); ++c) {
        RecordSetCells::Column col;
        col.values.reserve(rows);
        for (int r = rows - 1; r >= 0; --r)
            col.values.append(cells.at(r, c));
        columns.push_back(std::move(col));
    }
    return RecordSetCells(std::move(columns), rows);
}

} // namespace

// The threshold is kept as given; a window holds at least one row and at least two windows are
// kept.
void RecordSet::setWindowing(int threshold, int windowRows, int held)
{
    g_threshold = threshold;
    g_windowRows = qMax(1, windowRows);
    g_maxWindows = qMax(2, held);
}

// Read once from QXR_WINDOW_THRESHOLD, 5000 when unset, then kept.
int RecordSet::windowThreshold()
{
    if (g_threshold == -2)
        g_threshold = envInt("QXR_WINDOW_THRESHOLD", 5000);
    return g_threshold;
}

int RecordSet::windowRows()
{
    // Read once from QXR_WINDOW_ROWS, 200 when unset, and never below one.
    if (g_windowRows == -2)
        g_windowRows = qMax(1, envInt("QXR_WINDOW_ROWS", 200));
    return g_windowRows;
}

// A windowed set reports the parsed terms with the key appended, not the order text it was given.
QString RecordSet::effectiveOrder() const
{
    return m_windowed ? orderClause(false) : m_orderBy;
}

// Splits m_orderBy into terms, then appends key columns so the order is total; a window's rows and
// every keyset comparison depend on these terms.
void RecordSet::buildOrderTerms()
{
    // The NULLS clause is stripped before the direction: "name DESC NULLS LAST" gives nulls 2,
    // descending and the expression "name".
    static const QRegularExpression nullsAt(QStringLiteral("\\s+NULLS\\s+(FIRST|LAST)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression direction(QStringLiteral("\\s+(ASC|DESC)\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const SqlDialect &d = Database::dialect();
    m_terms.clear();
    for (QString text : splitTerms(m_orderBy)) {
        text = text.trimmed();
        if (text.isEmpty())
            continue;
        OrderTerm t;
        QRegularExpressionMatch m = nullsAt.match(text);
        if (m.hasMatch()) {
            // nulls is 1 for FIRST, 2 for LAST and stays 0 when the engine's default placement
            // applies.
            t.nulls = m.captured(1).compare(QLatin1String("FIRST"), Qt::CaseInsensitive) == 0 ? 1 : 2;
            text.truncate(m.capturedStart());
        }
        m = direction.match(text);
        if (m.hasMatch()) {
            t.descending = m.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
            text.truncate(m.capturedStart());
        }
        t.expr = text.trimmed();
        // One pair of surrounding quotes, backticks or brackets is dropped only to find the
        // column; the expression keeps its quoting. The size check leaves a two-character text as
        // it is.
        QString bare = t.expr;
        if (bare.size() > 2 && ((bare.startsWith(QLatin1Char('"')) && bare.endsWith(QLatin1Char('"')))
                                || (bare.startsWith(QLatin1Char('`')) && bare.endsWith(QLatin1Char('`')))
                                || (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))))
            bare = bare.mid(1, bare.size() - 2);
        const int c = fieldIndex(bare);
        // Only data columns get a column number; an expression or a lookup gets -1.
        t.column = c >= 0 && c < m_dataCount ? c : -1;
        m_terms << t;
    }
    // The key last, so that every row has one place and windows never overlap; an autonumber
    // in the order already gives every row its place.
    const int autoNumber = m_table ? fieldIndex(m_table->autoNumberColumn()) : -1;
    // An autonumber term with no explicit NULLS placement already orders every row uniquely, so no
    // key columns are appended.
    bool unique = false;
    for (const OrderTerm &t : std::as_const(m_terms))
        unique = unique || (autoNumber >= 0 && t.column == autoNumber && t.nulls == 0);
    // Each key column not already present as a plain term is appended, in the first term's
    // direction.
    for (const QString &k : unique ? QStringList() : keyColumns()) {
        const int c = fieldIndex(k);
        bool present = false;
        for (const OrderTerm &t : std::as_const(m_terms))
            present = present || (t.column == c && t.nulls == 0);
        // In the direction of the first term, so that one index read one way serves.
        if (!present)
            m_terms << OrderTerm{d.ident(m_columns[c].name), !m_terms.isEmpty() && m_terms.first().descending, 0, c};
    }
    // True only when every term is a data column: term values can then be taken from cells already
    // held, and window() may continue from a neighbouring window by keyset.
    m_keysetTerms = true;
    for (const OrderTerm &t : std::as_const(m_terms))
        m_keysetTerms = m_keysetTerms && t.column >= 0;
}

// Returns false, leaving the set unwindowed, when any key column is not a data column; names is
// not used.
bool RecordSet::startWindowed(const QStringList &names, int rowCount)
{
    Q_UNUSED(names);
    for (const QString &k : keyColumns()) {
        const int c = fieldIndex(k);
        if (c < 0 || c >= m_dataCount)
            return false;
    }
    // The terms are built before the set is marked windowed and before lookups are joined.
    buildOrderTerms();
    m_windowed = true;
    // The count the load has just taken: a second one costs as much again under a filter.
    m_rowCount = rowCount;
    joinLargeLookups();
    return true;
}

// Lookups into tables that grow with the business (customers, contacts) are answered per window;
// the small reference lists stay maps. A few thousand rows at most are looked at to tell.
void RecordSet::joinLargeLookups()
{
    // Each source table is measured once, by its lowercased name, however many lookups use it.
    QHash<QString, bool> large;
    // Window columns are numbered after the data columns in m_lookups order, the same order in
    // which window() appends the subselects.
    int next = m_dataCount;
    for (Lookup &l : m_lookups) {
        l.windowColumn = -1;
        if (l.keyIndex < 0 || l.keyIndex >= m_dataCount)
            continue;
        const QString source = l.def.sourceTable.toLower();
        if (!large.contains(source)) {
            const TableDef *t = Schema::table(l.def.sourceTable);
            bool big = false;
            // A table unknown to the schema is never treated as large.
            if (t) {
                QStringList names;
                RecordSetCells cells;
                // The inner LIMIT keeps the count from scanning a whole table: with a threshold of
                // 5000, at most 5001 rows are counted, and 5001 means large.
                readRows(QStringLiteral("SELECT COUNT(*) AS qxr_n FROM (SELECT 1 AS qxr_one FROM %1 LIMIT %2) qxr_c")
                             .arg(t->name)
                             .arg(windowThreshold() + 1),
                         {}, 1, &names, &cells, false);
                big = cells.rowCount() > 0 && cells.at(0, 0).toLongLong() > windowThreshold();
            }
            large.insert(source, big);
        }
        if (large.value(source))
            l.windowColumn = next++;
    }
}

// Reads one name by its code. Gives null for an unknown table, a missing code, a failed query
// (after a warning) or no match; otherwise converts the value to the name column's type when that
// column is known.
QVariant RecordSet::lookupOne(const Lookup &l, const QVariant &code) const
{
    const TableDef *t = Schema::table(l.def.sourceTable);
    if (!t || isNothing(code))
        return QVariant();
    const SqlDialect &d = Database::dialect();
    QStringList names;
    RecordSetCells cells;
    try {
        readRows(QStringLiteral("SELECT %1 AS qxr_v FROM %2 WHERE %3 = :qxr_code LIMIT 1")
                     .arg(d.ident(t->canonicalName(l.def.nameColumn)), t->name, d.ident(t->canonicalName(l.def.codeColumn))),
                 {{QStringLiteral("qxr_code"), code}}, 1, &names, &cells, false);
    } catch (const DbError &e) {
        qWarning("lookup %s: %s", qPrintable(l.def.displayName), qPrintable(e.message()));
        return QVariant();
    }
    if (cells.rowCount() == 0)
        return QVariant();
    const ColumnDef *name = t->column(l.def.nameColumn);
    const QVariant v = cells.at(0, 0);
    return name && !v.isNull() ? SqlDialect::fromDb(v, name->type) : v;
}

// reversed flips each term's direction and any explicit NULLS placement, so reading backwards
// mirrors the order exactly: "a DESC NULLS FIRST" becomes "a NULLS LAST".
QString RecordSet::orderClause(bool reversed) const
{
    QStringList parts;
    for (const OrderTerm &t : m_terms) {
        QString s = t.expr;
        if (t.descending != reversed)
            s += QStringLiteral(" DESC");
        if (t.nulls != 0)
            s += ((t.nulls == 1) != reversed) ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
        parts << s;
    }
    return parts.join(QStringLiteral(", "));
}

// Rows before (or after) the row whose order values are `values`, optionally with that row.
// Where NULLs sort decides the conditions on NULL: the embedded engine puts them first going
// up, the server last.
QString RecordSet::comparison(const QList<QVariant> &values, bool after, QVariantMap *params,
                              const QString &prefix, bool orEqual) const
{
    // The embedded engine sorts NULL as the smallest value, the server as the largest.
    const bool nullsLeast = !Database::dialect().isPostgres();
    QStringList ors;
    QStringList equal;
    int n = 0;
    // Every bound value gets a fresh name, prefix plus a counter shared across all conditions; the
    // caller merges params into its own.
    const auto bind = [&](const QVariant &v) {
        const QString name = prefix + QString::number(n++);
        params->insert(name, v);
        return QLatin1Char(':') + name;
    };
    // Expands a row comparison: for each term, equality on the earlier terms AND a strict test on
    // this one. Terms (a, k) ascending on SQLite, values (5, 9), after: "(a > :p0) OR (a = :p1 AND
    // k > :p2)".
    for (int i = 0; i < m_terms.size() && i < values.size(); ++i) {
        const OrderTerm &t = m_terms[i];
        const QVariant &v = values[i];
        // An explicit placement wins; otherwise NULLs come first when ascending on SQLite and when
        // descending on the server.
        const bool nullsFirst = t.nulls != 0 ? t.nulls == 1 : (nullsLeast ? !t.descending : t.descending);
        QString cmp;
        // After a NULL that sorts first, only non-NULL values lie beyond in this term; when NULLs
        // sort last, nothing lies strictly beyond, so this term adds no alternative.
        if (isNothing(v)) {
            if (after == nullsFirst)
                cmp = t.expr + QStringLiteral(" IS NOT NULL");
        } else {
            const QString op = (after != t.descending) ? QStringLiteral(">") : QStringLiteral("<");
            cmp = t.expr + QLatin1Char(' ') + op + QLatin1Char(' ') + bind(v);
            // When NULLs sort on the far side of the value, rows with NULL in this term also lie
            // beyond it.
            if (after != nullsFirst)
                cmp = QLatin1Char('(') + cmp + QStringLiteral(" OR ") + t.expr + QStringLiteral(" IS NULL)");
        }
        if (!cmp.isEmpty())
            ors << (QStringList(equal) << cmp).join(QStringLiteral(" AND "));
        // The equalities build up term by term for the next terms' alternatives and for orEqual.
        equal << (isNothing(v) ? t.expr + QStringLiteral(" IS NULL") : t.expr + QStringLiteral(" = ") + bind(v));
    }
    // orEqual also admits the row itself, as findWindowed needs when its search starts at the
    // given row.
    if (orEqual)
        ors << equal.join(QStringLiteral(" AND "));
    // With no terms or no values the condition matches no row.
    if (ors.isEmpty())
        return QStringLiteral("1 = 0");
    QString where = QLatin1Char('(') + ors.join(QStringLiteral(") OR (")) + QLatin1Char(')');
    // The same bound on the first term alone as well: an OR over several terms hides the range
    // from the engine, which would then walk the index from its start.
    if (!m_terms.isEmpty() && !values.isEmpty() && !isNothing(values.first())) {
        const OrderTerm &t = m_terms.first();
        const bool nullsFirst = t.nulls != 0 ? t.nulls == 1 : (nullsLeast ? !t.descending : t.descending);
        // The extra bound is added only when NULLs lie behind the value, so no row beyond has NULL
        // in the first term. In the example above, "a >= :p3 AND" is prefixed.
        if (after == nullsFirst) {
            const QString op = (after != t.descending) ? QStringLiteral(">=") : QStringLiteral("<=");
            where = t.expr + QLatin1Char(' ') + op + QLatin1Char(' ') + bind(values.first()) + QStringLiteral(" AND ") + where;
        }
    }
    return where;
}

// One COUNT under the set's filter and parameters; zero when no row comes back.
int RecordSet::countRows() const
{
    QVariantMap params;
    const QString sql = baseStatement(&params, QStringLiteral("COUNT(*) AS qxr_n"), {});
    QStringList names;
    RecordSetCells cells;
    readRows(sql, params, 1, &names, &cells, false);
    return cells.rowCount() > 0 ? int(cells.at(0, 0).toLongLong()) : 0;
}

// Reads the order terms' values for the row with this key, as the engine gives them. found is
// false when no row under the filter has the key. Typed key values are converted for the engine
// first.
QList<QVariant> RecordSet::termValuesOfKey(const QList<QVariant> &key, bool *found) const
{
    const SqlDialect &d = Database::dialect();
    QVariantMap params;
    QStringList what;
    for (int i = 0; i < m_terms.size(); ++i)
        what << QStringLiteral("%1 AS qxr_t%2").arg(m_terms[i].expr).arg(i);
    QStringList where;
    for (int i = 0; i < keyColumns().size() && i < key.size(); ++i) {
        const int c = fieldIndex(keyColumns()[i]);
        const QString ident = d.ident(m_columns[c].name);
        if (isNothing(key[i])) {
            where << ident + QStringLiteral(" IS NULL");
        } else {
            where << QStringLiteral("%1 = :qxr_k%2").arg(ident).arg(i);
            params.insert(QStringLiteral("qxr_k%1").arg(i), m_columns[c].typed ? d.toDb(key[i], m_columns[c].type) : key[i]);
        }
    }
    QVariantMap all;
    const QString sql = baseStatement(&all, what.join(QStringLiteral(", ")), {where.join(QStringLiteral(" AND "))})
                        + QStringLiteral(" LIMIT 1");
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        all.insert(it.key(), it.value());
    QStringList names;
    RecordSetCells cells;
    readRows(sql, all, 1, &names, &cells, false);
    *found = cells.rowCount() > 0;
    QList<QVariant> values;
    if (*found)
        for (int c = 0; c < cells.columnCount(); ++c)
            values << cells.at(0, c);
    return values;
}

// When every term is a data column the values come from the held cells, converted as window()
// converts them, with no query; otherwise they are read by the row's key.
QList<QVariant> RecordSet::termValuesOfRow(int row) const
{
    if (!m_keysetTerms) {
        bool found = false;
        return termValuesOfKey(keyOf(row), &found);
    }
    const SqlDialect &d = Database::dialect();
    QList<QVariant> values;
    for (const OrderTerm &t : m_terms)
        values << (m_columns[t.column].typed ? d.toDb(stored(row, t.column), m_columns[t.column].type)
                                             : stored(row, t.column));
    return values;
}

// A row's position is the number of rows before it in the order under the filter: 42 rows before
// means row 42. Gives -1 when the key is not found.
int RecordSet::positionOfKey(const QList<QVariant> &key) const
{
    bool found = false;
    const QList<QVariant> values = termValuesOfKey(key, &found);
    if (!found)
        return -1;
    QVariantMap params;
    QVariantMap extra;
    const QString before = comparison(values, false, &extra, QStringLiteral("qxr_b"));
    const QString sql = baseStatement(&params, QStringLiteral("COUNT(*) AS qxr_n"), {before});
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        params.insert(it.key(), it.value());
    QStringList names;
    RecordSetCells cells;
    readRows(sql, params, 1, &names, &cells, false);
    return cells.rowCount() > 0 ? int(cells.at(0, 0).toLongLong()) : -1;
}

// Looks only at the row being inserted and the windows already held, with no query: a match at
// local row r of window w is row w * size + r.
int RecordSet::cachedRowOfKey(const QList<QVariant> &key) const
{
    QList<int> columns;
    for (const QString &k : keyColumns())
        columns << fieldIndex(k);
    const auto matches = [&](const RecordSetCells &cells, int r) {
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant &v = cells.ref(r, columns[i]);
            // Two missing values match each other; otherwise the values must be equal.
            if (isNothing(v) != isNothing(key.value(i)) || (!isNothing(v) && v != key.value(i)))
                return false;
        }
        return true;
    };
    if (m_extraRow >= 0 && matches(m_extra, 0))
        return m_extraRow;
    const int size = windowRows();
    for (const auto &[w, cells] : m_windows)
        for (int r = 0; r < cells.rowCount(); ++r)
            if (matches(cells, r))
                return w * size + r;
    return -1;
}

// A held window is moved to the end of the use list, the most recently used; otherwise the window
// is read, possibly evicting others.
const RecordSetCells *RecordSet::window(int w) const
{
    const auto it = m_windows.find(w);
    if (it != m_windows.end()) {
        if (m_windowUse.isEmpty() || m_windowUse.constLast() != w) {
            m_windowUse.removeOne(w);
            m_windowUse.append(w);
        }
        return &it->second;
    }
    const int size = windowRows();
    // The row being inserted is counted in m_rowCount but is not in the database.
    const int stored = m_extraRow >= 0 ? m_rowCount - 1 : m_rowCount;
    const int first = w * size;
    // Null beyond the stored rows. The last window may be short: size 200, 450 stored, window 2
    // starts at 400 with 50 rows.
    if (w < 0 || first >= stored)
        return nullptr;
    const int count = qMin(first + size, stored) - first;

    QVariantMap params;
    QVariantMap extra;
    QStringList where;
    QString order;
    QString tail = QStringLiteral(" LIMIT %1").arg(count);
    bool reversed = false;
    const auto before = m_windows.find(w - 1);
    const auto after = m_windows.find(w + 1);
    const SqlDialect &d = Database::dialect();
    const auto valuesAt = [&](const RecordSetCells &cells, int r) {
        QList<QVariant> values;
        for (const OrderTerm &t : m_terms)
            values << (m_columns[t.column].typed ? d.toDb(cells.at(r, t.column), m_columns[t.column].type)
                                                 : cells.at(r, t.column)); // a sum, a count: as the engine gave it
        return values;
    };
    // Scrolling goes on from a neighbour through the index; a jump counts from the nearer end.
    if (m_keysetTerms && before != m_windows.end() && before->second.rowCount() == size) {
        where << comparison(valuesAt(before->second, size - 1), true, &extra, QStringLiteral("qxr_a"));
    } else if (m_keysetTerms && after != m_windows.end() && after->second.rowCount() > 0) {
        where << comparison(valuesAt(after->second, 0), false, &extra, QStringLiteral("qxr_a"));
        reversed = true;
    } else if (first > stored / 2) {
        reversed = true;
        tail += QStringLiteral(" OFFSET %1").arg(stored - first - count);
    } else if (first > 0) {
        tail += QStringLiteral(" OFFSET %1").arg(first);
    }
    QString what;
    QStringList joined;
    // Names from large tables are read with the rows, one subselect per lookup whose windowColumn
    // was set.
    for (const Lookup &l : m_lookups) {
        if (l.windowColumn < 0)
            continue;
        const TableDef *t = Schema::table(l.def.sourceTable);
        const QString outer = m_select.isEmpty() ? m_table->name : QStringLiteral("qxr_q");
        joined << QStringLiteral("(SELECT qxr_s.%1 FROM %2 qxr_s WHERE qxr_s.%3 = %4.%5 LIMIT 1) AS qxr_l%6")
                      .arg(d.ident(t->canonicalName(l.def.nameColumn)), t->name, d.ident(t->canonicalName(l.def.codeColumn)),
                           outer, d.ident(m_columns[l.keyIndex].name))
                      .arg(l.windowColumn);
    }
    // With subselects the table's columns are listed explicitly so that the names follow them;
    // otherwise what stays empty and is passed to baseStatement as it is.
    if (!joined.isEmpty()) {
        QStringList cols;
        if (m_select.isEmpty()) {
            for (const ColumnDef &c : m_table->columns)
                cols << m_table->name + QLatin1Char('.') + d.ident(c.name);
        } else {
            cols << QStringLiteral("qxr_q.*");
        }
        what = (cols + joined).join(QStringLiteral(", "));
    }
    QString sql = baseStatement(&params, what, where) + QStringLiteral(" ORDER BY ") + orderClause(reversed) + tail;
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        params.insert(it.key(), it.value());
    QStringList names;
    RecordSetCells cells;
    try {
        // A failed read gives null after a warning instead of throwing, so windowedCell returns
        // empty values for that window.
        readRows(sql, params, count, &names, &cells, false);
    } catch (const DbError &e) {
        qWarning("window %d of %s: %s", w, qPrintable(objectName()), qPrintable(e.message()));
        return nullptr;
    }
    // A result with fewer columns than the set's data columns is not kept.
    if (cells.columnCount() < m_dataCount)
        return nullptr;
    if (reversed)
        cells = reversedRows(cells);

    // Room for it: the least recently used windows go, never the current row's.
    const int pinned = m_current >= 0 && m_current != m_extraRow ? m_current / size : -1;
    // Evicts from the front of the use list, the least recently used, until there is room; i only
    // moves past the pinned window, so the loop ends if only that one remains.
    for (int i = 0; int(m_windows.size()) >= g_maxWindows && i < m_windowUse.size();) {
        const int old = m_windowUse.at(i);
        if (old == pinned) {
            ++i;
            continue;
        }
        m_windows.erase(old);
        m_windowUse.removeAt(i);
    }
    m_windowUse.append(w);
    return &m_windows.emplace(w, std::move(cells)).first->second;
}

// The row being inserted comes from m_extra; any other cell comes from its window, and is null
// when the window cannot be read or is short.
QVariant RecordSet::windowedCell(int row, int column) const
{
    if (row == m_extraRow)
        return m_extra.at(0, column);
    const int size = windowRows();
    const RecordSetCells *cells = window(row / size);
    const int local = row % size;
    if (!cells || local >= cells->rowCount() || column >= cells->columnCount())
        return QVariant();
    return cells->at(local, column);
}

// Writes into the held copy only. window() returns a const pointer, hence the cast; when the
// window cannot be read, the value is dropped.
void RecordSet::setStored(int row, int column, const QVariant &value)
{
    if (!m_windowed) {
        m_cells.set(row, column, value);
        return;
    }
    if (row == m_extraRow) {
        m_extra.set(0, column, value);
        return;
    }
    const int size = windowRows();
    if (const RecordSetCells *cells = window(row / size); cells && row % size < cells->rowCount())
        const_cast<RecordSetCells *>(cells)->set(row % size, column, value);
}

// When windowed, the new row is held alone in m_extra at index m_rowCount, one past the last
// stored row; m_rowCount is not changed here.
void RecordSet::appendStoredRow()
{
    if (!m_windowed) {
        m_cells.appendRow();
        return;
    }
    m_extra.reset(m_dataCount);
    m_extra.appendRow();
    m_extraRow = m_rowCount;
}

// Removing the row being inserted only drops m_extra; any other removal invalidates every held
// window.
void RecordSet::removeStoredRow(int row)
{
    if (!m_windowed) {
        m_cells.removeRow(row);
        return;
    }
    if (row == m_extraRow) {
        m_extraRow = -1;
        m_extra = RecordSetCells();
        return;
    }
    // Every row after it moves up: the windows no longer start where they did.
    dropWindows();
}

// Windows and their use list are cleared together so the list never names a window that is gone.
void RecordSet::dropWindows()
{
    m_windows.clear();
    m_windowUse.clear();
}

// After a stored change: the count again, and the row at its place in the order.
void RecordSet::relocate(const QList<QVariant> &key, int oldRow)
{
    // The whole model is reset, since both the count and every position may have changed.
    beginResetModel();
    dropWindows();
    m_extraRow = -1;
    m_extra = RecordSetCells();
    int row = -1;
    try {
        m_rowCount = countRows();
        row = positionOfKey(key);
    } catch (const DbError &e) {
        qWarning("%s: %s", qPrintable(objectName()), qPrintable(e.message()));
    }
    // Falls back to the old row clamped to the new count (old row 10 with 8 rows gives 7), or -1
    // for an empty set.
    m_current = row >= 0 ? row : (m_rowCount == 0 ? -1 : qBound(0, oldRow, m_rowCount - 1));
    holdCurrent();
    endResetModel();
    if (m_current != oldRow)
        emit currentRowChanged(m_current, oldRow);
}

// Finds the first row at or after from, in the set's order, whose column equals wanted. It reads
// that row's key and then counts its position; -1 when none.
int RecordSet::findWindowed(int column, const QVariant &wanted, int from) const
{
    const SqlDialect &d = Database::dialect();
    const int stored = m_extraRow >= 0 ? m_rowCount - 1 : m_rowCount;
    // Starting at or past the stored rows finds nothing; the row being inserted is never searched.
    if (from >= stored)
        return -1;
    QVariantMap params;
    QVariantMap extra;
    QStringList where;
    const QString ident = d.ident(m_columns[column].name);
    if (isNothing(wanted)) {
        where << ident + QStringLiteral(" IS NULL");
    } else {
        where << ident + QStringLiteral(" = :qxr_f");
        extra.insert(QStringLiteral("qxr_f"), m_columns[column].typed ? d.toDb(wanted, m_columns[column].type) : wanted);
    }
    // The bound starts at from's own row, which orEqual keeps included.
    if (from > 0)
        where << comparison(termValuesOfRow(from), true, &extra, QStringLiteral("qxr_s"), true);
    QStringList what;
    for (int i = 0; i < keyColumns().size(); ++i)
        what << d.ident(m_columns[fieldIndex(keyColumns()[i])].name);
    const QString sql = baseStatement(&params, what.join(QStringLiteral(", ")), where) + QStringLiteral(" ORDER BY ")
                        + orderClause(false) + QStringLiteral(" LIMIT 1");
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        params.insert(it.key(), it.value());
    QStringList names;
    RecordSetCells cells;
    readRows(sql, params, 1, &names, &cells, false);
    if (cells.rowCount() == 0)
        return -1;
    QList<QVariant> key;
    for (int c = 0; c < cells.columnCount(); ++c)
        key << cells.at(0, c);
    return positionOfKey(key);
}

// Counts rows per distinct value combination under the set's filter, ordered by the given
// directions. Each group's values are converted to the columns' types, and its count is the column
// after them.
QList<RecordSet::Group> RecordSet::groupCounts(const QStringList &columns, const QList<bool> &descending) const
{
    const SqlDialect &d = Database::dialect();
    QList<Group> groups;
    if (!m_active || columns.isEmpty())
        return groups;
    QStringList what;
    QStringList by;
    QStringList order;
    QList<int> fields;
    for (int i = 0; i < columns.size(); ++i) {
        const int c = fieldIndex(columns[i]);
        if (c < 0 || c >= m_dataCount)
            throw DbError(QStringLiteral("数据集 %1 没有字段 %2").arg(objectName(), columns[i]));
        fields << c;
        const QString ident = d.ident(m_columns[c].name);
        what << QStringLiteral("%1 AS qxr_g%2").arg(ident).arg(i);
        by << ident;
        order << ident + (descending.value(i) ? QStringLiteral(" DESC") : QString());
    }
    what << QStringLiteral("COUNT(*) AS qxr_n");
    QVariantMap params;
    const QString sql = baseStatement(&params, what.join(QStringLiteral(", ")), {}) + QStringLiteral(" GROUP BY ")
                        + by.join(QStringLiteral(", ")) + QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    QStringList names;
    RecordSetCells cells;
    // 64 is passed to readRows as the expected row count.
    readRows(sql, params, 64, &names, &cells, false);
    for (int r = 0; r < cells.rowCount(); ++r) {
        Group g;
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = cells.at(r, i);
            g.values << (m_columns[fields[i]].typed && !v.isNull() ? SqlDialect::fromDb(v, m_columns[fields[i]].type) : v);
        }
        g.count = int(cells.at(r, fields.size()).toLongLong());
        groups << g;
    }
    return groups;
}

// Answers from the small-list map of a lookup column; data columns, missing codes and failures to
// load the map give null.
QVariant RecordSet::lookupFor(int column, const QVariant &code) const
{
    if (column < m_dataCount || column >= m_columns.size() || isNothing(code))
        return QVariant();
    const Lookup &l = m_lookups[m_columns[column].lookup];
    try {
        return LookupCache::instance().map(l.def.sourceTable, l.def.codeColumn, l.def.nameColumn)->value(code.toString());
    } catch (const DbError &) {
        return QVariant();
    }
}

// -1 for data columns and out-of-range columns; otherwise the set column holding the lookup's
// code.
int RecordSet::lookupKeyColumn(int column) const
{
    if (column < m_dataCount || column >= m_columns.size())
        return -1;
    return m_lookups[m_columns[column].lookup].keyIndex;
}

// Gives every row's values of the named data columns. An unwindowed set reads its memory; a
// windowed one runs a single query in the set's order, which reads only what is stored in the
// database.
QList<QList<QVariant>> RecordSet::columnValues(const QStringList &columns) const
{
    QList<int> fields;
    for (const QString &name : columns) {
        const int c = fieldIndex(name);
        if (c < 0 || c >= m_dataCount)
            throw DbError(QStringLiteral("数据集 %1 没有字段 %2").arg(objectName(), name));
        fields << c;
    }
    QList<QList<QVariant>> out(fields.size());
    if (!m_windowed) {
        for (int i = 0; i < fields.size(); ++i) {
            out[i].reserve(m_rowCount);
            for (int r = 0; r < m_rowCount; ++r)
                out[i] << stored(r, fields[i]);
        }
        return out;
    }
    const SqlDialect &d = Database::dialect();
    QStringList what;
    for (int c : std::as_const(fields))
        what << d.ident(m_columns[c].name);
    QVariantMap params;
    const QString sql = baseStatement(&params, what.join(QStringLiteral(", ")), {}) + QStringLiteral(" ORDER BY ")
                        + orderClause(false);
    QStringList names;
    RecordSetCells cells;
    // m_rowCount is passed to readRows as the expected row count.
    readRows(sql, params, m_rowCount, &names, &cells, false);
    for (int i = 0; i < fields.size() && i < cells.columnCount(); ++i) {
        out[i].reserve(cells.rowCount());
        for (int r = 0; r < cells.rowCount(); ++r)
            out[i] << cells.at(r, i);
    }
    return out;
}
