#pragma once
#include "LogService.h"

#include <QAbstractTableModel>

// The log viewer's grid: tblLog in LogID order, read only. Columns: 日志编号, 操作时间, 操作员,
// 操作内容.
class LogModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { LogIdColumn, DateTimeColumn, UserColumn, OperateColumn, ColumnCount };

    explicit LogModel(QObject *parent = nullptr);

    // Reads the log again (throws DbError, keeping the old rows).
    void reload();
    const QList<LogEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<LogEntry> m_entries;
};
