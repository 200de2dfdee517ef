// QXR_BOTH_ENGINES
// The schedule: list, editor, date-range query and the main window's start view over the one
// shared schedule query.
#include "TestEnv.h"

#include "Prompter.h"
#include "contacts/ContactWindows.h"
#include "contacts/LinkmanList.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "grid/DataGrid.h"
#include "grid/LookupCombo.h"
#include "text/InputText.h"
#include "main/MainWindow.h"
#include "report/TfrmReport.h"
#include "maintenance/FileArea.h"
#include "schedule/PlanEditor.h"
#include "schedule/PlanList.h"
#include "schedule/PlanQuery.h"
#include "schedule/PlanService.h"
#include "schedule/PlanStartView.h"
#include "schedule/ScheduleWindows.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCompleter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QApplication>
#include "form/DateEdit.h"
#include <QDialog>
#include <QTimer>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

namespace {

void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }
int count(const QString &sql) { return Sql::scalar(sql).toInt(); }

// An ordinary user holding 305 with the given flags (and 302 for the contact list).
void addUser(const QString &id, bool modify)
{
    // The dialect is fetched once because "Insert" and "Delete" are used as column names and must
    // be quoted through ident() for whichever engine runs this file.
    const SqlDialect &d = Database::dialect();
    // UserID and UserName both take the id through the shared ":u" parameter, and Sys is bound
    // false so the user is an ordinary one whose rights come only from tblUserRight.
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), false}});
    // One rights row per code. Every flag except Modify is bound to true through ":t", so this
    // user differs from a full user only in the modify flag passed in.
    for (const char *code : {"302", "305"})
        exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, Modify, %2, Query, Print) "
                            "VALUES (:u, :r, :t, :m, :t, :t, :t)")
                 .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Delete"))),
             {{QStringLiteral("u"), id}, {QStringLiteral("r"), QString::fromLatin1(code)}, {QStringLiteral("t"), true},
              {QStringLiteral("m"), modify}});
}

// Each entry gets the same 09:00:00 time and the same contact person, so tests tell entries apart
// only by address. The day goes through dialect().toDb so the date column is written in the
// running engine's form.
void addPlan(const QDate &day, const QString &cust, const QString &address)
{
    exec(QStringLiteral("INSERT INTO tblPlan (PlanDate, PlanTime, Address, CustID, Linkman) "
                        "VALUES (:d, '09:00:00', :a, :c, '张三')"),
         {{QStringLiteral("d"), Database::dialect().toDb(day, ColType::Date)}, {QStringLiteral("a"), address},
          {QStringLiteral("c"), cust}});
}

// Three entries around today and one far off; C1 exists, C9 does not.
void seed()
{
    // Only C1 is inserted, so the entry seeded with C9 points at a customer with no row in
    // tblCustomers.
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C1', '东方贸易')"));
    // The days are relative to the current date, so the query window's default of seven days
    // either side catches the first three entries and leaves out the fourth, whatever day the test
    // runs.
    const QDate today = QDate::currentDate();
    addPlan(today.addDays(-7), QStringLiteral("C1"), QStringLiteral("一周前"));
    addPlan(today, QStringLiteral("C1"), QStringLiteral("今天"));
    addPlan(today.addDays(7), QStringLiteral("C9"), QStringLiteral("一周后"));
    // The eighth-day entry lies one day past the default range end. Its absence from a narrowed
    // result shows that the range stops at +7.
    addPlan(today.addDays(8), QStringLiteral("C1"), QStringLiteral("八天后"));
}

void logIn(const QString &user)
{
    // The session user is set before the rights are refreshed, so that the refresh runs for this
    // user.
    Session::setCurrentUserId(user);
    CurrentRights::instance().refresh();
}

// Gives the Address of every record in the record set's own order, so the result compares directly
// against kAll or a subset of it.
QStringList addresses(const RecordSet *rs)
{
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->value(r, QStringLiteral("Address")).toString();
    return out;
}

