/*
 * Runs the mass-mail window and its two dialogs, which share one MailMessage and one SmtpClient
 * held by TfrmMail. The content dialog writes the subject, body, copies and attachments into the
 * message; the server dialog sets the sender, security and pacing and connects the client. The
 * window copies addresses from the shared qryLinkmans3 contacts into a pending list, each item
 * carrying its LinkmanID under Qt::UserRole. sendAll checks the message and the connection, then
 * hands the pending entries to MailRun::run with a progress dialog and fills the failed list.
 * Dialogs, URL opening and file choice each pass through a file-local hook that tests set.
 */
#include "MailWindow.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "contacts/ContactService.h"
#include "contacts/LinkmanQuery.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "shell/Shell.h"
#include "mail/MailLogWindow.h"
#include "mail/MailMerge.h"
#include "mail/MailRun.h"
#include "db/DbError.h"
#include "session/Session.h"
#include "session/Settings.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QStringDecoder>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Each hook is a function-local static, empty until its setter is called; an empty hook means the
// real dialog, desktop service or file dialog.
TfrmMail::DialogRunner &dialogRunner()
{
    static TfrmMail::DialogRunner runner;
    return runner;
}

TfrmMail::UrlOpener &urlOpener()
{
    static TfrmMail::UrlOpener opener;
    return opener;
}

TfrmMailMemo::FileChooser &fileChooser()
{
    static TfrmMailMemo::FileChooser chooser;
    return chooser;
}

