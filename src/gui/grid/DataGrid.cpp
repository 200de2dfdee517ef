/*
 * Joins a GridModel over a RecordSet, a GridView showing it and a GroupPanel of grouping levels
 * into one widget. Header clicks toggle the sort, and header drags or panel drops rebuild the
 * grouping. Every model reset passes through keepWidths and afterReset, so column widths and
 * collapsed groups outlive it. syncFromRecordSet and viewCurrentChanged mirror the view's current
 * row and the RecordSet's current row, and m_syncing and m_restoring stop each from echoing the
 * other. Export is offered only once a right code is set, and it runs as a logged, rights-checked
 * command.
 */
#include "DataGrid.h"
#include "GridExport.h"
#include "GridModel.h"
#include "GridView.h"
#include "GroupPanel.h"
#include "Prompter.h"

#include "CommandRunner.h"
#include "db/DbError.h"
#include "form/RecordForm.h"
#include "db/RecordSet.h"
#include "security/CurrentRights.h"
#include "security/RightsNotifier.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QVBoxLayout>

namespace {

// A single chooser is shared by every grid, since setExportFileChooser is static; while it is
// empty, the askExportFile dialog is used.
DataGrid::FileChooser &fileChooser()
{
    static DataGrid::FileChooser chooser;
    return chooser;
}

QString askExportFile(QWidget *parent, const QString &suggested)
{
    const QString xlsx = DataGrid::tr("Excel 工作簿 (*.xlsx)");
    const QString csv = DataGrid::tr("CSV 文件 (*.csv)");
    QString filter;
    QString path = QFileDialog::getSaveFileName(parent, DataGrid::tr("导出"), suggested, xlsx + QLatin1String(";;") + csv,
                                                &filter);
    // A name typed without a suffix gets the suffix of the chosen filter: .csv for the CSV filter,
    // otherwise .xlsx.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += filter == csv ? QLatin1String(".csv") : QLatin1String(".xlsx");
    return path;
}

} // namespace

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    m_model = new GridModel(this);
    m_panel = new GroupPanel(this);
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("gridView"));
    m_view->setGridModel(m_model);
    m_view->setRootIsDecorated(false);
    // Focus given to the grid goes on to the view.
    setFocusProxy(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_panel);
    layout->addWidget(m_view, 1);

    // The header forgets its widths on a reset (grouping, reloading): they are kept here.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::keepWidths);
    // After the view has taken the reset in (it connected first).
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::afterReset);
    // Only current-row changes made in the view itself reach the RecordSet; viewCurrentChanged
    // ignores those caused while syncing or restoring.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { viewCurrentChanged(current); });
    // Clicks and activations on group rows emit nothing, because sourceRowOf gives a negative row
    // for them.
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_model->sourceRowOf(index) >= 0)
            emit currentRowClicked();
    });
    connect(m_view, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (m_model->sourceRowOf(index) >= 0)
            emit activated();
    });
    connect(m_view->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        // A click on the column already sorted ascending sorts it descending; any other click
        // sorts ascending.
        const Qt::SortOrder order = m_model->sortColumn() == section && m_model->sortOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        sortBy(m_model->columns().value(section).field, order);
    });
    // Collapses and expands made by the user are recorded by group key so afterReset can restore
    // them; changes made while m_restoring is set are not recorded.
    connect(m_view, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (!m_restoring)
            m_collapsed.insert(index.data(GridModel::GroupKeyRole).toString());
    });
    connect(m_view, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (!m_restoring)
            m_collapsed.remove(index.data(GridModel::GroupKeyRole).toString());
    });
    // A dropped field is first removed from its old place, then inserted at the level clamped to
    // the list: with [A,B,C], dropping C at 0 gives [C,A,B], and dropping it at 9 gives [A,B,C]
    // again.
    connect(m_panel, &GroupPanel::dropped, this, [this](const QString &field, int level) {
        QStringList fields = groupFields();
        fields.removeAll(field);
        fields.insert(qBound(0, level, int(fields.size())), field);
        applyGrouping(fields);
    });
    connect(m_panel, &GroupPanel::removeRequested, this, [this](const QString &field) {
        QStringList fields = groupFields();
        fields.removeAll(field);
        applyGrouping(fields);
    });
    // Mouse events on the header viewport pass through eventFilter so that dragging a section can
    // start a grouping.
    m_view->header()->viewport()->installEventFilter(this);

    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_expandAction = new QAction(tr("全部展开"), this);
    m_collapseAction = new QAction(tr("全部折叠"), this);
    m_ungroupAction = new QAction(tr("取消分组"), this);
    m_exportAction = new QAction(tr("导出..."), this);
    m_exportAction->setObjectName(QStringLiteral("exportAction"));
    m_ungroupAction->setObjectName(QStringLiteral("ungroupAllAction"));
    connect(m_expandAction, &QAction::triggered, this, &DataGrid::expandAll);
    connect(m_collapseAction, &QAction::triggered, this, &DataGrid::collapseAll);
    connect(m_ungroupAction, &QAction::triggered, this, [this] { applyGrouping({}); });
    connect(m_exportAction, &QAction::triggered, this, &DataGrid::runExport);
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    m_view->addActions({m_expandAction, m_collapseAction, m_ungroupAction, separator, m_exportAction});
    // Rights can change while the grid is open, so the export action is evaluated again on each
    // change.
    connect(RightsNotifier::instance(), &RightsNotifier::changed, this, &DataGrid::updateExportAction);
    updateExportAction();
    updatePanel();
}

