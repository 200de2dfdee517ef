/*
 * A flat table model of one folder's entries, with folders first and then names in the system
 * locale's natural order, in columns for name, size, type and modification time. setFolder resets
 * the model for a new folder and watches it. Each watcher notice restarts a 60 ms single-shot
 * timer; on timeout the folder is reloaded and sync merges the new listing in row by row, so a
 * selection or an open editor stays in place. The name column is editable: setData checks the
 * name, renames on disk, shows the new name at once and leaves the re-sort to the same timer.
 */
#include "FolderModel.h"

#include "Prompter.h"
#include "maintenance/FileArea.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFileIconProvider>
#include <QLocale>

namespace {

QCollator &nameCollator()
{
    // Built once on first use. Numeric mode puts "file2" before "file10", and case is ignored.
    static QCollator c = [] {
        QCollator col(QLocale::system());
        col.setNumericMode(true);
        col.setCaseSensitivity(Qt::CaseInsensitive);
        return col;
    }();
    return c;
}

// Folders first, then by name; the raw name breaks ties so the order is strict.
bool before(const QFileInfo &a, const QFileInfo &b)
{
    // A folder comes before a file.
    if (a.isDir() != b.isDir())
        return a.isDir();
    const int c = nameCollator().compare(a.fileName(), b.fileName());
    if (c != 0)
        return c < 0;
    // Names that the collator treats as equal, such as "a.txt" and "A.txt", are ordered by code
    // point ("A" first). This keeps before a strict order, so the sort and sync's merge agree.
    return a.fileName() < b.fileName();
}

// Row identity for sync is kind and name only, so a new size or time updates the row instead of
// replacing it.
bool sameEntry(const QFileInfo &a, const QFileInfo &b)
{
    return a.isDir() == b.isDir() && a.fileName() == b.fileName();
}

QFileIconProvider &icons()
{
    static QFileIconProvider p;
    return p;
}

QString typeText(const QFileInfo &info)
{
    if (info.isDir())
        return QStringLiteral("文件夹");
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("txt"))
        return QStringLiteral("文本文件");
    if (suffix == QLatin1String("doc") || suffix == QLatin1String("docx"))
        return QStringLiteral("Word文档");
    if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx"))
        return QStringLiteral("Excel文件");
    // E.g. "plan.pdf" gives "PDF 文件"; a name without a suffix gives "文件".
    return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
}

QString sizeText(const QFileInfo &info)
{
    if (info.isDir())
        return {};
    // Rounded up to whole kilobytes: 1 byte shows 1 KB, 1025 bytes show 2 KB and an empty file
    // shows 0 KB.
    const qint64 kb = (info.size() + 1023) / 1024;
    return QLocale().toString(kb) + QStringLiteral(" KB");
}

} // namespace

FolderModel::FolderModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // Several changes usually arrive together (a copy writes, then closes): read once after them.
    m_settle.setSingleShot(true);
    m_settle.setInterval(60);
    connect(&m_settle, &QTimer::timeout, this, &FolderModel::reload);
    // Each notice restarts the timer, so a burst of changes less than 60 ms apart leads to one
    // reload.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
}

void FolderModel::setFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    // After cleanPath, "a/b/../c" and "a/c" count as the same folder, which is only reloaded and
    // keeps its rows. Another folder resets the model and moves the watch.
    if (clean == m_folder) {
        reload();
        return;
    }
    beginResetModel();
    m_folder = clean;
    m_entries = readFolder();
    endResetModel();
    // Runs after m_folder changes so the watch follows it; folderChanged is emitted only for a
    // real change of folder.
    watch();
    emit folderChanged(m_folder);
}

void FolderModel::watch()
{
    // Only one folder is watched at a time.
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    // A missing folder is not watched; reload sets the watch once the folder exists.
    if (!m_folder.isEmpty() && QFileInfo(m_folder).isDir())
        m_watcher.addPath(m_folder);
}

