/*
 * Declares the table model behind the user list. The model keeps its own copy of the rows, and
 * row(index) returns a reference into that copy. That reference is only good until the next
 * setRows.
 */
#pragma once
#include "security/UserService.h"

#include <QAbstractTableModel>

// The rows of the user list ("用户列表"), already sorted by UserID by the service.
class UserListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QList<UserRow> &rows);
    // The index must lie in 0..rowCount()-1; this accessor does no check of its own.
    const UserRow &row(int index) const { return m_rows.at(index); }
    int indexOfUser(const QString &userId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<UserRow> m_rows;
};
