// QXR_BOTH_ENGINES
// The salespeople: list, editor with its picture and tabs, query, delete check, printing and the
// salesperson-scoped operation view over the operations narrowed to one salesperson.
#include "TestEnv.h"

#include "Prompter.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"
#include "main/MainWindow.h"
#include "maintenance/FileArea.h"
#include "operations/OperateForm.h"
#include "report/TfrmReport.h"
#include "salespeople/OperateNew2.h"
#include "salespeople/OperaterEditor.h"
#include "salespeople/OperaterList.h"
#include "salespeople/OperaterQuery.h"
#include "salespeople/PhotoBox.h"
#include "salespeople/SalespersonService.h"
#include "salespeople/SalespersonWindows.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Thin wrappers over Sql so test bodies read as plain statements; values travel in the
// named-parameter map instead of being spliced into the SQL text, which is why codes such as "S'3"
// can be passed as they are.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }
QVariant scalar(const QString &sql, const QVariantMap &params = {}) { return Sql::scalar(sql, params); }
// The scalar goes through QVariant::toInt, so a NULL or non-numeric result counts as 0.
int count(const QString &sql, const QVariantMap &params = {}) { return scalar(sql, params).toInt(); }

// An ordinary user holding 301, 303 and 304 with every flag.
void addUser(const QString &id)
{
    // Insert and Delete are SQL keywords, so only those two right columns go through the dialect's
    // ident for the current engine; the other columns are written bare.
    const SqlDialect &d = Database::dialect();
    // The one :u value fills both UserID and UserName, and Sys is bound as false.
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), false}});
    // One tblUserRight row per right code, with all five flags bound to the single :t parameter,
    // which is true.
    for (const char *code : {"301", "303", "304"})
        exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, Modify, %2, Query, Print) "
                            "VALUES (:u, :r, :t, :t, :t, :t, :t)")
                 .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Delete"))),
             {{QStringLiteral("u"), id}, {QStringLiteral("r"), QString::fromLatin1(code)}, {QStringLiteral("t"), true}});
}

// Every salesperson goes into department D1, which seed creates first; with no photo argument the
// null QVariant stores Photo as NULL.
void addSalesperson(const QString &id, const QString &name, const QString &nick, const QString &duty,
                    const QVariant &photo = QVariant())
{
    exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name, NickName, Duty, DepartmentID, Photo) "
                        "VALUES (:i, :n, :k, :d, 'D1', :p)"),
         {{QStringLiteral("i"), id}, {QStringLiteral("n"), name}, {QStringLiteral("k"), nick},
          {QStringLiteral("d"), duty}, {QStringLiteral("p"), photo}});
}

void addOperation(const QString &id, const QString &operater, const QVariant &owner)
{
    // Every operation belongs to customer C1, and its title is the id plus a fixed suffix, e.g.
    // "O1" gives "O1号业务"; an owner given as QVariant() leaves SUser NULL, as for O4.
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, OperaterID, SUser) "
                        "VALUES (:i, :t, 'C1', :o, :s)"),
         {{QStringLiteral("i"), id}, {QStringLiteral("t"), id + QStringLiteral("号业务")},
          {QStringLiteral("o"), operater}, {QStringLiteral("s"), owner}});
}

// Salespeople S1 (two operations, owned by u1 and u2), S2 (one), S'3 (one; a quote in the
// code), S4 (named only by a customer), S5 (nothing).
void seed()
{
    // The department and the customer are inserted before any salesperson or operation, since
    // those rows name D1 and C1.
    exec(QStringLiteral("INSERT INTO tblDepartment (DepartmentID, DepartmentName) VALUES ('D1', '销售部')"));
    // C1 names S4 in its OperaterID, the only row that mentions S4; deleteCheck uses this to show
    // that a customer reference alone does not block a delete.
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, OperaterID, SUser) "
                        "VALUES ('C1', '东方贸易', 'S4', 'u1')"));
    addUser(QStringLiteral("u1"));
    addUser(QStringLiteral("u2"));
    addSalesperson(QStringLiteral("S1"), QStringLiteral("王小明"), QStringLiteral("小王"), QStringLiteral("经理"));
    addSalesperson(QStringLiteral("S2"), QStringLiteral("李明华"), QStringLiteral("老李"), QStringLiteral("业务员"));
    // S'3 has a quote in its code and nickname and a percent sign in its duty, so the query and
    // tab tests can show these characters are matched literally.
    addSalesperson(QStringLiteral("S'3"), QStringLiteral("张三"), QStringLiteral("O'Neil"), QStringLiteral("100%专员"));
    addSalesperson(QStringLiteral("S4"), QStringLiteral("赵四"), QStringLiteral("四哥"), QStringLiteral("业务员"));
    addSalesperson(QStringLiteral("S5"), QStringLiteral("钱五"), QStringLiteral("五弟"), QStringLiteral("助理"));
    // O1 and O2 have different owners, so the operation tab can be shown to list both while u1 is
    // logged in.
    addOperation(QStringLiteral("O1"), QStringLiteral("S1"), QStringLiteral("u1"));
    addOperation(QStringLiteral("O2"), QStringLiteral("S1"), QStringLiteral("u2"));
    addOperation(QStringLiteral("O3"), QStringLiteral("S2"), QStringLiteral("u1"));
    addOperation(QStringLiteral("O4"), QStringLiteral("S'3"), QVariant());
}