QList<QFileInfo> FolderModel::readFolder() const
{
    if (m_folder.isEmpty())
        return {};
    // Hidden entries are left out because QDir::Hidden is not requested; system entries are
    // included. The order comes from before, not from QDir.
    QList<QFileInfo> list = QDir(m_folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    std::sort(list.begin(), list.end(), before);
    return list;
}

void FolderModel::reload()
{
    sync(readFolder());
    // The folder may have been made (or removed and made again) since it was last watched.
    if (m_watcher.directories().isEmpty())
        watch();
}

void FolderModel::sortByName()
{
    // Rows are always kept in name order; re-sorting also picks up a changed locale.
    beginResetModel();
    m_entries = readFolder();
    endResetModel();
}

// Merges the fresh listing into the rows so that selection and an open editor survive changes
// elsewhere in the folder.
void FolderModel::sync(QList<QFileInfo> fresh)
{
    // Merges two lists that are both in before's order. Equal entries advance both sides. An old
    // row that sorts before the fresh one, or any old row left after fresh runs out, is removed;
    // otherwise the fresh entry is inserted at i. E.g. old [a,c] and fresh [a,b,c]: a matches, b
    // is inserted at row 1, then c matches.
    int i = 0;
    int j = 0;
    while (i < m_entries.size() || j < fresh.size()) {
        if (i < m_entries.size() && j < fresh.size() && sameEntry(m_entries.at(i), fresh.at(j))) {
            const QFileInfo &old = m_entries.at(i);
            // Only a changed size or time refreshes a matched row.
            if (old.size() != fresh.at(j).size() || old.lastModified() != fresh.at(j).lastModified()) {
                m_entries[i] = fresh.at(j);
                emit dataChanged(index(i, 0), index(i, ColumnCount - 1));
            }
            ++i;
            ++j;
        } else if (j >= fresh.size() || (i < m_entries.size() && before(m_entries.at(i), fresh.at(j)))) {
            beginRemoveRows({}, i, i);
            m_entries.removeAt(i);
            endRemoveRows();
        } else {
            beginInsertRows({}, i, i);
            m_entries.insert(i, fresh.at(j));
            endInsertRows();
            ++i;
            ++j;
        }
    }
}

QString FolderModel::filePath(const QModelIndex &index) const
{
    // An invalid or out-of-range index gives an empty path.
    return index.isValid() && index.row() < m_entries.size() ? m_entries.at(index.row()).absoluteFilePath() : QString();
}

bool FolderModel::isDir(const QModelIndex &index) const
{
    return index.isValid() && index.row() < m_entries.size() && m_entries.at(index.row()).isDir();
}

QModelIndex FolderModel::indexOfName(const QString &name) const
{
    for (int r = 0; r < m_entries.size(); ++r) {
        // An exact, case-sensitive match on the file name returns the name column's index;
        // otherwise the index is invalid.
        if (m_entries.at(r).fileName() == name)
            return index(r, NameColumn);
    }
    return {};
}

QStringList FolderModel::names() const
{
    QStringList out;
    for (const QFileInfo &i : m_entries)
        out << i.fileName();
    return out;
}

// A plain table: a valid parent has no rows.
int FolderModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }
int FolderModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const QFileInfo &info = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn: return info.fileName();
        case SizeColumn: return sizeText(info);
        case TypeColumn: return typeText(info);
        case ModifiedColumn: return info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        }
        break;
    case Qt::EditRole:
        // The editor starts with the current file name.
        return index.column() == NameColumn ? QVariant(info.fileName()) : QVariant();
    case Qt::DecorationRole:
        return index.column() == NameColumn ? QVariant(icons().icon(info)) : QVariant();
    case Qt::ToolTipRole:
        return QDir::toNativeSeparators(info.absoluteFilePath());
    case Qt::TextAlignmentRole:
        return index.column() == SizeColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    // PathRole and IsDirRole give the absolute path and the kind directly, without the display
    // formatting.
    case PathRole:
        return info.absoluteFilePath();
    case IsDirRole:
        return info.isDir();
    }
    return {};
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return QStringLiteral("名称");
    case SizeColumn: return QStringLiteral("大小");
    case TypeColumn: return QStringLiteral("类型");
    case ModifiedColumn: return QStringLiteral("修改时间");
    }
    return {};
}

Qt::ItemFlags FolderModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == NameColumn)
        f |= Qt::ItemIsEditable;
    if (index.isValid())
        f |= Qt::ItemNeverHasChildren;
    return f;
}

bool FolderModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != NameColumn || index.row() >= m_entries.size())
        return false;
    const QFileInfo info = m_entries.at(index.row());
    const QString newName = value.toString();
    // An unchanged name counts as success and does nothing on disk.
    if (newName == info.fileName())
        return true;
    if (FileArea::checkNewName(newName) != FileArea::NameCheck::Ok) {
        Prompter::warn(m_messageParent, QStringLiteral("名称不能为空，不能含有“\\”、“/”或控制字符，也不能是“.”或“..”！"));
        return false;
    }
    const QString target = info.absolutePath() + QLatin1Char('/') + newName;
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        // Only a change of letter case may name the same entry.
        if (targetInfo.canonicalFilePath() != info.canonicalFilePath()) {
            Prompter::warn(m_messageParent, QStringLiteral("已有名为“%1”的文件或文件夹，请输入其他名称！").arg(newName));
            return false;
        }
    }
    if (!QDir(info.absolutePath()).rename(info.fileName(), newName)) {
        Prompter::error(m_messageParent, QStringLiteral("无法将“%1”重命名为“%2”。").arg(info.fileName(), newName));
        return false;
    }
    // The view is still closing its editor: show the new name now, re-sort a moment later.
    m_entries[index.row()] = QFileInfo(target);
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(ColumnCount - 1));
    m_settle.start();
    return true;
}
