/*
 * Presents a RecordSet either as a sorted flat list or as a tree of group rows above data rows.
 * rebuild() derives everything from the set: m_order maps a shown position to a source row,
 * m_position does the reverse, and m_groups, m_top, m_leafFirst and m_leafId hold the group tree.
 * For a set held in memory, sorting and grouping are computed here from per-row keys. For a
 * windowed set, the ORDER BY goes to the engine through applyEngineOrder and the groups come from
 * its groupCounts. Source signals bracket each change with beginSourceChange and endSourceChange,
 * so every rebuild happens inside a model reset; indexes carry 0 for top-level items and group id
 * + 1 for children of that group.
 */
#include "GridModel.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/RecordSet.h"

#include <QCollator>
#include <QDate>
#include <QFont>
#include <QHash>
#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace {

QCollator &textCollator()
{
    // Chinese collation puts names in pinyin order; numeric mode sorts "C9" before "C10".
    static QCollator c = [] {
        QCollator col(QLocale(QLocale::Chinese, QLocale::China));
        col.setNumericMode(true);
        col.setCaseSensitivity(Qt::CaseInsensitive);
        return col;
    }();
    // Built once on first use and shared by sortKeys and the windowed group ordering, so both rank
    // text the same way.
    return c;
}

bool isNumeric(ColType t)
{
    // These types are the ones right-aligned and exported as numbers; Bool also sorts numerically
    // in sortKeys but is not listed here.
    return t == ColType::Number || t == ColType::Money || t == ColType::Integer || t == ColType::AutoNumber;
}

// One sort key per row. Text becomes the rank of the string among the column's distinct values
// (collation keys made once per distinct value), so the row sort compares plain numbers and
// equal ranks mean equal texts.
std::vector<double> sortKeys(const RecordSet *rs, int field)
{
    const int n = rs->recordCount();
    std::vector<double> keys(size_t(n), 0.0);
    const ColType type = rs->fieldType(field);
    // Null numbers and invalid dates get minus infinity, so they sort first going up and last
    // going down.
    constexpr double none = -std::numeric_limits<double>::infinity();
    if (type == ColType::Date) {
        for (int r = 0; r < n; ++r) {
            const QVariant v = rs->value(r, field);
            const QDate d = v.toDate();
            // Julian day numbers keep date order as plain doubles.
            keys[size_t(r)] = d.isValid() ? double(d.toJulianDay()) : none;
        }
        return keys;
    }
    if (isNumeric(type) || type == ColType::Bool) {
        for (int r = 0; r < n; ++r) {
            const QVariant v = rs->value(r, field);
            keys[size_t(r)] = v.isNull() ? none : v.toDouble();
        }
        return keys;
    }
    // Each distinct string gets an id in order of first appearance, so a collation key is computed
    // once per distinct value rather than once per row.
    QHash<QString, int> ids;
    QList<QString> distinct;
    std::vector<int> idOf(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        const QString s = rs->value(r, field).toString();
        auto it = ids.constFind(s);
        int id;
        if (it == ids.constEnd()) {
            id = int(distinct.size());
            ids.insert(s, id);
            distinct.append(s);
        } else {
            id = *it;
        }
        idOf[size_t(r)] = id;
    }
    QList<QCollatorSortKey> collated;
    collated.reserve(distinct.size());
    const QCollator &col = textCollator();
    for (const QString &s : std::as_const(distinct))
        collated.append(col.sortKey(s));
    std::vector<int> perm(size_t(distinct.size()));
    std::iota(perm.begin(), perm.end(), 0);
    // Texts the collator calls equal, such as "abc" and "ABC" under case-insensitive comparison,
    // are split by plain QString order, so different texts never share a rank.
    std::sort(perm.begin(), perm.end(), [&](int a, int b) {
        const int c = collated[a].compare(collated[b]);
        return c != 0 ? c < 0 : distinct[a] < distinct[b];
    });
    // rank is indexed by id: for "C10" with id 0 and "C9" with id 1, numeric collation puts C9
    // first, so rank[1] = 0 and rank[0] = 1.
    std::vector<double> rank(perm.size());
    for (size_t i = 0; i < perm.size(); ++i)
        rank[size_t(perm[i])] = double(i);
    for (int r = 0; r < n; ++r)
        keys[size_t(r)] = rank[size_t(idOf[size_t(r)])];
    return keys;
}

