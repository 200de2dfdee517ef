/*
 * Drives the customer list and editor windows end to end against a test database. Each test builds
 * a TestEnv, seeds rows through small SQL helpers, and logs a user in. Next it creates a
 * ScriptedPrompter, which answers message boxes and records their texts, and only then a Fixture,
 * whose constructor opens the list at once. Commands are run by caption on CommandBar objects, and
 * inputs are filled through their focus targets the way a user would. Assertions then check the
 * prompter texts, focus, RecordSet state, rows read back with scalar queries, and tblLog counts
 * per action.
 */
#include "TestEnv.h"
#include "Prompter.h"
#include "customers/CustomerActions.h"
#include "customers/CustomerController.h"
#include "customers/CustomerForm.h"
#include "customers/CustomerRules.h"
#include "customers/TfrmCustStateNew.h"
#include "customers/TfrmCustomerNew.h"
#include "customers/TfrmCustomerQuery3.h"
#include "customers/TfrmCustomers.h"
#include "db/DataModule.h"
#include "duplicates/DuplicatePrompt.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"
#include "db/Database.h"
#include "report/TfrmReport.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QApplication>
#include <QComboBox>
#include "form/DateEdit.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Thin forwards to Sql; named placeholders such as :u in the text are bound from the map.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }
QVariant scalar(const QString &sql, const QVariantMap &params = {}) { return Sql::scalar(sql, params); }

// One row in each lookup table behind the required drop-downs and the region input, so fillAll can
// pick every entry in kRequiredValues by its shown name.
void seedReferenceLists()
{
    exec(QStringLiteral("INSERT INTO tblCountry (CountryID, CountryName) VALUES ('US', '美国')"));
    exec(QStringLiteral("INSERT INTO tblCustDist (DistID, DistName) VALUES ('BJ', '北京')"));
    exec(QStringLiteral("INSERT INTO tblVocation (VocationId, VocationName) VALUES ('V1', '制造业')"));
    exec(QStringLiteral("INSERT INTO tblCustOrigin (OriginID, OriginName) VALUES ('O1', '展会')"));
    exec(QStringLiteral("INSERT INTO tblCustLevel (LevelID, LevelName) VALUES ('L1', '重要')"));
    exec(QStringLiteral("INSERT INTO tblCustState (StateID, StateName) VALUES ('S1', '正常')"));
}

// An ordinary user with every flag of 301.
void addOperator(const QString &id)
{
    // Sys false makes an ordinary user; the user name is the same as the id.
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), false}});
    // One rights row for right 301 with all five flags true; "Insert" and "Delete" are quoted
    // because they are SQL keywords.
    exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, \"Insert\", Modify, \"Delete\", Query, Print) "
                        "VALUES (:u, '301', :t, :t, :t, :t, :t)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("t"), true}});
}

// The user id must be set before refresh, or the reloaded rights would still belong to the
// previous session user.
void login(const QString &id)
{
    Session::setCurrentUserId(id);
    CurrentRights::instance().refresh();
}

// Returns the widget that actually takes focus for a column; tests compare QWidget::focusWidget
// against it after a refused save.
QWidget *inputOf(CustomerForm *f, const QString &column) { return f->form()->input(column)->focusTarget(); }

// Types into an input the way a user does: text, a pick from the list, a day.
void enter(CustomerForm *f, const QString &column, const QString &value)
{
    // Dispatches on the concrete widget type; a widget of any other type is left untouched without
    // a failure.
    QWidget *w = inputOf(f, column);
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        const int i = combo->findText(value);
        // A text missing from the list fails the test with that text as the message; QVERIFY2
        // returns only from this helper, so the calling test keeps running.
        QVERIFY2(i >= 0, qPrintable(value));
        combo->setCurrentIndex(i);
    } else if (auto *date = qobject_cast<DateEdit *>(w)) {
        // Dates are given in ISO form, e.g. "2024-03-01".
        date->setDate(QDate::fromString(value, Qt::ISODate));
    } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
        // Focus first, then insert at the cursor, so the text arrives as a typed edit rather than
        // a programmatic setText.
        line->setFocus();
        line->insert(value);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
        memo->setPlainText(value);
    }
}

// Parallel lists: entry i of kRequiredOrder is filled with entry i of kRequiredValues, e.g. index
// 1 puts "新客户" into CustName. saveChecksInOrder_data pairs the same indexes with their messages.
const QStringList kRequiredOrder{QStringLiteral("CustId"), QStringLiteral("CustName"), QStringLiteral("VocationID"),
                                 QStringLiteral("OriginID"), QStringLiteral("LevelID"), QStringLiteral("StateId"),
                                 QStringLiteral("CreateDate")};
const QStringList kRequiredValues{QStringLiteral("NEW1"), QStringLiteral("新客户"), QStringLiteral("制造业"),
                                  QStringLiteral("展会"), QStringLiteral("重要"), QStringLiteral("正常"),
                                  QStringLiteral("2024-03-01")};

