// The cursor and the edit state of a RecordSet: navigation, the pending row, post/cancel/remove.
#include "RecordSet.h"
#include "Database.h"
#include "DbError.h"
#include "LookupCache.h"

// Emits stateChanged only on a real change, so listeners see each transition once.
void RecordSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void RecordSet::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

// A set without a table behind it, read from a statement, can be read but never changed. Every
// write path calls this first, and it throws.
void RecordSet::requireWritable() const
{
    if (!m_table)
        throw DbError(QStringLiteral("数据集只读，不能修改"));
}

// Leaves any edit before the cursor moves or a new row starts. A modified buffer is posted, which
// may throw or be refused. An untouched buffer is cancelled, which also drops an untouched
// inserted row.
void RecordSet::checkBrowseMode()
{
    if (m_state == State::Browse)
        return;
    if (m_modified)
        post();
    else
        cancel();
}

// ---- navigation ----------------------------------------------------------------------------

void RecordSet::moveTo(int row, bool force)
{
    // Clamps the target into range: with 5 rows, 9 becomes 4 and -3 becomes 0, and an empty set
    // gives -1. force lets a move to the current row still store or drop its pending edit.
    if (m_rowCount == 0)
        row = -1;
    else
        row = qBound(0, row, m_rowCount - 1);
    if (row == m_current && !force)
        return;
    // Storing an edit may move rows of a windowed set: the target is followed by its key.
    QList<QVariant> target;
    // The key is read before checkBrowseMode because a windowed post may relocate the row. The
    // extra row and read-only sets are left out.
    if (m_windowed && m_state != State::Browse && row >= 0 && row != m_extraRow && m_table)
        target = keyOf(row);
    checkBrowseMode();
    if (!target.isEmpty()) {
        const int moved = rowOfKey(target);
        if (moved >= 0)
            row = moved;
    }
    // Posting or cancelling an insert may have changed the rows.
    row = m_rowCount == 0 ? -1 : qBound(0, row, m_rowCount - 1);
    const int old = m_current;
    // Compared with the cursor after the edit was left, since cancel may already have moved it and
    // announced the move.
    if (row == old)
        return;
    m_current = row;
    holdCurrent();
    emit currentRowChanged(row, old);
    notifyDetails();
}

void RecordSet::setCurrentRow(int row)
{
    moveTo(row, false);
}

bool RecordSet::first()
{
    if (m_rowCount == 0)
        return false;
    moveTo(0, false);
    return true;
}

bool RecordSet::prior()
{
    if (m_current <= 0)
        return false;
    moveTo(m_current - 1, false);
    return true;
}

bool RecordSet::next()
{
    // With no current row (-1), next() fails even when rows exist; first() is the way in.
    if (m_current < 0 || m_current >= m_rowCount - 1)
        return false;
    moveTo(m_current + 1, false);
    return true;
}

bool RecordSet::last()
{
    if (m_rowCount == 0)
        return false;
    moveTo(m_rowCount - 1, false);
    return true;
}

bool RecordSet::locate(const QString &column, const QVariant &value)
{
    const int row = find(column, value);
    if (row < 0)
        return false;
    moveTo(row, false);
    // True only if the cursor ended on the found row. Storing a pending edit on the way can move
    // rows or undo the move.
    return m_current == row;
}

// ---- the current record --------------------------------------------------------------------

QVariant RecordSet::value(const QString &column) const
{
    return value(m_current, fieldIndex(column));
}

void RecordSet::setValue(const QString &column, const QVariant &v)
{
    const int c = fieldIndex(column);
    if (c < 0)
        throw DbError(QStringLiteral("数据集 %1 没有字段 %2").arg(objectName(), column));
    // Indexes from m_dataCount on are lookup name columns, which are shown but never set.
    if (c >= m_dataCount || !m_columns[c].writable)
        throw DbError(QStringLiteral("字段 %1 不能修改").arg(column));
    // Setting a value on a browsed row starts an edit implicitly. That throws on a read-only set
    // or when there is no current row.
    if (m_state == State::Browse)
        edit();
    // Typed values are brought to the form a read gives, so the comparison below and the stored
    // value match a reload.
    const QVariant normal = m_columns[c].typed ? SqlDialect::fromDb(v, m_columns[c].type) : v;
    const QVariant old = m_pending.at(c);
    // A null and an empty text compare equal as values, so null-ness is compared too. An unchanged
    // value emits nothing and leaves the modified flag alone.
    if (old == normal && old.isNull() == normal.isNull())
        return;
    m_pending[c] = normal;
    setModified(true);
    emit dataChanged(index(m_current, c), index(m_current, c));
    // Names shown for this code change with it.
    for (int i = m_dataCount; i < m_columns.size(); ++i)
        emit dataChanged(index(m_current, i), index(m_current, i));
    emit valueChanged(c);
}

void RecordSet::edit()
{
    // Checked before the state test, so even an edit already under way is refused on a read-only
    // set.
    requireWritable();
    if (m_state != State::Browse)
        return;
    if (m_current < 0)
        throw DbError(QStringLiteral("没有可修改的记录"));
    m_pending.resize(m_dataCount);
    for (int c = 0; c < m_dataCount; ++c)
        m_pending[c] = stored(m_current, c);
    setState(State::Edit);
}