// One sort level: one key per source row, and its direction.
struct Level {
    std::vector<double> keys;
    bool descending = false;
};

} // namespace

GridModel::GridModel(QObject *parent) : QAbstractItemModel(parent) {}

// Replaces the set and its columns inside a single reset, drops the connections to the previous
// set, and forgets sort, grouping and the captured base order, which belonged to the old set.
void GridModel::setSource(RecordSet *rs, const QList<GridColumn> &columns)
{
    beginResetModel();
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_rs = rs;
    m_columns = columns;
    m_groupCols.clear();
    m_sortCol = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_orderTaken = false;
    m_baseOrder.clear();
    if (rs) {
        // Every structural change of the set is bracketed: the about-to signals open a reset, and
        // the matching done signals rebuild and close it.
        auto begin = [this] { beginSourceChange(); };
        auto end = [this] { endSourceChange(); };
        m_connections << connect(rs, &QAbstractItemModel::modelAboutToBeReset, this, begin)
                      << connect(rs, &QAbstractItemModel::modelReset, this, end)
                      << connect(rs, &QAbstractItemModel::rowsAboutToBeInserted, this, begin)
                      << connect(rs, &QAbstractItemModel::rowsInserted, this, end)
                      << connect(rs, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin)
                      << connect(rs, &QAbstractItemModel::rowsRemoved, this, end)
                      << connect(rs, &QAbstractItemModel::layoutAboutToBeChanged, this, begin)
                      << connect(rs, &QAbstractItemModel::layoutChanged, this, end)
                      << connect(rs, &QObject::destroyed, this, [this] {
                             // Once the set is destroyed, every derived structure is emptied so
                             // the views show no rows.
                             beginResetModel();
                             m_order.clear();
                             m_position.clear();
                             m_groups.clear();
                             m_top.clear();
                             m_leafFirst.clear();
                             m_leafId.clear();
                             endResetModel();
                         });
        m_connections << connect(rs, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex &tl, const QModelIndex &br) {
                                     // Inside a bracketed change the coming rebuild refreshes
                                     // everything anyway, and an invalid index names no rows to
                                     // map.
                                     if (m_inSourceChange || !tl.isValid())
                                         return;
                                     const int last = int(m_columns.size()) - 1;
                                     // When the range spans more than 1001 rows, one layout change
                                     // replaces the per-row signals.
                                     if (br.row() - tl.row() > 1000) {
                                         // A whole column changed (a renamed reference entry): repaint.
                                         emit layoutAboutToBeChanged();
                                         emit layoutChanged();
                                         return;
                                     }
                                     // Each source row is mapped to where it is shown, and the
                                     // whole shown row from column 0 to the last column is
                                     // refreshed; rows with no shown index are skipped.
                                     for (int r = tl.row(); r <= br.row() && last >= 0; ++r) {
                                         const QModelIndex i = indexOfSourceRow(r);
                                         if (i.isValid())
                                             emit dataChanged(i, i.siblingAtColumn(last));
                                     }
                                 });
        // A stored change may move its row to another place or group; reorder once the
        // RecordSet has finished its own signalling.
        m_connections << connect(rs, &RecordSet::posted, this, [this] {
            // A set in windows has put the row in its place itself.
            if ((m_sortCol < 0 && m_groupCols.isEmpty()) || (m_rs && m_rs->isWindowed()))
                return;
            // The zero timer runs the rebuild after the set's current signalling; if a structural
            // change has begun meanwhile, that change rebuilds on its own.
            QTimer::singleShot(0, this, [this] {
                if (m_inSourceChange)
                    return;
                beginResetModel();
                rebuild();
                endResetModel();
            });
        });
    }
    rebuild();
    endResetModel();
}

