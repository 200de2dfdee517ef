/*
 * Stores mass-mail runs and the outcome of each address in the database, and keeps the opt-out
 * list. A caller starts a run with startRun, which writes one row per address as notsent or
 * optout. It then calls record once for each attempted address by its 0-based Seq, and calls
 * finishRun last to copy the outcome counts into the run row. Outcomes are stored as the short
 * codes from kOutcomes, whose captions recipientsStatement turns into a SQL CASE. The opt-out
 * functions read and write qxrMailOptOut by contact ID.
 */
#include "MailLog.h"

#include "db/DbError.h"
#include "db/Sql.h"

namespace MailLog {

namespace {

// The single table mapping each Outcome to its stored code and its caption. code, caption and
// recipientsStatement all read it, so an outcome needs a row here to be stored or shown.
const struct {
    Outcome outcome;
    const char *code;
    const char16_t *caption;
} kOutcomes[] = {{Outcome::Sent, "sent", u"已发送"},
                 {Outcome::Refused, "refused", u"被拒收"},
                 {Outcome::Failed, "failed", u"发送失败"},
                 {Outcome::NotSent, "notsent", u"未发送（已取消）"},
                 {Outcome::OptedOut, "optout", u"不接收邮件"}};

} // namespace

QString code(Outcome outcome)
{
    // Linear search of kOutcomes. Each of the five Outcome values has a row, so the empty result
    // comes only from a value outside the enum.
    for (const auto &o : kOutcomes)
        if (o.outcome == outcome)
            return QString::fromLatin1(o.code);
    return {};
}

QString caption(Outcome outcome)
{
    for (const auto &o : kOutcomes)
        if (o.outcome == outcome)
            return QString::fromUtf16(o.caption);
    return {};
}

int startRun(const QString &subject, const QString &userId, const QList<Entry> &entries, const QString &time)
{
    // The commit is reached only after the run row and every recipient row are inserted; a DbError
    // thrown earlier skips it.
    TransactionGuard guard;
    QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO qxrMailRun (RunTime, UserID, Subject, Total) "
                                           "VALUES (:t, :u, :s, :n) RETURNING RunID"),
                            {{QStringLiteral("t"), time},
                             {QStringLiteral("u"), userId},
                             {QStringLiteral("s"), subject},
                             {QStringLiteral("n"), int(entries.size())}});
    // RETURNING yields the new RunID as a one-row result. Getting no row is raised as a DbError
    // instead of returning an unusable ID.
    if (!q.next())
        throw DbError(QStringLiteral("INSERT INTO qxrMailRun returned no RunID"));
    const int runId = q.value(0).toInt();
    // Frees the insert's result set before the same connection runs the recipient inserts.
    q.finish();
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        // Seq is the entry's index from 0, which record and unsent use to find the row. An empty
        // linkmanId is stored as a typed NULL, so the LEFT JOIN in recipientsStatement finds no
        // contact. Opted-out entries start as optout and all others as notsent until record
        // overwrites them.
        Sql::exec(QStringLiteral("INSERT INTO qxrMailRecipient (RunID, Seq, Address, LinkmanID, Outcome) "
                                 "VALUES (:r, :s, :a, :l, :o)"),
                  {{QStringLiteral("r"), runId},
                   {QStringLiteral("s"), i},
                   {QStringLiteral("a"), e.address},
                   {QStringLiteral("l"), e.linkmanId.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : e.linkmanId},
                   {QStringLiteral("o"), code(e.optedOut ? Outcome::OptedOut : Outcome::NotSent)}});
    }
    guard.commit();
    return runId;
}

void record(int runId, int seq, Outcome outcome, const QString &reply)
{
    // Overwrites one recipient row's outcome, storing an empty reply as NULL. A runId/seq pair
    // with no row updates nothing.
    Sql::exec(QStringLiteral("UPDATE qxrMailRecipient SET Outcome = :o, Reply = :p WHERE RunID = :r AND Seq = :s"),
              {{QStringLiteral("o"), code(outcome)},
               {QStringLiteral("p"), reply.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : reply},
               {QStringLiteral("r"), runId},
               {QStringLiteral("s"), seq}});
}

