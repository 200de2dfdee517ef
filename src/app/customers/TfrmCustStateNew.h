#pragma once
#include "ClosingDialog.h"

class CommandBar;
class RecordForm;
class RecordNavigator;
class RecordSet;

// "客户接触": one contact record of the current customer (the shared tblCustomerState list, or
// the caller's own list of one customer's records). The caller appends or puts a record into
// editing before showing it.
class TfrmCustStateNew : public ClosingDialog
{
    Q_OBJECT
public:
    explicit TfrmCustStateNew(QWidget *parent = nullptr, RecordSet *records = nullptr);

    static QString deleteQuestion(); // "您真的要删除该接触机会信息吗？"

    RecordSet *records() const { return m_records; }
    RecordForm *form() const { return m_form; }
    CommandBar *commands() const { return m_bar; }
    RecordNavigator *navigator() const { return m_nav; }

    bool save();          // "保存"

protected:
    bool mayClose() override;
    void showEvent(QShowEvent *event) override;

private:
    RecordSet *m_records;
    RecordForm *m_form;
    CommandBar *m_bar;
    RecordNavigator *m_nav;
};