int GridModel::columnOf(const QString &field) const
{
    // Matches field names case-insensitively; the first column showing the field wins, and -1
    // means none does.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void GridModel::setGrouping(const QList<int> &columns)
{
    // Out-of-range and repeated columns are dropped and the given order is kept: [1, 9, 0, 1] over
    // three columns gives [1, 0].
    QList<int> valid;
    for (int c : columns)
        if (c >= 0 && c < m_columns.size() && !valid.contains(c))
            valid << c;
    beginResetModel();
    m_groupCols = valid;
    // For a windowed set the engine order changes first, so the rebuild reads rows already in the
    // new order.
    applyEngineOrder();
    rebuild();
    endResetModel();
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    // A column past the end counts as no sort, and a negative column passes through as no sort
    // too.
    if (column >= m_columns.size())
        column = -1;
    beginResetModel();
    m_sortCol = column;
    m_sortOrder = order;
    applyEngineOrder();
    rebuild();
    endResetModel();
}

int GridModel::engineField(int column) const
{
    // Maps a shown column to the field the engine orders and groups by; -1 when the column shows
    // no field of the set.
    if (!m_rs || column < 0 || column >= m_fields.size() || m_fields[column] < 0)
        return -1;
    const int f = m_fields[column];
    // A name beside a code sorts and groups by its code.
    return m_rs->isLookupField(f) ? m_rs->lookupKeyColumn(f) : f;
}

// Builds the ORDER BY for a windowed set: grouping columns first, then the sort column, each field
// only once, then the base order's remaining terms. With base "name, id DESC", no grouping and a
// descending sort on amount, the result is the quoted amount with DESC, then "name DESC", then
// "id".
QString GridModel::engineOrder() const
{
    // With neither sorting nor grouping, the set goes back to its base order.
    if (m_groupCols.isEmpty() && m_sortCol < 0)
        return m_baseOrder;
    const SqlDialect &d = Database::dialect();
    QStringList terms;
    QList<int> used;
    const auto add = [&](int column, bool descending) {
        const int f = engineField(column);
        if (f < 0 || used.contains(f))
            return;
        used << f;
        terms << d.ident(m_rs->fieldName(f)) + (descending ? QStringLiteral(" DESC") : QString());
    };
    for (int g : std::as_const(m_groupCols))
        add(g, g == m_sortCol && m_sortOrder == Qt::DescendingOrder);
    if (m_sortCol >= 0)
        add(m_sortCol, m_sortOrder == Qt::DescendingOrder);
    // Rows equal in all of these keep the set's own order, as the stable sort in memory does,
    // read backwards when sorting down: one direction lets the engine walk one index.
    const bool down = m_sortCol >= 0 && m_sortOrder == Qt::DescendingOrder;
    QStringList usedNames;
    for (int f : std::as_const(used))
        usedNames << m_rs->fieldName(f).toLower();
    for (QString term : m_baseOrder.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        term = term.trimmed();
        // A base term is skipped when its first word, in lower case, names a field already used.
        if (usedNames.contains(term.section(QLatin1Char(' '), 0, 0).toLower()))
            continue; // already ordered by it

        if (down) {
            // Each term is reversed: DESC is dropped, ASC becomes DESC, and a bare term gets DESC.
            if (term.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive))
                term.chop(5);
            else if (term.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive))
                term = term.chopped(4) + QStringLiteral(" DESC");
            else
                term += QStringLiteral(" DESC");
        }
        terms << term;
    }
    return terms.join(QStringLiteral(", "));
}

void GridModel::takeBaseOrder()
{
    // Captured once per source; setSource clears m_orderTaken so the next set is read afresh.
    if (m_orderTaken)
        return;
    // Not what another view over the same set has ordered it by.
    m_baseOrder = m_rs->designOrder().isEmpty() ? m_rs->orderBy() : m_rs->designOrder();
    m_orderTaken = true;
}

