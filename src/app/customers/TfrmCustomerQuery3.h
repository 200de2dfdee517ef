#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class RecordSet;

// "客户查询": one condition narrows a customer dataset; the result stays on the dataset after
// the window closes. The list's window (frmCustomerQuery3) narrows the customer dataset, the
// pickers' quick query (TfrmCustomerQuery4, frmCustomerQuery4) the second one.
class TfrmCustomerQuery3 : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCustomerQuery3(RecordSet *customers, QWidget *parent = nullptr);

    QComboBox *conditionBox() const { return m_condition; }
    QLineEdit *textInput() const { return m_text; }
    QPushButton *okButton() const { return m_ok; }

    void confirm(); // "确定"

private:
    void conditionChanged();

    RecordSet *m_customers;
    QComboBox *m_condition;
    QLineEdit *m_text;
    QPushButton *m_ok;
};

class TfrmCustomerQuery4 : public TfrmCustomerQuery3
{
    Q_OBJECT
public:
    explicit TfrmCustomerQuery4(QWidget *parent = nullptr);
};
