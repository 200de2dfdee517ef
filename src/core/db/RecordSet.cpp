/*
 * Builds sets over a schema table or a bare statement, and tracks the statement, filter and order
 * they load with, plus a saved design to return to. It answers column and row queries and serves
 * the rows to views as a Qt table model. It links master and detail sets. Reloads go through
 * load(): open, refresh, setFilter, setOrderBy and setMaster all reach it. close() empties
 * everything and passes that on to the details, which follow the master through notifyDetails()
 * and masterMoved(). Lookups and column types are declared before the first load, because
 * addLookup rebuilds the columns from the data column names already known.
 */
#include "RecordSet.h"
#include "DbError.h"
#include "SqlDialect.h"
#include "LookupCache.h"

// With a null table no columns are set up here; fromQuery relies on this, so its columns come only
// from the statement's first load.
RecordSet::RecordSet(const TableDef *table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table)
{
    if (m_table)
        setColumnsFromTable();
    // Names shown beside codes follow edits of their source lists made anywhere.
    connect(&LookupCache::instance(), &LookupCache::invalidated, this, [this](const QString &source) {
        // An inactive or empty set has no cells to repaint and no windows to drop.
        if (m_rowCount == 0)
            return;
        // Names read with the windows are read again; the current row's window stays, as the
        // values a save compares with.
        for (const Lookup &l : std::as_const(m_lookups))
            if (m_windowed && l.windowColumn >= 0
                && (source.isEmpty() || l.def.sourceTable.compare(source, Qt::CaseInsensitive) == 0)) {
                // A pending insert is kept in m_extra, not in a window, so only a stored current
                // row needs its values saved.
                const bool held = m_current >= 0 && m_current != m_extraRow;
                QList<QVariant> seen;
                for (int c = 0; held && c < m_dataCount; ++c)
                    seen << stored(m_current, c);
                // Dropping the windows would lose the current row's cells, so they are copied
                // before and written back after, which keeps the values a later save compares
                // with.
                dropWindows();
                for (int c = 0; c < seen.size(); ++c)
                    setStored(m_current, c, seen.at(c));
                // One drop clears the windows for every lookup, so the first matching lookup is
                // enough.
                break;
            }
        // Lookup columns follow the data columns. An empty source matches all of them; e.g. with
        // 120 rows and column 7, dataChanged spans index(0,7) to index(119,7).
        for (int i = m_dataCount; i < m_columns.size(); ++i) {
            const Lookup &l = m_lookups[m_columns[i].lookup];
            if (source.isEmpty() || l.def.sourceTable.compare(source, Qt::CaseInsensitive) == 0)
                emit dataChanged(index(0, i), index(m_rowCount - 1, i));
        }
    });
}

RecordSet::RecordSet(const QString &table, QObject *parent)
    : RecordSet(Schema::table(table), parent)
{
    // The delegating constructor skipped the column setup for the null table; throwing here keeps
    // an unknown name from giving an empty set.
    if (!m_table)
        throw DbError(QStringLiteral("未知的数据表：%1").arg(table));
    setObjectName(m_table->name);
}

RecordSet *RecordSet::fromQuery(const QString &select, const QVariantMap &params, QObject *parent)
{
    // The cast selects the private pointer constructor; m_table stays null, so the set is
    // read-only.
    auto *rs = new RecordSet(static_cast<const TableDef *>(nullptr), parent);
    rs->m_select = select;
    rs->m_selectParams = params;
    return rs;
}

RecordSet::~RecordSet() = default;

QString RecordSet::tableName() const
{
    return m_table ? m_table->name : QString();
}

void RecordSet::setSelect(const QString &select, const QVariantMap &params)
{
    // A statement set with an empty select would have no statement at all, so the call is ignored.
    if (!m_table && select.isEmpty())
        return; // a statement set has nothing else to show
    m_select = select;
    m_selectParams = params;
}

void RecordSet::addLookup(const LookupDef &lookup)
{
    // The column count changes, so views get a full reset rather than a column insertion.
    beginResetModel();
    m_lookups << Lookup{lookup, -1, {}, 0, {}, -1};
    QStringList names;
    for (int i = 0; i < m_dataCount; ++i)
        names << m_columns[i].name;
    // Lookup columns are rebuilt after the data columns kept under their current names, so a new
    // lookup may use an earlier one as its key.
    rebuildColumns(names);
    endResetModel();
}

