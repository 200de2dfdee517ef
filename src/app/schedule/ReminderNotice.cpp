/*
 * Shows due schedule reminders in a floating notice and keeps checking for new ones.
 * ReminderWatcher is a single object per main window, found again by its object name. Its start
 * builds a Watch from the clock and the current viewer, drops orphaned reminders and lists the
 * missed ones. It then starts a 30-second timer whose check polls for newly due reminders. Both
 * paths go through tell, which merges the reminders into the notice and, where the tray supports
 * messages, also shows a desktop message. Each notice button runs its action through
 * CommandRunner, and the action works on the notice's current row.
 */
#include "ReminderNotice.h"
#include "ScheduleWindows.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "shell/Shell.h"
#include "session/Clock.h"

#include <QApplication>
#include <QStyle>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QVBoxLayout>

using PlanReminders::Reminder;

namespace {

// Thirty seconds between polls; the timer is only started by start, never by the constructor.
const int kCheckMs = 30 * 1000;

// These captions are the button labels, the suffixes of the buttons' object names that button()
// searches for, and the texts given to logText, so changing one changes all three.
const QString kOpen = QStringLiteral("打开");
const QString kSnooze = QStringLiteral("稍后提醒");
const QString kDone = QStringLiteral("完成");

// An invalid planAt gives an empty time rather than a formatted default.
QString whenText(const Reminder &r)
{
    return r.planAt.isValid() ? r.planAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

// One line of the tray message: the time, then each of customer, address and memo that is not
// blank, trimmed and joined by two spaces. For example, a blank address gives time, customer and
// memo.
QString summary(const Reminder &r)
{
    QStringList parts{whenText(r)};
    for (const QString &s : {r.custName, r.address, r.memo})
        if (!s.trimmed().isEmpty())
            parts << s.trimmed();
    return parts.join(QStringLiteral("  "));
}

// A reminder's identity is its plan plus its owner, so the same plan reminding two owners gives
// two rows, while a repeat for the same pair replaces the listed one.
bool sameReminder(const Reminder &a, const Reminder &b) { return a.planId == b.planId && a.owner == b.owner; }

} // namespace

// ---------------------------------------------------------------- TfrmReminders

TfrmReminders::TfrmReminders(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmReminders"));
    setWindowTitle(QStringLiteral("日程提醒"));
    // A notice, not a question: it neither blocks the program nor takes the typing focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(this);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("ReminderHeading"));
    m_heading->setStyleSheet(QStringLiteral("QLabel#ReminderHeading { font-size: 15px; font-weight: bold; color: #1d3f6e; }"));
    layout->addWidget(m_heading);
    // Six columns, in the same order as the cells that rebuild fills; the two must change
    // together.
    m_table = new QTableWidget(0, 6, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("客户"), QStringLiteral("地点"),
                                        QStringLiteral("联系人"), QStringLiteral("备注"), QStringLiteral("提醒")});
    m_table->setAccessibleName(QStringLiteral("日程提醒"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    // Row height follows the font, plus 8 pixels of padding.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // One button per caption; each caption decides which signal the button raises.
    for (const QString &caption : {kOpen, kSnooze, kDone}) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("Reminder_") + caption);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        if (caption == kOpen)
            connect(b, &QPushButton::clicked, this, &TfrmReminders::openRequested);
        else if (caption == kSnooze)
            connect(b, &QPushButton::clicked, this, &TfrmReminders::snoozeRequested);
        else
            connect(b, &QPushButton::clicked, this, &TfrmReminders::completeRequested);
    }
    layout->addLayout(buttons);
    // A double-click raises the same signal as "打开", which then acts on the current row.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &TfrmReminders::openRequested);
    resize(780, 260);
}

QPushButton *TfrmReminders::button(const QString &caption) const
{
    return findChild<QPushButton *>(QStringLiteral("Reminder_") + caption);
}

QString TfrmReminders::heading() const { return m_heading->text(); }

