#pragma once
#include "customers/ClosingDialog.h"

class CommandBar;
class OperateForm;
class QTabWidget;
class RecordNavigator;
class RecordSet;
class SubItemTab;

// The salesperson-scoped operation view "业务资料" (modal) over one salesperson's operations:
// the shared tblOperates2 as the salesperson editor narrowed it. "新增" and "保存" are reached by
// their keys only; there is no delete. The navigator moves through the salesperson's operations.
class TfrmOperateNew2 : public ClosingDialog
{
    Q_OBJECT
public:
    explicit TfrmOperateNew2(QWidget *parent = nullptr);

    RecordSet *operations() const { return m_ops; }
    OperateForm *inputs() const { return m_inputs; }
    CommandBar *commands() const { return m_bar; }
    RecordNavigator *navigator() const { return m_nav; }
    QTabWidget *tabs() const { return m_tabs; }
    SubItemTab *subItemTab() const { return m_subItems; }

    // --- commands, also for tests
    void insertOperation(); // "新增" after its log line
    bool saveOperation();   // "保存" with its log line
    void printOperation();  // "打印" after its log line

protected:
    bool mayClose() override;
    void showEvent(QShowEvent *event) override;

private:
    RecordSet *m_ops;
    OperateForm *m_inputs;
    CommandBar *m_bar;
    RecordNavigator *m_nav;
    QTabWidget *m_tabs;
    SubItemTab *m_subItems;
};