void logIn(const QString &user)
{
    // The rights are refreshed only after the session user is set; tests call this before building
    // any window.
    Session::setCurrentUserId(user);
    CurrentRights::instance().refresh();
}

QStringList column(const RecordSet *rs, const QString &name)
{
    // Reads the column from every row as text and sorts it, so comparisons ignore the record set's
    // order; e.g. rows S2, S1 give {"S1", "S2"}, and "S'3" sorts before "S1" because the quote
    // (U+0027) is lower than '1' (U+0031), which is also why kAll is written in that order.
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->value(r, name).toString();
    out.sort();
    return out;
}

QStringList logLines()
{
    QStringList out;
    // Rows come in LogID order, so last() is the most recently logged action.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void type(FormInput *input, const QString &text)
{
    // Types as a user would: the input's focus widget gets focus, its whole text is selected, and
    // the new text replaces it.
    auto *edit = qobject_cast<QLineEdit *>(input->focusTarget());
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    // An empty text is typed as a delete of the selection, leaving the field empty.
    if (text.isEmpty())
        edit->del();
    else
        edit->insert(text);
}

// Runs body when the next modal window shows, then closes that window.
void onModal(const std::function<void(QDialog *)> &body)
{
    // A zero-delay single shot runs once the event loop turns, which happens inside the modal
    // window's own loop; so it must be armed before the call that opens the window. If no modal
    // widget is active at that moment, nothing runs.
    QTimer::singleShot(0, [body] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            body(dialog);
            // The window is closed here only if body has not already closed it.
            if (dialog->isVisible())
                dialog->close();
        }
    });
}

// Moves onto the row of code with the navigator, from its neighbour.
void arriveAt(RecordNavigator *nav, RecordSet *rs, const QString &code)
{
    // Arrival goes through the navigator: the record set is first placed on a neighbouring row and
    // then the matching button is clicked; e.g. a target at row 0 starts at row 1 and clicks
    // prior, a target at row 3 starts at row 2 and clicks next. At least two rows are needed for a
    // neighbour to exist.
    const int row = rs->find(QStringLiteral("OperaterID"), code);
    QVERIFY(row >= 0 && rs->recordCount() > 1);
    rs->setCurrentRow(row > 0 ? row - 1 : row + 1);
    QTest::mouseClick(row > 0 ? nav->nextButton() : nav->priorButton(), Qt::LeftButton);
    QCOMPARE(rs->value(QStringLiteral("OperaterID")).toString(), code);
}

// Every seeded code, listed in the order column() sorts them.
const QStringList kAll{QStringLiteral("S'3"), QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S4"),
                       QStringLiteral("S5")};

} // namespace

class TestSalespeople : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test and resets the process-wide hooks a test may have set: the file area's
    // folder, the photo chooser and the report show hook.
    void cleanup()
    {
        FileArea::instance().pointAt(QString());
        PhotoBox::setChooser({});
        TfrmReport::setShowHook({});
    }
    void deleteCheck_data();
    void deleteCheck();
    void saveChecksInOrder_data();
    void saveChecksInOrder();
    void closeQuestion();
    void query_data();
    void query();
    void operationsOfTheSalesperson();
    void scopedOperationView();
    void photoRoundTrip();
    void unreadablePictures_data();
    void unreadablePictures();
    void employmentSave();
    void openListHostsAndForgetsTheQuery();
    void prints_data();
    void prints();
};

void TestSalespeople::deleteCheck_data()
{
    // The answer is kept as an int and cast back to a StandardButton before use.
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("answer");       // the question's button, when asked
    QTest::addColumn<QString>("message");  // the last message shown
    QTest::addColumn<bool>("deleted");
    const QString refusal = QStringLiteral("对不起，该业务员存在业务资料信息，不能删除！");
    const QString question = QStringLiteral("您真的要删除该业务员资料吗？");
    // S1 and S'3 have operations, so the refusal comes whatever the answer; S4 is asked and
    // deleted on Ok; S5 is asked and kept on Cancel.
    QTest::newRow("has operations") << QStringLiteral("S1") << int(QMessageBox::Ok) << refusal << false;
    QTest::newRow("quote in code, has operations") << QStringLiteral("S'3") << int(QMessageBox::Ok) << refusal << false;
    QTest::newRow("named only by a customer") << QStringLiteral("S4") << int(QMessageBox::Ok) << question << true;
    QTest::newRow("cancelled") << QStringLiteral("S5") << int(QMessageBox::Cancel) << question << false;
}