void DataGrid::setExportRight(const QString &rightCode, const QString &logText)
{
    m_exportRight = rightCode;
    m_exportLog = logText;
    updateExportAction();
}

void DataGrid::updateExportAction()
{
    m_exportAction->setVisible(!m_exportRight.isEmpty());
    m_exportAction->setEnabled(!m_exportRight.isEmpty()
                               && CurrentRights::instance().hasFlag(m_exportRight, RightFlag::Print));
}

DataGrid::~DataGrid() = default;

void DataGrid::setRecordSet(RecordSet *rs, const QList<GridColumn> &columns)
{
    // Drops the previous set's connections to this grid, so its row changes stop steering the
    // view.
    if (RecordSet *old = m_model->source())
        disconnect(old, nullptr, this, nullptr);
    m_collapsed.clear();
    // Signals are blocked so that clearing the sort indicator emits no sortIndicatorChanged.
    m_view->header()->blockSignals(true);
    m_view->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->header()->blockSignals(false);
    m_model->setSource(rs, columns);
    const QFontMetrics fm(m_view->header()->font());
    // A column without a set width gets its caption's width plus 36, with 90 as the minimum: a
    // caption 40 pixels wide gives 90, and one 70 pixels wide gives 106.
    for (int i = 0; i < columns.size(); ++i)
        m_view->header()->resizeSection(i, columns[i].width > 0
                                               ? columns[i].width
                                               : qMax(90, fm.horizontalAdvance(columns[i].caption) + 36));
    if (rs)
        connect(rs, &RecordSet::currentRowChanged, this, [this] { syncFromRecordSet(); });
    updatePanel();
    syncFromRecordSet();
}

RecordSet *DataGrid::recordSet() const
{
    return m_model->source();
}

void DataGrid::setGroupingEnabled(bool on)
{
    m_groupingEnabled = on;
    m_panel->setVisible(on);
}

void DataGrid::groupBy(const QStringList &fields)
{
    applyGrouping(fields);
}

QStringList DataGrid::groupFields() const
{
    QStringList fields;
    // The grouping holds column indexes, and they are mapped back to field names here.
    for (int c : m_model->grouping())
        fields << m_model->columns().at(c).field;
    return fields;
}

void DataGrid::applyGrouping(const QStringList &fields)
{
    QList<int> columns;
    // Unknown fields and repeats are dropped, keeping the first occurrence. When the result equals
    // the present grouping, the model is not reset.
    for (const QString &f : fields) {
        const int c = m_model->columnOf(f);
        if (c >= 0 && !columns.contains(c))
            columns << c;
    }
    if (columns == m_model->grouping())
        return;
    m_model->setGrouping(columns);
    updatePanel();
}

void DataGrid::sortBy(const QString &field, Qt::SortOrder order)
{
    // An empty field gives column -1, which clears the header indicator and is passed to the
    // model's sort as it is.
    const int column = field.isEmpty() ? -1 : m_model->columnOf(field);
    m_view->header()->blockSignals(true);
    m_view->header()->setSortIndicator(column, order);
    m_view->header()->blockSignals(false);
    m_model->sort(column, order);
}

QAbstractItemView *DataGrid::view() const
{
    return m_view;
}

int DataGrid::visibleDataRows() const
{
    return m_model->dataRowCount();
}

int DataGrid::sourceRowAt(int viewDataRow) const
{
    return m_model->sourceRowAt(viewDataRow);
}

void DataGrid::expandAll()
{
    m_view->expandAll();
    // After expandAll nothing is collapsed, so the remembered keys are cleared.
    m_collapsed.clear();
}

