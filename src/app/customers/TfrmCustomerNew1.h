#pragma once
#include <QDialog>

class CommandBar;
class CustomerForm;
class RecordSet;

// The quick customer editor "客户资料" on the second customer dataset, opened by the pickers to
// add a customer on the spot or to show the picked one. The dataset stays on the customer shown.
class TfrmCustomerNew1 : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCustomerNew1(QWidget *parent = nullptr);

    RecordSet *records() const { return m_records; }
    CustomerForm *customerForm() const { return m_fields; }
    CommandBar *commands() const { return m_bar; }

    bool requestClose(); // "关闭"

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    RecordSet *m_records;
    CustomerForm *m_fields;
    CommandBar *m_bar;
    bool m_closing = false;
};
