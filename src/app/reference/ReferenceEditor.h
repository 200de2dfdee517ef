#pragma once
#include <QDialog>

#include "reference/ReferenceLists.h"

class CommandBar;
class DataGrid;
class QLabel;
class QPushButton;
class RecordForm;
class RecordSet;

// The editor of one reference list, built from its row of the descriptor table: a grid of the
// list, the commands "新增", "保存", "删除", "关闭" and the inputs of the current row.
// Its object name and caption are the list's own ("frmRegion", "地区设置").
class TfrmReferenceList : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReferenceList(const ReferenceLists::List &list, QWidget *parent = nullptr);
    ~TfrmReferenceList() override;

    const ReferenceLists::List &list() const { return m_list; }
    RecordSet *records() const { return m_records; }
    RecordForm *form() const { return m_form; }
    CommandBar *commands() const { return m_bar; }
    DataGrid *grid() const { return m_grid; }
    QPushButton *colourButton() const { return m_colourButton; }

    // Shows the colour list modally (the "颜色信息" button).
    void showColourList();

public slots:
    // "关闭" and every other way out abandon a pending row or change without asking.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addRow();
    bool saveRow(); // true when nothing is left pending
    void deleteRow();
    static QString accessibleText(const QString &label);

    ReferenceLists::List m_list;
    RecordSet *m_records = nullptr;
    RecordForm *m_form = nullptr;
    CommandBar *m_bar = nullptr;
    DataGrid *m_grid = nullptr;
    QPushButton *m_colourButton = nullptr;
};

namespace ReferenceEditor {

// Shows the editor of a list modally, chosen by right code ("202") or window name
// ("frmRegion"). The caller has written the opening log line. Returns the dialog's result;
// -1 for an unknown list.
int open(const QString &list, QWidget *parent);

} // namespace ReferenceEditor
