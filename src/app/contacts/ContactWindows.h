#pragma once
#include <QObject>
#include <QPointer>

class TfrmMain;
class TfrmLinkman;
class TfrmLinkmanNew;

// The contact list and editor of one main window, made on first use and living as long as it;
// switches the work area between them and back to the schedule.
class ContactWindows : public QObject
{
    Q_OBJECT
public:
    static ContactWindows &of(TfrmMain &main);

    TfrmLinkman *list() const;
    TfrmLinkmanNew *editor() const;

    // The "联系人资料" command after its log line: preparation, file area hidden, list hosted,
    // file area pointed at the current contact's customer.
    void openList();

private:
    explicit ContactWindows(TfrmMain &main);
    void showEditor();
    void showList();

    TfrmMain &m_main;
    QPointer<TfrmLinkman> m_list;
    QPointer<TfrmLinkmanNew> m_editor;
};