// Leaves the one column named by skip empty. With the default, all seven required columns are
// filled, which is enough for a save to pass its checks.
void fillAll(CustomerForm *f, const QString &skip = QString())
{
    for (int i = 0; i < kRequiredOrder.size(); ++i)
        if (kRequiredOrder.at(i) != skip)
            enter(f, kRequiredOrder.at(i), kRequiredValues.at(i));
}

// Counts tblLog rows whose Operate text equals the action; tests treat this as the number of times
// that command was logged.
int logCount(const QString &action)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM tblLog WHERE Operate = :a"), {{QStringLiteral("a"), action}}).toInt();
}

// The list and editor in a stand-in work area that records what is hosted.
struct Fixture {
    QWidget area;
    QList<HostedWindow *> hosted;
    QList<bool> navigation;
    int scheduleShown = 0;
    std::unique_ptr<CustomerController> controller;

    Fixture()
    {
        CustomerController::Host host;
        // The lambda reads controller when it is called, not when it is built, so it relies on the
        // host not being called before make_unique has assigned the pointer. It hides whichever of
        // list and editor is not w.
        host.host = [this](HostedWindow *w) {
            hosted << w;
            for (HostedWindow *o : {static_cast<HostedWindow *>(controller->list()), static_cast<HostedWindow *>(controller->editor())})
                if (o != w)
                    HidePanel(o->contentPanel());
            ShowPanel(w->contentPanel(), &area);
        };
        host.setNavigationShown = [this](bool on) { navigation << on; };
        host.returnToSchedule = [this] { ++scheduleShown; };
        controller = std::make_unique<CustomerController>(host, &area);
        // The area is sized and shown before openList so the list lands in a visible window; focus
        // checks on area need a shown window.
        area.resize(1000, 720);
        area.show();
        controller->openList();
    }
    // Shortcuts to the controller's two windows, the editor's field form and the list's record
    // set.
    TfrmCustomers *list() const { return controller->list(); }
    TfrmCustomerNew *editor() const { return controller->editor(); }
    CustomerForm *fields() const { return editor()->customerForm(); }
    RecordSet *customers() const { return list()->records(); }
};

} // namespace

// Each test is a private slot; QtTest calls init before every one of them, so Session starts reset
// for each test and each data row.
class TestCustomerWindows : public QObject
{
    Q_OBJECT
private slots:
    void init() { Session::reset(); }
    void saveChecksInOrder_data();
    void saveChecksInOrder();
    void regionFollowsChina();
    void ownerStampedOnSaveOnly();
    void modifyOnEmptyListStartsNewCustomer();
    void otherDataCreatedOnModify();
    void operationTabHandsOffToOperationEditor();
    void deleteFlow_data();
    void deleteFlow();
    void duplicateCheckFindsItself();
    void refusedCodeSaidWithItsLabel();
    void queryWithoutMatchStaysOpen();
    void contactRecordChecks();
    void printsCurrentRows_data();
    void printsCurrentRows();
    void editingKeysBelongToTheInput_data();
    void editingKeysBelongToTheInput();
    void pendingChangeGoesThroughTheQuestion_data();
    void pendingChangeGoesThroughTheQuestion();
};

// One row per required column, named after that column, with the message for leaving that column
// empty taken from the same index.
void TestCustomerWindows::saveChecksInOrder_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("message");
    const QStringList messages{QStringLiteral("请输入客户简称！"), QStringLiteral("请输入客户名称！"),
                               QStringLiteral("请选择输入行业类别！"), QStringLiteral("请选择输入客户来源！"),
                               QStringLiteral("请选择输入客户级别！"), QStringLiteral("请选择输入客户状态！"),
                               QStringLiteral("请输入客户建档日期！")};
    for (int i = 0; i < kRequiredOrder.size(); ++i)
        QTest::newRow(qPrintable(kRequiredOrder.at(i))) << kRequiredOrder.at(i) << messages.at(i);
}

// With exactly one required column left empty, saving shows only that column's message. Focus
// lands on its input, no row is written, and the record stays in Insert. The save is still logged
// once.
void TestCustomerWindows::saveChecksInOrder()
{
    QFETCH(QString, missing);
    QFETCH(QString, message);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedReferenceLists();
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    Fixture fx;
    // "新增" from the list hosts the editor and hides navigation, as the two checks after it show.
    QVERIFY(fx.list()->commands()->run(QStringLiteral("新增")));
    QCOMPARE(fx.hosted.last(), fx.editor());
    QCOMPARE(fx.navigation.last(), false);
    QCOMPARE(fx.customers()->state(), RecordSet::State::Insert);
    // Nothing has a default: the creation date starts empty as well.
    QVERIFY(fx.fields()->form()->input(QStringLiteral("CreateDate"))->shownText().isEmpty());
    fillAll(fx.fields(), missing);
    // Drops anything asked while filling, so only what the save itself says is compared.
    prompter.clear();
    QVERIFY(fx.editor()->commands()->run(QStringLiteral("保存")));
    QCOMPARE(prompter.texts(), QStringList{message});
    QCOMPARE(fx.area.focusWidget(), inputOf(fx.fields(), missing));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")).toInt(), 0);
    QCOMPARE(logCount(QStringLiteral("客户业务管理-客户资料-保存")), 1);
    QCOMPARE(fx.customers()->state(), RecordSet::State::Insert);
}

