#pragma once
#include "shell/HostedWindow.h"

class CommandBar;
class DataGrid;
class RecordSet;

// The operation list "业务资料" (hosted) over tblOperates2 under the owner rule, narrowed by the
// last operation query; commands gated by right 304.
class TfrmOperates : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmOperates(QWidget *parent = nullptr);

    RecordSet *operations() const { return m_ops; }
    DataGrid *grid() const { return m_grid; }
    CommandBar *commands() const { return m_bar; }

    // The folder of the current operation's customer, made when missing, in the file area.
    void pointFiles();

    // --- commands (after their log lines), also for tests
    void insertOperation();
    void modifyOperation();
    void deleteOperation();
    void refreshList();
    void printList();

signals:
    // "新增" / "修改": the editor takes the list's place.
    void editorRequested(bool isNew);
    // "查询": the operation query window (installed by its own windows).
    void queryRequested();

private:
    RecordSet *m_ops = nullptr;
    CommandBar *m_bar = nullptr;
    DataGrid *m_grid = nullptr;
};
