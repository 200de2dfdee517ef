#pragma once
#include "shell/HostedWindow.h"

class CommandBar;
class DataGrid;
class RecordSet;

// The customer list "客户资料", hosted in the work area: the shared customer dataset (owner
// filter or the last query in force) with the commands to add, change, delete, refresh, query
// and print. "新增" and "修改" hand over to the editor through editorRequested.
class TfrmCustomers : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmCustomers(QWidget *parent = nullptr);

    RecordSet *records() const { return m_records; }
    CommandBar *commands() const { return m_bar; }
    DataGrid *grid() const { return m_grid; }

    static QString logText(const QString &command = QString()); // "客户业务管理-客户资料[-command]"

signals:
    // A new customer (appended) or the current one (in editing) waits in the editor.
    void editorRequested(bool isNew);

private:
    void insertCustomer();
    void modifyCustomer();
    void openQuery();
    void rowClicked();

    RecordSet *m_records;
    CommandBar *m_bar;
    DataGrid *m_grid;
};
