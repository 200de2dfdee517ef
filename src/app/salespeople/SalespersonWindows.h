#pragma once
#include <QObject>
#include <QPointer>

class Shell;
class TfrmOperaterNew;
class TfrmOperaters;

// The salesperson list and editor of one main window, made on first use and living as long as
// it; switches the work area between them and back to the schedule.
class SalespersonWindows : public QObject
{
    Q_OBJECT
public:
    static SalespersonWindows &of(Shell &shell);

    TfrmOperaters *list() const;
    TfrmOperaterNew *editor() const;

    // The "业务员资料" command after its log line: preparation (the salesperson query
    // forgotten), file area hidden, list hosted on "业务管理", file area pointed at the
    // salespeople's folder and the current salesperson's.
    void openList();

private:
    explicit SalespersonWindows(Shell &shell);
    void showEditor();
    void showList();

    Shell &m_shell;
    QPointer<TfrmOperaters> m_list;
    QPointer<TfrmOperaterNew> m_editor;
};