bool GridModel::applyEngineOrder()
{
    // Only windowed sets are ordered by the engine; sets held in memory are sorted by rebuild.
    if (!m_rs || !m_rs->isWindowed())
        return false;
    // engineField reads m_fields, so it is refreshed here rather than trusting the last rebuild.
    for (int i = 0; i < m_columns.size(); ++i)
        m_fields[i] = m_rs->fieldIndex(m_columns[i].field);
    takeBaseOrder();
    const QString want = engineOrder();
    // When the set already has this order nothing is reloaded, and false is returned.
    if (m_rs->orderBy() == want)
        return false;
    // While set, beginSourceChange and endSourceChange ignore the set's signals, so signals raised
    // by setOrderBy open no second reset inside the caller's.
    m_applyingOrder = true;
    try {
        m_rs->setOrderBy(want);
    } catch (const DbError &e) {
        qWarning("grid order: %s", qPrintable(e.message()));
    }
    m_applyingOrder = false;
    return true;
}

void GridModel::beginSourceChange()
{
    // A nested begin, or one caused by this model's own order change, opens no second reset.
    if (m_inSourceChange || m_applyingOrder)
        return;
    m_inSourceChange = true;
    beginResetModel();
}

void GridModel::endSourceChange()
{
    if (!m_inSourceChange || m_applyingOrder)
        return;
    // A set that has just come to be held in windows takes the grid's order from the engine.
    // Only from the set's own order: when another view over the same set has ordered it, that
    // view's order stands, or the two would reorder the set after each other without end.
    if (m_rs)
        takeBaseOrder();
    // The deferred reorder runs only when the set is windowed, the grid is sorted or grouped, and
    // the set still shows its base order while engineOrder() asks for another.
    if (m_rs && m_rs->isWindowed() && (m_sortCol >= 0 || !m_groupCols.isEmpty()) && m_rs->orderBy() == m_baseOrder
        && m_rs->orderBy() != engineOrder())
        QTimer::singleShot(0, this, [this] {
            // Skipped while another change is under way; that change's endSourceChange checks
            // again.
            if (m_inSourceChange)
                return;
            beginResetModel();
            applyEngineOrder();
            rebuild();
            endResetModel();
        });
    // Rebuild and close the reset that beginSourceChange opened; m_inSourceChange is cleared in
    // between so later dataChanged signals are handled again.
    rebuild();
    m_inSourceChange = false;
    endResetModel();
}