// Only operations stop a delete; a customer naming the salesperson keeps the dangling code.
void TestSalespeople::deleteCheck()
{
    QFETCH(QString, code);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(bool, deleted);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    // The prompter records each message shown and answers a question with the scripted button.
    ScriptedPrompter prompter;
    TfrmOperaters list;
    // The list is prepared after the window exists; the row to delete is then made current by
    // locate.
    SalespersonService::prepareList();
    QVERIFY(list.salespeople()->locate(QStringLiteral("OperaterID"), code));
    // The answer is set before "删除" runs, since the question is asked during that call.
    prompter.answer(QMessageBox::StandardButton(answer));
    QVERIFY(list.commands()->run(QStringLiteral("删除")));
    // Exactly one message appears per row: either the refusal or the question, never both.
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(prompter.lastText(), message);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblOperaters WHERE OperaterID = :c"), {{QStringLiteral("c"), code}}),
             deleted ? 0 : 1);
    QCOMPARE(list.salespeople()->find(QStringLiteral("OperaterID"), code) < 0, deleted);
    // The delete is logged in every row, refused, cancelled or carried out.
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-业务员资料-删除"));
    // C1 still names S4 after S4 is deleted; nothing clears the customer's code.
    QCOMPARE(scalar(QStringLiteral("SELECT OperaterID FROM tblCustomers WHERE CustId = 'C1'")).toString(),
             QStringLiteral("S4"));
}

void TestSalespeople::saveChecksInOrder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    // An empty message means the salesperson is expected to be stored; focused names the input
    // that should get focus after a refusal.
    QTest::addColumn<QString>("message"); // empty: stored
    QTest::addColumn<QString>("focused");
    QTest::newRow("no code") << QString() << QStringLiteral("周六") << QStringLiteral("请输入业务员代码！")
                             << QStringLiteral("OperaterID");
    QTest::newRow("no name") << QStringLiteral("S6") << QString() << QStringLiteral("请输入业务员名称！")
                             << QStringLiteral("Name");
    // With both fields empty only the code message appears, since code is tested before name.
    QTest::newRow("first failure wins") << QString() << QString() << QStringLiteral("请输入业务员代码！")
                                        << QStringLiteral("OperaterID");
    QTest::newRow("complete") << QStringLiteral("S6") << QStringLiteral("周六") << QString() << QString();
}

// "保存" logs first, tests code then name, makes the salesperson's folder and points the file
// area at it, and stores without an owner stamp.
void TestSalespeople::saveChecksInOrder()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmOperaters list;
    TfrmOperaterNew editor;
    // The editor is shown so focus can move to its inputs after a refusal.
    editor.show();
    SalespersonService::prepareList();
    // "新增" on the list puts the shared record set in Insert, and the editor's inputs type into
    // that new row.
    QVERIFY(list.commands()->run(QStringLiteral("新增")));
    QCOMPARE(list.salespeople()->state(), RecordSet::State::Insert);
    type(editor.form()->input(QStringLiteral("OperaterID")), code);
    type(editor.form()->input(QStringLiteral("Name")), name);
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM tblOperaters"));
    // saveSalesperson returns true only when the row is stored, so it is compared with whether a
    // message is expected.
    QCOMPARE(editor.saveSalesperson(), message.isEmpty());
    QCOMPARE(prompter.lastText(), message);
    // "保存" is logged even when a check refuses the save.
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-业务员资料-保存"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblOperaters")), before + (message.isEmpty() ? 1 : 0));
    if (!message.isEmpty()) {
        // After a refusal focus sits on the failing input and the row stays in edit, so the user
        // can correct it.
        QCOMPARE(editor.focusWidget(), editor.form()->input(focused)->focusTarget());
        QVERIFY(list.salespeople()->isEditing());
        return;
    }
    QVERIFY(!list.salespeople()->isEditing());
    // A stored salesperson gets its folder on disk, the file area points at it, and SUser stays
    // empty.
    QVERIFY(QDir(FileArea::salespersonFolder(QStringLiteral("S6"))).exists());
    QCOMPARE(FileArea::instance().lastFolder(), FileArea::salespersonFolder(QStringLiteral("S6")));
    QVERIFY(scalar(QStringLiteral("SELECT SUser FROM tblOperaters WHERE OperaterID = 'S6'")).toString().isEmpty());
}

