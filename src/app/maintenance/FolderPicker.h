#pragma once
#include <QWidget>

class FileBrowser;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QTreeView;

// The folder choice of the new-file and paste dialogs: a list of drives (the file area and the
// mounted volumes), the folder tree of the chosen drive (a double-click picks a folder), the
// chosen folder's path and its file list.
class FolderPicker : public QWidget
{
    Q_OBJECT
public:
    explicit FolderPicker(const QString &caption, QWidget *parent = nullptr);

    QString folder() const { return m_folder; }
    QComboBox *driveBox() const { return m_drives; }
    QTreeView *folderTree() const { return m_tree; }
    FileBrowser *fileList() const { return m_files; }

    // Roots offered in the drive list: the file area first, then mounted volumes.
    static QStringList driveRoots();

public slots:
    void setFolder(const QString &folder);
    void refresh();

signals:
    void folderChanged(const QString &folder);

private:
    void selectDriveFor(const QString &folder);
    void showTreeAt(const QString &folder);

    QString m_folder;
    QComboBox *m_drives;
    QLabel *m_path;
    QTreeView *m_tree;
    QFileSystemModel *m_dirs;
    FileBrowser *m_files;
};
