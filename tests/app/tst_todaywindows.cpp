// QXR_BOTH_ENGINES
// The day page before the schedule grid, the reminder input of the schedule editor and the
// reminder notice with its three buttons, driven with a clock the test moves.
#include "TestEnv.h"

#include "Prompter.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "grid/LookupCombo.h"
#include "main/MainWindow.h"
#include "maintenance/FileArea.h"
#include "operations/OperateEditor.h"
#include "operations/OperateList.h"
#include "operations/OperationWindows.h"
#include "schedule/PlanEditor.h"
#include "schedule/PlanList.h"
#include "schedule/PlanReminders.h"
#include "schedule/PlanService.h"
#include "schedule/PlanStartView.h"
#include "schedule/ReminderNotice.h"
#include "schedule/ScheduleWindows.h"
#include "security/CurrentRights.h"
#include "session/Clock.h"
#include "session/Session.h"
#include "session/Settings.h"
#include "today/DayOverview.h"
#include "today/TodayView.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

namespace {

// Stands in for the session clock so a test can fix the current time and then move it forward by
// hand.
class FakeClock : public Clock
{
public:
    explicit FakeClock(const QDateTime &start) : m_now(start) {}
    QDateTime now() const override { return m_now; }
    // The 60LL keeps the seconds count 64-bit, so large minute counts do not overflow int before
    // addSecs.
    void advanceMinutes(int minutes) { m_now = m_now.addSecs(60LL * minutes); }

private:
    QDateTime m_now;
};

void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }
// Converts a date through the active dialect's date format, so the same insert works on either
// database engine.
QVariant day(const QDate &d) { return Database::dialect().toDb(d, ColType::Date); }

// Inserts a schedule entry for customer C1 and returns its PlanID, taken as the largest PlanID,
// which is only right while no other insert runs in between.
int addPlan(const QDate &d, const QString &time, const QString &address)
{
    exec(QStringLiteral("INSERT INTO tblPlan (PlanDate, PlanTime, Address, CustID, Linkman) VALUES (:d, :t, :a, 'C1', '张三')"),
         {{QStringLiteral("d"), day(d)}, {QStringLiteral("t"), time}, {QStringLiteral("a"), address}});
    return Sql::scalar(QStringLiteral("SELECT max(PlanID) FROM tblPlan")).toInt();
}

// An ordinary user with the schedule and operation rights but not the receivables'.
void addUser(const QString &id)
{
    const SqlDialect &d = Database::dialect();
    // Sys is false, so the user is not an administrator and depends only on the rights rows below.
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), false}});
    // Grants all five actions on rights 301, 304 and 305 only; Insert and Delete go through the
    // dialect's ident because they are SQL keywords.
    for (const char *code : {"301", "304", "305"})
        exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, Modify, %2, Query, Print) "
                            "VALUES (:u, :r, :t, :t, :t, :t, :t)")
                 .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Delete"))),
             {{QStringLiteral("u"), id}, {QStringLiteral("r"), QString::fromLatin1(code)}, {QStringLiteral("t"), true}});
}

// Builds the shared fixture: C1 belongs to u1 and C2 to Admin; Y1 (9000, 1000 paid) belongs to u1
// and is written today, while Y2 (5000, 500 paid) belongs to Admin and is dated 60 days back. Of
// the three entries, two fall today, inserted afternoon first so ordering by time can be checked,
// and one falls three days later.
void seed()
{
    const QDate today = Session::today();
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, CreateDate, SUser) VALUES "
                        "('C1', '东方贸易', :d, 'u1'), ('C2', '西山公司', :d2, 'Admin')"),
         {{QStringLiteral("d"), day(today)}, {QStringLiteral("d2"), day(today)}});
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, InOrOut, RMB, CreateDate, WriteDate, "
                        "EndDate, SUser) VALUES ('Y1', '年度合同', 'C1', '收款', 9000, :d, :d2, :e, 'u1'), "
                        "('Y2', '旧合同', 'C2', '收款', 5000, :d3, :d4, :e2, 'Admin')"),
         {{QStringLiteral("d"), day(today)}, {QStringLiteral("d2"), day(today)},
          {QStringLiteral("e"), day(today.addDays(-45))}, {QStringLiteral("d3"), day(today.addDays(-60))},
          {QStringLiteral("d4"), day(today.addDays(-60))}, {QStringLiteral("e2"), day(today.addDays(-40))}});
    exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, RMB) VALUES ('Y1', '1', 1000), ('Y2', '1', 500)"));
    addPlan(today, QStringLiteral("16:00:00"), QStringLiteral("今天下午"));
    addPlan(today, QStringLiteral("09:00:00"), QStringLiteral("今天上午"));
    addPlan(today.addDays(3), QStringLiteral("09:00:00"), QStringLiteral("三天后"));
}

