/*
 * Shows one FolderModel in two stacked views: a QListView serves the large-icon, small-icon and
 * list styles, and a QTreeView serves details. The two views share one selection model, so a
 * selection survives a style change. A double-click enters a folder through the model or hands a
 * file to the opener. The context menu's commands pass through runMenuCommand, which logs them
 * only when the browser was built with logging on. The model's folderChanged signal is forwarded
 * as currentFolderChanged.
 */
#include "FileBrowser.h"
#include "FolderModel.h"

#include "CommandRunner.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Empty until setFileOpener is called; it is shared by every FileBrowser, and while it is empty
// activate falls back to QDesktopServices.
FileBrowser::FileOpener &opener()
{
    static FileBrowser::FileOpener o;
    return o;
}
}

void FileBrowser::setFileOpener(FileOpener o) { opener() = std::move(o); }

FileBrowser::FileBrowser(bool logging, QWidget *parent)
    : QWidget(parent)
    , m_logging(logging)
    , m_model(new FolderModel(this))
    , m_stack(new QStackedWidget(this))
    , m_list(new QListView(m_stack))
    , m_details(new QTreeView(m_stack))
    , m_menu(new QMenu(this))
{
    // The model's rename warnings appear over this widget.
    m_model->setMessageParent(this);
    m_list->setModel(m_model);
    m_details->setModel(m_model);
    // One selection for both views: switching the style keeps what the user picked.
    m_details->setSelectionModel(m_list->selectionModel());

    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(m_list), static_cast<QAbstractItemView *>(m_details)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Renaming starts with the edit key or a click on an already selected item, so a single
        // click only selects.
        v->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->setDragEnabled(false);
        v->setAccessibleName(QStringLiteral("文件列表"));
        connect(v, &QAbstractItemView::doubleClicked, this, &FileBrowser::activate);
        // The menu pops up at the clicked point in screen coordinates. Its actions act on the
        // whole browser, not on the item under the cursor.
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint &pos) {
            m_menu->popup(v->viewport()->mapToGlobal(pos));
        });
        // setViewStyle switches between these by widget, not by index.
        m_stack->addWidget(v);
    }
    // Flat rows with no expand arrows, since the model never gives an item children.
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setAllColumnsShowFocus(true);
    m_details->setUniformRowHeights(true);
    m_details->header()->setStretchLastSection(true);
    // Only the name column gets a fixed width; the last column stretches to fill the rest.
    m_details->setColumnWidth(FolderModel::NameColumn, 160);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    connect(m_model, &FolderModel::folderChanged, this, &FileBrowser::currentFolderChanged);
    buildMenu();
    // Large icons is the starting style, which matches m_style's default.
    setViewStyle(ViewStyle::LargeIcons);
}

void FileBrowser::buildMenu()
{
    // A disabled bold entry serves as a heading, not as a command.
    QAction *heading = m_menu->addAction(QStringLiteral("排列方式..."));
    heading->setEnabled(false);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_menu->addAction(QStringLiteral("按名称排列"), this, [this] {
        runMenuCommand(QStringLiteral("文件管理-按名称排列"), [this] { sortByName(); });
    });
    m_menu->addSeparator();
    struct Style {
        const char16_t *caption;
        const char16_t *log;
        ViewStyle style;
    };
    static const Style styles[] = {
        {u"大图标", u"文件管理-显示大图标", ViewStyle::LargeIcons},
        {u"小图标", u"文件管理-显示小图标", ViewStyle::SmallIcons},
        {u"列表...", u"文件管理-显示列表", ViewStyle::List},
        {u"详细资料...", u"文件管理-显示详细资料", ViewStyle::Details},
    };
    for (const Style &s : styles) {
        const ViewStyle style = s.style;
        const QString log = QString::fromUtf16(s.log);
        // style and log are captured by value, because the loop variable is gone by the time an
        // action fires.
        m_menu->addAction(QString::fromUtf16(s.caption), this, [this, style, log] {
            runMenuCommand(log, [this, style] { setViewStyle(style); });
        });
    }
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("刷新"), this, [this] {
        runMenuCommand(QStringLiteral("文件管理-刷新"), [this] { refresh(); });
    });
}

void FileBrowser::runMenuCommand(const QString &logText, const std::function<void()> &body)
{
    // With logging on, the command runs inside CommandRunner::run with its log text; otherwise the
    // body runs directly.
    if (m_logging)
        CommandRunner::run(this, logText, body);
    else
        body();
}

QString FileBrowser::currentFolder() const { return m_model->folder(); }

QAbstractItemView *FileBrowser::currentView() const
{
    // Matches the widget that setViewStyle made current.
    return m_style == ViewStyle::Details ? static_cast<QAbstractItemView *>(m_details) : m_list;
}

QStringList FileBrowser::entryNames() const { return m_model->names(); }

QStringList FileBrowser::selectedPaths() const
{
    QStringList out;
    // The icon views select single cells and the details view whole rows: the name cell counts.
    for (const QModelIndex &i : m_list->selectionModel()->selectedIndexes()) {
        if (i.column() == FolderModel::NameColumn)
            out << m_model->filePath(i);
    }
    // Sorted, so the result does not depend on the order of the clicks.
    out.sort();
    return out;
}

void FileBrowser::setCurrentFolder(const QString &folder)
{
    m_model->setFolder(folder);
}

void FileBrowser::refresh() { m_model->reload(); }
void FileBrowser::sortByName() { m_model->sortByName(); }

void FileBrowser::setViewStyle(ViewStyle style)
{
    m_style = style;
    if (style == ViewStyle::Details) {
        m_stack->setCurrentWidget(m_details);
        return;
    }
    // Every non-details style sets each list property it uses, so nothing carries over from the
    // previous style.
    m_list->setUniformItemSizes(false); // list columns fit their longest name
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWrapping(true);
    switch (style) {
    case ViewStyle::LargeIcons:
        m_list->setViewMode(QListView::IconMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setIconSize(QSize(32, 32));
        // Fixed cells of 84 by 70 pixels leave room for a 32-pixel icon with a wrapped name under
        // it.
        m_list->setGridSize(QSize(84, 70));
        m_list->setWordWrap(true);
        break;
    case ViewStyle::SmallIcons:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setIconSize(QSize(16, 16));
        m_list->setGridSize(QSize(130, 22));
        m_list->setWordWrap(false);
        break;
    case ViewStyle::List:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::TopToBottom);
        m_list->setIconSize(QSize(16, 16));
        // An empty size turns the grid off, so each column can be as wide as its longest name.
        m_list->setGridSize(QSize());
        m_list->setWordWrap(false);
        break;
    // Unreachable, since details returned above.
    case ViewStyle::Details:
        break;
    }
    m_stack->setCurrentWidget(m_list);
}

void FileBrowser::activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString path = m_model->filePath(index);
    // A folder opens inside the browser instead of going to the opener.
    if (m_model->isDir(index)) {
        setCurrentFolder(path);
        return;
    }
    if (opener())
        opener()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path)); // the desktop reports a missing program
}
