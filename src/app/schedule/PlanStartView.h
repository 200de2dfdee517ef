#pragma once
#include <QWidget>

class CommandBar;
class DataGrid;
class RecordSet;
class TfrmMain;

// The schedule grid of the main window's start view with its six commands. It shows the shared
// schedule query; its "新增", "修改", "删除", "查询" and "打印" are the schedule list's.
class PlanStartView : public QWidget
{
    Q_OBJECT
public:
    PlanStartView(TfrmMain &main, QWidget *parent);

    RecordSet *plans() const { return m_plans; }
    DataGrid *grid() const { return m_grid; }
    CommandBar *commands() const { return m_bar; }

    // The first showing of the main window and "刷新": every entry. Throws DbError.
    void load();

private:
    RecordSet *m_plans = nullptr;
    CommandBar *m_bar = nullptr;
    DataGrid *m_grid = nullptr;
};