// Recomputes all derived state from scratch, and callers wrap it in a model reset. Without a set,
// every field stays -1 and nothing is shown.
void GridModel::rebuild()
{
    m_order.clear();
    m_position.clear();
    m_groups.clear();
    m_top.clear();
    m_leafFirst.clear();
    m_leafId.clear();
    m_fields.fill(-1, m_columns.size());
    if (!m_rs)
        return;
    for (int i = 0; i < m_columns.size(); ++i)
        m_fields[i] = m_rs->fieldIndex(m_columns[i].field);
    const int n = m_rs->recordCount();
    m_order.resize(n);
    // Identity order to begin with; a windowed set keeps it because its rows already come in the
    // engine's order.
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_rs->isWindowed()) {
        rebuildWindowed();
        return;
    }

    std::vector<Level> levels;
    // Group levels go first, so levels[l] belongs to grouping level l, which the grouping pass
    // below relies on. A group column with no field gets all-zero keys and forms a single group.
    for (int g : std::as_const(m_groupCols))
        levels.push_back({m_fields[g] >= 0 ? sortKeys(m_rs, m_fields[g]) : std::vector<double>(size_t(n)),
                          g == m_sortCol && m_sortOrder == Qt::DescendingOrder});
    // The sort column adds a final level only when it is not itself a group level; a grouped sort
    // column just sets that level's direction.
    if (m_sortCol >= 0 && !m_groupCols.contains(m_sortCol) && m_fields[m_sortCol] >= 0)
        levels.push_back({sortKeys(m_rs, m_fields[m_sortCol]), m_sortOrder == Qt::DescendingOrder});
    if (!levels.empty()) {
        // Stable, so rows equal on every key keep their source order.
        std::stable_sort(m_order.begin(), m_order.end(), [&levels](int a, int b) {
            for (const Level &l : levels) {
                const double x = l.keys[size_t(a)], y = l.keys[size_t(b)];
                if (x != y)
                    return l.descending ? y < x : x < y;
            }
            return false;
        });
    }
    m_position.resize(n);
    // m_position is the inverse of m_order: m_position[m_order[p]] == p.
    for (int p = 0; p < n; ++p)
        m_position[m_order[p]] = p;
    if (m_groupCols.isEmpty())
        return;

    // One pass over the sorted rows: a new group starts at every level from the first whose key
    // differs from the previous row's.
    const int depthCount = int(m_groupCols.size());
    std::vector<int> open(size_t(depthCount), -1);
    // Example with two levels and sorted keys (1,1), (1,2), (2,2): row 0 opens groups 0 and 1; row
    // 1 differs at level 1 and opens group 2 under 0; row 2 differs at level 0 and opens 3 and 4.
    // m_leafFirst becomes [0, 1, 2] and m_leafId becomes [1, 2, 4].
    for (int p = 0; p < n; ++p) {
        const int row = m_order[p];
        int from = 0;
        if (p > 0) {
            const int prev = m_order[p - 1];
            from = depthCount;
            for (int l = 0; l < depthCount; ++l)
                if (levels[size_t(l)].keys[size_t(row)] != levels[size_t(l)].keys[size_t(prev)]) {
                    from = l;
                    break;
                }
        }
        for (int l = from; l < depthCount; ++l) {
            Group g;
            g.level = l;
            g.first = p;
            // open holds the current group of each level, and a new group hangs under the open
            // group one level up.
            g.parent = l == 0 ? -1 : open[size_t(l - 1)];
            const int id = int(m_groups.size());
            if (g.parent < 0) {
                g.rowInParent = int(m_top.size());
                m_top.append(id);
            } else {
                g.rowInParent = int(m_groups[g.parent].children.size());
                m_groups[g.parent].children.append(id);
            }
            m_groups.append(g);
            open[size_t(l)] = id;
            if (l == depthCount - 1) {
                m_leafFirst.append(p);
                m_leafId.append(id);
            }
        }
        // Every open group on the row's path counts it, so a group's count covers all the rows
        // below it.
        for (int l = 0; l < depthCount; ++l)
            ++m_groups[open[size_t(l)]].count;
    }
    for (Group &g : m_groups) {
        const int col = m_groupCols[g.level];
        // The group's value is shown from its first row, since all its rows share the key at that
        // level.
        const QString value = displayText(m_order[g.first], col);
        g.text = QStringLiteral("%1: %2 (%3)")
                     .arg(m_columns[col].caption, value.isEmpty() ? tr("(空)") : value)
                     .arg(g.count);
        // The key chains the parent's key, a 0x1f separator and field=value, so it names the group
        // by its path rather than by its id.
        g.key = (g.parent >= 0 ? m_groups[g.parent].key + QChar(0x1f) : QString()) + m_columns[col].field +
                QLatin1Char('=') + value;
    }
}