// A test chooser gets the suggested name too. The real save dialog uses suggested as its starting
// path, and the real open dialog ignores it.
QString chooseFile(QWidget *parent, bool save, const QString &filter, const QString &suggested)
{
    if (fileChooser())
        return fileChooser()(parent, save, filter, suggested);
    // An empty filter, as for attachments, lets the file dialog list every file.
    return save ? QFileDialog::getSaveFileName(parent, QString(), suggested, filter)
                : QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

// The filter used both for importing a body and for saving one.
const QString kTextFilter = QStringLiteral("文本文件(*.txt)");
const QString kLog = QStringLiteral("工具-邮件群发");

// Enter in one input moves the focus to the next, in the dialog's fixed order.
void chainEnter(const QList<QLineEdit *> &inputs, QWidget *last)
{
    // Input i moves the focus to input i+1, and the last input moves it to last; a null last
    // leaves the last input unconnected.
    for (int i = 0; i < inputs.size(); ++i) {
        QWidget *next = i + 1 < inputs.size() ? static_cast<QWidget *>(inputs.at(i + 1)) : last;
        if (next)
            QObject::connect(inputs.at(i), &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
}

} // namespace

// ---------------------------------------------------------------- mail window

TfrmMail::TfrmMail(QWidget *parent) : HostedWindow(parent)
{
    setObjectName(QStringLiteral("frmMail"));
    setWindowTitle(QStringLiteral("邮件群发"));
    // The same shared record set that the envelope window uses, not owned here.
    m_contacts = DataModule::instance().set(QStringLiteral("qryLinkmans3"));

    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(windowBanner(QStringLiteral("邮件群发"), contentPanel()));

    m_bar = new CommandBar(contentPanel());
    // Each entry carries a log name under 工具-邮件群发 except 邮件工具 and 关闭, whose log-name field is
    // empty.
    m_bar->add({QStringLiteral("发送"), {}, {}, RightFlag::None, kLog + QStringLiteral("-发送"), {},
                [this] { sendAll(); }});
    m_bar->add({QStringLiteral("邮件内容"), {}, {}, RightFlag::None, kLog + QStringLiteral("-邮件内容"), {},
                [this] { openContent(); }});
    m_bar->add({QStringLiteral("预览"), {}, {}, RightFlag::None, kLog + QStringLiteral("-预览"), {},
                [this] { openPreview(); }});
    m_bar->add({QStringLiteral("查询"), {}, {}, RightFlag::None, kLog + QStringLiteral("-查询"), {},
                [this] { openQuery(); }});
    m_bar->add({QStringLiteral("邮件工具"), {}, {}, RightFlag::None, {}, {}, [this] { openMailTool(); }});
    m_bar->add({QStringLiteral("服务器设置"), {}, {}, RightFlag::None, kLog + QStringLiteral("-服务器设置"), {},
                [this] { openServer(); }});
    m_bar->add({QStringLiteral("发送记录"), {}, {}, RightFlag::None, kLog + QStringLiteral("-发送记录"), {},
                [this] { openLog(); }});
    m_bar->addStretch();
    // 关闭 only emits closeRequested; the handler that mailWindow connects restores the navigation
    // and the schedule.
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { emit closeRequested(); }});
    layout->addWidget(m_bar);

    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *contactsLabel = new QLabel(QStringLiteral("联系人列表"), contentPanel());
    m_grid = new DataGrid(contentPanel());
    // Exporting the contact grid needs right 502 and is logged as 工具-邮件群发-导出.
    m_grid->setExportRight(QStringLiteral("502"), kLog + QStringLiteral("-导出"));
    m_grid->setRecordSet(m_contacts, {{QStringLiteral("CustID"), QStringLiteral("公司代码"), 90},
                                      {QStringLiteral("CustName"), QStringLiteral("公司名称"), 180},
                                      {QStringLiteral("Name"), QStringLiteral("联系人"), 90},
                                      {QStringLiteral("Email"), QStringLiteral("Email"), 180}});
    m_grid->setGroupingEnabled(false);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setAccessibleName(QStringLiteral("联系人列表"));
    m_optOut = new QCheckBox(QStringLiteral("不接收邮件"), contentPanel());
    m_optOut->setToolTip(QStringLiteral("选中后，群发时跳过该联系人并计入“不接收邮件”"));
    left->addWidget(contactsLabel);
    left->addWidget(m_grid, 1);
    left->addWidget(m_optOut);
    body->addLayout(left, 3);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    const struct {
        const char16_t *caption;
        const char16_t *name;
        void (TfrmMail::*slot)();
    } moves[] = {{u">", u"添加所选联系人", &TfrmMail::addCurrent},
                 {u"<", u"移除所选邮件地址", &TfrmMail::removeSelected},
                 {u">>", u"添加全部联系人", &TfrmMail::addAll},
                 {u"<<", u"清空待发送列表", &TfrmMail::clearPending}};
    for (const auto &m : moves) {
        auto *button = new QPushButton(QString::fromUtf16(m.caption), contentPanel());
        button->setAccessibleName(QString::fromUtf16(m.name));
        button->setFixedWidth(40);
        connect(button, &QPushButton::clicked, this, m.slot);
        middle->addWidget(button);
    }
    middle->addStretch();
    body->addLayout(middle);

    auto *right = new QVBoxLayout;
    auto *pendingLabel = new QLabel(QStringLiteral("待发送邮件列表"), contentPanel());
    m_pending = new QListWidget(contentPanel());
    labelInput(pendingLabel, m_pending);
    auto *failedLabel = new QLabel(QStringLiteral("发送失败邮件列表"), contentPanel());
    m_failed = new QListWidget(contentPanel());
    labelInput(failedLabel, m_failed);
    right->addWidget(pendingLabel);
    right->addWidget(m_pending, 2);
    m_summary = new QLabel(contentPanel());
    m_summary->setWordWrap(true);
    right->addWidget(failedLabel);
    right->addWidget(m_failed, 1);
    right->addWidget(m_summary);
    body->addLayout(right, 2);
    layout->addLayout(body, 1);

    // Activating a grid row adds that contact's address to the pending list.
    connect(m_grid, &DataGrid::activated, this, [this] { addAddressOfRow(m_contacts->currentRow()); });
    // Double-clicking a pending address deletes its item, which removes it from the list.
    connect(m_pending, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { delete item; });
    connect(m_contacts, &RecordSet::currentRowChanged, this, [this] { followContact(); });
    // followContact runs both on a row change and on a model reset, so the opt-out box follows a
    // reloaded contact list too.
    connect(m_contacts, &QAbstractItemModel::modelReset, this, [this] { followContact(); });
    connect(m_optOut, &QCheckBox::clicked, this, [this](bool checked) {
        // When the run returns false, followContact reads the mark again so the box shows the
        // stored state instead of the click.
        if (!CommandRunner::run(this, kLog + QStringLiteral("-不接收邮件"), [&] { setCurrentOptOut(checked); }))
            followContact();
    });
    followContact();
}

QString TfrmMail::summaryText() const { return m_summary->text(); }

void TfrmMail::followContact()
{
    const int row = m_contacts->currentRow();
    // has is false for -1 and for a row past the end, which disables the box and leaves it
    // unchecked.
    const bool has = row >= 0 && row < m_contacts->recordCount();
    m_optOut->setEnabled(has);
    // The box's signals are blocked while its state is set from the data, so the handler above
    // does not fire.
    QSignalBlocker block(m_optOut);
    try {
        m_optOut->setChecked(has && MailOptOut::isMarked(m_contacts->value(row, QStringLiteral("LinkmanID")).toString()));
    } catch (const DbError &) {
        m_optOut->setChecked(false);
    }
}

void TfrmMail::setCurrentOptOut(bool marked)
{
    const int row = m_contacts->currentRow();
    // With no valid current row, nothing is stored.
    if (row < 0 || row >= m_contacts->recordCount())
        return;
    // The mark is stored with the current user id and a local timestamp such as "2024-05-01
    // 09:30:00" in the yyyy-MM-dd HH:mm:ss pattern.
    MailOptOut::setMarked(m_contacts->value(row, QStringLiteral("LinkmanID")).toString(), marked,
                          Session::currentUserId(), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The mark is read again after it is written, so the box shows what is now stored.
    followContact();
}

QList<MailLog::Entry> TfrmMail::pendingEntries() const
{
    QList<MailLog::Entry> out;
    for (int i = 0; i < m_pending->count(); ++i)
        out << MailLog::Entry{m_pending->item(i)->text(), m_pending->item(i)->data(Qt::UserRole).toString(), false};
    return out;
}

void TfrmMail::setDialogRunner(DialogRunner runner) { dialogRunner() = std::move(runner); }
void TfrmMail::setUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }

void TfrmMail::runDialog(QDialog *dialog)
{
    if (dialogRunner())
        dialogRunner()(dialog);
    else
        dialog->exec();
}

QStringList TfrmMail::pending() const
{
    QStringList out;
    for (int i = 0; i < m_pending->count(); ++i)
        out << m_pending->item(i)->text();
    return out;
}

QStringList TfrmMail::failed() const
{
    QStringList out;
    for (int i = 0; i < m_failed->count(); ++i)
        out << m_failed->item(i)->text();
    return out;
}

void TfrmMail::addAddressOfRow(int row)
{
    // A row outside the record set adds nothing.
    if (row < 0 || row >= m_contacts->recordCount())
        return;
    // There is no check for an empty address or for duplicates, so the same contact can appear
    // twice in the list.
    auto *item = new QListWidgetItem(m_contacts->value(row, QStringLiteral("Email")).toString(), m_pending);
    // The contact behind the address: merge fields and "不接收邮件" follow it.
    item->setData(Qt::UserRole, m_contacts->value(row, QStringLiteral("LinkmanID")).toString());
}

void TfrmMail::addCurrent()
{
    addAddressOfRow(m_contacts->currentRow());
    // The current row moves to the next contact, so repeated ">" presses add contacts one after
    // another.
    m_contacts->next();
}

void TfrmMail::removeSelected()
{
    const QList<QListWidgetItem *> selected = m_pending->selectedItems();
    // Only the first selected item is removed.
    if (!selected.isEmpty())
        delete selected.first();
}

void TfrmMail::addAll()
{
    // The list is replaced, not appended to: it is cleared and then filled from the grid's visible
    // rows, mapped back to source rows, so rows the grid hides are left out and its sort order is
    // kept.
    m_pending->clear();
    for (int i = 0; i < m_grid->visibleDataRows(); ++i)
        addAddressOfRow(m_grid->sourceRowAt(i));
}

void TfrmMail::clearPending() { m_pending->clear(); }

void TfrmMail::openContent()
{
    // The dialog edits m_message by reference, so its changes outlive the dialog.
    TfrmMailMemo dialog(m_message, this);
    runDialog(&dialog);
}

void TfrmMail::openServer()
{
    // The server dialog gets both the message and the client by reference.
    TfrmMailServer dialog(m_message, m_client, this);
    runDialog(&dialog);
}

void TfrmMail::openQuery()
{
    TfrmLinkmanQuery dialog(this);
    runDialog(&dialog);
}

void TfrmMail::openMailTool()
{
    // The mail tool needs a subject and a body whose joined lines are not empty; otherwise it
    // warns and opens the content dialog.
    if (m_message.subject.isEmpty()) {
        Prompter::warn(this, QStringLiteral("请输入邮件主题!"));
        openContent();
        return;
    }
    if (m_message.body.join(QString()).isEmpty()) {
        Prompter::warn(this, QStringLiteral("请输入邮件内容!"));
        openContent();
        return;
    }
    // Subject and body are escaped: raw they could add headers or attachments to the link.
    const QString address = m_contacts->currentRow() >= 0 ? m_contacts->value(QStringLiteral("Email")).toString()
                                                          : QString();
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(Mime::oneLine(address));
    // Subject and body are percent-encoded before they go into the query, and StrictMode makes the
    // query be taken as given; body lines are joined with CRLF.
    url.setQuery(QStringLiteral("subject=%1&body=%2")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(m_message.subject)),
                          QString::fromLatin1(QUrl::toPercentEncoding(m_message.body.join(QStringLiteral("\r\n"))))),
                 QUrl::StrictMode);
    // A test's opener receives the URL instead of the desktop service.
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

