#pragma once
#include "customers/ClosingDialog.h"

class CommandBar;
class QPushButton;
class RecordForm;
class RecordNavigator;
class RecordSet;

// "业务子项": one sub-item of the current operation, over the shared sub-item cursor (a detail
// of tblOperates2, so a new sub-item takes the operation's OperateID) or the caller's own.
// The caller appends a sub-item or puts the current one into edit before showing it.
// Sub-items write no log lines and need no rights beyond those of the window that opens this.
class TfrmOperateNewChild : public ClosingDialog
{
    Q_OBJECT
public:
    explicit TfrmOperateNewChild(QWidget *parent = nullptr, RecordSet *subItems = nullptr);

    RecordSet *subItems() const { return m_records; }
    RecordForm *form() const { return m_form; }
    CommandBar *commands() const { return m_bar; }
    RecordNavigator *navigator() const { return m_nav; }
    QPushButton *rateButton() const { return m_rateButton; }

    // The currency list and the sub-items, opened when closed. Throws DbError.
    static void openTables(RecordSet *subItems);
    // "删除" of the window and of the operation editor's tab: asks, then deletes the current
    // sub-item; nothing on an empty list. Throws DbError.
    static void deleteCurrent(QWidget *parent, RecordSet *subItems);

    void insertSubItem(); // "新增"
    bool save();          // "保存": true when the checks passed and the sub-item was stored
    void showRates();     // "汇率查询"

protected:
    bool mayClose() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void recompute();

    RecordSet *m_records;
    RecordForm *m_form;
    CommandBar *m_bar;
    RecordNavigator *m_nav;
    QPushButton *m_rateButton = nullptr;
};
