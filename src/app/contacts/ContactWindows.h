#pragma once
#include <QObject>
#include <QPointer>

class Shell;
class TfrmLinkman;
class TfrmLinkmanNew;

// The contact list and editor of one main window, made on first use and living as long as it;
// switches the work area between them and back to the schedule.
class ContactWindows : public QObject
{
    Q_OBJECT
public:
    static ContactWindows &of(Shell &shell);

    TfrmLinkman *list() const;
    TfrmLinkmanNew *editor() const;

    // The "联系人资料" command after its log line: preparation, file area hidden, list hosted,
    // file area pointed at the current contact's customer.
    void openList();

private:
    explicit ContactWindows(Shell &shell);
    void showEditor();
    void showList();

    Shell &m_shell;
    QPointer<TfrmLinkman> m_list;
    QPointer<TfrmLinkmanNew> m_editor;
};