void finishRun(int runId)
{
    // A correlated count template. %1 takes the outcome condition, so "= 'sent'" counts rows with
    // m.Outcome = 'sent'. All four counts share the :r parameter with the outer WHERE, and
    // FailedCount adds refused and failed rows together.
    const QString count = QStringLiteral("(SELECT count(*) FROM qxrMailRecipient m WHERE m.RunID = :r AND m.Outcome %1)");
    Sql::exec(QStringLiteral("UPDATE qxrMailRun SET SentCount = %1, FailedCount = %2, NotSentCount = %3, "
                             "OptedOutCount = %4 WHERE RunID = :r")
                  .arg(count.arg(QStringLiteral("= 'sent'")), count.arg(QStringLiteral("IN ('refused', 'failed')")),
                       count.arg(QStringLiteral("= 'notsent'")), count.arg(QStringLiteral("= 'optout'"))),
              {{QStringLiteral("r"), runId}});
}

Statement runsStatement(const QString &userId, bool isAdministrator)
{
    Statement s;
    s.select = QStringLiteral("SELECT RunID, RunTime, UserID, Subject, Total, SentCount, FailedCount, NotSentCount, "
                              "OptedOutCount FROM qxrMailRun");
    // Administrators get every user's runs; anyone else gets a WHERE on their own UserID, bound as
    // a parameter.
    if (!isAdministrator) {
        s.select += QStringLiteral(" WHERE UserID = :user");
        s.params.insert(QStringLiteral("user"), userId);
    }
    s.select += QStringLiteral(" ORDER BY RunID DESC");
    return s;
}

Statement recipientsStatement(int runId)
{
    QStringList cases;
    // One WHEN per kOutcomes row, e.g. WHEN 'sent' THEN '已发送', so the outcome is translated in
    // SQL. The inserted text comes only from the fixed table, and a stored code with no row is
    // shown as it is through ELSE.
    for (const auto &o : kOutcomes)
        cases << QStringLiteral("WHEN '%1' THEN '%2'").arg(QString::fromLatin1(o.code), QString::fromUtf16(o.caption));
    Statement s;
    // Seq + 1 numbers the listed addresses from 1.
    s.select = QStringLiteral("SELECT r.Seq + 1 AS SeqNo, r.Address, r.LinkmanID, l.Name, "
                              "CASE r.Outcome %1 ELSE r.Outcome END AS OutcomeText, r.Reply "
                              "FROM qxrMailRecipient r LEFT JOIN tblLinkmans l ON l.LinkmanID = r.LinkmanID "
                              "WHERE r.RunID = :run ORDER BY r.Seq")
                   .arg(cases.join(u' '));
    s.params.insert(QStringLiteral("run"), runId);
    return s;
}

QList<Entry> unsent(int runId)
{
    QList<Entry> out;
    // Only refused, failed and notsent rows are picked, in Seq order, so sent and opted-out
    // addresses are left out.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Address, LinkmanID FROM qxrMailRecipient WHERE RunID = :r "
                                           "AND Outcome IN ('refused', 'failed', 'notsent') ORDER BY Seq"),
                            {{QStringLiteral("r"), runId}});
    while (q.next())
        out << Entry{q.value(0).toString(), q.value(1).toString(), false};
    return out;
}

} // namespace MailLog

namespace MailOptOut {

bool isMarked(const QString &linkmanId)
{
    return Sql::exists(QStringLiteral("SELECT 1 FROM qxrMailOptOut WHERE LinkmanID = :l"),
                       {{QStringLiteral("l"), linkmanId}});
}

void setMarked(const QString &linkmanId, bool marked, const QString &userId, const QString &time)
{
    TransactionGuard guard;
    // Any mark is deleted first and a new one inserted only when marked, both in one transaction.
    // Marking twice therefore leaves a single row with the latest user and time.
    Sql::exec(QStringLiteral("DELETE FROM qxrMailOptOut WHERE LinkmanID = :l"), {{QStringLiteral("l"), linkmanId}});
    if (marked)
        Sql::exec(QStringLiteral("INSERT INTO qxrMailOptOut (LinkmanID, MarkedBy, MarkedAt) VALUES (:l, :u, :t)"),
                  {{QStringLiteral("l"), linkmanId}, {QStringLiteral("u"), userId}, {QStringLiteral("t"), time}});
    guard.commit();
}

QSet<QString> markedIds()
{
    QSet<QString> out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT LinkmanID FROM qxrMailOptOut"));
    while (q.next())
        out.insert(q.value(0).toString());
    return out;
}

QSet<QString> markedAddresses()
{
    QSet<QString> out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT l.Email FROM qxrMailOptOut o JOIN tblLinkmans l "
                                           "ON l.LinkmanID = o.LinkmanID WHERE l.Email IS NOT NULL"));
    while (q.next())
        if (const QString a = q.value(0).toString().trimmed().toLower(); !a.isEmpty())
            out.insert(a);
    return out;
}

} // namespace MailOptOut
