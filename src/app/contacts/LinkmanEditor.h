#pragma once
#include "shell/HostedWindow.h"

#include "contacts/ContactService.h"

class CommandBar;
class LookupCombo;
class QPushButton;
class QTabWidget;
class RecordForm;
class RecordNavigator;
class RecordSet;

// The contact editor "新建联系人" (hosted) on the contact query qryLinkmans1, which the list
// leaves on a new contact or on the contact to change.
class TfrmLinkmanNew : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmLinkmanNew(QWidget *parent = nullptr);

    RecordSet *contacts() const { return m_contacts; }
    RecordForm *form() const { return m_form; }
    LookupCombo *customerInput() const { return m_customer; }
    CommandBar *commands() const { return m_bar; }
    RecordNavigator *navigator() const { return m_nav; }
    QTabWidget *tabs() const { return m_tabs; }
    RecordForm *customerForm() const { return m_customerForm; }

    void focusCode();

    // --- commands, also for tests
    void insertContact();   // "新增" after its log line
    bool saveContact();     // "保存" with its log line; true when the checks passed and it stored
    void deleteContact();   // "删除" after its log line
    void printContact();    // "打印" after its log line
    void pickCustomer();    // "查询..."
    // "关闭": the unsaved-change question; false when a failed check keeps the editor open.
    bool closeEditor();

signals:
    // The list takes the editor's place again (navigation column shown).
    void listRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool checkInputs(const QList<ContactService::Required> &checks);
    void showCustomer();
    void enteringCustomer();

    RecordSet *m_contacts = nullptr;
    RecordSet *m_customers = nullptr;   // tblCustomers2
    RecordForm *m_form = nullptr;
    RecordForm *m_customerForm = nullptr;
    LookupCombo *m_customer = nullptr;
    QPushButton *m_pick = nullptr;
    CommandBar *m_bar = nullptr;
    RecordNavigator *m_nav = nullptr;
    QTabWidget *m_tabs = nullptr;
    bool m_loading = false;
};