// The region input is enabled only while the country is "中国". Switching to another country
// disables it but keeps the stored DistID ("BJ") and its shown name.
void TestCustomerWindows::regionFollowsChina()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedReferenceLists();
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    Fixture fx;
    fx.list()->commands()->run(QStringLiteral("新增"));
    CustomerForm *f = fx.fields();
    QVERIFY(!f->isRegionEnabled()); // a new customer shows no country
    enter(f, QStringLiteral("CountryID"), QStringLiteral("中国"));
    QVERIFY(f->isRegionEnabled());
    enter(f, QStringLiteral("DistID"), QStringLiteral("北京"));
    enter(f, QStringLiteral("CountryID"), QStringLiteral("美国"));
    QVERIFY(!f->isRegionEnabled());
    QCOMPARE(fx.customers()->value(QStringLiteral("DistID")).toString(), QStringLiteral("BJ"));
    QCOMPARE(f->form()->input(QStringLiteral("DistID"))->shownText(), QStringLiteral("北京"));
    // Enter from the country passes over the disabled region.
    QCOMPARE(f->form()->nextColumn(QStringLiteral("CountryID")), QStringLiteral("City"));
    enter(f, QStringLiteral("CountryID"), QStringLiteral("中国"));
    QVERIFY(f->isRegionEnabled());
    QCOMPARE(f->form()->nextColumn(QStringLiteral("CountryID")), QStringLiteral("DistID"));
}

// Three phases on one fixture for ordinary user U1: storing through the close question, storing
// through "保存", and declining the close question after a change.
void TestCustomerWindows::ownerStampedOnSaveOnly()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedReferenceLists();
    addOperator(QStringLiteral("U1"));
    login(QStringLiteral("U1"));
    ScriptedPrompter prompter;
    Fixture fx;

    // Stored through the close question: no owner, and so gone from U1's list.
    fx.list()->commands()->run(QStringLiteral("新增"));
    fillAll(fx.fields());
    // The answer is queued before "关闭" so that the close question receives Yes.
    prompter.answer(QMessageBox::Yes);
    QVERIFY(fx.editor()->commands()->run(QStringLiteral("关闭")));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("客户资料数据尚未保存，保存吗？")});
    QCOMPARE(fx.hosted.last(), fx.list());
    // This path leaves SUser empty and logs no "保存". Because the list shows only U1's customers,
    // NEW1 is missing from it both at once and after "刷新".
    QVERIFY(scalar(QStringLiteral("SELECT SUser FROM tblCustomers WHERE CustId = 'NEW1'")).toString().isEmpty());
    QCOMPARE(logCount(QStringLiteral("客户业务管理-客户资料-保存")), 0);
    // Gone as soon as it is stored, not only after 刷新.
    QCOMPARE(fx.customers()->find(QStringLiteral("CustId"), QStringLiteral("NEW1")), -1);
    QCOMPARE(fx.customers()->recordCount(), 0);
    fx.list()->commands()->run(QStringLiteral("刷新"));
    QCOMPARE(fx.customers()->find(QStringLiteral("CustId"), QStringLiteral("NEW1")), -1);
    // Storing also left a directory named after the code under Session::filesDir().
    QVERIFY(QDir(Session::filesDir() + QStringLiteral("NEW1")).exists());

    // Stored with "保存": U1 owns it and still sees it.
    fx.list()->commands()->run(QStringLiteral("新增"));
    // Everything but the code is filled first, so the name matches NEW1's and triggers the
    // duplicate prompt on save.
    fillAll(fx.fields(), QStringLiteral("CustId"));
    enter(fx.fields(), QStringLiteral("CustId"), QStringLiteral("NEW2"));
    // NEW1 has the same name: the duplicate question comes first, answered "仍然保存".
    bool asked = false;
    // Queued before the save, the zero-delay timer fires inside the modal prompt's event loop,
    // where activeModalWidget is the prompt. If no prompt appears, asked stays false and the next
    // check fails.
    QTimer::singleShot(0, [&asked] {
        if (auto *prompt = qobject_cast<TfrmDuplicatePrompt *>(QApplication::activeModalWidget())) {
            asked = true;
            prompt->saveButton()->click();
        }
    });
    fx.editor()->commands()->run(QStringLiteral("保存"));
    QVERIFY(asked);
    // Saved through "保存", the owner is stamped with the logged-in user.
    QCOMPARE(scalar(QStringLiteral("SELECT SUser FROM tblCustomers WHERE CustId = 'NEW2'")).toString(), QStringLiteral("U1"));
    fx.list()->commands()->run(QStringLiteral("刷新"));
    QVERIFY(fx.customers()->find(QStringLiteral("CustId"), QStringLiteral("NEW2")) >= 0);

    // The close question answered No drops the change.
    fx.list()->commands()->run(QStringLiteral("修改"));
    enter(fx.fields(), QStringLiteral("City"), QStringLiteral("杭州"));
    prompter.answer(QMessageBox::No);
    fx.editor()->commands()->run(QStringLiteral("关闭"));
    // The City typed before the No answer never reached the table, and the record set has left
    // editing.
    QVERIFY(scalar(QStringLiteral("SELECT City FROM tblCustomers WHERE CustId = 'NEW2'")).toString().isEmpty());
    QVERIFY(!fx.customers()->isEditing());
}

