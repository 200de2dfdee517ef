#pragma once
#include "MailLog.h"
#include "MailMessage.h"
#include "SmtpClient.h"

#include <QList>
#include <QString>
#include <QStringList>

// One send run of the mass-mail window: contacts marked "不接收邮件" are left out and counted,
// merge fields are replaced per address, every address's outcome is kept in the send log.
namespace MailRun {

struct Result {
    int runId = 0;
    int sent = 0;
    int failed = 0;
    int notSent = 0;
    int optedOut = 0;
    bool cancelled = false;
    QStringList failedAddresses; // in list order
};

// Sets optedOut on the entries whose contact (or address) is marked "不接收邮件"; their number.
int markOptedOut(QList<MailLog::Entry> &entries);

// The message as the first address would get it (the preview), merge values read from the
// contact when there is one.
MailMessage personalised(const MailMessage &message, const QString &linkmanId);

// Refusal before the run: the whole message (attachments encoded) is larger than the SIZE the
// server announced. Empty when it fits or the server named no limit.
QString sizeRefusal(const MailMessage &message, qint64 serverLimit);

// Settings of qxr.ini: Mail/PauseSeconds (wait between two messages, default 0) and
// Mail/MaxPerConnection (messages per connection, 0 = no limit).
SmtpClient::RunOptions optionsFromSettings();
// Mail/CaFile: the trusted CA certificate file (PEM) of the server dialog; empty = the system's.
QString trustedCaFile();
void setTrustedCaFile(const QString &path);

// The run: hooks.sending / hooks.failed / hooks.cancelled are passed on (failed gets the
// reason with the server's reply); time is the run's time as stored.
Result run(SmtpClient &client, const MailMessage &message, const QList<MailLog::Entry> &entries,
           const SmtpClient::RunHooks &hooks, const SmtpClient::RunOptions &options, const QString &userId,
           const QString &time);

} // namespace MailRun