// Ordered by LogID, so last() is the newest log line and mid(size - 2) gives the two newest lines.
QStringList logLines()
{
    QStringList out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Fails the calling test through QVERIFY, returning early, when the input's focus target is not a
// QLineEdit.
void type(FormInput *input, const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(input->focusTarget());
    QVERIFY(edit);
    // Focusing and then selecting all makes the typed text replace what the input held instead of
    // being appended to it.
    edit->setFocus();
    edit->selectAll();
    // Typed key by key where keys exist (the masked time); Chinese text arrives as a whole.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    // For example, "093000" is all below 128 and is typed key by key, while "甲地" has characters
    // above 127 and is inserted in one piece.
    if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

// These are all four seeded addresses in date order, which is also insert order. It is the
// expected content of a schedule that is not narrowed.
const QStringList kAll{QStringLiteral("一周前"), QStringLiteral("今天"), QStringLiteral("一周后"), QStringLiteral("八天后")};

} // namespace

// Each slot builds its own TestEnv and seeds it. Slots share no data except process-wide
// singletons such as FileArea, which cleanup() resets.
class TestScheduleWindows : public QObject
{
    Q_OBJECT
private slots:
    // The schedule command points the file area at the plans folder. Clearing it after every slot
    // keeps one test's folder from carrying into the next.
    void cleanup() { FileArea::instance().pointAt(QString()); }
    void queryRangeAndRefresh();
    void saveChecksInOrder_data();
    void saveChecksInOrder();
    void contactPersonNotNeededOnClose();
    void modifyNeedsItsFlag();
    void cancelledDeleteKeepsRowAndLogs();
    void commandHostsListAndOthersReturnToIt();
    void tabsFollowTheEntrysCustomer();
    void printsTheQueriedEntries_data();
    void printsTheQueriedEntries();
    void dateTypedInAnyForm_data();
    void dateTypedInAnyForm();
    void dateKeys();
    void queryRefusesTextNamingNoDay();
    void customerMustNameOneEntry_data();
    void customerMustNameOneEntry();
    void lengthsAndControlCharactersThroughSave();
};

// The query window offers the fortnight around today, both ends included; the narrowed query
// shows in the list and in the start view alike, and "刷新" of either undoes it.
void TestScheduleWindows::queryRangeAndRefresh()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    // Records the messages the program shows and returns the answer last given to answer() for
    // questions. Later checks read lastText(), texts() and messages().
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    PlanStartView *start = PlanStartView::of(main);
    // The start view shows all four entries before any query runs.
    QCOMPARE(addresses(start->plans()), kAll);
    // A customer that is gone leaves the "客户" cell empty.
    QCOMPARE(start->plans()->value(2, QStringLiteral("CustName")).toString(), QString());
    QCOMPARE(start->plans()->value(1, QStringLiteral("CustName")).toString(), QStringLiteral("东方贸易"));

    TfrmPlan *list = ScheduleWindows::of(main).list();
    // The query window works on the list's record set, which the start view also shows, so
    // narrowing it narrows both.
    TfrmPlanQuery query(list->plans());
    QCOMPARE(query.fromInput()->date(), QDate::currentDate().addDays(-7));
    QCOMPARE(query.toInput()->date(), QDate::currentDate().addDays(7));
    // With today as T, the range keeps T-7, T and T+7 and drops T+8, which shows that both ends
    // are included.
    query.queryRange();
    const QStringList fortnight{QStringLiteral("一周前"), QStringLiteral("今天"), QStringLiteral("一周后")};
    QCOMPARE(addresses(list->plans()), fortnight);
    QCOMPARE(addresses(start->plans()), fortnight);
    // The grid model's row count is checked as well, so the start view's table follows the
    // narrowed data and not only the record set.
    QCOMPARE(start->grid()->view()->model()->rowCount(), 3);

    // Refreshing from the start view alone undoes the narrowing for the shared record set.
    QVERIFY(start->commands()->run(QStringLiteral("刷新")));
    QCOMPARE(addresses(start->plans()), kAll);
    // The set is narrowed again so that the list's own "刷新" has something to undo.
    query.queryRange();
    QVERIFY(list->commands()->run(QStringLiteral("刷新")));
    QCOMPARE(addresses(list->plans()), kAll);
    // The two newest log lines come from the two "刷新" commands, one on the start view and one on
    // the list. Both write the same text.
    QCOMPARE(logLines().mid(logLines().size() - 2),
             (QStringList{QStringLiteral("客户业务管理-日程安排-刷新"), QStringLiteral("客户业务管理-日程安排-刷新")}));

    // "查询全部" also shows every entry.
    query.queryRange();
    // "查询全部" right after a narrowing brings back every entry, as "刷新" does.
    query.queryAll();
    QCOMPARE(addresses(list->plans()), kAll);
    // None of these steps showed a message.
    QVERIFY(prompter.messages().isEmpty());
}

void TestScheduleWindows::saveChecksInOrder_data()
{
    // Each row gives the time, address and contact person to type, whether a customer is chosen,
    // and the message the save must give.
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("customer");
    QTest::addColumn<QString>("linkman");
    QTest::addColumn<QString>("message"); // empty: stored
    QTest::newRow("no time") << QString() << QStringLiteral("甲地") << true << QStringLiteral("张三")
                             << QStringLiteral("请输入日程安排时间！");
    // "093" fills only part of the time, and "09:30:" ends on a separator. Both get the same
    // "incomplete" message as "24:00".
    QTest::newRow("part of a time") << QStringLiteral("093") << QStringLiteral("甲地") << true << QStringLiteral("张三")
                                    << QStringLiteral("请完整输入日程安排时间！");
    QTest::newRow("trailing separator") << QStringLiteral("09:30:") << QStringLiteral("甲地") << true
                                        << QStringLiteral("张三") << QStringLiteral("请完整输入日程安排时间！");
    QTest::newRow("hour 24") << QStringLiteral("24:00") << QStringLiteral("甲地") << true << QStringLiteral("张三")
                             << QStringLiteral("请完整输入日程安排时间！");
    // Both short forms are accepted. The final check of the test expects every accepted row to
    // store 09:30:00, the same as the full "093000".
    QTest::newRow("hh:mm") << QStringLiteral("9:30") << QStringLiteral("甲地") << true << QStringLiteral("张三")
                           << QString();
    QTest::newRow("hhmm") << QStringLiteral("0930") << QStringLiteral("甲地") << true << QStringLiteral("张三")
                          << QString();
    QTest::newRow("no place") << QStringLiteral("093000") << QString() << true << QStringLiteral("张三")
                              << QStringLiteral("请输入日程安排的地点！");
    QTest::newRow("no customer") << QStringLiteral("093000") << QStringLiteral("甲地") << false << QStringLiteral("张三")
                                 << QStringLiteral("请选择输入客户名称！");
    QTest::newRow("no contact person") << QStringLiteral("093000") << QStringLiteral("甲地") << true << QString()
                                       << QStringLiteral("请输入客户联系人名称！");
    // Every field is missing here and only the time message is expected, so the checks run in a
    // fixed order and stop at the first failure.
    QTest::newRow("first failure wins") << QString() << QString() << false << QString()
                                        << QStringLiteral("请输入日程安排时间！");
    QTest::newRow("complete") << QStringLiteral("093000") << QStringLiteral("甲地") << true << QStringLiteral("张三")
                              << QString();
}