// Customer X belongs to Admin, so U1's list opens empty. "修改" then starts a blank new customer in
// the editor, yet is logged as "修改" once.
void TestCustomerWindows::modifyOnEmptyListStartsNewCustomer()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedReferenceLists();
    addOperator(QStringLiteral("U1"));
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('X', '别人的', 'Admin')"));
    login(QStringLiteral("U1"));
    ScriptedPrompter prompter;
    Fixture fx;
    QVERIFY(fx.customers()->isEmpty());
    QVERIFY(fx.list()->commands()->run(QStringLiteral("修改")));
    QCOMPARE(fx.customers()->state(), RecordSet::State::Insert);
    QCOMPARE(fx.hosted.last(), fx.editor());
    QVERIFY(fx.fields()->form()->input(QStringLiteral("CustId"))->shownText().isEmpty());
    QCOMPARE(logCount(QStringLiteral("客户业务管理-客户资料-修改")), 1);
}

// Tab 3 holds the other-data bar. Customer A has no tblCustomerAddInfo row, so its "修改" puts that
// set into Insert. Saving stores the typed account under A's id without any prompt.
void TestCustomerWindows::otherDataCreatedOnModify()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedReferenceLists();
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('A', '甲', 'Admin')"));
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    Fixture fx;
    fx.list()->commands()->run(QStringLiteral("修改"));
    CommandBar *other = fx.editor()->tabCommands(3);
    QVERIFY(other->run(QStringLiteral("修改")));
    RecordSet *addInfo = DataModule::instance().set(QStringLiteral("tblCustomerAddInfo"));
    QCOMPARE(addInfo->state(), RecordSet::State::Insert);
    auto *account = qobject_cast<QLineEdit *>(fx.editor()->otherForm()->input(QStringLiteral("Account"))->focusTarget());
    QVERIFY(account);
    account->setFocus();
    QTest::keyClicks(account, QStringLiteral("6222"));
    QVERIFY(other->run(QStringLiteral("保存")));
    QCOMPARE(scalar(QStringLiteral("SELECT Account FROM tblCustomerAddInfo WHERE CustID = 'A'")).toString(),
             QStringLiteral("6222"));
    QVERIFY(prompter.texts().isEmpty());
}

// The operation tab opens the operation editor that the operations windows install; until one is
// installed its two commands are greyed out instead of doing nothing.
void TestCustomerWindows::operationTabHandsOffToOperationEditor()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('A', '甲', 'Admin')"));
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, OperateTitle) VALUES ('P1', 'A', '订单')"));
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    // The guard uninstalls the hook when the test leaves, including when a QVERIFY returns early,
    // so no later test inherits it.
    const auto uninstall = qScopeGuard([] { CustomerActions::setOperationWindow({}); });
    // Starts from no installed window whatever earlier tests did; both commands on tab 1 must then
    // be disabled.
    CustomerActions::setOperationWindow({});
    Fixture fx;
    fx.list()->commands()->run(QStringLiteral("修改"));
    CommandBar *operations = fx.editor()->tabCommands(1);
    for (const QString &caption : {QStringLiteral("新增业务项"), QStringLiteral("修改")})
        QVERIFY2(!operations->isEnabled(caption), qPrintable(caption));

    RecordSet *rs = DataModule::instance().set(QStringLiteral("tblOperates"));
    QList<RecordSet::State> seen;
    // The installed window records the tblOperates state at the moment it is opened: Edit for
    // "修改", Insert for "新增业务项".
    CustomerActions::setOperationWindow([&](QWidget *) { seen << rs->state(); });
    // Re-evaluates which commands are enabled now that a window is installed, before running them.
    operations->updateEnabled();
    QVERIFY(operations->run(QStringLiteral("修改")));
    QVERIFY(operations->run(QStringLiteral("新增业务项")));
    QCOMPARE(seen, (QList<RecordSet::State>{RecordSet::State::Edit, RecordSet::State::Insert}));
    QVERIFY(prompter.texts().isEmpty());
}

