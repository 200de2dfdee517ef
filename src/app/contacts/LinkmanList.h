#pragma once
#include "shell/HostedWindow.h"

#include <QString>
#include <functional>

class CommandBar;
class DataGrid;
class RecordSet;

// The contact list "联系人资料" (hosted): the contact query qryLinkmans1 under the owner rule,
// narrowed by the last contact query, with its commands gated by right 302.
class TfrmLinkman : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmLinkman(QWidget *parent = nullptr);

    RecordSet *contacts() const { return m_contacts; }
    DataGrid *grid() const { return m_grid; }
    CommandBar *commands() const { return m_bar; }

    // Asks for the export file: (parent, title, folder, file name, filter) -> path; empty = cancel.
    using SaveChooser = std::function<QString(QWidget *, const QString &, const QString &, const QString &,
                                              const QString &)>;
    static void setSaveChooser(SaveChooser chooser);

    // --- commands (after their log lines), also for tests
    void insertContact();
    void modifyContact();
    void deleteContact();
    void refreshList();
    void queryContacts();
    void printList();
    void exportEmails();

signals:
    // "新增" / "修改": the editor takes the list's place.
    void editorRequested(bool isNew);

private:
    RecordSet *m_contacts = nullptr;
    CommandBar *m_bar = nullptr;
    DataGrid *m_grid = nullptr;
};