// Builds groups from the engine's per-group counts instead of reading every row. The rows arrive
// ordered by the grouping fields, so each counted group is a run of positions starting where the
// previous one ended.
void GridModel::rebuildWindowed()
{
    const int n = int(m_order.size());
    // No reordering in memory: position and source row are the same number.
    m_position = m_order;
    if (m_groupCols.isEmpty())
        return;
    QStringList names;
    QList<bool> descending;
    QList<int> fields;
    // A grouping column without a field is skipped here; the fallback below catches it through
    // fields.size().
    for (int g : std::as_const(m_groupCols)) {
        const int f = engineField(g);
        if (f < 0)
            continue;
        fields << f;
        names << m_rs->fieldName(f);
        descending << (g == m_sortCol && m_sortOrder == Qt::DescendingOrder);
    }
    QList<RecordSet::Group> counted;
    try {
        if (!names.isEmpty())
            counted = m_rs->groupCounts(names, descending);
    } catch (const DbError &e) {
        qWarning("grid groups: %s", qPrintable(e.message()));
    }
    // Groups that do not add up to the rows (a change since the count) would misplace rows: one
    // group per level then, holding them all.
    qint64 total = 0;
    for (const RecordSet::Group &g : std::as_const(counted))
        total += g.count;
    if (counted.isEmpty() || total != n || fields.size() != m_groupCols.size()) {
        RecordSet::Group all;
        // All values are null, so each level shows the empty placeholder and holds all n rows.
        all.values = QList<QVariant>(m_groupCols.size());
        all.count = n;
        counted = {all};
    }
    const int depthCount = int(m_groupCols.size());
    std::vector<int> open(size_t(depthCount), -1);
    QList<QVariant> previous;
    QList<QVariant> values; // per group: what it is sorted by when shown
    int p = 0;
    for (const RecordSet::Group &c : std::as_const(counted)) {
        int from = 0;
        // A group starts at the first level whose value differs from the previous counted group's;
        // isNull is compared as well, so a null and a value comparing equal to it still split.
        if (!previous.isEmpty()) {
            from = depthCount;
            for (int l = 0; l < depthCount; ++l)
                if (c.values.value(l) != previous.value(l) || c.values.value(l).isNull() != previous.value(l).isNull()) {
                    from = l;
                    break;
                }
        }
        previous = c.values;
        for (int l = from; l < depthCount; ++l) {
            Group g;
            g.level = l;
            g.first = p;
            g.parent = l == 0 ? -1 : open[size_t(l - 1)];
            const int id = int(m_groups.size());
            if (g.parent < 0) {
                g.rowInParent = int(m_top.size());
                m_top.append(id);
            } else {
                g.rowInParent = int(m_groups[g.parent].children.size());
                m_groups[g.parent].children.append(id);
            }
            const int col = m_groupCols[l];
            const int f = m_fields[col];
            // A lookup field shows the name found for its key and is sorted by that name; other
            // fields keep their raw value for sorting and show its formatted text.
            const QVariant raw = c.values.value(l);
            const bool named = f >= 0 && m_rs->isLookupField(f);
            const QString value = named ? m_rs->lookupFor(f, raw).toString() : formatValue(f, raw);
            // values gets one entry per group, in id order, which is how the comparator below
            // indexes it.
            values.append(named ? QVariant(value) : raw);
            g.text = value; // counted below
            g.key = (g.parent >= 0 ? m_groups[g.parent].key + QChar(0x1f) : QString()) + m_columns[col].field +
                    QLatin1Char('=') + value;
            m_groups.append(g);
            open[size_t(l)] = id;
            if (l == depthCount - 1) {
                m_leafFirst.append(p);
                m_leafId.append(id);
            }
        }
        // Every group on the path adds the counted rows, and p moves on to the next run.
        for (int l = 0; l < depthCount; ++l)
            m_groups[open[size_t(l)]].count += c.count;
        p += c.count;
    }
    // Groups are shown in the order a user reads (names by pinyin, numbers by value), whatever
    // order the engine keeps their rows in: each group keeps its range of rows.
    const QList<QVariant> &raw = values;
    // Orders sibling groups for display: nulls first, text by the shared collator on the shown
    // name, other values by QVariant::compare, with ties kept in id order. Only rowInParent
    // changes; first and m_leafFirst keep the engine's run order, which indexOfSourceRow searches.
    const auto shownBefore = [this, &raw](int a, int b) {
        const Group &x = m_groups[a];
        const int col = m_groupCols[x.level];
        const bool descending = col == m_sortCol && m_sortOrder == Qt::DescendingOrder;
        const QVariant &u = raw[a];
        const QVariant &v = raw[b];
        int c = 0;
        if (u.isNull() || v.isNull())
            c = u.isNull() == v.isNull() ? 0 : (u.isNull() ? -1 : 1);
        else if (u.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QString)
            c = textCollator().compare(x.text, m_groups[b].text);
        else
            c = QVariant::compare(u, v) == QPartialOrdering::Less ? -1 : (QVariant::compare(u, v) == QPartialOrdering::Greater ? 1 : 0);
        if (c == 0)
            return a < b;
        return descending ? c > 0 : c < 0;
    };
    std::stable_sort(m_top.begin(), m_top.end(), shownBefore);
    for (int i = 0; i < m_top.size(); ++i)
        m_groups[m_top[i]].rowInParent = i;
    for (Group &g : m_groups) {
        std::stable_sort(g.children.begin(), g.children.end(), shownBefore);
        for (int i = 0; i < g.children.size(); ++i)
            m_groups[g.children[i]].rowInParent = i;
    }
    // Caption and count are added only after sorting, because the comparator reads the bare value
    // in g.text.
    for (Group &g : m_groups) {
        const int col = m_groupCols[g.level];
        g.text = QStringLiteral("%1: %2 (%3)")
                     .arg(m_columns[col].caption, g.text.isEmpty() ? tr("(空)") : g.text)
                     .arg(g.count);
    }
}

