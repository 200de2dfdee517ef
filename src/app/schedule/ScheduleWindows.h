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
    // One entry in the editor, from a reminder or the day view (after the caller's log line):
    // the list shows every entry, the entry is made current and "修改" runs as its button does
    // (so a user without the right is left on the list at that entry). False when the entry is
    // gone or a pending edit stays. Throws DbError.
    bool openEntry(int planId);

private:
    explicit ScheduleWindows(Shell &shell);
    void showEditor();
    void showList();

    Shell &m_shell;
    QPointer<TfrmPlan> m_list;
    QPointer<TfrmPlanNew> m_editor;
};
