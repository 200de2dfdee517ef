#pragma once
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

class Clock;

// Reminders of schedule entries, kept in qxrPlanReminder beside tblPlan (whose columns stay as
// they are): one row per entry and user. The schedule itself has no owner; a reminder belongs to
// the user who set it, and reminds only him, unless an administrator has chosen to see all.
namespace PlanReminders {

// Minutes before the entry's moment; None means no reminder (no row).
enum Offset : int { None = -1, AtTime = 0, Minutes15 = 15, Hour1 = 60, Day1 = 1440 };
QList<int> offsets();               // in the order the editor offers them
QString offsetCaption(int offset);  // "无", "准时", "提前15分钟", "提前1小时", "提前1天"
// Settings "Reminder/DefaultOffset" (minutes), Minutes15 unless it names one of the offsets.
int defaultOffset();
// Settings "Reminder/AdminSeesAll": administrators are reminded of everybody's entries.
bool adminSeesAll();
constexpr int kSnoozeMinutes = 10;

enum class State { Pending = 0, Done = 1, Dismissed = 2 };

// The moment of an entry: its day at its time (a missing or unreadable time: the day's start).
QDateTime planMoment(const QDate &day, const QString &timeText);

// Whose reminders a user meets: his own, or everybody's (an administrator who chose so).
struct Viewer {
    QString userId;
    bool seesAll = false;
};
Viewer currentViewer(); // the logged-in user, administrator flag and setting

// The owner's reminder offset of an entry (None without one). Throws DbError.
int offsetOf(int planId, const QString &owner);
// Sets (or with None removes) the owner's reminder of an entry at planAt. A new reminder, a
// changed offset or a moved entry is armed again (pending, not snoozed). Throws DbError.
void set(int planId, const QString &owner, int offset, const QDateTime &planAt);

struct Reminder {
    int planId = 0;
    QString owner;
    int offset = None;
    QDateTime planAt;
    QDateTime snoozedUntil; // invalid when not snoozed
    QString planTime, address, custName, linkman, memo;

    QDateTime dueAt() const; // the snooze's end, else planAt - offset
};

// Pending reminders the viewer meets that are due at `now` (dueAt <= now), earliest first.
// Throws DbError.
QList<Reminder> due(const Viewer &viewer, const QDateTime &now);

void snooze(const Reminder &reminder, const QDateTime &now); // due again kSnoozeMinutes later
void complete(const Reminder &reminder);                    // done: never again
void dismiss(const Reminder &reminder);                     // opened: not again

// Reminders of entries that no longer exist. Returns how many went. Throws DbError.
int removeOrphans();

// The log texts of the reminder's commands ("客户业务管理-日程安排-提醒-打开" ...).
QString logText(const QString &command);

// What a running program tells its user: due reminders, each once until it is snoozed. The
// first check after login gives those missed while the program was closed.
class Watch
{
public:
    Watch(const Clock &clock, Viewer viewer);

    // Everything due now, at login: the reminders missed while the program was closed.
    QList<Reminder> missed();
    // Reminders that became due since the last check (a snooze that ran out included). Those
    // told already and not snoozed since are not told again.
    QList<Reminder> poll();

    void snooze(const Reminder &reminder);
    void complete(const Reminder &reminder);
    void dismiss(const Reminder &reminder);

    const Viewer &viewer() const { return m_viewer; }

private:
    QList<Reminder> untold();

    const Clock &m_clock;
    Viewer m_viewer;
    QHash<QString, QString> m_told; // "PlanID/Owner" -> the occasion it was told for
};

} // namespace PlanReminders