void DataGrid::collapseAll()
{
    // m_restoring keeps the collapsed handler and viewCurrentChanged out of this call. The set of
    // keys is then rebuilt from every group that groupIndexes returns.
    m_restoring = true;
    m_view->collapseAll();
    m_restoring = false;
    m_collapsed.clear();
    for (const QModelIndex &g : m_model->groupIndexes())
        m_collapsed.insert(g.data(GridModel::GroupKeyRole).toString());
}

void DataGrid::updatePanel()
{
    QList<QPair<QString, QString>> levels;
    for (int c : m_model->grouping())
        levels << qMakePair(m_model->columns().at(c).field, m_model->columns().at(c).caption);
    m_panel->setLevels(levels);
    // The expand, collapse and ungroup actions are shown only while at least one level is grouped.
    const bool grouped = !levels.isEmpty();
    m_expandAction->setVisible(grouped);
    m_collapseAction->setVisible(grouped);
    m_ungroupAction->setVisible(grouped);
}

void DataGrid::keepWidths()
{
    QHeaderView *header = m_view->header();
    m_widths.clear();
    // Widths are stored without the group indentation on the first visual column, so afterReset
    // can add the new indentation. For example, 160 shown with an indentation of 60 is kept as
    // 100.
    for (int i = 0; i < header->count(); ++i)
        m_widths << header->sectionSize(i) - (i == header->logicalIndex(0) ? m_indentWidth : 0);
}

void DataGrid::afterReset()
{
    const bool grouped = m_model->isGrouped();
    m_view->setRootIsDecorated(grouped);
    // The first column gives the group levels' indentation on top of its own width, so that
    // a code there is not cut short by grouping.
    QHeaderView *header = m_view->header();
    // The indentation is one step for each grouping level plus one: an indentation of 20 with two
    // levels gives the first column 60 extra.
    m_indentWidth = grouped ? m_view->indentation() * int(m_model->grouping().size() + 1) : 0;
    // Stored widths are reused only when the number of columns has not changed.
    if (m_widths.size() == header->count()) {
        for (int i = 0; i < header->count(); ++i)
            header->resizeSection(i, m_widths.at(i) + (i == header->logicalIndex(0) ? m_indentWidth : 0));
    }
    if (grouped) {
        // All groups are expanded, then those whose keys were collapsed before the reset are
        // collapsed again. m_restoring stops these calls from altering m_collapsed or moving the
        // record.
        m_restoring = true;
        m_view->expandAll();
        if (!m_collapsed.isEmpty())
            for (const QModelIndex &g : m_model->groupIndexes())
                if (m_collapsed.contains(g.data(GridModel::GroupKeyRole).toString()))
                    m_view->collapse(g);
        m_restoring = false;
    }
    syncFromRecordSet();
}

void DataGrid::syncFromRecordSet()
{
    RecordSet *rs = m_model->source();
    // m_syncing stops re-entry when selecting in the view fires viewCurrentChanged.
    if (m_syncing || !rs)
        return;
    // When the model has no index for the current row, the selection is cleared instead.
    const QModelIndex index = m_model->indexOfSourceRow(rs->currentRow());
    m_syncing = true;
    if (!index.isValid()) {
        m_view->selectionModel()->clear();
    } else {
        // The current record is never hidden inside a collapsed group.
        QModelIndexList parents;
        // Parents are collected from the innermost outward and prepended to the list, so they are
        // expanded from the top level down.
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            parents.prepend(p);
        for (const QModelIndex &p : std::as_const(parents))
            if (!m_view->isExpanded(p))
                m_view->expand(p);
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        m_view->scrollTo(index);
    }
    m_syncing = false;
}