int GridModel::sourceRowAt(int position) const
{
    // Positions out of range give -1.
    return position >= 0 && position < m_order.size() ? m_order[position] : -1;
}

QModelIndex GridModel::indexOfSourceRow(int sourceRow) const
{
    // Grouped, the leaf group holding position p is the last one whose first row is at or before
    // it: with m_leafFirst [0, 1, 2] and p = 1, upper_bound lands on entry 2, so entry 1 is used
    // and the row within that group is 1 - 1 = 0.
    if (sourceRow < 0 || sourceRow >= m_position.size())
        return {};
    const int p = m_position[sourceRow];
    if (m_groupCols.isEmpty())
        return createIndex(p, 0, quintptr(0));
    auto it = std::upper_bound(m_leafFirst.cbegin(), m_leafFirst.cend(), p);
    // No leaf group starts at or before p, which happens when there are no leaf groups.
    if (it == m_leafFirst.cbegin())
        return {};
    const int id = m_leafId[int(it - m_leafFirst.cbegin()) - 1];
    return createIndex(p - m_groups[id].first, 0, quintptr(id + 1));
}

// internalId 0 is a top-level item, which is a group whenever grouping is on. Otherwise the item
// is a child of group id - 1, and it is a group only when that parent sits above the leaf level.
int GridModel::groupIdOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || m_groupCols.isEmpty())
        return -1;
    const quintptr id = index.internalId();
    if (id == 0)
        return index.row() < m_top.size() ? m_top[index.row()] : -1;
    const int p = int(id) - 1;
    if (p >= m_groups.size())
        return -1;
    const Group &g = m_groups[p];
    if (g.level < m_groupCols.size() - 1 && index.row() < g.children.size())
        return g.children[index.row()];
    return -1;
}

// Data rows sit at the top when ungrouped, and otherwise only under a leaf group, at its first
// position plus the row.
int GridModel::sourceRowOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const quintptr id = index.internalId();
    if (m_groupCols.isEmpty())
        return id == 0 ? sourceRowAt(index.row()) : -1;
    if (id == 0 || int(id) - 1 >= m_groups.size())
        return -1;
    const Group &g = m_groups[int(id) - 1];
    if (g.level != m_groupCols.size() - 1 || index.row() >= g.count)
        return -1;
    return m_order[g.first + index.row()];
}

bool GridModel::isGroupRow(const QModelIndex &index) const
{
    return groupIdOf(index) >= 0;
}

int GridModel::depth(const QModelIndex &index) const
{
    const int g = groupIdOf(index);
    if (g >= 0)
        return m_groups[g].level;
    // A data row's depth is the number of grouping levels, so 0 when ungrouped; an invalid index
    // is 0 too.
    return index.isValid() ? int(m_groupCols.size()) : 0;
}

QModelIndexList GridModel::groupIndexes() const
{
    QModelIndexList list;
    list.reserve(m_groups.size());
    // One column-0 index per group in id order, so each parent comes before its children.
    for (const Group &g : m_groups)
        list << createIndex(g.rowInParent, 0, quintptr(g.parent + 1));
    return list;
}

bool GridModel::validData(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.column() < m_columns.size();
}

QModelIndex GridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= m_columns.size())
        return {};
    if (!parent.isValid()) {
        // At the top there are either all the rows or the top-level groups.
        const int rows = m_groupCols.isEmpty() ? int(m_order.size()) : int(m_top.size());
        return row < rows ? createIndex(row, column, quintptr(0)) : QModelIndex();
    }
    if (parent.column() != 0)
        return {};
    const int g = groupIdOf(parent);
    // rowCount bounds the row by the group's children or data rows, so no index past the end is
    // made.
    if (g < 0 || row >= rowCount(parent))
        return {};
    // The child's internal id names its parent group, and the row says which child it is.
    return createIndex(row, column, quintptr(g + 1));
}