// With a contact on file, deleting is refused with its own message and the question is never
// asked, so the queued Ok goes unused.
void TestCustomerWindows::deleteFlow_data()
{
    QTest::addColumn<bool>("withContact");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("deleted");
    const QString question = QStringLiteral("您真的要删除该客户吗？");
    QTest::newRow("cancelled") << false << QMessageBox::Cancel << QStringList{question} << false;
    QTest::newRow("confirmed") << false << QMessageBox::Ok << QStringList{question} << true;
    QTest::newRow("refused, no question") << true << QMessageBox::Ok
                                          << QStringList{QStringLiteral("对不起，该客户有联系人资料，不能删除！")} << false;
}

// Every row logs "删除" exactly once, whether it was cancelled, confirmed or refused. The list's row
// count follows the table.
void TestCustomerWindows::deleteFlow()
{
    QFETCH(bool, withContact);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('A', '甲', 'Admin')"));
    if (withContact)
        exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name) VALUES ('L1', 'A', '张')"));
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    prompter.answer(answer);
    Fixture fx;
    QVERIFY(fx.list()->commands()->run(QStringLiteral("删除")));
    QCOMPARE(prompter.texts(), messages);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")).toInt(), deleted ? 0 : 1);
    QCOMPARE(fx.customers()->recordCount(), deleted ? 0 : 1);
    QCOMPARE(logCount(QStringLiteral("客户业务管理-客户资料-删除")), 1);
}

// The code contains a single quote, written doubled in the SQL literal, so the stored code is O'K.
// Checking an existing customer reports its own code as taken, and focus returns to CustId.
void TestCustomerWindows::duplicateCheckFindsItself()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('O''K', '甲', 'Admin')"));
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    Fixture fx;
    fx.list()->commands()->run(QStringLiteral("修改"));
    QTest::mouseClick(fx.fields()->checkButton(), Qt::LeftButton);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("对不起，该客户代码已存在！")});
    QCOMPARE(fx.area.focusWidget(), inputOf(fx.fields(), QStringLiteral("CustId")));
}

// A code another customer has (the user skipped 查重) is refused by the database; the user is
// told in words which input to correct, not the engine's text, and nothing typed is lost.
void TestCustomerWindows::refusedCodeSaidWithItsLabel()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedReferenceLists();
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('NEW1', '甲', 'Admin')"));
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    Fixture fx;
    fx.list()->commands()->run(QStringLiteral("新增"));
    fillAll(fx.fields()); // its code is NEW1
    // Clears what was asked while filling, so only the save's message is compared.
    prompter.clear();
    fx.editor()->commands()->run(QStringLiteral("保存"));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("客户代码已存在，请输入其他代码！")});
    QCOMPARE(fx.area.focusWidget(), inputOf(fx.fields(), QStringLiteral("CustId")));
    // The refused save stays in Insert with the typed name kept, and the table still holds only
    // the first NEW1.
    QCOMPARE(fx.customers()->state(), RecordSet::State::Insert);
    QCOMPARE(fx.fields()->form()->input(QStringLiteral("CustName"))->shownText(), QStringLiteral("新客户"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")).toInt(), 1);
}

// The query dialog starts on "所有客户" with the text input disabled; choosing "客户名称" enables it.
void TestCustomerWindows::queryWithoutMatchStaysOpen()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addOperator(QStringLiteral("U1"));
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('A', '甲公司', 'U1'), "
                        "('B', '乙公司', 'Admin')"));
    login(QStringLiteral("U1"));
    ScriptedPrompter prompter;
    Fixture fx;
    TfrmCustomerQuery3 query(fx.customers());
    QCOMPARE(query.conditionBox()->currentText(), QStringLiteral("所有客户"));
    QVERIFY(!query.textInput()->isEnabled());
    query.conditionBox()->setCurrentText(QStringLiteral("客户名称"));
    QVERIFY(query.textInput()->isEnabled());
    // Confirming with an empty text asks for a condition.
    query.confirm();
    QCOMPARE(prompter.lastText(), QStringLiteral("请输入查询条件!"));
    query.textInput()->setText(QStringLiteral("乙"));
    // After this unmatched query the dialog result is Rejected and the list holds no rows. "刷新"
    // keeps it empty rather than going back to U1's own customers.
    query.confirm(); // someone else's customer: not found for U1
    QCOMPARE(prompter.lastText(), QStringLiteral("对不起，没有找到符合条件的记录！"));
    QCOMPARE(query.result(), int(QDialog::Rejected));
    QVERIFY(fx.customers()->isEmpty());
    fx.list()->commands()->run(QStringLiteral("刷新"));
    QVERIFY(fx.customers()->isEmpty());
    // "公司" matches both names, but only A belongs to U1, so the dialog accepts with exactly one
    // row.
    query.textInput()->setText(QStringLiteral("公司"));
    query.confirm();
    QCOMPARE(query.result(), int(QDialog::Accepted));
    QCOMPARE(fx.customers()->recordCount(), 1);
}