// The close question: No drops a new row; Yes with an empty name stays with the message; Yes
// with both stores without a "保存" log line.
void TestSalespeople::closeQuestion()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmOperaters list;
    TfrmOperaterNew editor;
    editor.show();
    SalespersonService::prepareList();
    // Each emission of listRequested marks a return to the list.
    QSignalSpy back(&editor, &TfrmOperaterNew::listRequested);

    QVERIFY(list.commands()->run(QStringLiteral("新增")));
    type(editor.form()->input(QStringLiteral("OperaterID")), QStringLiteral("S7"));
    // Answering No drops the new row: close succeeds, S7 is not stored and the list holds the five
    // seeded rows again.
    prompter.answer(QMessageBox::No);
    QVERIFY(editor.closeEditor());
    QCOMPARE(prompter.lastText(), QStringLiteral("业务员资料尚未保存，保存吗？"));
    QCOMPARE(back.count(), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblOperaters WHERE OperaterID = 'S7'")), 0);
    QCOMPARE(list.salespeople()->recordCount(), kAll.size());

    QVERIFY(list.commands()->run(QStringLiteral("新增")));
    type(editor.form()->input(QStringLiteral("OperaterID")), QStringLiteral("S7"));
    // Answering Yes with no name runs the save checks: close is refused with the name message and
    // no return to the list is signalled.
    prompter.answer(QMessageBox::Yes);
    QVERIFY(!editor.closeEditor());
    QCOMPARE(prompter.lastText(), QStringLiteral("请输入业务员名称！"));
    QCOMPARE(back.count(), 1);

    // The row still holds S7 from before; with the name added, Yes stores it and the list is
    // requested a second time.
    type(editor.form()->input(QStringLiteral("Name")), QStringLiteral("孙七"));
    prompter.answer(QMessageBox::Yes);
    QVERIFY(editor.closeEditor());
    QCOMPARE(back.count(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT Name FROM tblOperaters WHERE OperaterID = 'S7'")).toString(),
             QStringLiteral("孙七"));
    // The whole log is searched: saving through the close question writes no "保存" line.
    QVERIFY(!logLines().contains(QStringLiteral("客户业务管理-业务员资料-保存")));
}

void TestSalespeople::query_data()
{
    // choice is the condition box index: 0 all, 1 code, 2 name, 3 nickname, 4 duty, as the rows
    // use them.
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<QStringList>("codes");
    // The list as narrowed before the dialog opens; refused rows expect it unchanged.
    const QStringList narrowed{QStringLiteral("S1"), QStringLiteral("S2")}; // the query before
    // "明" appears inside both 王小明 and 李明华, so both S1 and S2 match.
    QTest::newRow("one character of a name, anywhere") << 2 << QStringLiteral("明") << QString()
                                                       << QStringList{QStringLiteral("S1"), QStringLiteral("S2")};
    QTest::newRow("code, trimmed") << 1 << QStringLiteral("  S1 ") << QString() << QStringList{QStringLiteral("S1")};
    QTest::newRow("code, lower case") << 1 << QStringLiteral("s5") << QString() << QStringList{QStringLiteral("S5")};
    QTest::newRow("a quote is plain text") << 3 << QStringLiteral("O'Neil") << QString()
                                           << QStringList{QStringLiteral("S'3")};
    // Only S'3's duty "100%专员" contains a percent sign; if it acted as a wildcard every
    // salesperson would match.
    QTest::newRow("a percent sign is plain text") << 4 << QStringLiteral("%") << QString()
                                                  << QStringList{QStringLiteral("S'3")};
    // "业务" matches the duty 业务员 of S2 and S4 but not 经理 or 助理.
    QTest::newRow("duty") << 4 << QStringLiteral("业务") << QString()
                          << QStringList{QStringLiteral("S2"), QStringLiteral("S4")};
    QTest::newRow("nothing matches") << 2 << QStringLiteral("不存在") << QString() << QStringList();
    QTest::newRow("all") << 0 << QString() << QString() << kAll;
    QTest::newRow("empty code") << 1 << QString() << QStringLiteral("请输入匹配的业务员代码!") << narrowed;
    QTest::newRow("empty name") << 2 << QString() << QStringLiteral("请输入匹配的业务员姓名!") << narrowed;
    QTest::newRow("empty nickname") << 3 << QString() << QStringLiteral("请输入匹配的昵称!") << narrowed;
    QTest::newRow("empty duty") << 4 << QString() << QStringLiteral("请输入匹配的职务!") << narrowed;
}

// Each query starts from a narrowed list: a successful one replaces the filter, "所有业务员"
// removes it, a refused one leaves it and the window open.
void TestSalespeople::query()
{
    QFETCH(int, choice);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QStringList, codes);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    RecordSet *rs = SalespersonService::prepareList();
    // The list is narrowed before the dialog opens, so each row shows whether its query replaces,
    // removes or keeps that filter.
    SalespersonService::applyQuery(rs, SalespersonService::Condition::Name, QStringLiteral("明"));
    QCOMPARE(column(rs, QStringLiteral("OperaterID")), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));

    TfrmOperaterQuery dialog(rs);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The dialog opens with focus on the condition box and the text input disabled.
    QCOMPARE(dialog.focusWidget(), dialog.conditionBox());
    QVERIFY(!dialog.textInput()->isEnabled());
    // Leftover text is typed under a different non-empty condition first, so switching to the
    // row's choice must clear it; choice 1 starts from 2, every other choice from 1, so the index
    // always changes.
    dialog.conditionBox()->setCurrentIndex(choice == 1 ? 2 : 1);
    dialog.textInput()->setText(QStringLiteral("残留"));
    dialog.conditionBox()->setCurrentIndex(choice);
    QVERIFY(dialog.textInput()->text().isEmpty()); // emptied by the change of choice
    QCOMPARE(dialog.textInput()->isEnabled(), choice != 0);
    dialog.textInput()->setText(text);
    // confirm returns true when the query is accepted, and only then does the dialog close.
    QCOMPARE(dialog.confirm(), message.isEmpty());
    QCOMPARE(prompter.lastText(), message);
    QCOMPARE(dialog.isVisible(), !message.isEmpty());
    QCOMPARE(column(rs, QStringLiteral("OperaterID")), codes);
    if (message.isEmpty() && choice != 0)
        QVERIFY(!rs->filterParams().isEmpty()); // bound, not pasted into the condition
}