// Merges by sameReminder, so an updated reminder, for example one that was snoozed, overwrites its
// row instead of adding a new one.
void TfrmReminders::add(const QList<Reminder> &reminders, bool missed)
{
    for (const Reminder &r : reminders) {
        auto it = std::find_if(m_reminders.begin(), m_reminders.end(), [&](const Reminder &o) { return sameReminder(o, r); });
        if (it != m_reminders.end())
            *it = r;
        else
            m_reminders << r;
    }
    // The count is the whole list, not just the reminders added now: two listed plus three added,
    // one of them already listed, gives "（4 项）". The missed flag of the latest call sets the
    // heading.
    m_heading->setText(missed ? QStringLiteral("程序关闭期间错过的日程提醒（%1 项）").arg(m_reminders.size())
                              : QStringLiteral("到期的日程提醒（%1 项）").arg(m_reminders.size()));
    rebuild();
    if (m_reminders.isEmpty())
        return;
    // Uses the notice's current size, so the margins of 24 and 48 pixels keep it inside the
    // owner's frame.
    if (QWidget *owner = parentWidget()) {
        // The lower right corner of the main window, inside it.
        const QRect area = owner->frameGeometry();
        move(area.right() - width() - 24, area.bottom() - height() - 48);
    }
    // Because WA_ShowWithoutActivating is set, showing and raising leaves the focus where it was.
    show();
    raise();
}

void TfrmReminders::rebuild()
{
    // Keeps the current row across the rebuild. With no current row, keep is 0; a row past the new
    // end is clamped to the last one, so removing row 3 of 4 lands on row 2.
    const int keep = std::max(0, m_table->currentRow());
    // Trims or extends the rows; every item is then recreated from m_reminders, in list order.
    m_table->setRowCount(int(m_reminders.size()));
    for (int i = 0; i < m_reminders.size(); ++i) {
        const Reminder &r = m_reminders.at(i);
        const QStringList cells{whenText(r), r.custName, r.address, r.linkman, r.memo,
                                PlanReminders::offsetCaption(r.offset) + (r.snoozedUntil.isValid() ? QStringLiteral("（已推迟）") : QString())};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    m_table->resizeColumnsToContents();
    if (!m_reminders.isEmpty())
        m_table->setCurrentCell(std::min(keep, int(m_reminders.size()) - 1), 0);
    // The three buttons are enabled only while something is listed.
    for (const QString &caption : {kOpen, kSnooze, kDone})
        button(caption)->setEnabled(!m_reminders.isEmpty());
}

// The row number indexes m_reminders directly, which holds because rebuild writes the rows in list
// order.
bool TfrmReminders::current(Reminder *reminder) const
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_reminders.size())
        return false;
    *reminder = m_reminders.at(row);
    return true;
}

void TfrmReminders::removeCurrent()
{
    // Does nothing without a valid current row.
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_reminders.size())
        return;
    m_reminders.removeAt(row);
    // The rebuild keeps the same row index, so the reminder after the removed one becomes current.
    rebuild();
    if (m_reminders.isEmpty())
        hide();
}

// ---------------------------------------------------------------- ReminderWatcher