void TestCustomerWindows::contactRecordChecks()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('A', '甲', 'Admin')"));
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    Fixture fx;
    fx.list()->commands()->run(QStringLiteral("修改"));
    // A row is appended to the shared contact-record set before the editor opens, and the editor
    // edits that appended row.
    RecordSet *states = DataModule::instance().set(QStringLiteral("tblCustomerState"));
    states->append();
    TfrmCustStateNew editor;
    RecordForm *f = editor.form();
    // Date, time, type and person are filled; the position is left empty on purpose.
    qobject_cast<DateEdit *>(f->input(QStringLiteral("LinkDate"))->focusTarget())->setDate(QDate(2024, 5, 6));
    auto *time = qobject_cast<QLineEdit *>(f->input(QStringLiteral("LinkTime"))->focusTarget());
    time->setText(QStringLiteral("09:30:00"));
    auto *type = qobject_cast<QComboBox *>(f->input(QStringLiteral("LinkType"))->focusTarget());
    type->setCurrentIndex(type->findText(QStringLiteral("登门拜访")));
    auto *person = qobject_cast<QLineEdit *>(f->input(QStringLiteral("Linkman"))->focusTarget());
    person->setFocus();
    person->insert(QStringLiteral("王经理"));
    // The position is free text and still required.
    QVERIFY(!editor.save());
    QCOMPARE(prompter.lastText(), QStringLiteral("请输入联系人职务！"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomerState")).toInt(), 0);
    // "关闭" answered No discards without further checks.
    prompter.clear();
    prompter.answer(QMessageBox::No);
    // Closing with No discards the appended row: the set leaves editing and is empty again, and no
    // position check runs.
    QVERIFY(editor.requestClose());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("客户接触信息尚未保存，保存吗？")});
    QVERIFY(!states->isEditing());
    QVERIFY(states->isEmpty());
}

void TestCustomerWindows::printsCurrentRows_data()
{
    // -1 runs the list's own "打印", 4 the editor's main bar, and 0 to 3 the bar of that editor tab.
    QTest::addColumn<int>("tab");        // -1: the list's "打印", 4: the editor's own
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("shown");  // text that must be printed
    QTest::addColumn<QString>("absent"); // text that must not be printed
    // In every row the text expected is built from customer A's data and the absent text from
    // customer B's.
    QTest::newRow("list") << -1 << QStringLiteral("客户业务管理-客户资料-打印") << QStringLiteral("甲公司")
                          << QStringLiteral("乙公司");
    QTest::newRow("detail card") << 4 << QStringLiteral("客户业务管理-客户资料-打印") << QStringLiteral("甲公司")
                                 << QStringLiteral("乙公司");
    QTest::newRow("contacts") << 0 << QStringLiteral("客户业务管理-客户资料-联系人-打印") << QStringLiteral("张经理")
                              << QStringLiteral("李经理");
    QTest::newRow("operations") << 1 << QStringLiteral("客户业务管理-客户资料-业务资料-打印") << QStringLiteral("甲合同")
                                << QStringLiteral("乙合同");
    QTest::newRow("contact records") << 2 << QStringLiteral("客户业务管理-客户资料-客户接触-打印") << QStringLiteral("甲拜访")
                                     << QStringLiteral("乙拜访");
    QTest::newRow("other data") << 3 << QStringLiteral("客户业务管理-客户资料-其他资料-打印") << QStringLiteral("工商银行")
                                << QStringLiteral("农业银行");
}