void DataGrid::viewCurrentChanged(const QModelIndex &current)
{
    RecordSet *rs = m_model->source();
    if (m_syncing || m_restoring || !rs)
        return;
    const int row = m_model->sourceRowOf(current);
    if (row < 0)
        return; // a group row: the record stays where it is
    // setCurrentRow may throw. A conflict brings the reload offer, and any other DbError is shown
    // as an error; m_syncing is cleared on each path before the prompt so the view can be synced
    // again.
    if (row != rs->currentRow()) {
        m_syncing = true;
        try {
            rs->setCurrentRow(row); // posts or drops a pending edit first
        } catch (const RecordConflict &e) {
            m_syncing = false;
            RecordForm::offerReload(this, e);
        } catch (const DbError &e) {
            m_syncing = false;
            Prompter::error(this, e.message());
        }
        m_syncing = false;
        // A refused post keeps the old row; a dropped new row changes the rows.
        if (rs->currentRow() != row || m_model->sourceRowOf(m_view->currentIndex()) != rs->currentRow())
            syncFromRecordSet();
    }
    if (QGuiApplication::mouseButtons() == Qt::NoButton)
        emit currentRowClicked(); // keyboard; a mouse pick is reported by the click itself
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    QHeaderView *header = m_view->header();
    // Only the header viewport is handled here; events for every other object go to the base
    // filter.
    if (watched != header->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // A press remembers its section only when it falls more than 4 pixels inside both edges.
        // For a section from 100 to 200, a press at 103 is left to resizing, while one at 150 can
        // start a drag.
        m_pressSection = -1;
        if (e->button() != Qt::LeftButton)
            break;
        const QPoint pos = e->position().toPoint();
        const int section = header->logicalIndexAt(pos);
        if (section < 0)
            break;
        // Presses on a section edge resize it.
        const int left = header->sectionViewportPosition(section);
        const int right = left + header->sectionSize(section);
        if (pos.x() - left > 4 && right - pos.x() > 4) {
            m_pressSection = section;
            m_pressPos = pos;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        // A drag starts only when grouping is enabled, the left button is still down and the
        // pointer has moved at least the platform's drag distance. The event is then consumed.
        if (m_pressSection < 0 || !m_groupingEnabled || !(e->buttons() & Qt::LeftButton))
            break;
        if ((e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            break;
        const int section = m_pressSection;
        m_pressSection = -1;
        startHeaderDrag(section);
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressSection = -1;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void DataGrid::startHeaderDrag(int section)
{
    const GridColumn column = m_model->columns().value(section);
    // Columns without a field, and columns already grouped, cannot be dragged.
    if (column.field.isEmpty() || m_model->grouping().contains(section))
        return;
    // The chip is a stack label used only to render the drag pixmap. The mime data carries the
    // field name as UTF-8 under GroupPanel's mime type.
    QLabel chip(column.caption);
    chip.setStyleSheet(QStringLiteral("QLabel { border: 1px solid #8497b0; border-radius: 3px; background: #e8eef7;"
                                      " padding: 2px 8px; }"));
    chip.adjustSize();
    auto *mime = new QMimeData;
    mime->setData(GroupPanel::mimeType(), column.field.toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(chip.grab());
    drag->setHotSpot(QPoint(chip.width() / 2, chip.height() / 2));
    // exec runs the drag until it is dropped or cancelled.
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}

bool DataGrid::exportTo(const QString &path, QString *error)
{
    // The maximum is at least 1, so an empty grid still has a range. The dialog appears only after
    // 500 ms and does not close itself.
    QProgressDialog progress(tr("正在导出..."), tr("取消"), 0, qMax(m_model->dataRowCount(), 1), this);
    progress.setWindowTitle(tr("导出"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    QString message;
    const GridExport::Result result = m_model->exportTo(
        path,
        [&progress](int done) {
            progress.setValue(done);
            return !progress.wasCanceled();
        },
        &message);
    // Only a failure sets an error text. A cancel leaves it empty, which exportToChosenFile takes
    // as a sign to show nothing.
    if (error)
        *error = result == GridExport::Result::Failed ? message : QString();
    return result == GridExport::Result::Written;
}

void DataGrid::setExportFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void DataGrid::runExport()
{
    // The code is copied into the check, so the rights test uses the code that was set when the
    // command started.
    const QString code = m_exportRight;
    if (code.isEmpty())
        return;
    CommandRunner::run(this, m_exportLog, [code] { return CurrentRights::instance().hasFlag(code, RightFlag::Print); },
                       [this] { exportToChosenFile(); });
}

void DataGrid::exportToChosenFile()
{
    const QString suggested = tr("列表.xlsx");
    // A chooser set for tests replaces the dialog; an empty path means the user cancelled.
    QString path = fileChooser() ? fileChooser()(this, suggested) : askExportFile(this, suggested);
    if (path.isEmpty())
        return;
    // Any suffix other than csv or xlsx, ignoring case, gets .xlsx appended: report.txt becomes
    // report.txt.xlsx.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx"))
        path += QLatin1String(".xlsx");
    QString error;
    if (exportTo(path, &error))
        Prompter::info(this, tr("已导出 %1 条记录。").arg(m_model->dataRowCount()));
    else if (!error.isEmpty())
        Prompter::error(this, tr("导出失败：%1").arg(error));
}
