#pragma once
#include <QObject>
#include <QPointer>

class Shell;
class TfrmPlan;
class TfrmPlanNew;

// The schedule list and editor of one main window, made on first use and living as long as
// it. The list is the view every hosted window's "关闭" returns to.
class ScheduleWindows : public QObject
{
    Q_OBJECT
public:
    static ScheduleWindows &of(Shell &shell);

    TfrmPlan *list() const;
    TfrmPlanNew *editor() const;

    // The "日程安排" command after its log line: preparation, file area shown and pointed at the
    // schedule folder, list hosted.
    void openList();

private:
    explicit ScheduleWindows(Shell &shell);
    void showEditor();
    void showList();

    Shell &m_shell;
    QPointer<TfrmPlan> m_list;
    QPointer<TfrmPlanNew> m_editor;
};
