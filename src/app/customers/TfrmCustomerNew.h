#pragma once
#include "shell/HostedWindow.h"

class CommandBar;
class CustomerForm;
class DataGrid;
class QTabWidget;
class RecordForm;
class RecordNavigator;
class RecordSet;

// The customer editor, hosted in place of the list: the current customer of the shared
// customer dataset with its four tabs (contacts, operations, contact records, "其他资料").
// "关闭" asks about a pending change and then hands back to the list (closeRequested).
class TfrmCustomerNew : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmCustomerNew(QWidget *parent = nullptr);

    // After the list's "新增" or "修改": the focus into the code, the region following the country.
    void begin();

    RecordSet *records() const { return m_records; }
    CustomerForm *customerForm() const { return m_fields; }
    CommandBar *commands() const { return m_bar; }
    RecordNavigator *navigator() const { return m_nav; }
    QTabWidget *tabs() const { return m_tabs; }
    CommandBar *tabCommands(int tab) const { return m_tabBars.value(tab); }
    DataGrid *tabGrid(int tab) const { return m_tabGrids.value(tab); }
    RecordForm *otherForm() const { return m_other; }

    bool requestClose(); // "关闭"; true when the editor handed back to the list

private:
    void buildTabs();
    QWidget *buildContactTab();
    QWidget *buildOperationTab();
    QWidget *buildStateTab();
    QWidget *buildOtherTab();
    void afterMove();

    RecordSet *m_records;
    CustomerForm *m_fields;
    CommandBar *m_bar;
    RecordNavigator *m_nav;
    QTabWidget *m_tabs;
    QList<CommandBar *> m_tabBars;
    QList<DataGrid *> m_tabGrids;
    RecordForm *m_other = nullptr;
};