void TestScheduleWindows::saveChecksInOrder()
{
    QFETCH(QString, time);
    QFETCH(QString, address);
    QFETCH(bool, customer);
    QFETCH(QString, linkman);
    QFETCH(QString, message);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmPlan list;
    TfrmPlanNew editor;
    editor.show();
    // prepareList() runs after both windows exist. The list's "新增" then puts the shared record set
    // into Insert state, which the editor shows.
    PlanService::prepareList();
    QVERIFY(list.commands()->run(QStringLiteral("新增")));
    QCOMPARE(list.plans()->state(), RecordSet::State::Insert);

    // The day is empty first: its message comes before all others.
    QVERIFY(!editor.savePlan());
    QCOMPARE(prompter.lastText(), QStringLiteral("请输入日程安排日期！"));
    // The day is loaded into the editor's input and also set in the record set, so the shown day
    // and the stored value agree.
    editor.form()->input(QStringLiteral("PlanDate"))->load(QDate(2026, 5, 1));
    list.plans()->setValue(QStringLiteral("PlanDate"), QDate(2026, 5, 1));
    if (!time.isEmpty())
        type(editor.form()->input(QStringLiteral("PlanTime")), time);
    if (!address.isEmpty())
        type(editor.form()->input(QStringLiteral("Address")), address);
    if (customer) {
        // The customer code is likewise set both on the combo and in the record.
        editor.customerInput()->setCode(QStringLiteral("C1"));
        list.plans()->setValue(QStringLiteral("CustID"), QStringLiteral("C1"));
    }
    if (!linkman.isEmpty())
        type(editor.form()->input(QStringLiteral("Linkman")), linkman);
    // Clearing the prompter makes lastText() refer only to this save. An empty expected message
    // then means no message was shown at all.
    prompter.clear();
    // The count is taken before the save, so a refused save must add no row and an accepted one
    // exactly one.
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM tblPlan"));
    QCOMPARE(editor.savePlan(), message.isEmpty());
    QCOMPARE(prompter.lastText(), message);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblPlan")), before + (message.isEmpty() ? 1 : 0));
    // Every row expects the "保存" log line, including rows whose save is refused.
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-日程安排-保存"));
    if (message.isEmpty())
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT PlanTime FROM tblPlan WHERE Address = '甲地'")).toString(),
                 QStringLiteral("09:30:00"));
}

// "保存" wants a contact person; answering Yes to the close question stores the entry without.
void TestScheduleWindows::contactPersonNotNeededOnClose()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmPlan list;
    TfrmPlanNew editor;
    editor.show();
    PlanService::prepareList();
    QVERIFY(list.commands()->run(QStringLiteral("新增")));
    list.plans()->setValue(QStringLiteral("PlanDate"), QDate(2026, 5, 2));
    type(editor.form()->input(QStringLiteral("PlanTime")), QStringLiteral("143000"));
    type(editor.form()->input(QStringLiteral("Address")), QStringLiteral("乙地"));
    editor.customerInput()->setCode(QStringLiteral("C1"));
    list.plans()->setValue(QStringLiteral("CustID"), QStringLiteral("C1"));
    // Date, time, address and customer are filled and only the contact person is missing, so this
    // refusal comes from that one check.
    QVERIFY(!editor.savePlan());
    QCOMPARE(prompter.lastText(), QStringLiteral("请输入客户联系人名称！"));

    // The save lines written so far are counted, so the check after closing can show that the
    // close path adds none.
    const int saveLines = logLines().count(QStringLiteral("客户业务管理-日程安排-保存"));
    // The spy counts listRequested. Closing the editor is expected to emit it exactly once, asking
    // to show the list again.
    QSignalSpy back(&editor, &TfrmPlanNew::listRequested);
    // Yes answers the "not saved, save?" question that closeEditor() asks.
    prompter.answer(QMessageBox::Yes);
    QVERIFY(editor.closeEditor());
    QCOMPARE(prompter.lastText(), QStringLiteral("日程安排尚未保存，保存吗？"));
    QCOMPARE(back.count(), 1);
    // The entry is stored with Linkman NULL, so the save on the close path does not apply the
    // contact-person check that "保存" applies.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblPlan WHERE Address = '乙地' AND Linkman IS NULL")), 1);
    // The close path writes no "保存" line.
    QCOMPARE(logLines().count(QStringLiteral("客户业务管理-日程安排-保存")), saveLines);
}

