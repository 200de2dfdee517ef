/*
 * Holds a chart's items as a table and sorts it for the view. The model caches the items with
 * their summed total, answering formatted text for display and raw values under Qt::UserRole,
 * which the proxy sorts on. setItems resets everything, while setHeaders and setMoney signal only
 * the header or the value column.
 */
#include "AnalysisTable.h"

AnalysisTableModel::AnalysisTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void AnalysisTableModel::setItems(const QList<AnalysisChart::Item> &items, bool ranked)
{
    beginResetModel();
    m_items = items;
    m_ranked = ranked;
    // Recomputed from scratch on each reset. Items that sum to 0, even a mix of positive and
    // negative ones, make every share 0.
    m_total = 0;
    for (const AnalysisChart::Item &item : items)
        m_total += item.value;
    endResetModel();
}

void AnalysisTableModel::setHeaders(const QString &nameTitle, const QString &valueTitle)
{
    m_nameTitle = nameTitle;
    m_valueTitle = valueTitle;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void AnalysisTableModel::setMoney(bool money)
{
    // An unchanged flag sends nothing. Only the value column's text depends on it, and an empty
    // table is skipped because rowCount() - 1 would be -1.
    if (money == m_money)
        return;
    m_money = money;
    if (!m_items.isEmpty())
        emit dataChanged(index(0, valueColumn()), index(rowCount() - 1, valueColumn()), {Qt::DisplayRole});
}

double AnalysisTableModel::share(int row) const
{
    // Values 30 and 70 total 100, so row 0 gives 0.3.
    return m_total != 0 ? m_items.at(row).value / m_total : 0.0;
}

int AnalysisTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

int AnalysisTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_ranked ? 4 : 3);
}

QVariant AnalysisTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const AnalysisChart::Item &item = m_items.at(index.row());
    const int c = index.column();
    if (role == Qt::TextAlignmentRole)
        return c == nameColumn() ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    if (role == Qt::DecorationRole && c == nameColumn() && item.color.isValid())
        return item.color;
    if (role == Qt::DisplayRole) {
        // When unranked, rankColumn() is -1 and matches no column. The rank is the model row plus
        // one, so it follows the order given to setItems, not a proxy's sort.
        if (c == rankColumn())
            return index.row() + 1;
        if (c == nameColumn())
            return item.label;
        if (c == valueColumn())
            return m_money ? AnalysisChart::moneyText(item.value) : AnalysisChart::valueText(item.value);
        return AnalysisChart::percentText(share(index.row()));
    }
    if (role == Qt::UserRole) {
        if (c == rankColumn())
            return index.row() + 1;
        if (c == nameColumn())
            return item.label;
        if (c == valueColumn())
            return item.value;
        return share(index.row());
    }
    return {};
}

QVariant AnalysisTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    if (section == rankColumn())
        return QStringLiteral("名次");
    if (section == nameColumn())
        return m_nameTitle;
    if (section == valueColumn())
        return m_valueTitle;
    return QStringLiteral("占比");
}

AnalysisSortProxy::AnalysisSortProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Sorting compares the raw UserRole values. Locale awareness matters only for the name column,
    // whose value is text.
    setSortRole(Qt::UserRole);
    setSortLocaleAware(true);
}

bool AnalysisSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The pin flag comes from column 0 whatever column is sorted. AnalysisTableModel answers
    // nothing for this role, so over it no row is pinned. Ascending, a pinned left row returns
    // false; descending, it returns true, which the reversed order also puts last.
    const bool pinLeft = left.siblingAtColumn(0).data(kPinnedRole).toBool();
    const bool pinRight = right.siblingAtColumn(0).data(kPinnedRole).toBool();
    if (pinLeft != pinRight) // the pinned row sorts last in either order
        return sortOrder() == Qt::AscendingOrder ? pinRight : pinLeft;
    return QSortFilterProxyModel::lessThan(left, right);
}