void RecordSet::addLookup(const QString &displayName, const QString &sourceTable, const QString &keyColumn,
                          const QString &codeColumn, const QString &nameColumn)
{
    addLookup(LookupDef{displayName, sourceTable, keyColumn, codeColumn, nameColumn});
}

void RecordSet::setColumnType(const QString &column, ColType type)
{
    // Stored under the lower-case name, so a later match ignores case; the given spelling is kept
    // apart.
    m_typeOverrides.insert(column.toLower(), type);
    m_overrideNames.insert(column.toLower(), column);
}

// ---- loading -------------------------------------------------------------------------------

void RecordSet::open()
{
    // An active set is not reloaded here; refresh() does that.
    if (!m_active)
        load(false);
}

void RecordSet::refresh()
{
    checkBrowseMode();
    load(true);
}

void RecordSet::close()
{
    beginResetModel();
    // No rows, but still m_dataCount columns, so cell indices stay consistent with m_columns.
    m_cells.reset(m_dataCount);
    m_windowed = false;
    dropWindows();
    m_extraRow = -1;
    m_extra = RecordSetCells();
    m_rowCount = 0;
    m_pending.clear();
    m_active = false;
    // Forgetting the followed key means a reopened detail always reloads instead of treating the
    // master key as unchanged.
    m_followed = QVariant();
    // The previous row is kept so that the signal, sent after the reset, can report it; it is sent
    // only if there was a current row.
    const int old = m_current;
    m_current = -1;
    endResetModel();
    setState(State::Browse);
    setModified(false);
    if (old != -1)
        emit currentRowChanged(-1, old);
    // A detail's masterMoved closes it when its master is inactive, so closing cascades down the
    // chain.
    notifyDetails();
}

void RecordSet::setFilter(const QString &where, const QVariantMap &params)
{
    checkBrowseMode();
    const QString oldFilter = m_filter;
    const QVariantMap oldParams = m_filterParams;
    m_filter = where;
    m_filterParams = params;
    // If load throws, the previous filter and parameters are put back before rethrowing, so the
    // set keeps the filter it last loaded with.
    try {
        load(false);
    } catch (...) {
        // A filter the engine refuses is not kept.
        m_filter = oldFilter;
        m_filterParams = oldParams;
        throw;
    }
}

void RecordSet::setOrderBy(const QString &orderBy)
{
    m_orderBy = orderBy;
    // An inactive set just keeps the order for its next load.
    if (m_active)
        refresh();
}

void RecordSet::saveDesign()
{
    m_design = Design{m_select, m_selectParams, m_filter, m_filterParams, m_orderBy};
}

void RecordSet::resetToDesign()
{
    // Closing first makes sure no rows read under the old statement remain once it changes.
    close();
    m_select = m_design.select;
    m_selectParams = m_design.selectParams;
    m_filter = m_design.filter;
    m_filterParams = m_design.filterParams;
    m_orderBy = m_design.orderBy;
}

// ---- columns and rows ----------------------------------------------------------------------

int RecordSet::fieldIndex(const QString &name) const
{
    return m_index.value(name.toLower(), -1);
}

QString RecordSet::fieldName(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].name : QString();
}

QStringList RecordSet::fieldNames() const
{
    QStringList out;
    for (const Column &c : m_columns)
        out << c.name;
    return out;
}

ColType RecordSet::fieldType(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].type : ColType::Text;
}

bool RecordSet::isLookupField(int column) const
{
    return column >= 0 && column < m_columns.size() && m_columns[column].lookup >= 0;
}

QVariant RecordSet::value(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columns.size())
        return QVariant();
    // A lookup column has no cells of its own; its value comes from the row's key through
    // lookupValue.
    if (column >= m_dataCount)
        return lookupValue(row, m_lookups[m_columns[column].lookup]);
    // The row being edited or inserted shows m_pending, which holds only data columns.
    if (row == m_current && m_state != State::Browse)
        return m_pending.value(column);
    return stored(row, column);
}

QVariant RecordSet::value(int row, const QString &column) const
{
    return value(row, fieldIndex(column));
}