ReminderWatcher &ReminderWatcher::of(Shell &shell)
{
    // Looks only among the window parent's direct children; the watcher is parented there, so it
    // lives as long as that window.
    QWidget *main = shell.windowParent();
    if (auto *existing = main->findChild<ReminderWatcher *>(QStringLiteral("ReminderWatcher"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ReminderWatcher(shell);
}

ReminderWatcher::ReminderWatcher(Shell &shell) : QObject(shell.windowParent()), m_shell(shell)
{
    // The lookup key used by of().
    setObjectName(QStringLiteral("ReminderWatcher"));
    // The notice is parented to the main window, which is the window that add positions it
    // against.
    m_notice = new TfrmReminders(shell.windowParent());
    m_notice->hide();
    // Each notice signal passes its log text and the matching action to CommandRunner::run.
    connect(m_notice, &TfrmReminders::openRequested, this, [this] {
        CommandRunner::run(m_notice, PlanReminders::logText(kOpen), [this] { openCurrent(); });
    });
    connect(m_notice, &TfrmReminders::snoozeRequested, this, [this] {
        CommandRunner::run(m_notice, PlanReminders::logText(kSnooze), [this] { snoozeCurrent(); });
    });
    connect(m_notice, &TfrmReminders::completeRequested, this, [this] {
        CommandRunner::run(m_notice, PlanReminders::logText(kDone), [this] { completeCurrent(); });
    });
    // The interval is set here, but the timer is started only in start.
    m_timer.setInterval(kCheckMs);
    // A failing database is met again by the next check or command; nothing piles up meanwhile.
    connect(&m_timer, &QTimer::timeout, this, [this] { CommandRunner::guarded(m_notice, [this] { check(); }); });
    // Without a system tray m_tray stays null; start and tell both check for that.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // Uses the main window's icon, falling back to the style's information icon.
        QIcon icon = m_shell.windowParent()->windowIcon();
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        m_tray = new QSystemTrayIcon(icon, this);
        m_tray->setToolTip(QStringLiteral("日程提醒"));
        // Clicking the desktop message brings the notice back to the front.
        connect(m_tray, &QSystemTrayIcon::messageClicked, m_notice, [this] {
            m_notice->show();
            m_notice->raise();
        });
    }
}

ReminderWatcher::~ReminderWatcher() = default;

void ReminderWatcher::start(const Clock &clock)
{
    // A repeated start stops the old timer and replaces the Watch.
    m_timer.stop();
    m_watch = std::make_unique<PlanReminders::Watch>(clock, PlanReminders::currentViewer());
    // Orphans are removed before the missed reminders are listed. If any of these calls throws
    // DbError, the timer is never started.
    PlanReminders::removeOrphans();
    if (m_tray)
        m_tray->show();
    tell(m_watch->missed(), true);
    m_timer.start();
}

void ReminderWatcher::check()
{
    // Does nothing until start has made a Watch.
    if (m_watch)
        tell(m_watch->poll(), false);
}

void ReminderWatcher::tell(const QList<Reminder> &reminders, bool missed)
{
    // An empty batch neither shows the notice nor raises a tray message.
    if (reminders.isEmpty())
        return;
    m_notice->add(reminders, missed);
    // The tray message lists only this batch, while the notice holds everything still listed;
    // 15000 ms is the display time asked of the tray.
    if (m_tray && QSystemTrayIcon::supportsMessages()) {
        const QString title = missed ? QStringLiteral("错过的日程提醒") : QStringLiteral("日程提醒");
        QStringList lines;
        for (const Reminder &r : reminders)
            lines << summary(r);
        m_tray->showMessage(title, lines.join(QLatin1Char('\n')), QSystemTrayIcon::Information, 15000);
    }
}

void ReminderWatcher::openCurrent()
{
    Reminder r;
    // Commands do nothing before start or without a current row.
    if (!m_watch || !m_notice->current(&r))
        return;
    // The reminder is dismissed and taken off the notice before the entry is opened, so it stays
    // gone even when openEntry returns false.
    m_watch->dismiss(r);
    m_notice->removeCurrent();
    ScheduleWindows::of(m_shell).openEntry(r.planId);
}

void ReminderWatcher::snoozeCurrent()
{
    Reminder r;
    if (!m_watch || !m_notice->current(&r))
        return;
    // After snoozing, the row leaves the notice; it comes back only when a later poll returns it.
    m_watch->snooze(r);
    m_notice->removeCurrent();
}

void ReminderWatcher::completeCurrent()
{
    Reminder r;
    if (!m_watch || !m_notice->current(&r))
        return;
    // Completing also takes the row off the notice.
    m_watch->complete(r);
    m_notice->removeCurrent();
}