void TfrmMail::sendAll()
{
    // A second call while a run is in progress returns at once.
    if (m_sending)
        return;
    // The checks run in a fixed order (subject, body, connection, sender, size), and each failure
    // opens the dialog where it can be put right, except the size check.
    if (m_message.subject.isEmpty()) {
        Prompter::warn(this, QStringLiteral("请输入邮件主题!"));
        openContent();
        return;
    }
    if (m_message.body.join(QString()).isEmpty()) {
        Prompter::warn(this, QStringLiteral("请输入邮件正文!"));
        openContent();
        return;
    }
    if (!m_client.isConnected()) {
        Prompter::warn(this, QStringLiteral("未连接到服务器!"));
        openServer();
        return;
    }
    if (m_message.sender.isEmpty()) {
        Prompter::warn(this, QStringLiteral("请输入发件人地址!"));
        openServer();
        return;
    }
    // A message over the server's SIZE would be refused for every address: said before the run.
    if (const QString refusal = MailRun::sizeRefusal(m_message, m_client.features().maxSize); !refusal.isEmpty()) {
        Prompter::warn(this, refusal);
        return;
    }
    // The failed list shows only the current run.
    m_failed->clear();
    QList<MailLog::Entry> entries = pendingEntries();
    // markOptedOut marks the opted-out entries and returns their count, and toSend leaves them
    // out: with 10 pending and 3 opted out, toSend is 7 and the progress range is 0 to 7.
    const int optedOut = MailRun::markOptedOut(entries);
    const int toSend = int(entries.size()) - optedOut;
    m_sending = true;
    m_cancel = false;
    // With qMax(1, toSend), a run where every entry is opted out still gets the range 0 to 1
    // instead of 0 to 0.
    QProgressDialog progress(QStringLiteral("正在发送邮件..."), QStringLiteral("取消"), 0, qMax(1, toSend), this);
    progress.setWindowTitle(QStringLiteral("邮件群发"));
    // The progress dialog is application-modal and shown at once; with auto-close and auto-reset
    // off, it stays up with its final value until the function returns and destroys it.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Cancel only sets the flag; MailRun asks for it through hooks.cancelled.
    connect(&progress, &QProgressDialog::canceled, this, [this] { m_cancel = true; });
    SmtpClient::RunHooks hooks;
    // index counts from 0 over the entries being sent, so the label reads "1/7" for the first of
    // seven.
    hooks.sending = [&](int index, const QString &address) {
        progress.setLabelText(QStringLiteral("正在发送 %1/%2：%3").arg(index + 1).arg(toSend).arg(address));
        progress.setValue(index);
    };
    // Each failure is added to the failed list with its reason as the tooltip, and is also shown
    // in a warning with the reason as detail.
    hooks.failed = [this](const QString &address, const QString &reason) {
        auto *item = new QListWidgetItem(address, m_failed);
        item->setToolTip(reason);
        Prompter::warnWithDetail(this, address + QStringLiteral(" 发送失败!"), reason);
    };
    hooks.cancelled = [this] { return m_cancel.load(); };
    // The guard's destructor clears m_sending on every exit from this point, including an
    // exception out of MailRun::run.
    struct Done {
        TfrmMail *w;
        ~Done() { w->m_sending = false; }
    } done{this};
    // The run takes the pacing from the settings, the current user and a local start timestamp for
    // the log.
    const MailRun::Result r =
        MailRun::run(m_client, m_message, entries, hooks, MailRun::optionsFromSettings(), Session::currentUserId(),
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The bar is set to full once the run returns, whether it was finished or cancelled.
    progress.setValue(progress.maximum());
    // The summary keeps the four counts of the last run until the next one.
    m_summary->setText(QStringLiteral("上次发送：已发送 %1，失败 %2，未发送 %3，不接收邮件 %4")
                           .arg(r.sent)
                           .arg(r.failed)
                           .arg(r.notSent)
                           .arg(r.optedOut));
}

void TfrmMail::openPreview()
{
    const QList<MailLog::Entry> entries = pendingEntries();
    QString address;
    QString linkmanId;
    // The preview uses the first pending entry, or else the current contact, or else an empty
    // address and contact id.
    if (!entries.isEmpty()) {
        address = entries.first().address;
        linkmanId = entries.first().linkmanId;
    } else if (const int row = m_contacts->currentRow(); row >= 0 && row < m_contacts->recordCount()) {
        address = m_contacts->value(row, QStringLiteral("Email")).toString();
        linkmanId = m_contacts->value(row, QStringLiteral("LinkmanID")).toString();
    }
    // MailRun::personalised fills the merge fields for that contact id; the shared message itself
    // is not changed.
    const MailMessage personal = MailRun::personalised(m_message, linkmanId);
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmMailPreview"));
    dialog.setWindowTitle(QStringLiteral("邮件预览"));
    auto *form = new QFormLayout(&dialog);
    auto add = [&](const QString &caption, QWidget *input) {
        auto *label = new QLabel(caption, &dialog);
        labelInput(label, input);
        form->addRow(label, input);
    };
    auto *to = new QLineEdit(address, &dialog);
    auto *subject = new QLineEdit(personal.subject, &dialog);
    // Body lines are joined with LF for display, not with the CRLF used in the mail tool's link.
    auto *body = new QPlainTextEdit(personal.body.join(u'\n'), &dialog);
    for (QLineEdit *e : {to, subject})
        e->setReadOnly(true);
    to->setObjectName(QStringLiteral("previewTo"));
    subject->setObjectName(QStringLiteral("previewSubject"));
    body->setObjectName(QStringLiteral("previewBody"));
    body->setReadOnly(true);
    add(QStringLiteral("收件人："), to);
    add(QStringLiteral("主题："), subject);
    add(QStringLiteral("内容："), body);
    // The caption lists every merge field name that MailMerge offers.
    auto *fields = new QLabel(QStringLiteral("可用的合并字段：") + MailMerge::fieldNames().join(QStringLiteral("、")), &dialog);
    form->addRow(fields);
    auto *close = new QPushButton(QStringLiteral("关闭"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    form->addRow(close);
    dialog.resize(520, 420);
    runDialog(&dialog);
}

void TfrmMail::openLog()
{
    TfrmMailLog dialog(this);
    runDialog(&dialog);
    const TfrmMailLog::ResendRequest request = dialog.resendRequest();
    if (!request.entries.isEmpty())
        resend(request.subject, request.entries);
}

void TfrmMail::resend(const QString &subject, const QList<MailLog::Entry> &entries)
{
    // The question appears only when the current message has a subject that differs from the
    // run's; No is the default and stops the re-send. An empty current subject skips the question,
    // and sendAll then stops at its own subject check.
    if (!m_message.subject.isEmpty() && m_message.subject != subject &&
        !Prompter::yesNo(this,
                         QStringLiteral("当前邮件的主题“%1”与该次发送的主题“%2”不同，仍然发送当前邮件吗？")
                             .arg(m_message.subject, subject),
                         Prompter::defaultTitle(), QMessageBox::No))
        return;
    // The pending list is replaced by the run's entries, each keeping its contact id for merge
    // fields and the opt-out check.
    m_pending->clear();
    for (const MailLog::Entry &e : entries) {
        auto *item = new QListWidgetItem(e.address, m_pending);
        item->setData(Qt::UserRole, e.linkmanId);
    }
    // The re-send is logged as 工具-邮件群发-发送 and then goes through the same checks as the 发送 button.
    CommandRunner::run(this, kLog + QStringLiteral("-发送"), [this] { sendAll(); });
}

// ---------------------------------------------------------------- content dialog

TfrmMailMemo::TfrmMailMemo(MailMessage &message, QWidget *parent) : QDialog(parent), m_message(message)
{
    // Only confirm writes into the caller's message, so cancelling leaves it unchanged; the inputs
    // are not filled from the message when the dialog opens.
    setObjectName(QStringLiteral("frmMailMemo"));
    setWindowTitle(QStringLiteral("邮件内容"));
    auto *form = new QGridLayout(this);
    // Each row puts its label, aligned to the top, in column 0 and its input across columns 1 to
    // 3.
    auto row = [&](int r, const QString &caption, QWidget *input) {
        auto *label = new QLabel(caption, this);
        labelInput(label, input);
        form->addWidget(label, r, 0, Qt::AlignTop);
        form->addWidget(input, r, 1, 1, 3);
    };
    m_subject = new QLineEdit(this);
    m_cc = new QLineEdit(this);
    m_bcc = new QLineEdit(this);
    m_body = new QPlainTextEdit(this);
    m_attachments = new QListWidget(this);
    m_attachments->setToolTip(QStringLiteral("双击所选择的附件可以进行删除!"));
    m_attachments->setMaximumHeight(90);
    // The event filter lets the Delete key remove the current attachment.
    m_attachments->installEventFilter(this);
    row(0, QStringLiteral("主题："), m_subject);
    row(1, QStringLiteral("抄送："), m_cc);
    row(2, QStringLiteral("暗送："), m_bcc);
    row(3, QStringLiteral("内容："), m_body);
    row(4, QStringLiteral("附件："), m_attachments);
    form->addWidget(new QLabel(QStringLiteral("双击所选择的附件可以进行删除!"), this), 5, 1, 1, 3);
    // Only the body row grows when the dialog is resized.
    form->setRowStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    auto *attach = new QPushButton(QStringLiteral("附件..."), this);
    auto *import = new QPushButton(QStringLiteral("导入..."), this);
    auto *save = new QPushButton(QStringLiteral("保存邮件"), this);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton *b : {attach, import, save, ok, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
        if (b == save)
            buttons->addStretch();
    }
    form->addLayout(buttons, 6, 0, 1, 4);
    resize(560, 480);

    // Enter moves from subject to copy to blind copy to the body.
    chainEnter({m_subject, m_cc, m_bcc}, m_body);
    connect(m_attachments, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem *item) { delete item; });
    connect(attach, &QPushButton::clicked, this, [this] {
        // Attachments are chosen with no filter, so any file can be picked.
        const QString path = chooseFile(this, false, QString(), QString());
        if (!path.isEmpty())
            addAttachment(path);
    });
    connect(import, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile(this, false, kTextFilter, QString());
        if (!path.isEmpty())
            importBody(path);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        // The save dialog suggests the current subject as the file name.
        const QString path = chooseFile(this, true, kTextFilter, m_subject->text());
        if (!path.isEmpty())
            saveBody(path);
    });
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmMailMemo::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

void TfrmMailMemo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The subject gets the focus after the base show, so each opening starts there.
    m_subject->setFocus(Qt::OtherFocusReason);
}

bool TfrmMailMemo::eventFilter(QObject *watched, QEvent *event)
{
    // Delete on the attachment list removes the current item and consumes the key; with no current
    // item, the delete of a null pointer does nothing.
    if (watched == m_attachments && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        delete m_attachments->currentItem();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The absolute path is stored, so a relative choice still names the same file later.
void TfrmMailMemo::addAttachment(const QString &path) { m_attachments->addItem(QFileInfo(path).absoluteFilePath()); }

bool TfrmMailMemo::importBody(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompter::error(this, QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // UTF-8 first; text from older tools comes in the Chinese legacy code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // GB18030 is used only after a UTF-8 error and only when that codec is available;
        // otherwise the UTF-8 text, errors included, is kept.
        QStringDecoder gbk("GB18030");
        if (gbk.isValid())
            text = gbk.decode(bytes);
    }
    // CRLF becomes LF and one trailing newline is dropped: "a\r\nb\r\n" is shown as "a\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_body->setPlainText(text.endsWith(u'\n') ? text.chopped(1) : text);
    return true;
}

bool TfrmMailMemo::saveBody(const QString &chosen)
{
    // ".txt" is added to the chosen name: choosing "note" writes note.txt.
    QFile file(chosen + QStringLiteral(".txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Prompter::error(this, QStringLiteral("无法写入文件 %1：%2").arg(file.fileName(), file.errorString()));
        return false;
    }
    // The body is written as UTF-8 with CRLF line ends, and the result of flush is returned.
    file.write(m_body->toPlainText().replace(u'\n', QStringLiteral("\r\n")).toUtf8());
    return file.flush();
}

bool TfrmMailMemo::confirm()
{
    // The checks run in this order: subject, body, copy, blind copy. Each failure puts the focus
    // on its input and keeps the dialog open.
    if (m_subject->text().isEmpty()) {
        Prompter::warn(this, QStringLiteral("请输入邮件主题！"));
        m_subject->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (m_body->toPlainText().isEmpty()) {
        Prompter::warn(this, QStringLiteral("请输入邮件正文！"));
        m_body->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Each address input is trimmed, then parsed into a list before it is checked.
    const QStringList cc = MailAddress::parseList(m_cc->text().trimmed());
    const QStringList bcc = MailAddress::parseList(m_bcc->text().trimmed());
    // Checked here so that a bad copy address does not fail every send of the run.
    if (!MailAddress::firstInvalid(cc).isEmpty()) {
        Prompter::warn(this, QStringLiteral("您输入的抄送地址不合法!"));
        m_cc->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!MailAddress::firstInvalid(bcc).isEmpty()) {
        Prompter::warn(this, QStringLiteral("您输入的暗送地址不合法!"));
        m_bcc->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The subject is reduced to a single line and the body is split on LF, the reverse of the join
    // that sendAll and the preview use.
    m_message.subject = Mime::oneLine(m_subject->text());
    m_message.body = m_body->toPlainText().split(u'\n');
    // A copy list is replaced only when its input has text, so an empty input keeps any addresses
    // the message already had.
    if (!m_cc->text().isEmpty())
        m_message.cc = cc;
    if (!m_bcc->text().isEmpty())
        m_message.bcc = bcc;
    // Attachments are rebuilt from the list each time, and empty entries are skipped.
    m_message.attachments.clear();
    for (int i = 0; i < m_attachments->count(); ++i)
        if (const QString path = m_attachments->item(i)->text(); !path.isEmpty())
            m_message.attachments << path;
    accept();
    return true;
}

// ---------------------------------------------------------------- server dialog

TfrmMailServer::TfrmMailServer(MailMessage &message, SmtpClient &client, QWidget *parent)
    : QDialog(parent), m_message(message), m_client(client)
{
    // The dialog writes the sender into the shared message and connects the shared client; the CA
    // file and pacing are stored in the settings only when connecting.
    setObjectName(QStringLiteral("frmMailServer"));
    setWindowTitle(QStringLiteral("服务器设置"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_host = new QComboBox(this);
    m_host->setEditable(true);
    m_host->addItems(presetHosts());
    // The preset hosts are in the list, but the input starts blank.
    m_host->setCurrentIndex(-1);
    m_host->setEditText(QString());
    // Port 25 fits the first security mode, STARTTLS.
    m_port = new QLineEdit(QStringLiteral("25"), this);
    m_sender = new QLineEdit(this);
    m_user = new QLineEdit(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    // The password is masked, and the hints ask input methods not to show, store or predict it.
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    auto add = [&](const QString &caption, QWidget *input) {
        auto *label = new QLabel(caption, this);
        labelInput(label, input);
        form->addRow(label, input);
    };
    add(QStringLiteral("服务器设置："), m_host);
    add(QStringLiteral("端  口  号："), m_port);
    add(QStringLiteral("发件人地址："), m_sender);
    add(QStringLiteral("用  户  名："), m_user);
    add(QStringLiteral("密      码："), m_password);
    m_security = new QComboBox(this);
    m_security->addItems(securityCaptions());
    add(QStringLiteral("连接安全："), m_security);
    auto *caRow = new QHBoxLayout;
    // The stored CA file is shown; an empty value means the system's trusted certificates are
    // used.
    m_caFile = new QLineEdit(MailRun::trustedCaFile(), this);
    m_caFile->setPlaceholderText(QStringLiteral("空：使用系统信任的证书"));
    auto *browse = new QPushButton(QStringLiteral("浏览..."), this);
    browse->setAutoDefault(false);
    browse->setAccessibleName(QStringLiteral("选择受信任证书文件"));
    caRow->addWidget(m_caFile, 1);
    caRow->addWidget(browse);
    auto *caLabel = new QLabel(QStringLiteral("受信任证书："), this);
    labelInput(caLabel, m_caFile);
    form->addRow(caLabel, caRow);
    // The stored pacing is shown with the pause in seconds to one decimal (1500 ms shows as 1.5),
    // within 0 to 3600.
    const SmtpClient::RunOptions pacing = MailRun::optionsFromSettings();
    m_pause = new QDoubleSpinBox(this);
    m_pause->setRange(0, 3600);
    m_pause->setDecimals(1);
    m_pause->setSuffix(QStringLiteral(" 秒"));
    m_pause->setValue(pacing.pauseMs / 1000.0);
    add(QStringLiteral("发送间隔："), m_pause);
    m_perConnection = new QSpinBox(this);
    m_perConnection->setRange(0, 100000);
    // A value of 0 is shown as "不限".
    m_perConnection->setSpecialValueText(QStringLiteral("不限"));
    m_perConnection->setValue(pacing.maxPerConnection);
    add(QStringLiteral("每次连接最多发送："), m_perConnection);
    layout->addLayout(form);
    auto *note = new QLabel(QStringLiteral("加密连接校验服务器证书和主机名；公司服务器使用自己的证书时，请选择其根证书文件（PEM）。"
                                           "“不加密”只用于公司内网中不需要登录的邮件服务器。"),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QHBoxLayout;
    auto *connectButton = new QPushButton(QStringLiteral("连接"), this);
    auto *disconnectButton = new QPushButton(QStringLiteral("断开"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton *b : {connectButton, disconnectButton, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_status = new QLabel(status);
    status->addWidget(m_status, 1);
    layout->addWidget(status);

    // Enter in the host input moves to the port, and the chain below goes on through the password,
    // where Enter moves nowhere.
    connect(m_host->lineEdit(), &QLineEdit::returnPressed, m_port, [this] { m_port->setFocus(); });
    chainEnter({m_port, m_sender, m_user, m_password}, nullptr);
    // Room for a certificate path beside its button.
    setMinimumWidth(480);
    // activated fires only on the user's own choice, not on the setCurrentIndex calls in
    // securityChosen.
    connect(m_security, &QComboBox::activated, this, [this](int index) { securityChosen(index); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile(this, false, QStringLiteral("证书文件 (*.pem *.crt *.cer);;所有文件 (*)"), QString());
        if (!path.isEmpty())
            m_caFile->setText(path);
    });
    connect(connectButton, &QPushButton::clicked, this, [this] { connectServer(); });
    connect(disconnectButton, &QPushButton::clicked, this, [this] { disconnectServer(); });
    // 关闭 accepts without disconnecting, so the client keeps its connection for sendAll.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QStringList TfrmMailServer::presetHosts()
{
    // A fixed list of public host names offered in the combo.
    return {QStringLiteral("smtp.163.com"),  QStringLiteral("smtp.126.com"),  QStringLiteral("smtp.qq.com"),
            QStringLiteral("smtp.sina.com"), QStringLiteral("smtp.sohu.com"), QStringLiteral("smtp.aliyun.com")};
}

QString TfrmMailServer::statusText() const { return m_status->text(); }

QStringList TfrmMailServer::securityCaptions()
{
    return {QStringLiteral("STARTTLS"), QStringLiteral("SSL/TLS"), QStringLiteral("不加密（仅限内网）")};
}

SmtpSecurity TfrmMailServer::security() const
{
    // Index 1 is SSL/TLS and index 2 is no encryption; index 0 and any other value, such as -1,
    // give STARTTLS.
    switch (m_security->currentIndex()) {
    case 1:
        return SmtpSecurity::SslTls;
    case 2:
        return SmtpSecurity::None;
    default:
        return SmtpSecurity::StartTls;
    }
}

void TfrmMailServer::securityChosen(int index)
{
    // Moving to 不加密 from another mode needs a yes, with No as the default; declining puts the
    // combo back on the previous mode.
    if (index == 2 && m_securityIndex != 2 &&
        !Prompter::yesNo(this,
                         QStringLiteral("不加密时，用户名、密码和邮件内容以明文在网络上传送，任何能看到网络的人都能读取。"
                                        "只能用于公司内网中的邮件服务器。确定不加密吗？"),
                         Prompter::defaultTitle(), QMessageBox::No)) {
        m_security->setCurrentIndex(m_securityIndex);
        return;
    }
    // The usual port of the mode, unless the user typed another one.
    const QString port = m_port->text().trimmed();
    // Only the usual ports change. SSL/TLS turns 25, 587 or empty into 465; the other modes turn
    // 465 or empty into 25; a typed port such as 2525 stays.
    if (index == 1 && (port == u"25" || port == u"587" || port.isEmpty()))
        m_port->setText(QStringLiteral("465"));
    else if (index != 1 && (port == u"465" || port.isEmpty()))
        m_port->setText(QStringLiteral("25"));
    // The index is recorded only after it is accepted, so the next change compares against it.
    m_securityIndex = index;
}

void TfrmMailServer::setStatus(const QString &text) { m_status->setText(text); }

void TfrmMailServer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_host->setFocus(Qt::OtherFocusReason);
}

bool TfrmMailServer::connectServer()
{
    QString message;
    // checkFields returns the index of the first bad field, or a negative value when all are
    // valid, and fills in the message.
    const int bad = SmtpClient::checkFields(m_host->currentText(), m_port->text(), m_sender->text(), m_user->text(),
                                            m_password->text(), &message);
    if (bad >= 0) {
        Prompter::warn(this, message);
        // The array follows checkFields' field order: host, port, sender, user, password.
        QWidget *inputs[] = {m_host, m_port, m_sender, m_user, m_password};
        inputs[bad]->setFocus(Qt::OtherFocusReason);
        // A bad but non-empty sender address is selected so that it can be retyped.
        if (bad == 2 && !m_sender->text().isEmpty())
            m_sender->selectAll();
        return false;
    }
    m_message.sender = m_sender->text().trimmed();
    const QString caFile = m_caFile->text().trimmed();
    // Kept for the next time, written only when changed.
    const SmtpClient::RunOptions pacing = MailRun::optionsFromSettings();
    if (caFile != MailRun::trustedCaFile())
        MailRun::setTrustedCaFile(caFile);
    // The pause is compared in milliseconds after rounding: 1.5 s becomes 1500 and matches a
    // stored 1500.
    if (qRound(m_pause->value() * 1000) != pacing.pauseMs)
        Settings::setValue(QStringLiteral("Mail/PauseSeconds"), m_pause->value());
    if (m_perConnection->value() != pacing.maxPerConnection)
        Settings::setValue(QStringLiteral("Mail/MaxPerConnection"), m_perConnection->value());
    // Security and the CA file are set on the client before it connects.
    m_client.setSecurity(security(), caFile);
    setStatus(QStringLiteral("准备连接到服务器!"));
    // No second click while the connection is being made.
    setEnabled(false);
    const bool connected = m_client.connectToServer(
        m_host->currentText(), m_port->text(), m_user->text(), m_password->text(),
        [this](bool isMessage, const QString &text) {
            // The callback shows message texts in a warning, with the failure's detail when
            // lastFailure is set; other texts only go to the status bar.
            if (isMessage && m_client.lastFailure().isSet())
                Prompter::warnWithDetail(this, text, m_client.lastFailure().detail);
            else if (isMessage)
                Prompter::warn(this, text);
            else
                setStatus(text);
        });
    setEnabled(true);
    // The last error becomes the status tooltip; with no error now, the tooltip is left as it was.
    if (!m_client.lastError().isEmpty())
        m_status->setToolTip(m_client.lastError());
    return connected;
}

void TfrmMailServer::disconnectServer()
{
    m_client.disconnect();
    // The status text changes whether or not a connection was open.
    setStatus(QStringLiteral("断开连接!"));
}

// ---------------------------------------------------------------- opening

TfrmMail *mailWindow(Shell &shell)
{
    // There is at most one mail window per main window, found by its object name among the main
    // window's children.
    QWidget *main = shell.windowParent();
    if (auto *existing = main->findChild<TfrmMail *>(QStringLiteral("frmMail")))
        return existing;
    // A new window starts hidden and gets its close handler once, here.
    auto *window = new TfrmMail(main);
    window->hide();
    // The handler captures the shell by reference, so the shell must outlive the window. On close
    // it shows the navigation on the 业务管理 page and returns to the schedule.
    QObject::connect(window, &HostedWindow::closeRequested, main, [&shell] {
        shell.setNavigationShown(true);
        shell.setNavigationPage(QStringLiteral("业务管理"));
        shell.returnToSchedule();
    });
    return window;
}

void openMail(Shell &shell)
{
    TfrmMail *window = mailWindow(shell);
    // Each opening reloads every contact into the shared record set, then hides the navigation and
    // hosts the window.
    ContactService::applyStatement(window->contacts(),
                                   ContactService::addressStatement(ContactService::AddressCondition::All, QString()));
    shell.setNavigationShown(false);
    shell.host(window);
}
