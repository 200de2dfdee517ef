#pragma once
#include <QDialog>

class CommandBar;
class RecordForm;
class RecordNavigator;
class RecordSet;

// "客户接触": one contact record of the current customer (the shared tblCustomerState list).
// The caller appends or puts a record into editing before showing it.
class TfrmCustStateNew : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCustStateNew(QWidget *parent = nullptr);

    static QString deleteQuestion(); // "您真的要删除该接触机会信息吗？"

    RecordSet *records() const { return m_records; }
    RecordForm *form() const { return m_form; }
    CommandBar *commands() const { return m_bar; }
    RecordNavigator *navigator() const { return m_nav; }

    bool save();          // "保存"
    bool requestClose();  // "关闭"

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    RecordSet *m_records;
    RecordForm *m_form;
    CommandBar *m_bar;
    RecordNavigator *m_nav;
    bool m_closing = false;
};
