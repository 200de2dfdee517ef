#pragma once
#include "shell/HostedWindow.h"

class CommandBar;
class QComboBox;
class DataGrid;
class LookupCombo;
class QPushButton;
class QTabWidget;
class RecordForm;
class RecordNavigator;
class RecordSet;

// The schedule editor "日程安排" (hosted) on the shared schedule query qryPlan, which the list
// or the start view leaves on a new entry or on the entry to change. Its tabs show the entry's
// customer: the record, the customer's operations and contact records.
class TfrmPlanNew : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmPlanNew(QWidget *parent = nullptr);

    RecordSet *plans() const { return m_plans; }
    RecordForm *form() const { return m_form; }
    LookupCombo *customerInput() const { return m_customer; }
    CommandBar *commands() const { return m_bar; }
    RecordNavigator *navigator() const { return m_nav; }
    QTabWidget *tabs() const { return m_tabs; }
    RecordSet *entryCustomer() const { return m_entryCustomer; }
    RecordSet *customerOperations() const { return m_operations; }
    RecordSet *customerContactRecords() const { return m_contactRecords; }
    CommandBar *contactRecordCommands() const { return m_recordBar; }
    CommandBar *operationCommands() const { return m_operationBar; }
    // "提醒：" the current user's reminder of the entry (kept beside the entry, not in tblPlan).
    QComboBox *reminderInput() const { return m_reminder; }

    void focusDate();

    // --- commands, also for tests
    void insertPlan();  // "新增" after its log line
    bool savePlan();    // "保存" with its log line; true when the checks passed and it stored
    void deletePlan();  // "删除" after its log line
    void printPlan();   // "打印" after its log line
    void pickCustomer(); // "查询..."
    // "关闭": the unsaved-change question; false when a failed check keeps the editor open.
    bool closeEditor();
    // A pending entry goes through the save question and the close checks; false when it stays.
    bool settle(bool closing);
    void showOperation();     // "显示业务资料"
    void showContactRecord(); // "查看客户接触信息"

signals:
    // The schedule list takes the editor's place again.
    void listRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool check(bool closing);
    void store();
    void showCustomer();
    void showReminder();
    void storeReminder(int offset);

    RecordSet *m_plans = nullptr;
    RecordSet *m_customers = nullptr; // tblCustomers2, the drop-down's rows
    RecordSet *m_entryCustomer = nullptr;
    QString m_shownCustomer;
    RecordSet *m_operations = nullptr;
    RecordSet *m_contactRecords = nullptr;
    RecordForm *m_form = nullptr;
    RecordForm *m_customerForm = nullptr;
    LookupCombo *m_customer = nullptr;
    QPushButton *m_pick = nullptr;
    CommandBar *m_bar = nullptr;
    CommandBar *m_operationBar = nullptr;
    CommandBar *m_recordBar = nullptr;
    RecordNavigator *m_nav = nullptr;
    QTabWidget *m_tabs = nullptr;
    bool m_loading = false;
    QComboBox *m_reminder = nullptr;
    bool m_reminderChanged = false;
};
