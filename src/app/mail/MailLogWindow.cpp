/*
 * The send-log dialog pairs two record sets. The runs query depends on the current user and the
 * administrator flag; the recipients query is pointed at the current run again whenever that row
 * changes. resendFailed stores the run's unsent entries in m_request and accepts. openMailLog then
 * reads the request after the dialog returns and passes it to the hosted mail window's resend,
 * hosting that window first when it is not shown. Export triggers the recipient grid's own export
 * action.
 */
#include "MailLogWindow.h"

#include "CommandRunner.h"
#include "MailWindow.h"
#include "Prompter.h"
#include "contacts/ContactService.h"
#include "db/RecordSet.h"
#include "grid/DataGrid.h"
#include "shell/Shell.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMailLog::TfrmMailLog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMailLog"));
    setWindowTitle(QStringLiteral("发送记录"));
    // MailLog::runsStatement gets the user id and the administrator flag and decides from them
    // which runs are listed.
    const MailLog::Statement runs =
        MailLog::runsStatement(Session::currentUserId(), ContactService::currentUserIsAdministrator());
    m_runs = RecordSet::fromQuery(runs.select, runs.params, this);
    // The recipients start on run id 0, so their record set has a query and its columns before any
    // run is current.
    const MailLog::Statement none = MailLog::recipientsStatement(0);
    m_recipients = RecordSet::fromQuery(none.select, none.params, this);
    // Both sets are opened before the grids are bound to them.
    m_runs->open();
    m_recipients->open();

    auto *layout = new QVBoxLayout(this);
    auto *runsLabel = new QLabel(QStringLiteral("发送批次"), this);
    m_runGrid = new DataGrid(this);
    m_runGrid->setRecordSet(m_runs, {{QStringLiteral("RunTime"), QStringLiteral("发送时间"), 130},
                                     {QStringLiteral("UserID"), QStringLiteral("操作员"), 70},
                                     {QStringLiteral("Subject"), QStringLiteral("主题"), 200},
                                     {QStringLiteral("Total"), QStringLiteral("地址数"), 60},
                                     {QStringLiteral("SentCount"), QStringLiteral("已发送"), 60},
                                     {QStringLiteral("FailedCount"), QStringLiteral("失败"), 50},
                                     {QStringLiteral("NotSentCount"), QStringLiteral("未发送"), 60},
                                     {QStringLiteral("OptedOutCount"), QStringLiteral("不接收邮件"), 80}});
    m_runGrid->setGroupingEnabled(false);
    m_runGrid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_runGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_runGrid->view()->setAccessibleName(runsLabel->text());
    auto *recipientsLabel = new QLabel(QStringLiteral("收件人"), this);
    m_recipientGrid = new DataGrid(this);
    m_recipientGrid->setRecordSet(m_recipients, {{QStringLiteral("SeqNo"), QStringLiteral("序号"), 50},
                                                 {QStringLiteral("Address"), QStringLiteral("邮件地址"), 180},
                                                 {QStringLiteral("LinkmanID"), QStringLiteral("联系人代码"), 90},
                                                 {QStringLiteral("Name"), QStringLiteral("联系人"), 80},
                                                 {QStringLiteral("OutcomeText"), QStringLiteral("结果"), 110},
                                                 {QStringLiteral("Reply"), QStringLiteral("服务器回复"), 320}});
    m_recipientGrid->setGroupingEnabled(false);
    m_recipientGrid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_recipientGrid->view()->setAccessibleName(recipientsLabel->text());
    // Exporting the recipient list needs right 502 and is logged as 工具-发送记录-导出.
    m_recipientGrid->setExportRight(QStringLiteral("502"), QStringLiteral("工具-发送记录-导出"));
    layout->addWidget(runsLabel);
    layout->addWidget(m_runGrid, 2);
    layout->addWidget(recipientsLabel);
    layout->addWidget(m_recipientGrid, 3);

    auto *buttons = new QHBoxLayout;
    auto *resend = new QPushButton(QStringLiteral("重发失败邮件"), this);
    auto *exportButton = new QPushButton(QStringLiteral("导出..."), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton *b : {resend, exportButton, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
        // The stretch after 导出... pushes 关闭 to the far edge.
        if (b == exportButton)
            buttons->addStretch();
    }
    layout->addLayout(buttons);
    resize(900, 600);

    // Only the re-send runs through CommandRunner with its own log line; export uses the grid's
    // action, which carries the right and the log name set above.
    connect(resend, &QPushButton::clicked, this, [this] {
        CommandRunner::run(this, QStringLiteral("工具-发送记录-重发失败邮件"), [this] { resendFailed(); });
    });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportList(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // followRun is also called directly after this, which covers a log with no runs: no row
    // becomes current, and the recipients show run 0.
    connect(m_runs, &RecordSet::currentRowChanged, this, [this] { followRun(); });
    if (m_runs->recordCount() > 0)
        m_runs->setCurrentRow(0);
    followRun();
}

void TfrmMailLog::followRun()
{
    const int row = m_runs->currentRow();
    // No current row (-1) maps to run id 0.
    const int runId = row >= 0 ? m_runs->value(row, QStringLiteral("RunID")).toInt() : 0;
    const MailLog::Statement s = MailLog::recipientsStatement(runId);
    // The new statement takes effect only after the close and the reopen that follow.
    m_recipients->setSelect(s.select, s.params);
    m_recipients->close();
    m_recipients->open();
}

// Setting the row fires currentRowChanged, whose connection calls followRun.
void TfrmMailLog::showRun(int row) { m_runs->setCurrentRow(row); }

bool TfrmMailLog::resendFailed()
{
    const int row = m_runs->currentRow();
    // With no current run, a warning is shown and the dialog stays open.
    if (row < 0) {
        Prompter::warn(this, QStringLiteral("请先选择一次发送！"));
        return false;
    }
    const int runId = m_runs->value(row, QStringLiteral("RunID")).toInt();
    const QList<MailLog::Entry> entries = MailLog::unsent(runId);
    // A run with no unsent entries only gets an information message, and the dialog stays open.
    if (entries.isEmpty()) {
        Prompter::info(this, QStringLiteral("这次发送没有失败或未发送的邮件。"));
        return false;
    }
    // The request holds the run id, its stored subject and the entries; accept() ends exec so the
    // caller can read it.
    m_request = {runId, m_runs->value(row, QStringLiteral("Subject")).toString(), entries};
    accept();
    return true;
}

void TfrmMailLog::exportList()
{
    // When the grid offers no export action, nothing happens.
    if (QAction *a = m_recipientGrid->exportAction())
        a->trigger();
}

void openMailLog(Shell &shell)
{
    // The log names every user's recipients: it needs the mass-mail right, read afresh.
    CurrentRights::instance().syncIfChanged();
    if (!CurrentRights::instance().holds(QStringLiteral("502"))) {
        Prompter::warn(shell.windowParent(), CurrentRights::revokedMessage());
        return;
    }
    TfrmMailLog dialog(shell.windowParent());
    // The dialog runs through TfrmMail::runDialog, so a test's runner answers it as well.
    TfrmMail::runDialog(&dialog);
    const TfrmMailLog::ResendRequest request = dialog.resendRequest();
    // Closing without a re-send leaves the request entries empty, and nothing more happens.
    if (request.entries.isEmpty())
        return;
    // mailWindow finds the one mail window or creates a hidden one. When that window's content
    // panel is not visible relative to the main window, openMail reloads every contact and hosts
    // it before the re-send.
    TfrmMail *mail = mailWindow(shell);
    if (!mail->contentPanel()->isVisibleTo(shell.windowParent()))
        openMail(shell);
    // resend may still stop at its own subject question.
    mail->resend(request.subject, request.entries);
}