// The editor's operation tab shows every operation naming the salesperson, whoever owns it, and
// follows the navigator; the code is bound (a quote in it is no problem).
void TestSalespeople::operationsOfTheSalesperson()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmOperaters list;
    TfrmOperaterNew editor;
    editor.show();
    SalespersonService::prepareList();
    RecordSet *rs = list.salespeople();
    // The operation record set belongs to the editor and is narrowed to the current salesperson.
    RecordSet *ops = editor.operations();
    QVERIFY(rs->locate(QStringLiteral("OperaterID"), QStringLiteral("S1")));
    QVERIFY(list.commands()->run(QStringLiteral("修改")));
    QCOMPARE(rs->state(), RecordSet::State::Edit);
    // O1 and O2 are both listed although u1 owns only O1.
    QCOMPARE(column(ops, QStringLiteral("OperateID")), (QStringList{QStringLiteral("O1"), QStringLiteral("O2")}));
    QCOMPARE(FileArea::instance().lastFolder(), FileArea::salespersonFolder(QStringLiteral("S1")));
    QVERIFY(editor.operationCommands()->isEnabled(QStringLiteral("查看业务资料")));
    // The edit is cancelled so the navigator can move the record set.
    rs->cancel();

    const auto moveTo = [&](const QString &code) { arriveAt(editor.navigator(), rs, code); };
    moveTo(QStringLiteral("S2"));
    QCOMPARE(column(ops, QStringLiteral("OperateID")), QStringList{QStringLiteral("O3")});
    // While browsing onto S2 the file area points at the general salespeople folder, not S2's own
    // folder.
    QCOMPARE(FileArea::instance().lastFolder(), FileArea::operatersFolder());
    moveTo(QStringLiteral("S'3"));
    QCOMPARE(column(ops, QStringLiteral("OperateID")), QStringList{QStringLiteral("O4")});
    // The code reaches the filter as a parameter, quote included.
    QCOMPARE(ops->filterParams().value(QStringLiteral("OperaterID")).toString(), QStringLiteral("S'3"));
    moveTo(QStringLiteral("S5"));
    QCOMPARE(ops->recordCount(), 0);
    // With no operations on the tab, the view command is disabled.
    QVERIFY(!editor.operationCommands()->isEnabled(QStringLiteral("查看业务资料")));

    // "新增" starts with no operations on the tab.
    QVERIFY(editor.commands()->run(QStringLiteral("新增")));
    // After "新增" the tab is either not open or empty, the action is logged, the photo box is empty
    // and no message has appeared during the whole test.
    QVERIFY(!ops->isActive() || ops->recordCount() == 0);
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-业务员资料-新增"));
    QVERIFY(!editor.photo()->hasPicture());
    QVERIFY(prompter.messages().isEmpty());
}

// "查看业务资料" shows the selected operation in the scoped view: the customer cursor on its
// customer, "新增"/"保存" by key only, no delete, the navigator over the salesperson's operations
// and the scoped close question.
void TestSalespeople::scopedOperationView()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmOperaters list;
    TfrmOperaterNew editor;
    editor.show();
    SalespersonService::prepareList();
    QVERIFY(list.salespeople()->locate(QStringLiteral("OperaterID"), QStringLiteral("S1")));
    QVERIFY(list.commands()->run(QStringLiteral("修改")));
    // The edit is cancelled so the salesperson row is back in browse before the operation view
    // opens.
    list.salespeople()->cancel();
    RecordSet *ops = editor.operations();
    QVERIFY(ops->locate(QStringLiteral("OperateID"), QStringLiteral("O1")));

    // Results are captured inside the modal body and checked after the view closes, since the body
    // runs inside the view's event loop.
    QString title, customer, firstCode, lastCode, newOperater;
    RecordSet::State afterNew = RecordSet::State::Browse;
    bool hidden = false, noDelete = false, keysOn = false;
    // Armed before "查看业务资料" runs, because that call opens the view modally and returns only after
    // it closes.
    onModal([&](QDialog *dialog) {
        auto *view = qobject_cast<TfrmOperateNew2 *>(dialog);
        QVERIFY(view);
        title = view->windowTitle();
        // The view is expected to leave the tblCustomers2 set on the selected operation's
        // customer, C1.
        customer = DataModule::instance().set(QStringLiteral("tblCustomers2"))->value(QStringLiteral("CustId")).toString();
        hidden = view->commands()->button(QStringLiteral("新增"))->isHidden()
              && view->commands()->button(QStringLiteral("保存"))->isHidden();
        noDelete = view->commands()->button(QStringLiteral("删除")) == nullptr;
        keysOn = view->commands()->isEnabled(QStringLiteral("新增"));
        // The view's navigator moves the editor's operation set, so first and last span only S1's
        // operations, O1 and O2.
        QTest::mouseClick(view->navigator()->firstButton(), Qt::LeftButton);
        firstCode = ops->value(QStringLiteral("OperateID")).toString();
        QTest::mouseClick(view->navigator()->lastButton(), Qt::LeftButton);
        lastCode = ops->value(QStringLiteral("OperateID")).toString();
        // The hidden "新增" is still reached by its key.
        QAction *key = nullptr;
        // "新增" is looked up by its Ctrl+A shortcut among the bar's actions, since its button is
        // hidden but its action must stay enabled.
        for (QAction *a : view->commands()->actions())
            if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_A))
                key = a;
        QVERIFY(key && key->isEnabled());
        key->trigger();
        // The new operation starts in Insert with OperaterID already filled with the salesperson's
        // code.
        afterNew = ops->state();
        newOperater = ops->value(QStringLiteral("OperaterID")).toString();
        // Answering No to the view's close question discards the new operation.
        prompter.answer(QMessageBox::No);
        QVERIFY(view->requestClose());
    });
    QVERIFY(editor.operationCommands()->run(QStringLiteral("查看业务资料")));
    QCOMPARE(title, QStringLiteral("业务资料"));
    QCOMPARE(customer, QStringLiteral("C1"));
    QVERIFY(hidden);
    QVERIFY(noDelete);
    QVERIFY(keysOn);
    QCOMPARE(firstCode, QStringLiteral("O1"));
    QCOMPARE(lastCode, QStringLiteral("O2"));
    QCOMPARE(afterNew, RecordSet::State::Insert);
    QCOMPARE(newOperater, QStringLiteral("S1"));
    QCOMPARE(prompter.lastText(), QStringLiteral("业务资料尚未保存，保存吗？"));
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-业务资料-新增"));
    // After the view closes, the operation set is out of edit and still holds only O1 and O2, so
    // the discarded row left no trace.
    QVERIFY(!ops->isEditing());
    QCOMPARE(column(ops, QStringLiteral("OperateID")), (QStringList{QStringLiteral("O1"), QStringLiteral("O2")}));
}

