#pragma once
#include <QDialog>

class CommandBar;
class DataGrid;
class RecordForm;
class RecordNavigator;
class RecordSet;

// "公告板": notices of all users in the shared tblBoard set, a grid and the inputs of the
// current notice. Every way out drops a pending notice or change without asking.
class TfrmBoard : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBoard(QWidget *parent = nullptr);
    ~TfrmBoard() override;

    // Shows the board modally; the caller has written the opening log line.
    static void open(QWidget *parent);

    static QString deleteQuestion(); // "真的要删除该公告记录吗？"

    RecordSet *records() const { return m_records; }
    RecordForm *form() const { return m_form; }
    CommandBar *commands() const { return m_bar; }
    DataGrid *grid() const { return m_grid; }
    RecordNavigator *navigator() const { return m_nav; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addNotice();
    bool saveNotice(); // true when the checks passed and the notice was stored
    void deleteNotice();

    RecordSet *m_records = nullptr;
    RecordForm *m_form = nullptr;
    CommandBar *m_bar = nullptr;
    DataGrid *m_grid = nullptr;
    RecordNavigator *m_nav = nullptr;
};