void logIn(const QString &user)
{
    // Rights are cached, so they are refreshed after the user changes; without it the previous
    // user's rights would stay in force.
    Session::setCurrentUserId(user);
    CurrentRights::instance().refresh();
}

QString lastLog()
{
    // The newest log row by LogID, used to check which action the last click logged.
    return Sql::scalar(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID DESC LIMIT 1")).toString();
}

// Collects the text of one column from every row, top to bottom, for comparison with an expected
// list.
QStringList column(QTableWidget *t, int c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, c)->text();
    return out;
}

void choose(QComboBox *combo, const QString &caption)
{
    // As the keyboard chooses: Home, then Down until the entry.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    // Stops at the last entry, so a caption that is not in the list ends the loop and the
    // comparison below fails.
    while (combo->currentText() != caption && combo->currentIndex() < combo->count() - 1)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), caption);
}

// Reads one column of Admin's reminder for an entry; the column name is put into the SQL text, and
// an entry without a reminder reads as null.
QVariant reminderValue(int plan, const QString &column)
{
    return Sql::scalar(QStringLiteral("SELECT %1 FROM qxrPlanReminder WHERE PlanID = :p AND Owner = 'Admin'").arg(column),
                       {{QStringLiteral("p"), plan}});
}

} // namespace

class TestTodayWindows : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and points the file area back at an empty path.
    void cleanup() { FileArea::instance().pointAt(QString()); }
    void editorKeepsTheUsersReminder();
    void noticeButtons();
    void dayPageShowsAndOpens_data();
    void dayPageShowsAndOpens();
};

void TestTodayWindows::editorKeepsTheUsersReminder()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // Set before anything opens, so the editor's new entry starts from a one-hour reminder.
    Settings::setValue(QStringLiteral("Reminder/DefaultOffset"), int(PlanReminders::Hour1));
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmPlan list;
    TfrmPlanNew editor;
    editor.show();
    // Readies the schedule list before the "新增" command runs on it.
    PlanService::prepareList();
    QVERIFY(list.commands()->run(QStringLiteral("新增")));
    // A new entry offers the default of the settings.
    QCOMPARE(editor.reminderInput()->currentText(), QStringLiteral("提前1小时"));
    list.plans()->setValue(QStringLiteral("PlanDate"), QDate(2026, 5, 1));
    list.plans()->setValue(QStringLiteral("PlanTime"), QStringLiteral("09:30:00"));
    list.plans()->setValue(QStringLiteral("Address"), QStringLiteral("甲地"));
    list.plans()->setValue(QStringLiteral("CustID"), QStringLiteral("C1"));
    list.plans()->setValue(QStringLiteral("Linkman"), QStringLiteral("李四"));
    QVERIFY(editor.savePlan());
    const int plan = list.plans()->value(QStringLiteral("PlanID")).toInt();
    // The reminder is stored on the first save along with the entry, with the plan's moment kept
    // as an ISO date-time in PlanAt.
    QCOMPARE(reminderValue(plan, QStringLiteral("OffsetMinutes")).toInt(), int(PlanReminders::Hour1));
    QCOMPARE(reminderValue(plan, QStringLiteral("PlanAt")).toString(), QStringLiteral("2026-05-01T09:30:00"));

    // Choosing another reminder alone makes the entry pending; "保存" stores it.
    choose(editor.reminderInput(), QStringLiteral("提前1天"));
    // Changing only the reminder input must put the record into editing, otherwise "保存" would stay
    // disabled and the choice could not be saved.
    QVERIFY(list.plans()->isEditing());
    QVERIFY(editor.commands()->isEnabled(QStringLiteral("保存")));
    QVERIFY(editor.savePlan());
    QCOMPARE(reminderValue(plan, QStringLiteral("OffsetMinutes")).toInt(), int(PlanReminders::Day1));

    // Moving the entry moves its reminder; another entry shows its own (none).
    QVERIFY(list.plans()->locate(QStringLiteral("Address"), QStringLiteral("今天上午")));
    // The input follows the current record: the morning entry has no reminder, so it shows "无".
    QCOMPARE(editor.reminderInput()->currentText(), QStringLiteral("无"));
    QVERIFY(list.plans()->locate(QStringLiteral("PlanID"), plan));
    QCOMPARE(editor.reminderInput()->currentText(), QStringLiteral("提前1天"));
    list.plans()->setValue(QStringLiteral("PlanDate"), QDate(2026, 5, 2));
    QVERIFY(editor.savePlan());
    // Saving a new date also moves PlanAt, from 1 May to 2 May at 09:30.
    QCOMPARE(reminderValue(plan, QStringLiteral("PlanAt")).toString(), QStringLiteral("2026-05-02T09:30:00"));

    // A change of reminder answered No on closing is dropped with the entry's changes.
    choose(editor.reminderInput(), QStringLiteral("准时"));
    // Answers No to the save question on closing, so both the record and the reminder choice roll
    // back to the stored one-day offset.
    prompter.answer(QMessageBox::No);
    QVERIFY(editor.closeEditor());
    QCOMPARE(reminderValue(plan, QStringLiteral("OffsetMinutes")).toInt(), int(PlanReminders::Day1));
    QCOMPARE(editor.reminderInput()->currentText(), QStringLiteral("提前1天"));

    // "无" removes it.
    choose(editor.reminderInput(), QStringLiteral("无"));
    QVERIFY(editor.savePlan());
    // Choosing "无" deletes the reminder row instead of storing a zero offset.
    QVERIFY(reminderValue(plan, QStringLiteral("OffsetMinutes")).isNull());
}