// A picked picture is shown, puts the row into edit and is named in Photo; stored, it shows
// again when the navigator comes back to the row. A row without Photo shows an empty box.
void TestSalespeople::photoRoundTrip()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    // The temporary folder and the picture in it are removed when the test ends.
    QTemporaryDir pictures;
    const QString file = pictures.filePath(QStringLiteral("头像.png"));
    // A solid 24x32 picture saved under a non-ASCII file name, whose colour is checked after the
    // round trip.
    QImage image(24, 32, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QVERIFY(image.save(file, "PNG"));
    // The chooser stands in for the file dialog and returns this path; cleanup resets it.
    PhotoBox::setChooser([&](QWidget *) { return file; });

    TfrmOperaters list;
    TfrmOperaterNew editor;
    editor.show();
    SalespersonService::prepareList();
    RecordSet *rs = list.salespeople();
    QVERIFY(rs->locate(QStringLiteral("OperaterID"), QStringLiteral("S2")));
    // S2 has no Photo, so the box shows its placeholder text and tooltip.
    QVERIFY(!editor.photo()->hasPicture());
    QCOMPARE(editor.photo()->text(), QStringLiteral("（照片）"));
    QCOMPARE(editor.photo()->toolTip(), QStringLiteral("点击选择照片资料"));

    // Picking a picture starts an edit and stores the file's path in Photo.
    QTest::mouseClick(editor.photo(), Qt::LeftButton);
    QCOMPARE(rs->state(), RecordSet::State::Edit);
    QCOMPARE(rs->value(QStringLiteral("Photo")).toString(), file);
    QVERIFY(editor.photo()->hasPicture());
    QVERIFY(editor.saveSalesperson());
    QCOMPARE(scalar(QStringLiteral("SELECT Photo FROM tblOperaters WHERE OperaterID = 'S2'")).toString(), file);

    // Leaving for the navigator's first row, which shows no picture, so the return to S2 has to
    // load it again from the stored Photo.
    QTest::mouseClick(editor.navigator()->firstButton(), Qt::LeftButton);
    QVERIFY(!editor.photo()->hasPicture());
    arriveAt(editor.navigator(), rs, QStringLiteral("S2"));
    QVERIFY(editor.photo()->hasPicture());
    QCOMPARE(editor.photo()->shownFile(), file);
    // Loading the stored path gives back the filled colour.
    QCOMPARE(PhotoBox::load(file).pixelColor(3, 3), QColor(200, 40, 40));

    // A cancelled dialog changes nothing.
    PhotoBox::setChooser([](QWidget *) { return QString(); });
    // An empty path from the chooser counts as a cancelled dialog: no edit starts and no message
    // appears.
    QTest::mouseClick(editor.photo(), Qt::LeftButton);
    QVERIFY(!rs->isEditing());
    QVERIFY(prompter.messages().isEmpty());
}