// Right 305 without its modify flag: neither "修改" nor a double click opens an entry, in the
// list or in the start view.
void TestScheduleWindows::modifyNeedsItsFlag()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // u1 holds both right codes with every flag set except modify.
    addUser(QStringLiteral("u1"), false);
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    ScheduleWindows &windows = ScheduleWindows::of(main);
    PlanService::prepareList();
    // The same three expectations hold on both command bars: "修改" is disabled, "新增" stays enabled,
    // and running "修改" returns false.
    for (CommandBar *bar : {windows.list()->commands(), PlanStartView::of(main)->commands()}) {
        QVERIFY(!bar->isEnabled(QStringLiteral("修改")));
        QVERIFY(bar->isEnabled(QStringLiteral("新增")));
        QVERIFY(!bar->run(QStringLiteral("修改")));
    }
    for (DataGrid *grid : {windows.list()->grid(), PlanStartView::of(main)->grid()}) {
        const QModelIndex cell = grid->view()->model()->index(0, 0);
        QVERIFY(cell.isValid());
        // activated() is emitted directly on row 0 of each grid, so the test does not depend on a
        // real mouse double click.
        emit grid->view()->activated(cell); // what a double click on a row sends
    }
    // After both activations the record set is not editing, the editor panel is hidden, and no
    // "修改" line was logged.
    QVERIFY(!windows.list()->plans()->isEditing());
    QVERIFY(!windows.editor()->contentPanel()->isVisibleTo(&main));
    QVERIFY(!logLines().contains(QStringLiteral("客户业务管理-日程安排-修改")));
}

