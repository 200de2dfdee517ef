#pragma once
#include "shell/HostedWindow.h"

class CommandBar;
class DataGrid;
class RecordSet;

// The salesperson list "业务员资料" (hosted) over the shared tblOperaters, as the last
// salesperson query left it; its commands are gated by right 303. Salespeople have no owner.
class TfrmOperaters : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmOperaters(QWidget *parent = nullptr);

    RecordSet *salespeople() const { return m_salespeople; }
    DataGrid *grid() const { return m_grid; }
    CommandBar *commands() const { return m_bar; }

    // The file area at the salespeople's folder, then at the current salesperson's.
    void pointFiles();

    // --- commands (after their log lines), also for tests
    void insertSalesperson();
    void modifySalesperson();
    void deleteSalesperson();
    void refreshList();
    void querySalespeople();
    void printList();

signals:
    // "新增" / "修改": the editor takes the list's place.
    void editorRequested(bool isNew);

private:
    RecordSet *m_salespeople = nullptr;
    CommandBar *m_bar = nullptr;
    DataGrid *m_grid = nullptr;
};

namespace SalespersonCommands {
// "删除" of the list and the editor after its log line: refused while operations name the
// salesperson, then the OK/Cancel question. True when the row was deleted.
bool deleteCurrent(QWidget *parent, RecordSet *salespeople);
// tblOperates2 narrowed to the current salesperson's operations (none on an empty list).
void showOperationsOfCurrent(RecordSet *salespeople);
}
