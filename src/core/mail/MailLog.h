#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

// The send log: every mass-mail run (qxrMailRun: time, user, subject, counts) and what became
// of each of its addresses (qxrMailRecipient), and the contacts marked "不接收邮件"
// (qxrMailOptOut). Database errors throw DbError.
namespace MailLog {

enum class Outcome {
    Sent,
    Refused,  // the server refused the address (its reply kept)
    Failed,   // any other failure of that address (its reason kept)
    NotSent,  // not tried: the run was cancelled first
    OptedOut, // the contact receives no mass mail
};
QString code(Outcome outcome);    // as stored: sent, refused, failed, notsent, optout
QString caption(Outcome outcome); // as shown: 已发送, 被拒收, 发送失败, 未发送（已取消）, 不接收邮件

struct Entry {
    QString address;
    QString linkmanId; // empty when the address came from no contact
    bool optedOut = false;
};

// A new run with every address as not sent yet (opted-out ones as such); returns its RunID.
int startRun(const QString &subject, const QString &userId, const QList<Entry> &entries, const QString &time);
// seq: the address's place in the run, from 0.
void record(int runId, int seq, Outcome outcome, const QString &reply = {});
// Counts the outcomes into the run's row.
void finishRun(int runId);

// What the "发送记录" window lists: runs newest first (an ordinary user his own), and one run's
// addresses in order with the contact's name and the outcome as words.
struct Statement {
    QString select;
    QVariantMap params;
};
Statement runsStatement(const QString &userId, bool isAdministrator);
Statement recipientsStatement(int runId);
// The addresses of a run that did not go out (refused, failed, not sent), in order.
QList<Entry> unsent(int runId);

} // namespace MailLog

// Contacts marked "不接收邮件".
namespace MailOptOut {

bool isMarked(const QString &linkmanId);
void setMarked(const QString &linkmanId, bool marked, const QString &userId, const QString &time);
QSet<QString> markedIds();
// The addresses of marked contacts, in lower case (an address typed twice is caught too).
QSet<QString> markedAddresses();

} // namespace MailOptOut
