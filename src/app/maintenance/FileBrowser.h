#pragma once
#include <QWidget>
#include <functional>

class FolderModel;
class QAbstractItemView;
class QListView;
class QMenu;
class QStackedWidget;
class QTreeView;

// A list of one folder's sub-folders and files with four view styles, several items selectable,
// names editable in place. A double-click opens a folder here and a file with its desktop program.
// The context menu's commands write their log lines only when logging is on (the tools window);
// the dialogs' file lists use the same menu silently.
class FileBrowser : public QWidget
{
    Q_OBJECT
public:
    enum class ViewStyle { LargeIcons, SmallIcons, List, Details };
    using FileOpener = std::function<void(const QString &path)>;

    explicit FileBrowser(bool logging, QWidget *parent = nullptr);

    QString currentFolder() const;
    ViewStyle viewStyle() const { return m_style; }
    QAbstractItemView *currentView() const;
    FolderModel *model() const { return m_model; }
    QStringList entryNames() const;
    QStringList selectedPaths() const;
    QMenu *contextMenu() const { return m_menu; }

    // Opens a file when it is double-clicked; the desktop's program unless tests replace it.
    static void setFileOpener(FileOpener opener);

public slots:
    void setCurrentFolder(const QString &folder);
    void refresh();
    void sortByName();
    void setViewStyle(FileBrowser::ViewStyle style);
    void activate(const QModelIndex &index);

signals:
    void currentFolderChanged(const QString &folder);

private:
    void buildMenu();
    void runMenuCommand(const QString &logText, const std::function<void()> &body);

    bool m_logging;
    ViewStyle m_style = ViewStyle::LargeIcons;
    FolderModel *m_model;
    QStackedWidget *m_stack;
    QListView *m_list;
    QTreeView *m_details;
    QMenu *m_menu;
};