void TestScheduleWindows::cancelledDeleteKeepsRowAndLogs()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmPlan list;
    PlanService::prepareList();
    // Cancel answers the delete confirmation.
    prompter.answer(QMessageBox::Cancel);
    // run() returns true even though the delete is cancelled. The command ran, the table still
    // holds all four rows, and the "删除" line is logged anyway.
    QVERIFY(list.commands()->run(QStringLiteral("删除")));
    QCOMPARE(prompter.lastText(), QStringLiteral("您真的要删除该日程安排记录吗？"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblPlan")), 4);
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-日程安排-删除"));
    // With Ok the delete goes through, and both the table and the record set drop to three rows.
    prompter.answer(QMessageBox::Ok);
    QVERIFY(list.commands()->run(QStringLiteral("删除")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblPlan")), 3);
    QCOMPARE(addresses(list.plans()).size(), 3);
}

// "日程安排" hosts the list on the "业务管理" page with the file area at the schedule folder;
// the editor comes and goes in its place; another list's "关闭" comes back to it.
void TestScheduleWindows::commandHostsListAndOthersReturnToIt()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    // The test starts on another navigation page, so the switch to "业务管理" made by Act_Plan can be
    // observed.
    main.setNavigationPage(QStringLiteral("系统设置"));
    QVERIFY(main.runCommand(QStringLiteral("Act_Plan")));
    ScheduleWindows &w = ScheduleWindows::of(main);
    QVERIFY(w.list()->contentPanel()->isVisibleTo(&main));
    QVERIFY(!main.startView()->isVisibleTo(&main));
    QCOMPARE(main.navigationPage(), QStringLiteral("业务管理"));
    // The file area now points at the plans folder, and that folder must exist on disk.
    QCOMPARE(FileArea::instance().lastFolder(), FileArea::plansFolder());
    QVERIFY(QDir(FileArea::plansFolder()).exists());
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-日程安排"));

    // "修改" replaces the list panel with the editor on the current entry. Its customer C1 shows as
    // "东方贸易".
    QVERIFY(w.list()->commands()->run(QStringLiteral("修改")));
    QVERIFY(w.editor()->contentPanel()->isVisibleTo(&main));
    QVERIFY(!w.list()->contentPanel()->isVisibleTo(&main));
    QCOMPARE(w.editor()->customerInput()->text(), QStringLiteral("东方贸易"));
    // No discards the edit, so the list comes back and the record set leaves edit.
    prompter.answer(QMessageBox::No);
    QVERIFY(w.editor()->commands()->run(QStringLiteral("关闭")));
    QVERIFY(w.list()->contentPanel()->isVisibleTo(&main));
    QVERIFY(!w.list()->plans()->isEditing());

    // The start view's "新增" is the list's: the editor takes the work area.
    QVERIFY(PlanStartView::of(main)->commands()->run(QStringLiteral("新增")));
    QVERIFY(w.editor()->contentPanel()->isVisibleTo(&main));
    // After the start view's "新增", the list's record set is in Insert state, so both bars act on
    // the same data.
    QCOMPARE(w.list()->plans()->state(), RecordSet::State::Insert);
    prompter.answer(QMessageBox::No);
    QVERIFY(w.editor()->closeEditor());

    // Opening the contact list hides the schedule list, and closing the contact list shows it
    // again.
    QVERIFY(main.runCommand(QStringLiteral("Act_Linkman")));
    QVERIFY(!w.list()->contentPanel()->isVisibleTo(&main));
    QVERIFY(ContactWindows::of(main).list()->commands()->run(QStringLiteral("关闭")));
    QVERIFY(w.list()->contentPanel()->isVisibleTo(&main));
}

// The tabs show the customer of the entry on screen: its record, operations and contact records;
// an entry whose customer is gone shows none (not the customer shown before).
void TestScheduleWindows::tabsFollowTheEntrysCustomer()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C2', '西山公司')"));
    // P2 is inserted before P1, yet the tab is expected to list 甲单 (P1) before 乙单 (P2). The tab's
    // order is therefore not insert order.
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, OperateTitle) VALUES ('P2', 'C1', '乙单')"));
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, OperateTitle) VALUES ('P1', 'C1', '甲单')"));
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, OperateTitle) VALUES ('P3', 'C2', '丙单')"));
    // Only C1 has a contact record, which is why C2 later shows none.
    exec(QStringLiteral("INSERT INTO tblCustomerState (CustID, LinkDate, Linkman) VALUES ('C1', :d, '张三')"),
         {{QStringLiteral("d"), Database::dialect().toDb(QDate(2026, 1, 5), ColType::Date)}});
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmPlan list;
    TfrmPlanNew editor;
    PlanService::prepareList();
    // The lambda reads customerOperations() on each call, so it always reflects the tab's current
    // content.
    const auto titles = [&] {
        QStringList out;
        for (int r = 0; r < editor.customerOperations()->recordCount(); ++r)
            out << editor.customerOperations()->value(r, QStringLiteral("OperateTitle")).toString();
        return out;
    };
    // Moving the current record alone, without "修改", is enough for the editor's tabs to follow the
    // entry.
    QVERIFY(list.plans()->locate(QStringLiteral("Address"), QStringLiteral("今天")));
    QCOMPARE(editor.entryCustomer()->value(QStringLiteral("CustName")).toString(), QStringLiteral("东方贸易"));
    QCOMPARE(titles(), (QStringList{QStringLiteral("甲单"), QStringLiteral("乙单")}));
    QCOMPARE(editor.customerContactRecords()->recordCount(), 1);
    QVERIFY(editor.operationCommands()->isEnabled(QStringLiteral("显示业务资料")));

    // Choosing another customer for the entry moves the tabs along.
    QVERIFY(list.commands()->run(QStringLiteral("修改")));
    // Changing CustID while editing updates the combo text and both tabs at once. For example, C2
    // has one operation, 丙单, and no contact records.
    list.plans()->setValue(QStringLiteral("CustID"), QStringLiteral("C2"));
    QCOMPARE(editor.customerInput()->text(), QStringLiteral("西山公司"));
    QCOMPARE(titles(), QStringList{QStringLiteral("丙单")});
    QCOMPARE(editor.customerContactRecords()->recordCount(), 0);
    // cancel() takes the record set back out of edit and drops the C2 change.
    list.plans()->cancel();

    QVERIFY(list.plans()->locate(QStringLiteral("Address"), QStringLiteral("一周后")));
    // The +7 entry points at C9, which has no row, so the tabs are empty and do not keep C1's
    // data.
    QCOMPARE(editor.entryCustomer()->recordCount(), 0);
    QCOMPARE(titles(), QStringList());

    // "查看客户接触信息" opens the record in the contact-record window, in edit.
    QVERIFY(list.plans()->locate(QStringLiteral("Address"), QStringLiteral("今天")));
    RecordSet::State seen = RecordSet::State::Browse;
    QString shownLinkman;
    // The dialog runs modally inside run(). A zero-delay timer therefore fires from the dialog's
    // own event loop, reads the state and rejects the dialog so that run() can return. If no modal
    // dialog appears, seen stays Browse and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = editor.customerContactRecords()->state();
            shownLinkman = editor.customerContactRecords()->value(QStringLiteral("Linkman")).toString();
            dialog->reject();
        }
    });
    QVERIFY(editor.contactRecordCommands()->run(QStringLiteral("查看客户接触信息")));
    QCOMPARE(seen, RecordSet::State::Edit);
    QCOMPARE(shownLinkman, QStringLiteral("张三"));

    // "显示业务资料" opens the selected operation in the customer's operation editor, in edit.
    QString shownTitle;
    seen = RecordSet::State::Browse;
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = editor.customerOperations()->state();
            // The title check combines the dialog's window title with the current operation title,
            // so one comparison covers both the window and the record shown.
            shownTitle = dialog->windowTitle() + u'/' + editor.customerOperations()->value(QStringLiteral("OperateTitle")).toString();
            dialog->reject();
        }
    });
    prompter.answer(QMessageBox::No); // the close question of an operation put into edit
    QVERIFY(editor.operationCommands()->run(QStringLiteral("显示业务资料")));
    QCOMPARE(seen, RecordSet::State::Edit);
    QCOMPARE(shownTitle, QStringLiteral("业务资料/甲单"));
    // Once the dialog is rejected and the close question is answered No, the operation record set
    // has left edit.
    QVERIFY(!editor.customerOperations()->isEditing());
}

void TestScheduleWindows::printsTheQueriedEntries_data()
{
    QTest::addColumn<QString>("where"); // list, start view or editor
    QTest::newRow("list") << QStringLiteral("list");
    QTest::newRow("start view") << QStringLiteral("start");
    QTest::newRow("editor") << QStringLiteral("editor");
}

