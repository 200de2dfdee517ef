#pragma once
#include "mail/MailLog.h"

#include <QDialog>
#include <functional>

class DataGrid;
class QPushButton;
class RecordSet;
class Shell;

// "发送记录" (frmMailLog): the mass-mail runs, newest first, and the addresses of the chosen run
// with what became of each; "重发失败邮件" hands the run's unsent addresses to the mail window,
// "导出..." writes the address list (CSV or XLSX).
class TfrmMailLog : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMailLog(QWidget *parent = nullptr);

    // What "重发失败邮件" chose: the run's subject and its unsent addresses (empty: nothing).
    struct ResendRequest {
        int runId = 0;
        QString subject;
        QList<MailLog::Entry> entries;
    };
    const ResendRequest &resendRequest() const { return m_request; }

    RecordSet *runs() const { return m_runs; }
    RecordSet *recipients() const { return m_recipients; }
    DataGrid *runGrid() const { return m_runGrid; }
    DataGrid *recipientGrid() const { return m_recipientGrid; }

    void showRun(int row);  // the run of that row becomes current, its addresses listed
    bool resendFailed();    // "重发失败邮件": closes with the request; false when the run has none (said so)
    void exportList();      // "导出..."

private:
    void followRun();

    ResendRequest m_request;
    RecordSet *m_runs;
    RecordSet *m_recipients;
    DataGrid *m_runGrid;
    DataGrid *m_recipientGrid;
};

// The "发送记录" command of the main window: the log window; a re-send goes through the main
// window's mail window, hosted for it.
void openMailLog(Shell &shell);