void TestSalespeople::unreadablePictures_data()
{
    QTest::addColumn<QString>("kind");
    // For "missing" nothing is created at the path.
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("text named .png") << QStringLiteral("text");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

// A stored Photo that cannot be read shows an empty box without a message; such a file is not
// taken when picked.
void TestSalespeople::unreadablePictures()
{
    QFETCH(QString, kind);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("p.png"));
    // The text row writes a shell-like script under a .png name; the folder row makes a directory
    // at the path.
    if (kind == u"text") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho not a picture\n");
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    }
    // The path is written straight into S5's Photo, so the editor meets it when showing the row
    // rather than through the chooser.
    exec(QStringLiteral("UPDATE tblOperaters SET Photo = :p WHERE OperaterID = 'S5'"), {{QStringLiteral("p"), path}});
    TfrmOperaters list;
    TfrmOperaterNew editor;
    editor.show();
    SalespersonService::prepareList();
    RecordSet *rs = list.salespeople();
    QVERIFY(rs->locate(QStringLiteral("OperaterID"), QStringLiteral("S5")));
    QVERIFY(!editor.photo()->hasPicture());
    QCOMPARE(editor.photo()->text(), QStringLiteral("（照片）"));

    // The same path is then picked for S4, whose Photo is NULL; the pick is rejected, so no edit
    // starts and Photo stays empty.
    QVERIFY(rs->locate(QStringLiteral("OperaterID"), QStringLiteral("S4")));
    PhotoBox::setChooser([&](QWidget *) { return path; });
    QTest::mouseClick(editor.photo(), Qt::LeftButton);
    QVERIFY(!rs->isEditing());
    QVERIFY(rs->value(QStringLiteral("Photo")).toString().isEmpty());
    QVERIFY(prompter.messages().isEmpty());
}

// The employment tab: "修改" starts an edit, "保存" makes the folder from the typed code, sets
// FilePath and stores without testing any field.
void TestSalespeople::employmentSave()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmOperaters list;
    TfrmOperaterNew editor;
    editor.show();
    SalespersonService::prepareList();
    RecordSet *rs = list.salespeople();
    QVERIFY(rs->locate(QStringLiteral("OperaterID"), QStringLiteral("S5")));
    // Starts an edit from the employment tab, as its "修改" does.
    editor.editEmployment();
    QCOMPARE(rs->state(), RecordSet::State::Edit);
    // State is a non-editable combo box, so only its listed values can be chosen.
    auto *state = qobject_cast<QComboBox *>(editor.employmentForm()->input(QStringLiteral("State"))->focusTarget());
    QVERIFY(state);
    QVERIFY(!state->isEditable());
    state->setCurrentIndex(state->findText(QStringLiteral("离职")));
    type(editor.employmentForm()->input(QStringLiteral("OutReason")), QStringLiteral("另谋高就"));
    // Name is emptied to show that the employment save checks no field; the empty name is stored.
    type(editor.form()->input(QStringLiteral("Name")), QString()); // not tested here
    editor.saveEmployment();
    QVERIFY(!rs->isEditing());
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT State, OutReason, FilePath, Name FROM tblOperaters WHERE OperaterID = 'S5'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("离职"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("另谋高就"));
    // FilePath receives S5's folder, which is also created and becomes the file area's folder.
    QCOMPARE(q.value(2).toString(), FileArea::salespersonFolder(QStringLiteral("S5")));
    QVERIFY(q.value(3).toString().isEmpty());
    QVERIFY(QDir(FileArea::salespersonFolder(QStringLiteral("S5"))).exists());
    QCOMPARE(FileArea::instance().lastFolder(), FileArea::salespersonFolder(QStringLiteral("S5")));
    QVERIFY(prompter.messages().isEmpty());
}