void RecordSet::append()
{
    requireWritable();
    if (!m_active)
        open();
    checkBrowseMode();
    QList<QVariant> blank(m_dataCount);
    // In a detail set the link column starts with the master's key, so the new row belongs to the
    // master row shown.
    if (m_master) {
        const int dc = fieldIndex(m_detailColumn);
        if (dc >= 0 && dc < m_dataCount)
            blank[dc] = masterValue();
    }
    const int row = m_rowCount;
    beginInsertRows(QModelIndex(), row, row);
    // The row enters the model at the end; its values live only in m_pending until post.
    appendStoredRow(); // what is stored: nothing yet
    ++m_rowCount;
    endInsertRows();
    m_pending = blank;
    const int old = m_current;
    m_current = row;
    setState(State::Insert);
    // Not modified yet, so leaving a new row without setting any value cancels it rather than
    // storing an empty record.
    setModified(false);
    emit currentRowChanged(row, old);
    notifyDetails();
}

void RecordSet::cancel()
{
    if (m_state == State::Browse)
        return;
    const State was = m_state;
    const int row = m_current;
    // Back to browsing before the rows change, so the model never shows a dropped buffer.
    m_state = State::Browse;
    m_pending.clear();
    if (was == State::Insert) {
        beginRemoveRows(QModelIndex(), row, row);
        removeStoredRow(row);
        --m_rowCount;
        // The cursor keeps its index where it can: 3 rows with row 2 inserted leave 2 rows, with
        // the cursor on row 1.
        m_current = m_rowCount == 0 ? -1 : qMin(row, m_rowCount - 1);
        endRemoveRows();
        holdCurrent();
    }
    emit stateChanged(m_state);
    setModified(false);
    if (was == State::Insert) {
        emit currentRowChanged(m_current, row);
        notifyDetails();
    } else if (row >= 0) {
        // An abandoned edit repaints the whole row, lookup columns included, so the stored values
        // show again.
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    }
}

bool RecordSet::post()
{
    if (m_state == State::Browse)
        return true;
    // A refusing beforePost hook throws away the whole edit, and post reports false.
    if (m_beforePost && !m_beforePost(*this)) {
        cancel();
        return false;
    }
    const int row = m_current;
    QList<QVariant> values = m_pending;
    // Kept in the form the engine gives back (money to four decimals, days without time).
    const SqlDialect &d = Database::dialect();
    // A round trip through toDb and fromDb makes the row in memory equal what a reload would read.
    for (int c = 0; c < m_dataCount; ++c)
        if (m_columns[c].typed && m_columns[c].writable)
            values[c] = SqlDialect::fromDb(d.toDb(values[c], m_columns[c].type), m_columns[c].type);
    // An insert is written even with no value set; an edit that changed nothing skips the
    // database.
    if (m_state == State::Insert)
        writeInsert(values);      // fills in the auto-number
    else if (m_modified)
        writeUpdate(row, values);
    // Stored only after the database took it: an error above leaves the edit pending.
    for (int c = 0; c < m_dataCount; ++c)
        setStored(row, c, values[c]);
    const bool keyMayChange = m_state == State::Insert || m_modified;
    m_pending.clear();
    setState(State::Browse);
    setModified(false);
    if (m_windowed && keyMayChange) {
        // The stored row takes its place in the order among rows not held here.
        relocate(keyOf(row), row);
    } else {
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    }
    if (keyMayChange) {
        // Names that other sets look up from this table may have changed, so the cached maps for
        // it are dropped.
        LookupCache::instance().invalidate(m_table->name);
        notifyDetails();
    }
    emit posted();
    return true;
}

void RecordSet::remove()
{
    // An inserted row is not in the database yet, so removing it is only a cancel.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    requireWritable();
    if (m_current < 0)
        throw DbError(QStringLiteral("没有可删除的记录"));
    const int row = m_current;
    // Deleted in the database first; if that throws, the row stays in the set.
    writeDelete(row);
    dropRow(row);
    LookupCache::instance().invalidate(m_table->name);
    emit removed();
}

// Takes a row out of the set (not out of the database); its pending edit goes with it.
void RecordSet::dropRow(int row)
{
    // A row removed before the cursor shifts it down by one: dropping row 2 with the cursor on 5
    // leaves it on 4. Dropping the current row keeps its index, clamped to the new last row.
    const bool current = row == m_current;
    const bool wasEditing = current && m_state != State::Browse;
    if (wasEditing) {
        m_state = State::Browse;
        m_pending.clear();
    }
    const int old = m_current;
    beginRemoveRows(QModelIndex(), row, row);
    removeStoredRow(row);
    --m_rowCount;
    if (current)
        m_current = m_rowCount == 0 ? -1 : qMin(row, m_rowCount - 1);
    else if (m_current > row)
        --m_current;
    endRemoveRows();
    holdCurrent();
    if (wasEditing) {
        emit stateChanged(m_state);
        setModified(false);
    }
    // Announced only when the cursor's index changed or its row went away.
    if (current || m_current != old)
        emit currentRowChanged(m_current, old);
    if (current)
        notifyDetails();
}
