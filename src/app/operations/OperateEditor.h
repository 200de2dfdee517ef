#pragma once
#include "shell/HostedWindow.h"
#include "customers/ClosingDialog.h"

class CommandBar;
class OperateForm;
class QTabWidget;
class RecordForm;
class RecordNavigator;
class RecordSet;

// The main operation editor "新增业务" (hosted), over the list's operations (tblOperates2, with
// the list's filter), with the operation's sub-items and customer on tabs.
class TfrmOperateNew : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmOperateNew(QWidget *parent = nullptr);

    RecordSet *operations() const { return m_ops; }
    OperateForm *inputs() const { return m_inputs; }
    CommandBar *commands() const { return m_bar; }
    RecordNavigator *navigator() const { return m_nav; }
    QTabWidget *tabs() const { return m_tabs; }

    // After the list put the cursor on a new or the current operation.
    void begin();

    // --- commands, also for tests
    void insertOperation(); // "新增" after its log line
    bool saveOperation();   // "保存" with its log line
    void deleteOperation(); // "删除" after its log line
    void printOperation();  // "打印" after its log line
    bool closeEditor();     // "关闭": false when a failed check keeps the editor open

signals:
    // The list takes the editor's place again.
    void listRequested();

private:
    RecordSet *m_ops;
    OperateForm *m_inputs;
    CommandBar *m_bar;
    RecordNavigator *m_nav;
    QTabWidget *m_tabs;
};

// The customer-scoped operation editor "业务资料" (modal) over one customer's operations: the
// shared tblOperates of the customer windows, or the caller's own set. The caller appends or
// puts an operation into edit before showing it.
class TfrmOperateNew1 : public ClosingDialog
{
    Q_OBJECT
public:
    explicit TfrmOperateNew1(QWidget *parent = nullptr, RecordSet *operations = nullptr);

    RecordSet *operations() const { return m_ops; }
    OperateForm *inputs() const { return m_inputs; }
    CommandBar *commands() const { return m_bar; }

    bool saveOperation(); // "保存" with its log line

protected:
    bool mayClose() override;
    void showEvent(QShowEvent *event) override;

private:
    RecordSet *m_ops;
    OperateForm *m_inputs;
    CommandBar *m_bar;
};