void TestTodayWindows::noticeButtons()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    const QDate today = Session::today();
    const int morning = Sql::scalar(QStringLiteral("SELECT PlanID FROM tblPlan WHERE Address = '今天上午'")).toInt();
    const int afternoon = Sql::scalar(QStringLiteral("SELECT PlanID FROM tblPlan WHERE Address = '今天下午'")).toInt();
    // Morning 09:00 with a 15-minute offset is due at 08:45, before the 12:00 start; afternoon
    // 16:00 with one hour is due at 15:00.
    PlanReminders::set(morning, QStringLiteral("Admin"), PlanReminders::Minutes15, QDateTime(today, QTime(9, 0)));
    PlanReminders::set(afternoon, QStringLiteral("Admin"), PlanReminders::Hour1, QDateTime(today, QTime(16, 0)));
    // A reminder owned by u1; Admin's notice must never list it.
    PlanReminders::set(afternoon, QStringLiteral("u1"), PlanReminders::AtTime, QDateTime(today, QTime(16, 0)));

    TfrmMain main;
    QVERIFY(main.firstShow());
    FakeClock clock(QDateTime(today, QTime(12, 0)));
    ReminderWatcher &watcher = ReminderWatcher::of(main);
    watcher.start(clock);
    // At login: the morning's reminder was missed; the afternoon's is not due; u1's is not ours.
    TfrmReminders *notice = watcher.notice();
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->heading(), QStringLiteral("程序关闭期间错过的日程提醒（1 项）"));
    QCOMPARE(notice->table()->rowCount(), 1);
    QCOMPARE(notice->table()->item(0, 2)->text(), QStringLiteral("今天上午"));
    // The notice must not take focus away from the main window.
    QVERIFY(!main.isActiveWindow() || !notice->isActiveWindow());

    QTest::mouseClick(notice->button(QStringLiteral("稍后提醒")), Qt::LeftButton);
    QCOMPARE(lastLog(), QStringLiteral("客户业务管理-日程安排-提醒-稍后提醒"));
    QVERIFY(!notice->isVisible());
    // Snoozing at 12:00 moves the reminder to 12:10.
    QCOMPARE(reminderValue(morning, QStringLiteral("SnoozedUntil")).toString(), QStringLiteral("%1T12:10:00").arg(today.toString(Qt::ISODate)));

    // At 12:09 the snooze still holds; one more minute reaches 12:10 and the notice shows again,
    // now as due.
    clock.advanceMinutes(9);
    watcher.check();
    QVERIFY(!notice->isVisible());
    clock.advanceMinutes(1);
    watcher.check();
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->heading(), QStringLiteral("到期的日程提醒（1 项）"));
    QTest::mouseClick(notice->button(QStringLiteral("完成")), Qt::LeftButton);
    QCOMPARE(lastLog(), QStringLiteral("客户业务管理-日程安排-提醒-完成"));
    QCOMPARE(reminderValue(morning, QStringLiteral("State")).toInt(), int(PlanReminders::State::Done));

    // An hour before the afternoon entry: "打开" shows it in the schedule editor.
    clock.advanceMinutes(170);
    watcher.check();
    QCOMPARE(notice->table()->rowCount(), 1);
    QTest::mouseClick(notice->button(QStringLiteral("打开")), Qt::LeftButton);
    // "打开" dismisses the reminder and opens the entry for editing, which logs as a change.
    QCOMPARE(reminderValue(afternoon, QStringLiteral("State")).toInt(), int(PlanReminders::State::Dismissed));
    ScheduleWindows &schedule = ScheduleWindows::of(main);
    QVERIFY(schedule.editor()->contentPanel()->isVisibleTo(&main));
    QCOMPARE(schedule.editor()->plans()->value(QStringLiteral("PlanID")).toInt(), afternoon);
    QCOMPARE(lastLog(), QStringLiteral("客户业务管理-日程安排-修改"));
    // Ten hours on, the dismissed reminder does not come back.
    clock.advanceMinutes(600);
    watcher.check();
    QVERIFY(!notice->isVisible());
    prompter.answer(QMessageBox::No);
    QVERIFY(schedule.editor()->closeEditor());
}

