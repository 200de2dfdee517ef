#pragma once
#include "GridColumn.h"
#include "GridExport.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QVector>

#include "db/RecordSet.h"

// The rows of a RecordSet as a DataGrid shows them: only the chosen columns, sorted by one of
// them and optionally grouped by several, as a tree of group rows over data rows.
//
// Order and groups are computed in one go over plain row numbers (keys extracted once, one
// stable sort, one pass to cut the groups), so 100,000 rows sort and group without building a
// QModelIndex per row. Every change of order or grouping is a model reset; the grid restores
// its current row and collapsed groups afterwards.
class GridModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role { GroupRole = Qt::UserRole + 1, SourceRowRole, GroupKeyRole };

    explicit GridModel(QObject *parent = nullptr);

    void setSource(RecordSet *rs, const QList<GridColumn> &columns);
    RecordSet *source() const { return m_rs; }
    const QList<GridColumn> &columns() const { return m_columns; }
    int columnOf(const QString &field) const; // grid column, -1 when not shown

    // Grid columns to group by, outermost first.
    void setGrouping(const QList<int> &columns);
    QList<int> grouping() const { return m_groupCols; }
    bool isGrouped() const { return !m_groupCols.isEmpty(); }

    // column -1 = the RecordSet's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortCol; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Data rows in view order, groups flattened (rows of collapsed groups included).
    int dataRowCount() const { return int(m_order.size()); }
    int sourceRowAt(int position) const;
    QModelIndex indexOfSourceRow(int sourceRow) const;
    int sourceRowOf(const QModelIndex &index) const;   // -1 for group rows
    bool isGroupRow(const QModelIndex &index) const;
    int depth(const QModelIndex &index) const;         // 0 for top-level rows
    QModelIndexList groupIndexes() const;              // every group row, parents first

    // A cell as shown: dates yyyy-MM-dd, money with two decimals.
    QString displayText(int sourceRow, int column) const;
    QString formatValue(int field, const QVariant &value) const; // a value of that RecordSet column as shown
    // The value behind a cell for export: double for numbers, QDate for dates, else the text.
    QVariant typedValue(int sourceRow, int column) const;
    QVariant typedFor(int field, const QVariant &value) const; // the same for a value of that RecordSet column
    int fieldAt(int column) const { return column >= 0 && column < m_fields.size() ? m_fields[column] : -1; }
    bool isNumericColumn(int column) const;

    // The data rows as shown (order, filter, groups flattened) under the captions, to a .csv or
    // .xlsx file (GridModelExport.cpp). A set in windows is read once through one statement in
    // its order, never window by window, with memory independent of its rows.
    GridExport::Result exportTo(const QString &path, const GridExport::Progress &progress = {},
                                QString *error = nullptr) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Group {
        int parent = -1;      // group id, -1 at the top
        int rowInParent = 0;
        int level = 0;
        int first = 0;        // range of m_order
        int count = 0;
        QList<int> children;  // child groups; empty at the last level
        QString text;         // "Caption: value (N)"
        QString key;          // the values of this group and its parents, for collapse state
    };

    void rebuild();           // order and groups from the current settings
    void rebuildWindowed();   // the same for a set held in windows: the engine sorts and counts
    int engineField(int column) const; // the data column the engine sorts a grid column by
    QString engineOrder() const;
    void takeBaseOrder();
    bool applyEngineOrder();  // false when the set's order already was the wanted one
    void resetFromSource();
    void beginSourceChange();
    void endSourceChange();
    int groupIdOf(const QModelIndex &index) const; // -1 unless a group row
    bool validData(const QModelIndex &index) const;

    QPointer<RecordSet> m_rs;
    QList<GridColumn> m_columns;
    QVector<int> m_fields;    // RecordSet column per grid column
    QList<int> m_groupCols;
    int m_sortCol = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    QVector<int> m_order;     // source rows in view order
    QVector<int> m_position;  // source row -> position in m_order
    QList<Group> m_groups;
    QList<int> m_top;         // top-level groups
    QVector<int> m_leafFirst; // first position of each last-level group, ascending
    QVector<int> m_leafId;
    bool m_inSourceChange = false;
    bool m_applyingOrder = false;
    bool m_orderTaken = false; // m_baseOrder holds the set's own order
    QString m_baseOrder;
    QList<QMetaObject::Connection> m_connections;
};
