#pragma once
#include "schedule/PlanReminders.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class Clock;
class QLabel;
class QPushButton;
class QSystemTrayIcon;
class QTableWidget;
class Shell;

// The non-modal notice of due schedule reminders ("日程提醒"), one row per reminder, with
// "打开", "稍后提醒" and "完成" acting on the chosen row. It stays beside the main window without
// taking the focus; a row that is dealt with leaves it, and it hides when none is left.
class TfrmReminders : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmReminders(QWidget *parent = nullptr);

    // Adds reminders (one already listed is replaced) and shows the notice. missed: the list
    // of those missed while the program was closed, titled so.
    void add(const QList<PlanReminders::Reminder> &reminders, bool missed);
    QList<PlanReminders::Reminder> reminders() const { return m_reminders; }
    QTableWidget *table() const { return m_table; }
    QPushButton *button(const QString &caption) const;
    QString heading() const;

    // The current row's reminder (false when none), and taking it off the list once dealt with.
    bool current(PlanReminders::Reminder *reminder) const;
    void removeCurrent();

signals:
    void openRequested();
    void snoozeRequested();
    void completeRequested();

private:
    void rebuild();

    QLabel *m_heading = nullptr;
    QTableWidget *m_table = nullptr;
    QList<PlanReminders::Reminder> m_reminders;
};

// The reminders of one main window's user while the program runs: at login the missed ones are
// listed, then every half minute the newly due ones are told (the desktop's notification too,
// where the system has a tray). Each choice in the notice writes its log line first.
class ReminderWatcher : public QObject
{
    Q_OBJECT
public:
    static ReminderWatcher &of(Shell &shell);
    ~ReminderWatcher() override;

    // After login: reminders of deleted entries dropped, the missed ones listed, checking
    // started. The clock is the system's in the program. Throws DbError.
    void start(const Clock &clock);
    // One check: newly due reminders into the notice. Throws DbError.
    void check();

    TfrmReminders *notice() const { return m_notice; }
    QTimer *timer() { return &m_timer; }

    // --- the notice's commands, after their log lines
    void openCurrent();
    void snoozeCurrent();
    void completeCurrent();

private:
    explicit ReminderWatcher(Shell &shell);
    void tell(const QList<PlanReminders::Reminder> &reminders, bool missed);

    Shell &m_shell;
    QPointer<TfrmReminders> m_notice;
    QSystemTrayIcon *m_tray = nullptr;
    std::unique_ptr<PlanReminders::Watch> m_watch;
    QTimer m_timer;
};
