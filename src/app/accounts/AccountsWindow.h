#pragma once
#include "db/DataModule.h"
#include "shell/HostedWindow.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

class CommandBar;
class DataGrid;
class DateEdit;
class RecordSet;
class TfrmAgeing;
class Shell;

// "应收账款" (frmGathering) or "应付账款" (frmPayment), hosted: the operations of one direction
// with the amount due, the settled sum and the balance, over qryGathering / qryPayment.
// Commands gated by right 306 / 307.
class TfrmAccounts : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmAccounts(DataModule::Direction direction, QWidget *parent = nullptr);

    DataModule::Direction direction() const { return m_direction; }
    RecordSet *accounts() const { return m_rows; }
    DataGrid *grid() const { return m_grid; }
    CommandBar *commands() const { return m_bar; }

    // --- commands (after their log lines), also for tests
    void refreshList(); // re-reads the current statement, range included
    void queryList();   // sets AccountMode and shows "查询" modally
    void printList();

signals:
    void ageingRequested(); // "账龄分析", after its log line

private:
    DataModule::Direction m_direction;
    RecordSet *m_rows = nullptr;
    CommandBar *m_bar = nullptr;
    DataGrid *m_grid = nullptr;
};

// "查询" (frmInOutQuery, modal), shared by both lists: narrows the list that AccountMode names
// to a range of expiry dates, both days included. Offers the thirty days up to today.
class TfrmInOutQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInOutQuery(QWidget *parent = nullptr);

    DateEdit *fromInput() const { return m_from; }
    DateEdit *toInput() const { return m_to; }

    void confirm(); // "确定"

private:
    DateEdit *m_from;
    DateEdit *m_to;
};

// The receivables and payables lists of one main window, made on first use and living as long
// as it. Their "关闭" returns the work area to the schedule list.
class AccountWindows : public QObject
{
    Q_OBJECT
public:
    static AccountWindows &of(Shell &shell);

    TfrmAccounts *list(DataModule::Direction direction) const;

    // The "应收账款" / "应付账款" command after its log line: file area hidden, the list re-read
    // without a date range and hosted on the "业务管理" page. Throws DbError (nothing hosted).
    void open(DataModule::Direction direction);

    // "账龄分析" of a list: the ageing view re-read as of today and hosted in the list's place.
    // Throws DbError. The view, once made (nullptr before).
    void openAgeing(DataModule::Direction direction);
    TfrmAgeing *ageing(DataModule::Direction direction) const;

private:
    explicit AccountWindows(Shell &shell);

    Shell &m_shell;
    QPointer<TfrmAccounts> m_receivables;
    QPointer<TfrmAccounts> m_payables;
    QPointer<TfrmAgeing> m_receivablesAgeing;
    QPointer<TfrmAgeing> m_payablesAgeing;
};
