#pragma once
#include <QDialog>
#include <functional>

class CommandBar;
class DataGrid;
class QComboBox;
class DateEdit;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class RecordForm;
class RecordNavigator;
class RecordSet;
class TfrmOpTrackQuery;

// "业务员跟踪管理" (modal, administrators): every contact record with its customer and the
// customer's salesperson; only the remark can be changed. Created anew for each opening.
class TfrmOperaterTrack : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOperaterTrack(QWidget *parent = nullptr);

    // The command's work after its log line: the records re-read without filter, the window
    // shown modally.
    static void open(QWidget *parent);

    RecordSet *records() const { return m_records; }
    RecordForm *form() const { return m_form; }
    CommandBar *commands() const { return m_bar; }
    RecordNavigator *navigator() const { return m_nav; }
    DataGrid *grid() const { return m_grid; }
    QTabWidget *tabs() const { return m_tabs; }

    void modify();     // "修改"
    bool save();       // "保存": false when the store failed (the record stays in edit)
    void query();      // "查询"

    // The query window as it is about to be shown; tests drive it from here.
    using QueryHook = std::function<void(TfrmOpTrackQuery &)>;
    static void setQueryHook(QueryHook hook);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override; // an unsaved remark is dropped

private:
    RecordSet *m_records;
    RecordForm *m_form;
    CommandBar *m_bar;
    RecordNavigator *m_nav;
    DataGrid *m_grid;
    QTabWidget *m_tabs;
};

// "查询" of the tracking window (modal): one day, or a customer code or contact person
// containing a text. "确定" applies the choice and leaves the window open for the next one.
class TfrmOpTrackQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpTrackQuery(RecordSet *records, QWidget *parent = nullptr);

    QRadioButton *byDateOption() const { return m_byDate; }
    QRadioButton *byOtherOption() const { return m_byOther; }
    DateEdit *dateInput() const { return m_date; }
    QComboBox *conditionBox() const { return m_condition; }
    QLineEdit *textInput() const { return m_text; }

    bool confirm(); // "确定": true when the filter was applied

protected:
    void showEvent(QShowEvent *event) override;

private:
    RecordSet *m_records;
    QRadioButton *m_byDate;
    QRadioButton *m_byOther;
    DateEdit *m_date;
    QComboBox *m_condition;
    QLineEdit *m_text;
};