void TestCustomerWindows::printsCurrentRows()
{
    QFETCH(int, tab);
    QFETCH(QString, log);
    QFETCH(QString, shown);
    QFETCH(QString, absent);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // The templates as the program ships them.
    const QString source = qEnvironmentVariable("QXR_SOURCE_DIR", QStringLiteral(QT_TESTCASE_SOURCEDIR "/..")) +
                           QStringLiteral("/data/Data/Report/");
    QDir().mkpath(env.appDir() + QStringLiteral("Data/Report"));
    for (const QString &f : QDir(source).entryList({QStringLiteral("frCustomer*.frf")}))
        QVERIFY(QFile::copy(source + f, env.appDir() + QStringLiteral("Data/Report/") + f));
    exec(QStringLiteral("INSERT INTO tblFinanceOrgan (OrganID, OrganName) VALUES ('B1', '工商银行'), ('B2', '农业银行')"));
    // Two customers, each with one contact, operation, contact record and other-data row. Names
    // are built in SQL, e.g. tag 甲 gives 甲公司, 甲合同 and 甲拜访. The contact name is chosen by CASE: A
    // gets 张经理, B gets 李经理.
    for (const auto &[id, tag, bank] : {std::tuple{"A", "甲", "B1"}, std::tuple{"B", "乙", "B2"}}) {
        const QVariantMap p{{QStringLiteral("c"), QString::fromLatin1(id)}, {QStringLiteral("t"), QString::fromUtf8(tag)},
                            {QStringLiteral("b"), QString::fromLatin1(bank)}};
        exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES (:c, :t || '公司', 'Admin')"), p);
        exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name) VALUES (:c || 'L', :c, "
                            "CASE WHEN :c = 'A' THEN '张经理' ELSE '李经理' END)"), p);
        exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, OperateTitle) VALUES (:c || 'O', :c, :t || '合同')"), p);
        exec(QStringLiteral("INSERT INTO tblCustomerState (CustID, LinkContent) VALUES (:c, :t || '拜访')"), p);
        exec(QStringLiteral("INSERT INTO tblCustomerAddInfo (CustID, BankID) VALUES (:c, :b)"), p);
    }
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    Fixture fx;
    // The list is narrowed to 甲公司 by a query; the print follows it.
    TfrmCustomerQuery3 query(fx.customers());
    query.conditionBox()->setCurrentText(QStringLiteral("客户名称"));
    query.textInput()->setText(QStringLiteral("甲"));
    query.confirm();
    QCOMPARE(fx.customers()->recordCount(), 1);

    PreparedReport printed;
    int previews = 0;
    // The hook takes the prepared report instead of showing a preview and counts calls; it is
    // cleared before the checks.
    TfrmReport::setShowHook([&](TfrmReport *preview) {
        printed = preview->report();
        ++previews;
    });
    if (tab < 0) {
        QVERIFY(fx.list()->commands()->run(QStringLiteral("打印")));
    } else {
        fx.list()->commands()->run(QStringLiteral("修改"));
        CommandBar *bar = tab == 4 ? fx.editor()->commands() : fx.editor()->tabCommands(tab);
        QVERIFY(bar->run(QStringLiteral("打印")));
    }
    TfrmReport::setShowHook({});
    QCOMPARE(previews, 1);
    QCOMPARE(logCount(log), 1);
    QVERIFY2(printed.warnings.isEmpty(), qPrintable(printed.warnings.join(QStringLiteral("; "))));
    // All item texts of all pages are joined one per line, so contains() can search the whole
    // printed output.
    QString text;
    for (const PreparedPage &page : printed.pages)
        for (const PreparedItem &item : page.items)
            text += item.text + u'\n';
    QVERIFY2(text.contains(shown), qPrintable(text));
    QVERIFY(!text.contains(absent));
    QVERIFY(prompter.texts().isEmpty());
}

// Inside an editable text input Ctrl+A/X/C/V/Z edit its text; the editor's "新增" on Ctrl+A
// does not run. Keys as a script: A X C V Z with Ctrl, E = End.
void TestCustomerWindows::editingKeysBelongToTheInput_data()
{
    // selected is the text still selected in the input after the keys.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::newRow("select all") << "A" << "ABC" << "ABC";
    QTest::newRow("cut") << "AX" << "" << "";
    // Select all, copy, End (which drops the selection), then paste: "ABC" plus "ABC" gives
    // "ABCABC".
    QTest::newRow("copy, paste") << "ACEV" << "ABCABC" << "";
    // The undo takes back the paste that followed the cut, leaving the input empty.
    QTest::newRow("cut, paste, undo") << "AXVZ" << "" << "";
    QTest::newRow("undo typing") << "Z" << "" << "";
}

void TestCustomerWindows::editingKeysBelongToTheInput()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedReferenceLists();
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    Fixture fx;
    // The area must be the active window for shortcut keys to reach the input and the editor's
    // commands.
    QApplication::setActiveWindow(&fx.area);
    QVERIFY(QTest::qWaitForWindowActive(&fx.area));
    QVERIFY(fx.list()->commands()->run(QStringLiteral("新增")));
    auto *name = qobject_cast<QLineEdit *>(inputOf(fx.fields(), QStringLiteral("CustName")));
    QVERIFY(name);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("ABC"));
    // Baselines for the row count and the "新增" log, so the checks below show that no key started
    // another new customer.
    const int rows = fx.customers()->recordCount();
    const int inserts = logCount(QStringLiteral("客户业务管理-客户资料-新增"));
    for (QChar k : keys) {
        if (k == u'E')
            QTest::keyClick(name, Qt::Key_End);
        else
            QTest::keyClick(name, Qt::Key(k.unicode()), Qt::ControlModifier);
    }
    QCOMPARE(name->text(), text);
    QCOMPARE(name->selectedText(), selected);
    QCOMPARE(fx.customers()->recordCount(), rows);
    QCOMPARE(fx.customers()->state(), RecordSet::State::Insert);
    QCOMPARE(logCount(QStringLiteral("客户业务管理-客户资料-新增")), inserts);
    QCOMPARE(prompter.texts(), QStringList());
    // The record's CustName tracks the input, so the edited text is what a save would store.
    QCOMPARE(fx.customers()->value(QStringLiteral("CustName")).toString(), text);
}