void TestTodayWindows::dayPageShowsAndOpens_data()
{
    QTest::addColumn<QString>("user");
    QTest::newRow("administrator") << QStringLiteral("Admin");
    // Runs the day page once as an administrator and once as u1, who lacks the receivables right.
    QTest::newRow("ordinary user without receivables") << QStringLiteral("u1");
}

void TestTodayWindows::dayPageShowsAndOpens()
{
    QFETCH(QString, user);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    addUser(QStringLiteral("u1"));
    logIn(user);
    ScriptedPrompter prompter;
    TfrmMain main;
    TodayView *view = TodayView::of(main);
    QVERIFY(view);
    QVERIFY(main.firstShow());
    view->start();
    // start() must leave the page's refresh timer running.
    QVERIFY(view->timer()->isActive());

    // The day is the first page; the schedule grid, unchanged, the second.
    auto *pages = main.startView()->findChild<QTabWidget *>(QStringLiteral("StartPages"));
    QVERIFY(pages);
    QCOMPARE(pages->currentWidget(), view);
    // The schedule grid moves to the second tab and stays the same widget.
    QCOMPARE(pages->widget(1), PlanStartView::of(main));
    QCOMPARE(pages->tabText(0), QStringLiteral("今日"));

    using DayOverview::Block;
    // The counts the page should show are recomputed for the current viewer, so the table is
    // checked against them.
    const DayOverview::Day expected = DayOverview::compute(DayOverview::currentViewer(), Session::today());
    const bool admin = user == QLatin1String("Admin");
    // The receivables box is shown only to the administrator; operations are shown to both users.
    QCOMPARE(view->box(Block::Receivables)->isVisibleTo(view), admin);
    QVERIFY(view->box(Block::Operations)->isVisibleTo(view));
    // Only today's entries appear, sorted by time, morning first though inserted second.
    QCOMPARE(column(view->table(Block::Plans), 3), (QStringList{QStringLiteral("今天上午"), QStringLiteral("今天下午")}));
    // u1 sees only its own Y1; Admin also sees Y2.
    QCOMPARE(column(view->table(Block::Operations), 0),
             (admin ? QStringList{QStringLiteral("Y1"), QStringLiteral("Y2")} : QStringList{QStringLiteral("Y1")}));
    QCOMPARE(view->table(Block::Operations)->rowCount(), int(expected.operations.size()));
    // C1 belongs to u1 and C2 to Admin, so the counts are 2 and 1.
    QCOMPARE(view->customerCountLabel()->text(), QStringLiteral("本月新增客户：%1 个").arg(admin ? 2 : 1));
    if (admin) {
        QCOMPARE(column(view->table(Block::Receivables), 0), (QStringList{QStringLiteral("C1"), QStringLiteral("C2")}));
        // Y1's outstanding amount: 9000 less the 1000 detail gives 8,000.00.
        QCOMPARE(view->table(Block::Receivables)->item(0, 2)->text(), QStringLiteral("8,000.00"));
    }
    // Both users see 9,000.00, which is Y1's amount; Y2's dates are 60 days back.
    QVERIFY(view->moneyLabel()->text().contains(QStringLiteral("本月收入：<b>9,000.00</b>")));

    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    QCOMPARE(lastLog(), QStringLiteral("今日-刷新"));

    // A schedule row opens the entry in the schedule editor.
    view->openRow(Block::Plans, 1);
    ScheduleWindows &schedule = ScheduleWindows::of(main);
    QVERIFY(schedule.editor()->contentPanel()->isVisibleTo(&main));
    QCOMPARE(schedule.editor()->plans()->value(QStringLiteral("Address")).toString(), QStringLiteral("今天下午"));
    // Declines saving so the editor closes without writing.
    prompter.answer(QMessageBox::No);
    QVERIFY(schedule.editor()->closeEditor());

    // An operation row opens the operation editor at that operation.
    view->openRow(Block::Operations, 0);
    OperationWindows &operations = OperationWindows::of(main);
    QVERIFY(operations.editor()->contentPanel()->isVisibleTo(&main));
    QCOMPARE(operations.list()->operations()->value(QStringLiteral("OperateID")).toString(), QStringLiteral("Y1"));
}

QTEST_MAIN(TestTodayWindows)
#include "tst_todaywindows.moc"
