#pragma once
#include "ClosingDialog.h"

class CommandBar;
class CustomerForm;
class RecordSet;

// The quick customer editor "客户资料" on the second customer dataset, opened by the pickers to
// add a customer on the spot or to show the picked one. The dataset stays on the customer shown.
class TfrmCustomerNew1 : public ClosingDialog
{
    Q_OBJECT
public:
    explicit TfrmCustomerNew1(QWidget *parent = nullptr);

    RecordSet *records() const { return m_records; }
    CustomerForm *customerForm() const { return m_fields; }
    CommandBar *commands() const { return m_bar; }

protected:
    bool mayClose() override;
    void showEvent(QShowEvent *event) override;

private:
    RecordSet *m_records;
    CustomerForm *m_fields;
    CommandBar *m_bar;
};
