#pragma once
#include "customers/CustomerLists.h"

#include <QDialog>

class CommandBar;
class DataGrid;
class RecordSet;

// The customer pickers "客户资料": frmCustomerQuery (a contact's customer), frmCustomerQuery1
// (an operation's customer or linked customer, by CustPickTarget) and frmCustomerQuery2 (a
// schedule entry's customer). "选择" fills the caller's field and leaves the second customer
// dataset on the picked customer.
class TfrmCustomerQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCustomerQuery(CustomerPick::Picker picker, QWidget *parent = nullptr);

    RecordSet *records() const { return m_records; }
    DataGrid *grid() const { return m_grid; }
    CommandBar *commands() const { return m_bar; }

    void choose(); // "选择"
    // "选择" fills this set's column instead of the set CustPickTarget names (an editor working
    // on a set of its own).
    void setTarget(RecordSet *records, const QString &column);

private:
    void addCustomer();
    void showDetails();

    CustomerPick::Picker m_picker;
    RecordSet *m_records;
    RecordSet *m_targetSet = nullptr;
    QString m_targetColumn;
    DataGrid *m_grid;
    CommandBar *m_bar;
};