// "打印" prints the entries the query selected, with the templates as the program ships them.
void TestScheduleWindows::printsTheQueriedEntries()
{
    QFETCH(QString, where);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // The source folder comes from QXR_SOURCE_DIR when it is set, and otherwise from the parent of
    // the test source folder.
    const QString source = qEnvironmentVariable("QXR_SOURCE_DIR", QStringLiteral(QT_TESTCASE_SOURCEDIR "/..")) +
                           QStringLiteral("/data/Data/Report/");
    QDir().mkpath(env.appDir() + QStringLiteral("Data/Report"));
    // Each frPlan*.frf template is copied into the test application's report folder, and every
    // copy must succeed.
    for (const QString &f : QDir(source).entryList({QStringLiteral("frPlan*.frf")}))
        QVERIFY(QFile::copy(source + f, env.appDir() + QStringLiteral("Data/Report/") + f));
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    ScheduleWindows &w = ScheduleWindows::of(main);
    // A temporary query window narrows the shared record set to the default range, so the print
    // should contain 今天 but not 八天后.
    TfrmPlanQuery(w.list()->plans()).queryRange();

    PreparedReport printed;
    int previews = 0;
    // The hook receives the preview window. The test keeps its prepared report and counts calls,
    // which must total exactly one.
    TfrmReport::setShowHook([&](TfrmReport *preview) {
        printed = preview->report();
        ++previews;
    });
    CommandBar *bar = where == u"list" ? w.list()->commands()
                    : where == u"start" ? PlanStartView::of(main)->commands() : w.editor()->commands();
    QVERIFY(bar->run(QStringLiteral("打印")));
    // The hook captures locals by reference, so it is cleared before they go out of scope and
    // before any later test prints.
    TfrmReport::setShowHook({});
    QCOMPARE(previews, 1);
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-日程安排-打印"));
    QVERIFY2(printed.warnings.isEmpty(), qPrintable(printed.warnings.join(QStringLiteral("; "))));
    QString text;
    // The text of every item on every page is joined, one item per line, so the checks below look
    // at everything printed.
    for (const PreparedPage &page : printed.pages)
        for (const PreparedItem &item : page.items)
            text += item.text + u'\n';
    QVERIFY2(text.contains(QStringLiteral("今天")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("八天后")));
    QVERIFY(prompter.messages().isEmpty());
}

namespace {

// A new entry in the editor, its window active so that keys and focus behave as for a user.
struct EditorFixture {
    // The list is declared first, so it is constructed before the editor and destroyed after it.
    TfrmPlan list;
    TfrmPlanNew editor;
    EditorFixture()
    {
        editor.show();
        // Making the editor the active window lets key clicks and focus changes behave as for a
        // user. Tests still wait with qWaitForWindowActive before typing.
        QApplication::setActiveWindow(&editor);
        PlanService::prepareList();
        // "新增" puts the shared record set into Insert state, so stored() reads the new entry. Its
        // return value is not checked here.
        list.commands()->run(QStringLiteral("新增"));
    }
    // Returns null when the PlanDate input's focus target is not a DateEdit. Callers verify the
    // pointer where that matters.
    DateEdit *date() const { return qobject_cast<DateEdit *>(editor.form()->input(QStringLiteral("PlanDate"))->focusTarget()); }
    QVariant stored(const QString &column) const { return list.plans()->value(column); }
};

} // namespace

// The day typed the ways people write it, settled when Enter leaves the input; text naming no
// day is refused with a message, and the day from before comes back with the focus.
void TestScheduleWindows::dateTypedInAnyForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("day"); // invalid: empty
    QTest::addColumn<bool>("refused");
    // old is the day each test types first. Refused rows expect it to come back.
    const QDate old(2026, 5, 1);
    QTest::newRow("iso") << "2026-12-01" << QDate(2026, 12, 1) << false;
    QTest::newRow("digits") << "20261201" << QDate(2026, 12, 1) << false;
    QTest::newRow("slashes") << "2026/12/1" << QDate(2026, 12, 1) << false;
    QTest::newRow("dots") << "2026.12.1" << QDate(2026, 12, 1) << false;
    // Without a year the current year is taken. For example, "12-1" gives 1 December of this year.
    QTest::newRow("month-day") << "12-1" << QDate(QDate::currentDate().year(), 12, 1) << false;
    // Emptying the input is accepted and stores an invalid QDate, not the day from before.
    QTest::newRow("emptied") << "" << QDate() << false;
    QTest::newRow("month 13") << "2026-13-01" << old << true;
    // "202612" has six digits, too few for a whole day, so it is refused like month 13.
    QTest::newRow("half typed") << "202612" << old << true;
}

void TestScheduleWindows::dateTypedInAnyForm()
{
    QFETCH(QString, typed);
    QFETCH(QDate, day);
    QFETCH(bool, refused);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    EditorFixture fx;
    QVERIFY(QTest::qWaitForWindowActive(&fx.editor));
    DateEdit *date = fx.date();
    QVERIFY(date);
    // Enter on an accepted day moves the focus to the time input, which is how the test tells
    // acceptance apart from refusal.
    QWidget *time = fx.editor.form()->input(QStringLiteral("PlanTime"))->focusTarget();
    date->setFocus();
    // Setting 2026-05-01 first gives refused rows an earlier day to return to.
    QTest::keyClicks(date, QStringLiteral("20260501"));
    QTest::keyClick(date, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), time);
    QCOMPARE(fx.stored(QStringLiteral("PlanDate")).toDate(), QDate(2026, 5, 1));

    date->setFocus();
    date->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(date, Qt::Key_Backspace);
    else
        QTest::keyClicks(date, typed);
    QTest::keyClick(date, Qt::Key_Return);
    if (refused) {
        // QTRY_COMPARE waits for the message, which may arrive after the key event returns. Focus
        // then stays on the date input.
        QTRY_COMPARE(prompter.texts(), QStringList{DateEdit::invalidMessage()});
        QCOMPARE(QApplication::focusWidget(), date);
    } else {
        QCOMPARE(QApplication::focusWidget(), time);
        QCOMPARE(prompter.texts(), QStringList());
    }
    // The input's text, the stored value and the form's shown text must agree on the same day,
    // both when the day is accepted and when it is restored.
    QCOMPARE(date->text(), InputText::dateText(day));
    QCOMPARE(fx.stored(QStringLiteral("PlanDate")).toDate(), day);
    QCOMPARE(fx.editor.form()->input(QStringLiteral("PlanDate"))->shownText(), InputText::dateText(day));
}

