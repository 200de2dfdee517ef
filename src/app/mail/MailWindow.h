#pragma once
#include "mail/MailLog.h"
#include "mail/MailMessage.h"
#include "mail/SmtpClient.h"
#include "shell/HostedWindow.h"

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <functional>

class CommandBar;
class DataGrid;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QUrl;
class RecordSet;
class Shell;

// "邮件群发" (frmMail), hosted: contacts of the address query on the left, the pending and the
// failed address lists on the right; one message and one SMTP client for the program's run.
class TfrmMail : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmMail(QWidget *parent = nullptr);

    RecordSet *contacts() const { return m_contacts; }
    DataGrid *grid() const { return m_grid; }
    CommandBar *commands() const { return m_bar; }
    QListWidget *pendingList() const { return m_pending; }
    QListWidget *failedList() const { return m_failed; }
    QStringList pending() const;
    QStringList failed() const;
    QCheckBox *optOutBox() const { return m_optOut; }
    QString summaryText() const;
    MailMessage &message() { return m_message; }
    SmtpClient &client() { return m_client; }

    // --- the buttons between the lists
    void addCurrent();     // ">": the current contact's address, then the next contact
    void removeSelected(); // "<"
    void addAll();         // ">>": every contact in grid order, empty addresses included
    void clearPending();   // "<<"

    // --- commands (after their log lines)
    void sendAll();
    void openPreview();  // "预览": the first pending address's message, merge fields replaced
    void openLog();      // "发送记录"
    // The unsent addresses of a logged run back on the pending list and sent (after a question
    // when the message on hand has another subject).
    void resend(const QString &subject, const QList<MailLog::Entry> &entries);
    // "不接收邮件" for the current contact.
    void setCurrentOptOut(bool marked);
    void openContent();
    void openServer();
    void openQuery();
    void openMailTool();
    // The progress window's "取消": the address on the wire is cut off, the rest are not sent.
    void cancelSending() { m_cancel = true; }
    bool isSending() const { return m_sending; }

    // The content, server and query dialogs run through this (tests: inspect and answer them).
    using DialogRunner = std::function<void(QDialog *dialog)>;
    static void setDialogRunner(DialogRunner runner); // empty = exec()
    static void runDialog(QDialog *dialog);
    using UrlOpener = std::function<bool(const QUrl &url)>;
    static void setUrlOpener(UrlOpener opener); // empty = the desktop's handler

private:
    void addAddressOfRow(int row);
    void followContact();
    QList<MailLog::Entry> pendingEntries() const;

    RecordSet *m_contacts = nullptr;
    CommandBar *m_bar = nullptr;
    DataGrid *m_grid = nullptr;
    QListWidget *m_pending = nullptr;
    QListWidget *m_failed = nullptr;
    QCheckBox *m_optOut = nullptr;
    QLabel *m_summary = nullptr;
    MailMessage m_message;
    SmtpClient m_client;
    std::atomic_bool m_cancel{false};
    bool m_sending = false;
};

// "邮件内容" (frmMailMemo): opened empty; "确定" puts subject, body, copies and attachments on
// the message. A confirmation replaces the attachments with the ones listed.
class TfrmMailMemo : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMailMemo(MailMessage &message, QWidget *parent = nullptr);

    QLineEdit *subjectInput() const { return m_subject; }
    QLineEdit *ccInput() const { return m_cc; }
    QLineEdit *bccInput() const { return m_bcc; }
    QPlainTextEdit *bodyInput() const { return m_body; }
    QListWidget *attachmentList() const { return m_attachments; }

    void addAttachment(const QString &path);
    bool importBody(const QString &path);   // "导入...": the body becomes the file's lines
    bool saveBody(const QString &chosen);   // "保存邮件": writes chosen + ".txt"
    bool confirm();                          // "确定"

    // File dialogs (tests: a fixed answer). save: a save dialog; filter in the dialog's form.
    using FileChooser = std::function<QString(QWidget *parent, bool save, const QString &filter,
                                              const QString &suggested)>;
    static void setFileChooser(FileChooser chooser);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MailMessage &m_message;
    QLineEdit *m_subject;
    QLineEdit *m_cc;
    QLineEdit *m_bcc;
    QPlainTextEdit *m_body;
    QListWidget *m_attachments;
};

// "服务器设置" (frmMailServer): server, sender and login typed in each time and stored nowhere;
// the connection security is chosen ("STARTTLS" by default, "SSL/TLS", or "不加密（仅限内网）"
// after a warning), certificates and host names are verified against the system's CAs or the
// trusted certificate file. That file, the pause between messages and the messages per
// connection are settings of qxr.ini, kept when "连接" is pressed.
class TfrmMailServer : public QDialog
{
    Q_OBJECT
public:
    TfrmMailServer(MailMessage &message, SmtpClient &client, QWidget *parent = nullptr);

    static QStringList presetHosts();

    QComboBox *hostInput() const { return m_host; }
    QLineEdit *portInput() const { return m_port; }
    QLineEdit *senderInput() const { return m_sender; }
    QLineEdit *userInput() const { return m_user; }
    QLineEdit *passwordInput() const { return m_password; }
    QComboBox *securityInput() const { return m_security; }
    QLineEdit *caFileInput() const { return m_caFile; }
    QDoubleSpinBox *pauseInput() const { return m_pause; }
    QSpinBox *perConnectionInput() const { return m_perConnection; }
    QString statusText() const;
    static QStringList securityCaptions(); // "STARTTLS", "SSL/TLS", "不加密（仅限内网）"
    SmtpSecurity security() const;

    bool connectServer(); // "连接": true when connected afterwards
    void disconnectServer(); // "断开"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setStatus(const QString &text);
    void securityChosen(int index);

    MailMessage &m_message;
    SmtpClient &m_client;
    QComboBox *m_host;
    QLineEdit *m_port;
    QLineEdit *m_sender;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QComboBox *m_security;
    QLineEdit *m_caFile;
    QDoubleSpinBox *m_pause;
    QSpinBox *m_perConnection;
    int m_securityIndex = 0;
    QLabel *m_status;
};

// The "邮件群发" command after its log line and right check: the navigation column hidden, the
// address query re-read with every contact, the window (made once per main window) hosted.
// Throws DbError when the contacts cannot be read (nothing hosted then).
void openMail(Shell &shell);
// The main window's mail window, made on first use.
TfrmMail *mailWindow(Shell &shell);