int RecordSet::find(const QString &column, const QVariant &wanted, int from) const
{
    const int c = fieldIndex(column);
    if (c < 0)
        return -1;
    // A typed column's search value is converted the same way values read from the engine are, so
    // both sides compare as one type.
    const QVariant w = c < m_dataCount && m_columns[c].typed ? SqlDialect::fromDb(wanted, m_columns[c].type) : wanted;
    if (m_windowed && c < m_dataCount) {
        // The engine looks; a pending insert is not stored yet and is looked at here.
        const int found = findWindowed(c, w, from);
        // The pending insert is checked only when the engine found nothing and that row is at or
        // after `from`.
        if (found >= 0 || m_extraRow < 0 || m_extraRow < from)
            return found;
        const QVariant v = value(m_extraRow, c);
        // Two nulls count as a match whatever their types.
        return v == w || (v.isNull() && w.isNull()) ? m_extraRow : -1;
    }
    // A negative `from` starts at row 0.
    for (int r = qMax(0, from); r < m_rowCount; ++r) {
        const QVariant v = value(r, c);
        if (v == w || (v.isNull() && w.isNull()))
            return r;
    }
    return -1;
}

// ---- model ---------------------------------------------------------------------------------

int RecordSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int RecordSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return value(index.row(), index.column());
}

bool RecordSet::setData(const QModelIndex &index, const QVariant &v, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Moving the cursor can fail (for example, a pending post is cancelled); writing would then
    // hit the wrong row, so the edit is refused.
    setCurrentRow(index.row());
    if (m_current != index.row())
        return false;
    setValue(m_columns[index.column()].name, v);
    return true;
}

QVariant RecordSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return fieldName(section);
    // Vertical headers number rows from 1.
    return section + 1;
}

Qt::ItemFlags RecordSet::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const Column &c = m_columns[index.column()];
    // Joined or statement columns are not writable, and engine-filled AutoNumber columns are never
    // editable.
    if (c.writable && c.type != ColType::AutoNumber)
        f |= Qt::ItemIsEditable;
    return f;
}

// ---- master-detail -------------------------------------------------------------------------

void RecordSet::setMaster(RecordSet *master, const QString &masterColumn, const QString &detailColumn)
{
    // Unregisters from the old master so that it stops calling this set.
    if (m_master)
        m_master->m_details.removeAll(QPointer<RecordSet>(this));
    m_master = master;
    m_masterColumn = masterColumn;
    // When the table does not know the column, canonicalName can give an empty name, and the
    // caller's spelling is kept.
    m_detailColumn = m_table ? m_table->canonicalName(detailColumn) : detailColumn;
    if (m_detailColumn.isEmpty())
        m_detailColumn = detailColumn;
    if (master)
        master->m_details << QPointer<RecordSet>(this);
    if (m_active)
        load(false);
}

QVariant RecordSet::masterValue() const
{
    // A master row still being inserted has no stored key, so the detail shows no rows.
    if (!m_master || !m_master->m_active || m_master->m_current < 0 || m_master->m_state == State::Insert)
        return QVariant();
    // The stored key: an edit of the master's key is followed once it is posted.
    const int c = m_master->fieldIndex(m_masterColumn);
    // A lookup column of the master has no stored value and gives no key.
    if (c < 0 || c >= m_master->m_dataCount)
        return QVariant();
    return m_master->stored(m_master->m_current, c);
}

void RecordSet::notifyDetails(bool force)
{
    // Details are called directly, not through signals, so their errors reach our caller.
    const auto details = m_details;
    for (const QPointer<RecordSet> &d : details)
        if (d)
            d->masterMoved(force);
}

void RecordSet::masterMoved(bool force)
{
    if (!m_active)
        return;
    if (!m_master || !m_master->m_active) {
        close(); // nothing to follow; a pending edit goes with the master's rows
        return;
    }
    const QVariant key = masterValue();
    // Nullness must match as well, so a null key never counts as unchanged against a non-null one.
    // E.g. if it followed 5 and the master is still on 5, nothing reloads unless forced.
    if (!force && key == m_followed && key.isNull() == m_followed.isNull())
        return;
    checkBrowseMode();
    load(false);
}