// Arrow keys step from today and never give the empty value a date; Delete empties; F4 and
// Alt+Down open the calendar, where Enter takes the highlighted day and Escape nothing.
void TestScheduleWindows::dateKeys()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    EditorFixture fx;
    QVERIFY(QTest::qWaitForWindowActive(&fx.editor));
    DateEdit *date = fx.date();
    const QDate today = QDate::currentDate();
    date->setFocus();
    QVERIFY(date->text().isEmpty());
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QDate day;
    } steps[] = {
        {Qt::Key_Up, Qt::NoModifier, today},
        {Qt::Key_Up, Qt::NoModifier, today.addDays(1)},
        {Qt::Key_Down, Qt::NoModifier, today},
        {Qt::Key_Down, Qt::NoModifier, today.addDays(-1)},
        {Qt::Key_Delete, Qt::NoModifier, QDate()},
        {Qt::Key_Down, Qt::NoModifier, today},
        {Qt::Key_Delete, Qt::NoModifier, QDate()},
    };
    for (const auto &step : steps) {
        QTest::keyClick(date, step.key, step.mods);
        // Each step is checked in the widget and also in the record set, so every key writes
        // through at once.
        QCOMPARE(date->date(), step.day);
        QCOMPARE(fx.stored(QStringLiteral("PlanDate")).toDate(), step.day);
    }
    QTest::keyClick(date, Qt::Key_F4);
    QVERIFY(date->calendar());
    QTRY_VERIFY(date->calendar()->isVisible());
    // The value is empty here, so Return in the calendar's table is expected to take today as the
    // highlighted day.
    QTest::keyClick(date->calendar()->findChild<QTableView *>(), Qt::Key_Return);
    QTRY_VERIFY(!date->calendar()->isVisible());
    QCOMPARE(date->date(), today);
    QCOMPARE(fx.stored(QStringLiteral("PlanDate")).toDate(), today);
    QTest::keyClick(date, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(date->calendar()->isVisible());
    // Escape closes the calendar and keeps today, set by the previous step.
    QTest::keyClick(date->calendar()->findChild<QTableView *>(), Qt::Key_Escape);
    QTRY_VERIFY(!date->calendar()->isVisible());
    QCOMPARE(date->date(), today);
    QCOMPARE(prompter.texts(), QStringList());
}

// A query window's dates may not be empty (Delete leaves them) and "确定" clicked away from a
// date naming no day runs nothing: the message, the earlier day and the focus come back.
void TestScheduleWindows::queryRefusesTextNamingNoDay()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    // prepareList() returns the shared record set, which the query window narrows and isRange()
    // checks.
    RecordSet *plans = PlanService::prepareList();
    TfrmPlanQuery query(plans);
    query.show();
    QApplication::setActiveWindow(&query);
    QVERIFY(QTest::qWaitForWindowActive(&query));
    const QDate from = query.fromInput()->date();
    QVERIFY(from.isValid());
    query.fromInput()->setFocus();
    // Delete leaves a query date unchanged, because these dates may not be empty.
    QTest::keyClick(query.fromInput(), Qt::Key_Delete);
    QCOMPARE(query.fromInput()->date(), from);
    query.fromInput()->selectAll();
    // 2026-02-30 is well formed but names no day, as February has no 30th.
    QTest::keyClicks(query.fromInput(), QStringLiteral("2026-02-30"));
    QPushButton *ok = nullptr;
    // The "确定" button is found by its text among the dialog's push buttons.
    for (QPushButton *b : query.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("确定"))
            ok = b;
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(prompter.texts(), QStringList{DateEdit::invalidMessage()});
    QVERIFY(query.isVisible());
    // The refused click neither accepts the dialog nor narrows the record set, and the earlier day
    // and the focus come back.
    QCOMPARE(query.result(), int(QDialog::Rejected));
    QVERIFY(!PlanService::isRange(plans));
    QCOMPARE(query.fromInput()->date(), from);
    QCOMPARE(query.fromInput()->text(), InputText::dateText(from));
    QCOMPARE(QApplication::focusWidget(), query.fromInput());

    query.fromInput()->selectAll();
    QTest::keyClicks(query.fromInput(), QStringLiteral("20260501"));
    QTest::mouseClick(ok, Qt::LeftButton);
    // Still one message, so the valid day passes without a new one, narrows the set and accepts
    // the dialog.
    QCOMPARE(prompter.texts().size(), 1);
    QVERIFY(PlanService::isRange(plans));
    QCOMPARE(query.result(), int(QDialog::Accepted));
}

// Typed text names a customer only as one entry's code or whole name; anything else leaves the
// entry without a customer, marked as not matched, and the customer check speaks.
void TestScheduleWindows::customerMustNameOneEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code"); // empty: none
    // "东方贸易" matches C1's whole name exactly, even though C2's name also begins with it.
    QTest::newRow("whole name") << "东方贸易" << "C1";
    // A code matches whatever its case, so "c2" names C2.
    QTest::newRow("code, any case") << "c2" << "C2";
    // "东方" is only part of two names and matches neither.
    QTest::newRow("part of names") << "东方" << "";
    // "南方" is the whole name of both C3 and C4, so it names no single entry.
    QTest::newRow("name of two") << "南方" << "";
    QTest::newRow("unknown") << "西方" << "";
}

