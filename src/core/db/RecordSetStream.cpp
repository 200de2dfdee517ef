// Reading every row of a set once, in its order, for an export or a print: one forward-only
// statement on the embedded engine (cells taken from SQLite as they come, texts handed on as
// UTF-8), chunks by keyset on the server (each chunk read whole before its rows are handed on,
// so that whatever runs while they are written may use the connection).
#include "RecordSet.h"
#include "Database.h"
#include "DbError.h"
#include "LookupCache.h"
#include "RecordSetSqlite.h"
#include "SqlDialect.h"

#include <sqlite3.h>
#include <string>
#include <unordered_map>

namespace {

// Names kept per looked-up column by the bytes of their code; beyond that they are looked up
// each time (a column full of codes the list does not know).
constexpr size_t MaxNames = 65536;

// What a column of the set is made of while streaming.
struct ColumnPlan {
    int position = -1;        // statement column holding it: a data column or a large table's name
    ColType type = ColType::Text;
    bool typed = false;
    bool text = false;        // a text cell of it is the value as it is
    bool lookup = false;
    int keyColumn = -1;       // a name from a small list: the set column of its code
    std::shared_ptr<const QHash<QString, QVariant>> map;
    // Code bytes -> whether the name is a text, and that text.
    mutable std::unordered_map<std::string, std::pair<bool, QByteArray>> names;
};

// A name beside a code: read with the rows (a large table's, when the statement holds it) or
// from the map of a small list by the code in keyColumn.
void planLookup(ColumnPlan &p, const LookupDef &def, int keyColumn)
{
    p.lookup = true;
    if (p.position >= 0)
        return;
    p.keyColumn = keyColumn;
    try {
        p.map = LookupCache::instance().map(def.sourceTable, def.codeColumn, def.nameColumn);
    } catch (const DbError &e) {
        qWarning("lookup %s: %s", qPrintable(def.displayName), qPrintable(e.message()));
    }
}

bool validText(const char *p, int bytes)
{
    // A leading byte-order mark might not come back from the conversion to a QString.
    if (bytes >= 3 && uchar(p[0]) == 0xEF && uchar(p[1]) == 0xBB && uchar(p[2]) == 0xBF)
        return false;
    for (int i = 0; i < bytes; ++i)
        if (uchar(p[i]) >= 0x80)
            return QByteArrayView(p + i, bytes - i).isValidUtf8();
    return true;
}

// Rows of the set itself: held in memory, the one being edited, the one being inserted.
class SetRow final : public RecordSet::StreamRow
{
public:
    SetRow(const RecordSet *rs, const QList<int> &columns) : m_rs(rs), m_columns(columns) {}
    QVariant value(int i) const override { return m_rs->value(row, m_columns.at(i)); }
    int row = 0;

private:
    const RecordSet *m_rs;
    const QList<int> &m_columns;
};

// Rows read by a statement, cells from one of the two sources below.
class PlannedRow : public RecordSet::StreamRow
{
public:
    PlannedRow(const std::vector<ColumnPlan> &plan, const QList<int> &columns) : m_plan(plan), m_columns(columns) {}
    QVariant value(int i) const override { return valueOf(m_columns.at(i)); }

protected:
    virtual QVariant cell(int position, const ColumnPlan &p) const = 0;
    QVariant valueOf(int column) const
    {
        const ColumnPlan &p = m_plan[size_t(column)];
        if (p.position >= 0)
            return cell(p.position, p);
        if (!p.lookup || p.keyColumn < 0 || !p.map)
            return QVariant();
        const QVariant code = valueOf(p.keyColumn);
        return code.isNull() ? QVariant() : p.map->value(code.toString());
    }
    const std::vector<ColumnPlan> &m_plan;
    const QList<int> &m_columns;
};

class SqliteRow final : public PlannedRow
{
public:
    SqliteRow(sqlite3_stmt *st, const std::vector<ColumnPlan> &plan, const QList<int> &columns)
        : PlannedRow(plan, columns), m_st(st)
    {
    }
    bool utf8(int i, QByteArrayView *text) const override
    {
        const int column = m_columns.at(i);
        const ColumnPlan &p = m_plan[size_t(column)];
        if (p.position >= 0)
            return p.text && textAt(p.position, text);
        if (!p.lookup || p.keyColumn < 0 || !p.map)
            return false;
        const ColumnPlan &key = m_plan[size_t(p.keyColumn)];
        if (key.position < 0 || sqlite3_column_type(m_st, key.position) != SQLITE_TEXT)
            return false;
        const char *code = reinterpret_cast<const char *>(sqlite3_column_text(m_st, key.position));
        const std::string bytes(code, size_t(sqlite3_column_bytes(m_st, key.position)));
        auto it = p.names.find(bytes);
        if (it == p.names.end()) {
            const QVariant name = valueOf(column);
            std::pair<bool, QByteArray> entry(name.metaType().id() == QMetaType::QString, QByteArray());
            if (entry.first)
                entry.second = name.toString().toUtf8();
            if (p.names.size() >= MaxNames) {
                *text = (m_scratch = entry.second);
                return entry.first;
            }
            it = p.names.emplace(bytes, std::move(entry)).first;
        }
        *text = it->second.second;
        return it->second.first;
    }

private:
    QVariant cell(int position, const ColumnPlan &p) const override
    {
        return RecordSetSqlite::cell(m_st, position, p.type, p.typed);
    }
    bool textAt(int position, QByteArrayView *text) const
    {
        if (sqlite3_column_type(m_st, position) != SQLITE_TEXT)
            return false;
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, position));
        const int bytes = sqlite3_column_bytes(m_st, position);
        if (!validText(p, bytes))
            return false;
        *text = QByteArrayView(p, bytes);
        return true;
    }
    sqlite3_stmt *m_st;
    mutable QByteArray m_scratch;
};