// The command's window: query forgotten, list hosted on "业务管理", the file area at the current
// salesperson's folder; "新增" hosts the editor without the navigation pane; closing the editor
// brings the list and the pane back; the list's "关闭" returns to the schedule.
void TestSalespeople::openListHostsAndForgetsTheQuery()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    // The navigation starts on another page so the switch to "业务管理" can be seen.
    main.setNavigationPage(QStringLiteral("系统设置"));
    // A query is left on the shared tblOperaters set before opening; the list must still show all
    // five salespeople.
    SalespersonService::applyQuery(DataModule::instance().set(QStringLiteral("tblOperaters")),
                                   SalespersonService::Condition::Name, QStringLiteral("明"));
    SalespersonWindows &w = SalespersonWindows::of(main);
    // of returns the same instance for the same main window on each call.
    QCOMPARE(&SalespersonWindows::of(main), &w);
    w.openList();
    QVERIFY(w.list()->contentPanel()->isVisibleTo(&main));
    QCOMPARE(main.navigationPage(), QStringLiteral("业务管理"));
    QCOMPARE(column(w.list()->salespeople(), QStringLiteral("OperaterID")), kAll);
    QVERIFY(!main.isFileAreaShown());
    const QString current = w.list()->salespeople()->value(QStringLiteral("OperaterID")).toString();
    QCOMPARE(FileArea::instance().lastFolder(), FileArea::salespersonFolder(current));
    QVERIFY(QDir(FileArea::operatersFolder()).exists());

    QVERIFY(main.isNavigationShown());
    // "新增" swaps the editor in for the list and hides the navigation pane.
    QVERIFY(w.list()->commands()->run(QStringLiteral("新增")));
    QVERIFY(w.editor()->contentPanel()->isVisibleTo(&main));
    QVERIFY(!w.list()->contentPanel()->isVisibleTo(&main));
    QVERIFY(!main.isNavigationShown());
    // Answering No to the close question drops the new row, so the list is back to five.
    prompter.answer(QMessageBox::No);
    QVERIFY(w.editor()->commands()->run(QStringLiteral("关闭")));
    QVERIFY(w.list()->contentPanel()->isVisibleTo(&main));
    QVERIFY(main.isNavigationShown());
    QCOMPARE(w.list()->salespeople()->recordCount(), kAll.size());

    // "刷新" re-reads the list under the query's filter.
    SalespersonService::applyQuery(w.list()->salespeople(), SalespersonService::Condition::Duty, QStringLiteral("业务"));
    // S5's duty becomes 业务主管, which contains "业务", so only a re-read under the filter adds S5 to
    // S2 and S4.
    exec(QStringLiteral("UPDATE tblOperaters SET Duty = '业务主管' WHERE OperaterID = 'S5'"));
    QVERIFY(w.list()->commands()->run(QStringLiteral("刷新")));
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-业务员资料-刷新"));
    QCOMPARE(column(w.list()->salespeople(), QStringLiteral("OperaterID")),
             (QStringList{QStringLiteral("S2"), QStringLiteral("S4"), QStringLiteral("S5")}));

    // Enter in the last input of the record goes on to the employment tab.
    QVERIFY(w.list()->commands()->run(QStringLiteral("修改")));
    // Return in Memo, the record's last input, moves to the employment tab (index 1) and to
    // InTime.
    QWidget *memo = w.editor()->form()->input(QStringLiteral("Memo"))->focusTarget();
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(w.editor()->tabs()->currentIndex(), 1);
    QCOMPARE(main.focusWidget(), w.editor()->employmentForm()->input(QStringLiteral("InTime"))->focusTarget());
    prompter.answer(QMessageBox::No);
    QVERIFY(w.editor()->commands()->run(QStringLiteral("关闭")));

    // Closing the list hides it and leaves the navigation on "业务管理".
    QVERIFY(w.list()->commands()->run(QStringLiteral("关闭")));
    QVERIFY(!w.list()->contentPanel()->isVisibleTo(&main));
    QCOMPARE(main.navigationPage(), QStringLiteral("业务管理"));
    // The last log line is still "修改": neither close adds one.
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-业务员资料-修改"));
}

void TestSalespeople::prints_data()
{
    QTest::addColumn<bool>("fromEditor");
    QTest::newRow("list") << false;
    QTest::newRow("editor") << true;
}

// "打印" previews the salespeople, with the templates as the program ships them.
void TestSalespeople::prints()
{
    QFETCH(bool, fromEditor);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // The templates come from QXR_SOURCE_DIR when set, otherwise from the parent of the test's
    // source folder.
    const QString source = qEnvironmentVariable("QXR_SOURCE_DIR", QStringLiteral(QT_TESTCASE_SOURCEDIR "/..")) +
                           QStringLiteral("/data/Data/Report/");
    // Only the frOperater*.frf templates are copied into the test's own application folder, where
    // printing looks for them.
    QDir().mkpath(env.appDir() + QStringLiteral("Data/Report"));
    for (const QString &f : QDir(source).entryList({QStringLiteral("frOperater*.frf")}))
        QVERIFY(QFile::copy(source + f, env.appDir() + QStringLiteral("Data/Report/") + f));
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmOperaters list;
    TfrmOperaterNew editor;
    RecordSet *rs = SalespersonService::prepareList();
    // The list is narrowed to names containing "明" so the preview can be checked to hold only that
    // selection.
    SalespersonService::applyQuery(rs, SalespersonService::Condition::Name, QStringLiteral("明"));
    PreparedReport printed;
    int previews = 0;
    // The hook replaces showing the preview: it keeps the prepared report and counts the calls.
    TfrmReport::setShowHook([&](TfrmReport *preview) {
        printed = preview->report();
        ++previews;
    });
    QVERIFY((fromEditor ? editor.commands() : list.commands())->run(QStringLiteral("打印")));
    QCOMPARE(previews, 1);
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-业务员资料-打印"));
    // Any template warnings are joined into the failure message.
    QVERIFY2(printed.warnings.isEmpty(), qPrintable(printed.warnings.join(QStringLiteral("; "))));
    QString text;
    // All item texts of every page are joined, one per line, so names can be searched for.
    for (const PreparedPage &page : printed.pages)
        for (const PreparedItem &item : page.items)
            text += item.text + u'\n';
    QVERIFY2(text.contains(QStringLiteral("王小明")), qPrintable(text));
    // 钱五 is outside the "明" query, so the print follows the filtered list.
    QVERIFY(!text.contains(QStringLiteral("钱五")));
    QVERIFY(prompter.messages().isEmpty());
}

QTEST_MAIN(TestSalespeople)
#include "tst_salespeople.moc"
