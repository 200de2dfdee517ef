/*
 * Presents the entries read by LogService as a flat, read-only four-column table; reload swaps the
 * whole list inside a model reset, and data, headerData and flags answer views from that cached
 * list.
 */
#include "LogModel.h"

LogModel::LogModel(QObject *parent) : QAbstractTableModel(parent) {}

void LogModel::reload()
{
    // Fetched before beginResetModel, so a throwing query starts no reset and views keep the old
    // rows.
    QList<LogEntry> fresh = LogService::entries();
    beginResetModel();
    m_entries = std::move(fresh);
    endResetModel();
}

int LogModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int LogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LogModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range or child indexes before at() is used.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LogEntry &e = m_entries.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case LogIdColumn: return e.logId;
        case DateTimeColumn: return e.dateTime;
        case UserColumn: return e.userId;
        case OperateColumn: return e.operate;
        default: return {};
        }
    }
    // Only the numeric ID column is right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() == LogIdColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case LogIdColumn: return QStringLiteral("日志编号");
    case DateTimeColumn: return QStringLiteral("操作时间");
    case UserColumn: return QStringLiteral("操作员");
    case OperateColumn: return QStringLiteral("操作内容");
    default: return {};
    }
}

Qt::ItemFlags LogModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
