#pragma once
#include "db/DataModule.h"
#include "shell/HostedWindow.h"

#include <QDialog>
#include <QPointer>

class CommandBar;
class DataGrid;
class QComboBox;
class QLabel;
class RecordSet;

// "账龄分析" of the receivables or payables (frmGatheringAgeing / frmPaymentAgeing), hosted:
// per customer the open balance by days past the expiry date, as of Session::today(), with
// column totals, a salesperson filter and the customer's open operations on double-click / Enter.
class TfrmAgeing : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmAgeing(DataModule::Direction direction, QWidget *parent = nullptr);

    DataModule::Direction direction() const { return m_direction; }
    RecordSet *rows() const { return m_rows; }
    DataGrid *grid() const { return m_grid; }
    CommandBar *commands() const { return m_bar; }
    QComboBox *salespersonInput() const { return m_salesperson; }
    QLabel *totalsLabel() const { return m_totals; }
    QString operaterId() const;

    // Re-reads the salesperson list and the rows as of today. Throws DbError.
    void reload();
    // --- commands (after their log lines), also for tests
    void refreshRows();
    void printRows();
    // The current row's open operations in a window of their own; the window, for tests.
    QDialog *showOperations();
    QDialog *operationsWindow() const { return m_operations; }

private:
    void readRows();
    void updateTotals();

    DataModule::Direction m_direction;
    RecordSet *m_rows = nullptr;
    CommandBar *m_bar = nullptr;
    DataGrid *m_grid = nullptr;
    QComboBox *m_salesperson = nullptr;
    QLabel *m_asOf = nullptr;
    QLabel *m_totals = nullptr;
    QPointer<QDialog> m_operations;
};

// The open operations of one customer behind an ageing row.
class TfrmAgeingOperations : public QDialog
{
    Q_OBJECT
public:
    TfrmAgeingOperations(DataModule::Direction direction, const QString &operaterId, const QString &custId,
                         const QString &custName, QWidget *parent = nullptr);
    RecordSet *rows() const { return m_rows; }
    DataGrid *grid() const { return m_grid; }

private:
    RecordSet *m_rows = nullptr;
    DataGrid *m_grid = nullptr;
};
