#pragma once
#include <QAbstractTableModel>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QTimer>

class QWidget;

// The entries of one folder: sub-folders first, then files, each group by name. Reads the folder
// synchronously and watches it, so files made by other programs show up without a refresh.
// Renaming in place goes through setData and never replaces an existing entry.
class FolderModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };
    enum Role { PathRole = Qt::UserRole + 1, IsDirRole };

    explicit FolderModel(QObject *parent = nullptr);

    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    void reload();         // re-read from disk, keeping rows that did not change
    void sortByName();     // ascending by name, folders first

    QString filePath(const QModelIndex &index) const;
    bool isDir(const QModelIndex &index) const;
    QModelIndex indexOfName(const QString &name) const;
    QStringList names() const;

    // Parent of the messages shown when a rename is refused.
    void setMessageParent(QWidget *w) { m_messageParent = w; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void folderChanged(const QString &folder);

private:
    QList<QFileInfo> readFolder() const;
    void sync(QList<QFileInfo> fresh);
    void watch();

    QString m_folder;
    QList<QFileInfo> m_entries;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QPointer<QWidget> m_messageParent;
};