class ChunkRow final : public PlannedRow
{
public:
    ChunkRow(const RecordSetCells &cells, const std::vector<ColumnPlan> &plan, const QList<int> &columns)
        : PlannedRow(plan, columns), m_cells(cells)
    {
    }
    int row = 0;

private:
    QVariant cell(int position, const ColumnPlan &) const override { return m_cells.at(row, position); }
    const RecordSetCells &m_cells;
};

} // namespace

// The statement columns for these set columns: each data column of a table under its own name
// (a statement's columns all, by their place: its names may be any alias), a name from a large
// table by a subselect as the windows read it, the codes of names from small lists; with the
// order's terms after them (qxr_t0...) when terms is given, which gets the statement column of
// the first. position: per set column, its statement column.
QString RecordSet::streamColumns(const QList<int> &wanted, QList<int> *position, int *terms) const
{
    const SqlDialect &d = Database::dialect();
    const bool statement = !m_select.isEmpty();
    const QString outer = statement ? QStringLiteral("qxr_q") : m_table->name;
    *position = QList<int>(m_columns.size(), -1);
    QStringList what;
    int next = 0;
    if (statement) {
        what << QStringLiteral("qxr_q.*");
        next = m_dataCount;
    }
    QList<int> pending = wanted;
    QList<bool> seen(m_columns.size(), false);
    while (!pending.isEmpty()) {
        const int c = pending.takeFirst();
        if (c < 0 || c >= m_columns.size() || seen[c])
            continue;
        seen[c] = true;
        if (c < m_dataCount) {
            if (statement) {
                (*position)[c] = c;
            } else {
                (*position)[c] = next++;
                what << outer + QLatin1Char('.') + d.ident(m_columns[c].name);
            }
            continue;
        }
        const Lookup &l = m_lookups[m_columns[c].lookup];
        if (m_windowed && l.windowColumn >= 0) {
            const TableDef *t = Schema::table(l.def.sourceTable);
            (*position)[c] = next++;
            what << QStringLiteral("(SELECT qxr_s.%1 FROM %2 qxr_s WHERE qxr_s.%3 = %4.%5 LIMIT 1) AS qxr_l%6")
                        .arg(d.ident(t->canonicalName(l.def.nameColumn)), t->name,
                             d.ident(t->canonicalName(l.def.codeColumn)), outer, d.ident(m_columns[l.keyIndex].name))
                        .arg(c);
        } else if (l.keyIndex >= 0) {
            pending << l.keyIndex;
        }
    }
    if (what.isEmpty()) { // no column of the set asked for: a row still has to come back
        what << QStringLiteral("1 AS qxr_one");
        next = 1;
    }
    if (terms) {
        *terms = next;
        for (int i = 0; i < m_terms.size(); ++i)
            what << QStringLiteral("%1 AS qxr_t%2").arg(m_terms[i].expr).arg(i);
    }
    return what.join(QStringLiteral(", "));
}

namespace {

// Per set column, what streaming needs to give its values.
std::vector<ColumnPlan> planOf(int columns, const QList<int> &position, const std::function<void(int, ColumnPlan &)> &fill)
{
    std::vector<ColumnPlan> plan;
    plan.resize(size_t(columns));
    for (int c = 0; c < columns; ++c) {
        plan[size_t(c)].position = position.value(c, -1);
        fill(c, plan[size_t(c)]);
    }
    return plan;
}

} // namespace

