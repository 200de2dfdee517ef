#pragma once
#include <QObject>
#include <QPointer>

class Shell;
class TfrmOperateNew;
class TfrmOperates;

// The operation list and main editor of one main window, made on first use and living as long
// as it; switches the work area between them and back to the schedule.
class OperationWindows : public QObject
{
    Q_OBJECT
public:
    static OperationWindows &of(Shell &shell);

    TfrmOperates *list() const;
    TfrmOperateNew *editor() const;

    // The "业务资料" command after its log line.
    void openList();

private:
    explicit OperationWindows(Shell &shell);
    void showEditor();
    void showList();

    Shell &m_shell;
    QPointer<TfrmOperates> m_list;
    QPointer<TfrmOperateNew> m_editor;
};
