#pragma once
#include <QWidget>

class CommandBar;
class DataGrid;
class RecordSet;
class Shell;

// The schedule grid of the main window's start view with its six commands. It shows the shared
// schedule query; its "新增", "修改", "删除", "查询" and "打印" are the schedule list's.
class PlanStartView : public QWidget
{
    Q_OBJECT
public:
    PlanStartView(Shell &shell, QWidget *parent);
    // The one in the shell's start view; null when the shell has none.
    static PlanStartView *of(Shell &shell);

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
