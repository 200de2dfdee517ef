/*
 * Drives one mass-mail send. It marks opted-out entries, logs the run, merges contact values when
 * the subject or body has fields, and records each outcome as the client reports it. run hands
 * SmtpClient only the addresses that are not opted out and maps each callback index back to the
 * log's Seq. The caller's done hook is chained after logging. The other functions merge one
 * contact into a copy of the message, check the encoded size against the server limit, and read
 * send options and the CA file from settings.
 */
#include "MailRun.h"

#include "MailMerge.h"
#include "session/Settings.h"

namespace MailRun {

namespace {

MailMessage merged(const MailMessage &message, const MailMerge::Values &values)
{
    MailMessage out = message;
    // A value with a line break must not start a new header line.
    out.subject = Mime::oneLine(MailMerge::apply(message.subject, values));
    for (QString &line : out.body)
        line = MailMerge::apply(line, values);
    return out;
}

bool hasFields(const MailMessage &message)
{
    return MailMerge::hasFields(message.subject) || MailMerge::hasFields(message.body.join(u'\n'));
}

} // namespace

int markOptedOut(QList<MailLog::Entry> &entries)
{
    const QSet<QString> markedIds = MailOptOut::markedIds();
    const QSet<QString> markedAddresses = MailOptOut::markedAddresses();
    int n = 0;
    for (MailLog::Entry &e : entries) {
        // An entry counts as opted out by its contact ID or by its address. The address is trimmed
        // and lower-cased like markedAddresses, so an address typed by hand still matches a marked
        // contact.
        e.optedOut = (!e.linkmanId.isEmpty() && markedIds.contains(e.linkmanId)) ||
                     markedAddresses.contains(e.address.trimmed().toLower());
        n += e.optedOut ? 1 : 0;
    }
    return n;
}

MailMessage personalised(const MailMessage &message, const QString &linkmanId)
{
    if (!hasFields(message))
        return message;
    // With no contact, values.value("") gives empty Values, so every field is replaced by an empty
    // string and none is left in the text.
    const QHash<QString, MailMerge::Values> values =
        linkmanId.isEmpty() ? QHash<QString, MailMerge::Values>() : MailMerge::valuesFor({linkmanId});
    return merged(message, values.value(linkmanId));
}

QString sizeRefusal(const MailMessage &message, qint64 serverLimit)
{
    // A limit of zero or less means no check, and an unreadable attachment gives no size refusal
    // here.
    if (serverLimit <= 0)
        return {};
    const Mime::Content content = Mime::prepareContent(message);
    if (!content.ok())
        return {};
    QString error;
    // The size is that of the whole message composed to the sender's own address. A failed compose
    // gives 0 bytes and so no refusal.
    const qint64 size = Mime::compose(message, content, message.sender, &error).size();
    if (size <= serverLimit)
        return {};
    // Sizes in MiB with two decimals: 10485760 bytes gives "10.00".
    const auto mb = [](qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 2); };
    return QStringLiteral("邮件连同附件编码后约 %1 MB，超过服务器允许的 %2 MB，服务器会拒收。请删减附件后再发送。")
        .arg(mb(size), mb(serverLimit));
}

SmtpClient::RunOptions optionsFromSettings()
{
    SmtpClient::RunOptions o;
    bool ok = false;
    const double pause = Settings::value(QStringLiteral("Mail/PauseSeconds"), 0).toDouble(&ok);
    // Seconds become milliseconds, capped at one hour: 1.5 gives 1500 and 7200 gives 3600000. A
    // missing, unparsable or non-positive value gives 0.
    o.pauseMs = ok && pause > 0 ? int(qMin(pause, 3600.0) * 1000) : 0;
    const int max = Settings::value(QStringLiteral("Mail/MaxPerConnection"), 0).toInt(&ok);
    o.maxPerConnection = ok && max > 0 ? max : 0;
    return o;
}

QString trustedCaFile() { return Settings::value(QStringLiteral("Mail/CaFile")).toString(); }

void setTrustedCaFile(const QString &path) { Settings::setValue(QStringLiteral("Mail/CaFile"), path); }

Result run(SmtpClient &client, const MailMessage &message, const QList<MailLog::Entry> &entries,
           const SmtpClient::RunHooks &hooks, const SmtpClient::RunOptions &options, const QString &userId,
           const QString &time)
{
    Result result;
    QList<MailLog::Entry> logged = entries;
    result.optedOut = markOptedOut(logged);
    QList<int> seqOfSend; // the log's place of each address that is sent
    QStringList addresses;
    QStringList linkmanIds;
    // For entries [a, b opted out, c], addresses is [a, c] and seqOfSend is [0, 2], so done(1)
    // records Seq 2.
    for (int i = 0; i < logged.size(); ++i) {
        const MailLog::Entry &e = logged.at(i);
        if (e.optedOut)
            continue;
        seqOfSend << i;
        addresses << e.address;
        linkmanIds << e.linkmanId;
    }
    QHash<QString, MailMerge::Values> values;
    if (hasFields(message))
        values = MailMerge::valuesFor(linkmanIds);
    // The run and all its rows are written before sending, so record finds a row for each address.
    result.runId = MailLog::startRun(message.subject, userId, logged, time);

    SmtpClient::RunHooks h = hooks;
    if (hasFields(message))
        h.messageFor = [&](int index) { return merged(message, values.value(linkmanIds.at(index))); };
    // The lambdas capture locals by reference, so they are valid only while sendAll runs.
    h.done = [&](int index, const MailFailure &failure) {
        using K = MailFailure::Kind;
        // Only RecipientRefused counts as refused. Every other set failure, Cancelled included, is
        // logged as failed with its full text.
        const MailLog::Outcome outcome = !failure.isSet()                   ? MailLog::Outcome::Sent
                                         : failure.kind == K::RecipientRefused ? MailLog::Outcome::Refused
                                                                               : MailLog::Outcome::Failed;
        MailLog::record(result.runId, seqOfSend.at(index), outcome, failure.fullText());
        if (outcome == MailLog::Outcome::Sent)
            ++result.sent;
        else
            ++result.failed;
        if (hooks.done)
            hooks.done(index, failure);
    };
    const SmtpClient::RunResult r = client.sendAll(message, addresses, h, options);
    result.cancelled = r.cancelled;
    result.failedAddresses = r.failed;
    // Addresses that got no done call count as not sent: 10 addresses with 6 sent and 1 failed
    // before a cancel give 3. finishRun then counts from the log, where those rows still hold
    // notsent.
    result.notSent = int(addresses.size()) - result.sent - result.failed;
    MailLog::finishRun(result.runId);
    return result;
}

} // namespace MailRun