bool RecordSet::streamRows(const QList<int> &columns, const std::function<bool(const StreamRow &)> &visit) const
{
    if (!m_windowed) {
        SetRow row(this, columns);
        for (row.row = 0; row.row < m_rowCount; ++row.row)
            if (!visit(row))
                return false;
        return true;
    }
    bool done = false;
    const bool finished = streamSqlite(columns, visit, &done) || (!done && streamChunks(columns, visit));
    if (!finished)
        return false;
    // The row being inserted is not stored yet: it comes last, as in the set.
    if (m_extraRow >= 0) {
        SetRow row(this, columns);
        row.row = m_extraRow;
        return visit(row);
    }
    return true;
}

// *done false: not the embedded engine, nothing read.
bool RecordSet::streamSqlite(const QList<int> &columns, const std::function<bool(const StreamRow &)> &visit,
                             bool *done) const
{
    sqlite3 *db = RecordSetSqlite::handle();
    *done = db != nullptr;
    if (!db)
        return false;
    QList<int> position;
    const QString what = streamColumns(columns, &position, nullptr);
    const std::vector<ColumnPlan> plan = planOf(int(m_columns.size()), position, [this](int c, ColumnPlan &p) {
        const Column &col = m_columns[c];
        if (c < m_dataCount) {
            p.type = col.type;
            p.typed = col.typed;
        } else {
            const Lookup &l = m_lookups[col.lookup];
            planLookup(p, l.def, l.keyIndex);
        }
        // Helper columns (a name from a large table) keep the engine's own values, as in a window.
        p.text = !p.typed || p.type == ColType::Text || p.type == ColType::Memo;
    });
    QVariantMap params;
    const QString sql = baseStatement(&params, what, {}) + QStringLiteral(" ORDER BY ") + orderClause(false);
    const RecordSetSqlite::Statement st = RecordSetSqlite::prepare(db, sql, params);
    SqliteRow row(st.get(), plan, columns);
    SetRow pending(this, columns);
    int rc;
    for (int r = 0; (rc = sqlite3_step(st.get())) == SQLITE_ROW; ++r) {
        const bool edited = r == m_current && m_state == State::Edit;
        pending.row = r;
        if (!visit(edited ? static_cast<const StreamRow &>(pending) : row))
            return false;
    }
    if (rc != SQLITE_DONE)
        RecordSetSqlite::fail(db);
    return true;
}

bool RecordSet::streamChunks(const QList<int> &columns, const std::function<bool(const StreamRow &)> &visit) const
{
    QList<int> position;
    int statementColumns = 0;
    const QString what = streamColumns(columns, &position, &statementColumns);
    const std::vector<ColumnPlan> plan = planOf(int(m_columns.size()), position, [this](int c, ColumnPlan &p) {
        if (c < m_dataCount)
            return;
        const Lookup &l = m_lookups[m_columns[c].lookup];
        planLookup(p, l.def, l.keyIndex);
    });
    // Each statement seeks by the index of the order, but costs the server a round of planning
    // and the driver a prepared statement: 5,000 rows a time read 100,000 in a third of the time
    // 800 a time took.
    const int chunk = windowRows() * 25;
    QList<QVariant> last;
    SetRow pending(this, columns);
    for (int first = 0;; first += chunk) {
        QVariantMap params;
        QVariantMap extra;
        QStringList where;
        if (first > 0)
            where << comparison(last, true, &extra, QStringLiteral("qxr_a"));
        const QString sql = baseStatement(&params, what, where) + QStringLiteral(" ORDER BY ") + orderClause(false)
                            + QStringLiteral(" LIMIT %1").arg(chunk);
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            params.insert(it.key(), it.value());
        QStringList names;
        RecordSetCells cells;
        readRows(sql, params, chunk, &names, &cells, false);
        if (cells.columnCount() < statementColumns + m_terms.size())
            throw DbError(QStringLiteral("数据集 %1 的列与语句不符").arg(objectName()));
        ChunkRow row(cells, plan, columns);
        for (row.row = 0; row.row < cells.rowCount(); ++row.row) {
            const int r = first + row.row;
            const bool edited = r == m_current && m_state == State::Edit;
            pending.row = r;
            if (!visit(edited ? static_cast<const StreamRow &>(pending) : row))
                return false;
        }
        if (cells.rowCount() < chunk)
            return true;
        // The next chunk starts after the last row by the values of the order's terms, as the
        // engine gave them.
        last.clear();
        for (int i = 0; i < m_terms.size(); ++i)
            last << cells.at(cells.rowCount() - 1, statementColumns + i);
    }
}