void TestScheduleWindows::customerMustNameOneEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, code);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C2', '东方贸易二部'), ('C3', '南方'), "
                        "('C4', '南方')"));
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    EditorFixture fx;
    QVERIFY(QTest::qWaitForWindowActive(&fx.editor));
    fx.list.plans()->setValue(QStringLiteral("PlanDate"), QDate(2026, 5, 3));
    type(fx.editor.form()->input(QStringLiteral("PlanTime")), QStringLiteral("1000"));
    type(fx.editor.form()->input(QStringLiteral("Address")), QStringLiteral("丙地"));
    type(fx.editor.form()->input(QStringLiteral("Linkman")), QStringLiteral("李四"));
    LookupCombo *customer = fx.editor.customerInput();
    customer->setFocus();
    // The text is inserted whole and the completer popup is hidden, so Return reaches the combo
    // and not the popup.
    customer->insert(typed);
    customer->popupCompleter()->popup()->hide();
    QTest::keyClick(customer, Qt::Key_Return); // on to "联系人"
    QCOMPARE(QApplication::focusWidget(), fx.editor.form()->input(QStringLiteral("Linkman"))->focusTarget());
    QCOMPARE(customer->code(), code);
    // A match sets the code, marks the combo as matched and writes CustID. No match leaves all
    // three empty or false.
    QCOMPARE(customer->isMatched(), !code.isEmpty());
    QCOMPARE(fx.stored(QStringLiteral("CustID")).toString(), code);
    // The save succeeds exactly when a customer was matched.
    QCOMPARE(fx.editor.savePlan(), !code.isEmpty());
    if (code.isEmpty()) {
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("请选择输入客户名称！")});
        // On refusal the focus returns to the customer combo, and the typed text stays as it was,
        // not cleared.
        QCOMPARE(QApplication::focusWidget(), customer);
        QCOMPARE(customer->text(), typed);
    } else {
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustID FROM tblPlan WHERE Address = '丙地'")).toString(), code);
    }
}

// Each text input holds at most its column's width; one-line inputs drop line breaks, NUL and
// other control characters, the memo keeps its line breaks and tabs. What is stored is clean on
// either engine (a NUL would break the PostgreSQL statement).
void TestScheduleWindows::lengthsAndControlCharactersThroughSave()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    EditorFixture fx;
    QVERIFY(QTest::qWaitForWindowActive(&fx.editor));
    fx.list.plans()->setValue(QStringLiteral("PlanDate"), QDate(2026, 5, 4));
    type(fx.editor.form()->input(QStringLiteral("PlanTime")), QStringLiteral("0800"));
    fx.editor.customerInput()->setCode(QStringLiteral("C1"));
    const auto line = [&](const QString &column) {
        return qobject_cast<QLineEdit *>(fx.editor.form()->input(column)->focusTarget());
    };
    // The width limits are 100 for Address and 30 for Linkman.
    QCOMPARE(line(QStringLiteral("Address"))->maxLength(), 100);
    QCOMPARE(line(QStringLiteral("Linkman"))->maxLength(), 30);
    const QChar nul(u'\0');
    line(QStringLiteral("Address"))->setFocus();
    // 120 characters are inserted. The stored address check expects exactly the first 100.
    line(QStringLiteral("Address"))->insert(QString(120, QChar(u'丁')));
    line(QStringLiteral("Linkman"))->setFocus();
    // NUL, CR, LF and 0x01 are all dropped from the one-line input, leaving "张三".
    line(QStringLiteral("Linkman"))->insert(QStringLiteral("张") + nul + QStringLiteral("三\r\n\x01"));
    QCOMPARE(line(QStringLiteral("Linkman"))->text(), QStringLiteral("张三"));
    auto *memo = qobject_cast<QPlainTextEdit *>(fx.editor.form()->input(QStringLiteral("Memo"))->focusTarget());
    QVERIFY(memo);
    memo->setFocus();
    // The memo text is "第一行\n第二行\t", 8 characters. NUL and 0x07 are dropped, and 150 × 注 follow.
    // With the limit of 100, the stored memo is those 8 plus 92 注.
    memo->insertPlainText(QStringLiteral("第一行\n第二行\t") + nul + QStringLiteral("\x07") + QString(150, QChar(u'注')));
    QVERIFY(fx.editor.savePlan());
    QCOMPARE(prompter.texts(), QStringList());

    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Address, Linkman, Memo FROM tblPlan WHERE PlanDate = :d"),
                            {{QStringLiteral("d"), Database::dialect().toDb(QDate(2026, 5, 4), ColType::Date)}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString(100, QChar(u'丁')));
    QCOMPARE(q.value(1).toString(), QStringLiteral("张三"));
    const QString storedMemo = q.value(2).toString();
    QCOMPARE(storedMemo.size(), 100);
    // On failure the message shows the first 12 characters of the stored memo.
    QVERIFY2(storedMemo.startsWith(QStringLiteral("第一行\n第二行\t注注")), qPrintable(storedMemo.left(12)));
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot. The moc
// include is needed because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestScheduleWindows)
#include "tst_schedulewindows.moc"
