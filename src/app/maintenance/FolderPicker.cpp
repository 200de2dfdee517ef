/*
 * Builds the folder chooser used by the new-file and paste dialogs and keeps its views in step.
 * Each route to a new folder ends in setFolder: choosing a drive, double-clicking the tree, or
 * opening a folder in the file list. setFolder cleans the path, stores it, selects the drive
 * holding it, roots the tree there, points the file list at it, then emits folderChanged. The
 * drive list is built from driveRoots in order, so the file area is always item 0, which
 * selectDriveFor relies on.
 */
#include "FolderPicker.h"
#include "FileBrowser.h"

#include "maintenance/FileArea.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QTreeView>

namespace {
// Kernel and runtime mounts are no places for documents.
bool isPseudoMount(const QString &root)
{
    // A root matches only when it equals a prefix or lies below it. So "/procfs" passes and
    // "/sys/fs/cgroup" is dropped, while "/run/media/usb" is kept as the one exception.
    for (const char *p : {"/proc", "/sys", "/dev", "/run"}) {
        const QString prefix = QString::fromLatin1(p);
        if (root == prefix || root.startsWith(prefix + QLatin1Char('/')))
            return !root.startsWith(QLatin1String("/run/media/"));
    }
    return false;
}
}

QStringList FolderPicker::driveRoots()
{
    QStringList roots{FileArea::root()};
    // Volumes that are invalid or not ready are skipped. Roots are cleaned before the duplicate
    // check, so a volume listed twice, or one whose root equals the file area root, appears once.
    for (const QStorageInfo &s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady())
            continue;
        const QString root = QDir::cleanPath(s.rootPath());
        if (isPseudoMount(root) || roots.contains(root))
            continue;
        roots << root;
    }
    return roots;
}

FolderPicker::FolderPicker(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_drives(new QComboBox(this))
    , m_path(new QLabel(this))
    , m_tree(new QTreeView(this))
    , m_dirs(new QFileSystemModel(this))
    , m_files(new FileBrowser(false, this))
{
    auto *captionLabel = new QLabel(caption, this);
    captionLabel->setBuddy(m_tree);
    auto *driveLabel = new QLabel(QStringLiteral("驱动器："), this);
    driveLabel->setBuddy(m_drives);
    for (const QString &root : driveRoots()) {
        // The item data holds the plain root that selectDriveFor and showTreeAt read. Only the
        // shown text gets native separators and, for the file area, its label.
        const QString text = root == FileArea::root() ? QStringLiteral("文件区  ") + QDir::toNativeSeparators(root)
                                                      : QDir::toNativeSeparators(root);
        m_drives->addItem(text, root);
    }

    m_dirs->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    m_dirs->setReadOnly(true);
    // The model covers the whole filesystem. showTreeAt narrows the view by changing the tree's
    // root index, not the model's root path.
    m_dirs->setRootPath(QStringLiteral("/"));
    m_tree->setModel(m_dirs);
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->setHeaderHidden(true);
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    m_tree->setAccessibleName(caption);
    m_tree->setToolTip(QStringLiteral("双击选择文件目录"));
    auto *hint = new QLabel(QStringLiteral("双击选择文件目录"), this);

    m_path->setAccessibleName(QStringLiteral("当前目录"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setWordWrap(true);
    auto *filesLabel = new QLabel(QStringLiteral("文件列表："), this);
    filesLabel->setBuddy(m_files->currentView());

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(captionLabel, 0, 0, 1, 2);
    grid->addWidget(driveLabel, 1, 0);
    grid->addWidget(m_drives, 1, 1);
    grid->addWidget(m_path, 2, 0, 1, 2);
    grid->addWidget(m_tree, 3, 0, 1, 2);
    grid->addWidget(hint, 4, 0, 1, 2);
    grid->addWidget(filesLabel, 0, 2);
    grid->addWidget(m_files, 1, 2, 4, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 2);

    connect(m_drives, &QComboBox::activated, this, [this](int i) { setFolder(m_drives->itemData(i).toString()); });
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex &i) { setFolder(m_dirs->filePath(i)); });
    // Opening a folder in the file list is a change of folder as well.
    connect(m_files, &FileBrowser::currentFolderChanged, this, [this](const QString &f) {
        // setFolder stores m_folder before pointing the file list. If that echoes back as
        // currentFolderChanged, the echo stops here.
        if (f != m_folder)
            setFolder(f);
    });
}

void FolderPicker::setFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (clean == m_folder)
        return;
    // Order matters. m_folder is set first so re-entrant calls see it, and the drive is chosen
    // before showTreeAt, which reads the combo's current item.
    m_folder = clean;
    m_path->setText(QDir::toNativeSeparators(clean));
    selectDriveFor(clean);
    showTreeAt(clean);
    m_files->setCurrentFolder(clean);
    emit folderChanged(clean);
}

void FolderPicker::refresh() { m_files->refresh(); }

void FolderPicker::selectDriveFor(const QString &folder)
{
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < m_drives->count(); ++i) {
        const QString root = m_drives->itemData(i).toString();
        // The file area wins over the volume it lies on.
        const qsizetype length = i == 0 ? std::numeric_limits<qsizetype>::max() : root.size();
        if (FileArea::isWithin(folder, root) && length > bestLength) {
            best = i;
            bestLength = length;
        }
    }
    // Keeps currentIndexChanged listeners from seeing this programmatic selection.
    const QSignalBlocker block(m_drives);
    m_drives->setCurrentIndex(best);
}

void FolderPicker::showTreeAt(const QString &folder)
{
    // With no drive selected, the tree is rooted at the filesystem root.
    const QString root = m_drives->currentIndex() >= 0 ? m_drives->currentData().toString() : QStringLiteral("/");
    m_tree->setRootIndex(m_dirs->index(root));
    const QModelIndex at = m_dirs->index(folder);
    // The index is invalid when the model has no node for the path. The tree then only changes its
    // root.
    if (at.isValid()) {
        m_tree->setCurrentIndex(at);
        m_tree->scrollTo(at);
    }
}
