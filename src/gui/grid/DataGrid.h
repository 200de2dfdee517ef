#pragma once
#include "GridColumn.h"

#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>

class GridModel;
class GridView;
class GroupPanel;
class QAbstractItemView;
class QAction;
class QModelIndex;
class RecordSet;

// The list grid of every window: whole rows of a RecordSet, sorted by a click on a column
// header and grouped by columns dragged into the panel above it. The grid's current row and the
// RecordSet's current row follow each other both ways; sorting, grouping and reloading keep it.
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setRecordSet(RecordSet *rs, const QList<GridColumn> &columns); // shown columns in order
    RecordSet *recordSet() const;
    void setGroupingEnabled(bool on);          // grouping panel shown (default true)
    void groupBy(const QStringList &fields);   // programmatic grouping, [] = none
    QStringList groupFields() const;
    void sortBy(const QString &field, Qt::SortOrder order); // empty field = the RecordSet's order
    QAbstractItemView *view() const;
    // Data rows in view order, groups flattened: rows of collapsed groups count too.
    int visibleDataRows() const;
    int sourceRowAt(int viewDataRow) const;    // RecordSet row of the n-th data row as shown

    GridModel *gridModel() const { return m_model; }
    GroupPanel *groupPanel() const { return m_panel; }
    QAction *exportAction() const { return m_exportAction; }
    void expandAll();
    void collapseAll();

    // Export is a command of the grid's window: it needs the Print flag of the window's right
    // code and writes logText (like the window's 打印, e.g. "客户业务管理-客户资料-导出") first.
    // A grid that is never told offers no export.
    void setExportRight(const QString &rightCode, const QString &logText);
    QString exportRightCode() const { return m_exportRight; }

    // Writes the rows as shown (order, filter, grouping flattened, captions as headers) to a
    // .csv or .xlsx file. False when it failed (error set) or was cancelled (error empty).
    bool exportTo(const QString &path, QString *error = nullptr);

    // Asks for the export file; replaceable for tests. Returns an empty path to cancel.
    using FileChooser = std::function<QString(QWidget *parent, const QString &suggestedName)>;
    static void setExportFileChooser(FileChooser chooser);

signals:
    void activated();                          // double-click / Enter on a data row
    void currentRowClicked();                  // the user picked a row (file-area pointing etc.)

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyGrouping(const QStringList &fields);
    void updatePanel();
    void keepWidths();
    void afterReset();
    void syncFromRecordSet();
    void viewCurrentChanged(const QModelIndex &current);
    void startHeaderDrag(int section);
    void runExport();
    void exportToChosenFile();
    void updateExportAction();

    GridModel *m_model = nullptr;
    GridView *m_view = nullptr;
    GroupPanel *m_panel = nullptr;
    QAction *m_exportAction = nullptr;
    QAction *m_expandAction = nullptr;
    QAction *m_collapseAction = nullptr;
    QAction *m_ungroupAction = nullptr;
    QString m_exportRight;
    QString m_exportLog;
    bool m_groupingEnabled = true;
    bool m_syncing = false;
    bool m_restoring = false;
    QSet<QString> m_collapsed;                 // keys of collapsed groups
    QList<int> m_widths;                       // column widths without the group indentation
    int m_indentWidth = 0;                     // added to the first column while grouped
    QPoint m_pressPos;
    int m_pressSection = -1;
};