// However "新增" or a move leaves a changed customer (Ctrl+A with the focus off the text inputs,
// the button, the navigator), the change meets the close question and its checks: nothing is
// stored unchecked and nothing dropped without asking.
void TestCustomerWindows::pendingChangeGoesThroughTheQuestion_data()
{
    // way is how the record is left: "key" is Ctrl+A in a drop-down, "button" is the editor's "新增"
    // button, "next" is the navigator. yes answers the close question, and breakName clears the
    // name so the save check fails. stored means City reached the table, and left means the record
    // was left.
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("breakName");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("left");
    QTest::newRow("Ctrl+A elsewhere, No") << "key" << false << false << false << true;
    QTest::newRow("Ctrl+A elsewhere, Yes") << "key" << true << false << true << true;
    QTest::newRow("Ctrl+A elsewhere, Yes, check fails") << "key" << true << true << false << false;
    QTest::newRow("新增 button, Yes, check fails") << "button" << true << true << false << false;
    QTest::newRow("next, No") << "next" << false << false << false << true;
    QTest::newRow("next, Yes") << "next" << true << false << true << true;
    QTest::newRow("next, Yes, check fails") << "next" << true << true << false << false;
}

void TestCustomerWindows::pendingChangeGoesThroughTheQuestion()
{
    QFETCH(QString, way);
    QFETCH(bool, yes);
    QFETCH(bool, breakName);
    QFETCH(bool, stored);
    QFETCH(bool, left);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedReferenceLists();
    // Both customers have every required field, so a Yes answer passes the save checks unless the
    // name is cleared. The date goes through the database dialect's conversion.
    for (const char *id : {"K1", "K2"})
        exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, VocationID, OriginID, LevelID, StateId, CreateDate) "
                            "VALUES (:i, :i, 'V1', 'O1', 'L1', 'S1', :d)"),
             {{QStringLiteral("i"), QString::fromLatin1(id)},
              {QStringLiteral("d"), Database::dialect().toDb(QDate(2024, 1, 2), ColType::Date)}});
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    Fixture fx;
    QApplication::setActiveWindow(&fx.area);
    QVERIFY(QTest::qWaitForWindowActive(&fx.area));
    fx.customers()->first();
    const QString id = fx.customers()->value(QStringLiteral("CustId")).toString();
    QVERIFY(fx.list()->commands()->run(QStringLiteral("修改")));
    enter(fx.fields(), QStringLiteral("City"), QStringLiteral("杭州"));
    if (breakName)
        qobject_cast<QLineEdit *>(inputOf(fx.fields(), QStringLiteral("CustName")))->clear();
    prompter.clear();
    prompter.answer(yes ? QMessageBox::Yes : QMessageBox::No);
    if (way == u"key") {
        // A drop-down is chosen so that Ctrl+A is not claimed as select-all by a text input.
        QWidget *elsewhere = inputOf(fx.fields(), QStringLiteral("VocationID")); // a plain drop-down
        elsewhere->setFocus();
        QTest::keyClick(elsewhere, Qt::Key_A, Qt::ControlModifier);
    } else if (way == u"button") {
        fx.editor()->commands()->button(QStringLiteral("新增"))->click();
    } else {
        fx.editor()->navigator()->nextButton()->click();
    }
    // The close question always comes first. Only a Yes with a cleared name adds the name message,
    // and then nothing is stored and the record is not left.
    QStringList messages{CustomerRules::customerCloseQuestion()};
    if (yes && breakName)
        messages << QStringLiteral("请输入客户名称！");
    QCOMPARE(prompter.texts(), messages);
    QCOMPARE(scalar(QStringLiteral("SELECT City FROM tblCustomers WHERE CustId = :i"), {{QStringLiteral("i"), id}}).toString(),
             stored ? QStringLiteral("杭州") : QString());
    // Still two rows: no path stores a new customer.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")).toInt(), 2);
    // A failed check keeps the same customer in Edit. Moving next leaves it in Browse on another
    // row, and the key or button starts an Insert.
    if (!left) {
        QCOMPARE(fx.customers()->state(), RecordSet::State::Edit);
        QCOMPARE(fx.customers()->value(QStringLiteral("CustId")).toString(), id);
    } else if (way == u"next") {
        QCOMPARE(fx.customers()->state(), RecordSet::State::Browse);
        QVERIFY(fx.customers()->value(QStringLiteral("CustId")).toString() != id);
    } else {
        QCOMPARE(fx.customers()->state(), RecordSet::State::Insert);
    }
}

// QTEST_MAIN builds the QApplication and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCustomerWindows)
#include "tst_customerwindows.moc"
