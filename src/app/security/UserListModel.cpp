/*
 * Presents a list of UserRow values as a flat, read-only table with six columns. setRows replaces
 * the whole list under a model reset. data maps columns 0 to 5 onto ID, name, department name,
 * duty, state and memo. indexOfUser finds a row by its user ID, so a caller can reselect an
 * account after reloading.
 */
#include "UserListModel.h"

void UserListModel::setRows(const QList<UserRow> &rows)
{
    // A full reset makes attached views drop their current index and selection, so the caller has
    // to reselect a row afterwards.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int UserListModel::indexOfUser(const QString &userId) const
{
    // Linear search where the first match wins. It returns -1 when no row has that ID, including
    // for an empty list.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).userId == userId)
            return i;
    return -1;
}

int UserListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int UserListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 6; }

QVariant UserListModel::data(const QModelIndex &index, int role) const
{
    // Display and tooltip roles return the same text, so hovering over a cut-off cell shows its
    // full value.
    if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const UserRow &r = m_rows.at(index.row());
    switch (index.column()) {
    case 0: return r.userId;
    case 1: return r.userName;
    case 2: return r.deptName;
    case 3: return r.duty;
    case 4: return r.state;
    case 5: return r.memo;
    }
    return {};
}

QVariant UserListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const titles[] = {"用户ID", "用户名称", "部门", "职务", "用户状态", "备注"};
    // Any section outside 0..5 gets an empty QVariant instead of a title.
    return section >= 0 && section < 6 ? QString::fromUtf8(titles[section]) : QVariant();
}
