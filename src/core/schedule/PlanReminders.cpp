/*
 * Keeps per-user reminders of schedule entries in qxrPlanReminder and decides which of them are
 * due. set() writes or removes an owner's row and re-arms it when the offset or moment changes.
 * due() joins the rows with tblPlan and tblCustomers and rebuilds each entry's moment from its
 * date and time. It then keeps the rows whose dueAt has passed. snooze(), complete() and dismiss()
 * change the row so it falls due later or not again, and Watch wraps due() with an in-memory
 * record that stops one occasion from being told twice.
 */
#include "PlanReminders.h"

#include "db/Database.h"
#include "db/Sql.h"
#include "security/CurrentRights.h"
#include "session/Clock.h"
#include "session/Session.h"
#include "session/Settings.h"
#include "text/InputText.h"

#include <QSqlQuery>
#include <algorithm>

namespace PlanReminders {

namespace {

QString momentText(const QDateTime &moment)
{
    // Stored moments use this exact format with seconds, the same one momentOf reads back; an
    // invalid moment gives a null string.
    return moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

QDateTime momentOf(const QVariant &text)
{
    // A NULL column, meaning no snooze, gives an invalid QDateTime, which dueAt then ignores.
    return text.isNull() ? QDateTime() : QDateTime::fromString(text.toString(), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Plan 42 of owner u1 gives "42/u1", matching the table's PlanID/Owner row key.
QString key(const Reminder &r) { return QString::number(r.planId) + QLatin1Char('/') + r.owner; }

// What one telling was about: a snooze, a new offset or a moved entry make a new one, even
// when it happens to fall due at the same minute.
QString occasion(const Reminder &r)
{
    // A snooze changes the third part, so the occasion stored in m_told no longer matches and
    // untold() tells the reminder again.
    return QStringLiteral("%1|%2|%3").arg(momentText(r.planAt)).arg(r.offset).arg(momentText(r.snoozedUntil));
}

void setState(const Reminder &r, State state)
{
    // The state is stored as its int value; due() reads only rows whose State is 0.
    Sql::exec(QStringLiteral("UPDATE qxrPlanReminder SET State = :s WHERE PlanID = :p AND Owner = :o"),
              {{QStringLiteral("s"), int(state)}, {QStringLiteral("p"), r.planId}, {QStringLiteral("o"), r.owner}});
}

} // namespace

// None comes first, followed by the other offsets from shortest to longest.
QList<int> offsets() { return {None, AtTime, Minutes15, Hour1, Day1}; }

QString offsetCaption(int offset)
{
    switch (offset) {
    case AtTime:
        return QStringLiteral("准时");
    case Minutes15:
        return QStringLiteral("提前15分钟");
    case Hour1:
        return QStringLiteral("提前1小时");
    case Day1:
        return QStringLiteral("提前1天");
    // Covers None and any value that is not a known offset.
    default:
        return QStringLiteral("无");
    }
}

int defaultOffset()
{
    bool ok = false;
    // A setting of 30 reads as a number but is not an offset, so it falls back to 15, as a
    // non-numeric setting does.
    const int v = Settings::value(QStringLiteral("Reminder/DefaultOffset"), int(Minutes15)).toInt(&ok);
    return ok && offsets().contains(v) ? v : int(Minutes15);
}

bool adminSeesAll() { return Settings::value(QStringLiteral("Reminder/AdminSeesAll"), false).toBool(); }

QDateTime planMoment(const QDate &day, const QString &timeText)
{
    if (!day.isValid())
        return {};
    const InputText::TimeReading t = InputText::readTime(timeText);
    // A reading that is not Valid, or whose text does not parse as HH:mm:ss, gives the start of
    // the day.
    const QTime time = t.status == InputText::Status::Valid ? QTime::fromString(t.text, QStringLiteral("HH:mm:ss"))
                                                            : QTime(0, 0);
    return QDateTime(day, time.isValid() ? time : QTime(0, 0));
}

Viewer currentViewer()
{
    // seesAll needs both the administrator right and the setting.
    return {Session::currentUserId(), CurrentRights::instance().isAdmin() && adminSeesAll()};
}

int offsetOf(int planId, const QString &owner)
{
    const QVariant v = Sql::scalar(
        QStringLiteral("SELECT OffsetMinutes FROM qxrPlanReminder WHERE PlanID = :p AND Owner = :o"),
        {{QStringLiteral("p"), planId}, {QStringLiteral("o"), owner}});
    // No row gives None, matching the rule that None has no row.
    return v.isNull() ? int(None) : v.toInt();
}

void set(int planId, const QString &owner, int offset, const QDateTime &planAt)
{
    const QVariantMap id{{QStringLiteral("p"), planId}, {QStringLiteral("o"), owner}};
    TransactionGuard tx;
    // An invalid moment is treated like None, because no due moment could be computed from it.
    if (offset == None || !planAt.isValid()) {
        Sql::exec(QStringLiteral("DELETE FROM qxrPlanReminder WHERE PlanID = :p AND Owner = :o"), id);
        tx.commit();
        return;
    }
    QSqlQuery q = Sql::exec(
        QStringLiteral("SELECT OffsetMinutes, PlanAt FROM qxrPlanReminder WHERE PlanID = :p AND Owner = :o"), id);
    QVariantMap row = id;
    row.insert(QStringLiteral("m"), offset);
    row.insert(QStringLiteral("a"), momentText(planAt));
    // A new row starts pending (State 0) with SnoozedUntil unset.
    if (!q.next()) {
        Sql::exec(QStringLiteral("INSERT INTO qxrPlanReminder (PlanID, Owner, OffsetMinutes, PlanAt, State) "
                                 "VALUES (:p, :o, :m, :a, 0)"),
                  row);
    } else if (q.value(0).toInt() != offset || q.value(1).toString() != momentText(planAt)) {
        // A reminder of another moment is a new one: whatever was done with the old one is void.
        Sql::exec(QStringLiteral("UPDATE qxrPlanReminder SET OffsetMinutes = :m, PlanAt = :a, SnoozedUntil = NULL, "
                                 "State = 0 WHERE PlanID = :p AND Owner = :o"),
                  row);
    }
    // If the row already has the same offset and moment, nothing is written, so its snooze and
    // state are kept.
    tx.commit();
}

QDateTime Reminder::dueAt() const
{
    // The snooze takes precedence: planAt 10:00 with offset 15 is due at 9:45, but a snooze until
    // 9:55 makes it due at 9:55.
    if (snoozedUntil.isValid())
        return snoozedUntil;
    // std::max treats a negative offset as at-time; without it, None (-1) would move the due
    // moment a minute later.
    return planAt.isValid() ? planAt.addSecs(-60LL * std::max(0, offset)) : QDateTime();
}

QList<Reminder> due(const Viewer &viewer, const QDateTime &now)
{
    // No offset reaches further than a day: entries after tomorrow cannot be due yet. The
    // moment is read from the entry itself, so an entry moved elsewhere reminds at its new time.
    QString sql = QStringLiteral(
        "SELECT r.PlanID, r.Owner, r.OffsetMinutes, r.SnoozedUntil, p.PlanDate, p.PlanTime, p.Address, "
        "c.CustName, p.Linkman, p.Memo FROM qxrPlanReminder r INNER JOIN tblPlan p ON p.PlanID = r.PlanID "
        "LEFT JOIN tblCustomers c ON c.CustId = p.CustID WHERE r.State = 0 AND p.PlanDate <= :horizon");
    // Day1 (1440 minutes) is the longest offset, so entries dated after tomorrow cannot be due yet
    // and are not read.
    QVariantMap params{{QStringLiteral("horizon"), Database::dialect().toDb(now.date().addDays(1), ColType::Date)}};
    if (!viewer.seesAll) {
        sql += QStringLiteral(" AND r.Owner = :Owner");
        params.insert(QStringLiteral("Owner"), viewer.userId);
    }
    QSqlQuery q = Sql::exec(sql, params);
    QList<Reminder> out;
    while (q.next()) {
        Reminder r;
        r.planId = q.value(0).toInt();
        r.owner = q.value(1).toString();
        r.offset = q.value(2).toInt();
        r.snoozedUntil = momentOf(q.value(3));
        r.planTime = q.value(5).toString();
        // The moment is rebuilt from tblPlan's PlanDate and PlanTime, not from the stored PlanAt,
        // so a moved entry is due at its new moment.
        r.planAt = planMoment(SqlDialect::fromDb(q.value(4), ColType::Date).toDate(), r.planTime);
        r.address = q.value(6).toString();
        r.custName = q.value(7).toString();
        r.linkman = q.value(8).toString();
        r.memo = q.value(9).toString();
        const QDateTime at = r.dueAt();
        // Rows with an unreadable date give no valid moment and are skipped.
        if (at.isValid() && at <= now)
            out << r;
    }
    // Ties on the due moment are ordered by planId.
    std::sort(out.begin(), out.end(), [](const Reminder &a, const Reminder &b) {
        return a.dueAt() != b.dueAt() ? a.dueAt() < b.dueAt() : a.planId < b.planId;
    });
    return out;
}

void snooze(const Reminder &r, const QDateTime &now)
{
    // Only SnoozedUntil changes and State stays 0, so due() returns the row again once now passes
    // the new moment.
    Sql::exec(QStringLiteral("UPDATE qxrPlanReminder SET SnoozedUntil = :u WHERE PlanID = :p AND Owner = :o"),
              {{QStringLiteral("u"), momentText(now.addSecs(60LL * kSnoozeMinutes))},
               {QStringLiteral("p"), r.planId},
               {QStringLiteral("o"), r.owner}});
}

void complete(const Reminder &r) { setState(r, State::Done); }
void dismiss(const Reminder &r) { setState(r, State::Dismissed); }

int removeOrphans()
{
    // Returns the number of rows the DELETE reports as affected.
    return Sql::exec(QStringLiteral("DELETE FROM qxrPlanReminder WHERE NOT EXISTS "
                                    "(SELECT 1 FROM tblPlan p WHERE p.PlanID = qxrPlanReminder.PlanID)"))
        .numRowsAffected();
}

// logText("打开") gives the fixed prefix followed by 打开.
QString logText(const QString &command) { return QStringLiteral("客户业务管理-日程安排-提醒-") + command; }

// ---------------------------------------------------------------- Watch

Watch::Watch(const Clock &clock, Viewer viewer) : m_clock(clock), m_viewer(std::move(viewer)) {}

// The first call records each due reminder's occasion under its key. A later call skips a key
// whose occasion is unchanged. After a snooze, a new offset or a moved entry, the occasion differs
// and the reminder is returned again.
QList<Reminder> Watch::untold()
{
    QList<Reminder> out;
    for (const Reminder &r : due(m_viewer, m_clock.now())) {
        const QString k = key(r);
        if (m_told.value(k) == occasion(r))
            continue;
        m_told.insert(k, occasion(r));
        out << r;
    }
    return out;
}

// missed() and poll() differ only in when they are called; the first call finds m_told empty and
// returns everything due.
QList<Reminder> Watch::missed() { return untold(); }
QList<Reminder> Watch::poll() { return untold(); }

// Uses the watch's clock, the same one untold() compares due moments against.
void Watch::snooze(const Reminder &r) { PlanReminders::snooze(r, m_clock.now()); }
void Watch::complete(const Reminder &r) { PlanReminders::complete(r); }
void Watch::dismiss(const Reminder &r) { PlanReminders::dismiss(r); }

} // namespace PlanReminders