QModelIndex GridModel::parent(const QModelIndex &child) const
{
    // Top-level items, and ids outside the current groups, have no parent.
    if (!child.isValid() || child.internalId() == 0 || int(child.internalId()) - 1 >= m_groups.size())
        return {};
    const Group &g = m_groups[int(child.internalId()) - 1];
    return createIndex(g.rowInParent, 0, quintptr(g.parent + 1));
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_groupCols.isEmpty() ? int(m_order.size()) : int(m_top.size());
    if (parent.column() != 0)
        return 0;
    const int g = groupIdOf(parent);
    if (g < 0)
        return 0;
    const Group &gr = m_groups[g];
    // A group above the leaf level holds its child groups; a leaf group holds its count of data
    // rows directly.
    return gr.level < m_groupCols.size() - 1 ? int(gr.children.size()) : gr.count;
}

int GridModel::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

bool GridModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QString GridModel::displayText(int sourceRow, int column) const
{
    if (!m_rs || column < 0 || column >= m_fields.size() || m_fields[column] < 0)
        return {};
    return formatValue(m_fields[column], m_rs->value(sourceRow, m_fields[column]));
}

// Null shows as empty text. Money always has two decimals, so 3.5 gives "3.50". Number uses up to
// 15 significant digits, so 0.1 + 0.2 shows as "0.3". Integers print without decimals.
QString GridModel::formatValue(int f, const QVariant &v) const
{
    if (!m_rs || f < 0 || v.isNull())
        return {};
    switch (m_rs->fieldType(f)) {
    case ColType::Date:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case ColType::Money:
        return QString::number(v.toDouble(), 'f', 2);
    case ColType::Number:
        return QString::number(v.toDouble(), 'g', 15);
    case ColType::Integer:
    case ColType::AutoNumber:
        return QString::number(v.toLongLong());
    case ColType::Bool:
        return v.toBool() ? tr("是") : tr("否");
    default:
        return v.toString();
    }
}

bool GridModel::isNumericColumn(int column) const
{
    return m_rs && column >= 0 && column < m_fields.size() && m_fields[column] >= 0 &&
           isNumeric(m_rs->fieldType(m_fields[column]));
}

QVariant GridModel::typedValue(int sourceRow, int column) const
{
    // Missing fields give an empty string rather than an invalid QVariant.
    if (!m_rs || column < 0 || column >= m_fields.size() || m_fields[column] < 0)
        return QString();
    const int f = m_fields[column];
    return typedFor(f, m_rs->value(sourceRow, f));
}

// Dates come back as QDate and numeric types as double; everything else, Bool included, comes back
// as its shown text. These are the three kinds GridExport::Cell tells apart.
QVariant GridModel::typedFor(int f, const QVariant &v) const
{
    if (!m_rs || f < 0 || v.isNull())
        return QString();
    const ColType t = m_rs->fieldType(f);
    if (t == ColType::Date)
        return v.toDate();
    if (isNumeric(t))
        return v.toDouble();
    return formatValue(f, v);
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!validData(index))
        return {};
    // Group rows answer only a few roles: display text in column 0, a bold font, GroupRole true,
    // and their path key.
    const int g = groupIdOf(index);
    if (g >= 0) {
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? QVariant(m_groups[g].text) : QVariant();
        case Qt::FontRole: {
            QFont f;
            f.setBold(true);
            return f;
        }
        case GroupRole:
            return true;
        case GroupKeyRole:
            return m_groups[g].key;
        default:
            return {};
        }
    }
    const int src = sourceRowOf(index);
    if (src < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(src, index.column());
    // Numeric columns are right-aligned; other columns use the view's default alignment.
    case Qt::TextAlignmentRole:
        if (isNumericColumn(index.column()))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    case GroupRole:
        return false;
    case SourceRowRole:
        return src;
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].caption;
    // Vertical headers and other roles fall back to the base implementation.
    return QAbstractItemModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!validData(index))
        return Qt::NoItemFlags;
    // Group rows leave out ItemNeverHasChildren because they hold rows or subgroups.
    if (isGroupRow(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
