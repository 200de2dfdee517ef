/*
 * Drives the user accounts window (TfrmUser), the password window (TfrmPassword) and the company
 * profile window (TfrmUserInfo) the way a user would. The tests click buttons and type into line
 * edits found by object name, while a ScriptedPrompter records each message box and gives the
 * scripted answer. Each test builds its own TestEnv and stops through QXR_REQUIRE_ENV when it is
 * not usable. Departments and extra accounts are inserted before the window is built, so the
 * window lists them when it opens. Results are checked in the prompter's messages, in tblUser,
 * tblUserRight and tblUserInfo read back through UserService or Sql, and in the tblLog lines.
 */
#include "TestEnv.h"
#include "Prompter.h"
#include "db/Sql.h"
#include "security/PasswordDialog.h"
#include "security/PasswordHash.h"
#include "security/UserDialog.h"
#include "security/UserInfoDialog.h"
#include "security/UserListModel.h"
#include "security/UserService.h"
#include "session/Session.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

namespace {

// Finds a child widget by object name; a miss aborts the whole run through qFatal, so callers
// never get null.
template <typename T> T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("missing child %s", qPrintable(name));
    return c;
}

// A real mouse click on the named button, so a disabled button does not react, just as it would
// not for a user.
void click(QWidget *w, const char *button) { QTest::mouseClick(child<QPushButton>(w, QString::fromLatin1(button)), Qt::LeftButton); }

void type(QWidget *w, const char *edit, const QString &text)
{
    QLineEdit *e = child<QLineEdit>(w, QString::fromLatin1(edit));
    // Select all and Delete clear the old text; an empty text therefore only clears the field.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    // Key by key, also for Chinese text (keyClicks only knows ASCII).
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Every Operate entry of tblLog in LogID order, for exact before/after and count comparisons.
QStringList logLines()
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Reads the raw Password column for the account; toString gives an empty string when the value is
// null or the account is missing.
QString storedPassword(const QString &id)
{
    return Sql::scalar(QStringLiteral("SELECT Password FROM tblUser WHERE UserID = :u"), {{QStringLiteral("u"), id}})
        .toString();
}

void addDepartments()
{
    // Two departments: D1 for the accounts made by addUser, D2 for the ones filled in by fillNew.
    Sql::exec(QStringLiteral("INSERT INTO tblDepartment (DepartmentID, DepartmentName) VALUES ('D1', '销售部'), ('D2', '财务部')"));
}

// Inserts an account straight through UserService with name id + "名", department D1 and state Yes;
// sys marks it as a system account.
void addUser(const QString &id, bool sys = false)
{
    UserRow r;
    r.userId = id;
    r.userName = id + QStringLiteral("名");
    r.deptId = QStringLiteral("D1");
    r.duty = QStringLiteral("职员");
    r.state = QStringLiteral("Yes");
    r.sys = sys;
    UserService::insertUser(r, true);
}

void selectUser(TfrmUser &dlg, const QString &id)
{
    auto *list = child<QTableView>(&dlg, QStringLiteral("grdUsers"));
    // The cast relies on the list's model being a UserListModel.
    auto *model = static_cast<UserListModel *>(list->model());
    const int row = model->indexOfUser(id);
    QVERIFY2(row >= 0, qPrintable(id));
    // Clicks the centre of the user's first cell, so the window's own selection handling loads the
    // form.
    const QRect r = list->visualRect(model->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    // Proves the form followed the click.
    QCOMPARE(dlg.selectedUserId(), id);
}

// Fills a new account's fields through the inputs, as a user would.
void fillNew(TfrmUser &dlg, const QString &id)
{
    type(&dlg, "edtUserID", id);
    type(&dlg, "edtUserName", QStringLiteral("新用户"));
    auto *dept = child<QComboBox>(&dlg, QStringLiteral("cmbDept"));
    // findData looks the department up by its ID, not by its displayed name.
    dept->setCurrentIndex(dept->findData(QStringLiteral("D2")));
    // setCurrentIndex does not emit activated, so the signal is sent by hand to run the handler
    // tied to a user's choice.
    emit dept->activated(dept->currentIndex());
    type(&dlg, "edtDuty", QStringLiteral("会计"));
}

} // namespace

// Account, password and company profile tests; each test makes its own TestEnv, so no state
// carries over between them.
class TestUserWindows : public QObject
{
    Q_OBJECT
private slots:
    void listShowsAccountsSorted();
    void requiredFieldsInOrder();
    void newAccountGetsInitialPassword();
    void newAdminAllowedWhenMissing();
    void changingAdminRefused();
    void changingOtherAccountStored();
    void deleteRules();
    void closeQuestion_data();
    void closeQuestion();
    void enterOrder();

    void passwordWindow_data();
    void passwordWindow();

    void companyProfileCreatesItsRow();
    void companyProfileRequired_data();
    void companyProfileRequired();
};

void TestUserWindows::listShowsAccountsSorted()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addDepartments();
    addUser(QStringLiteral("zed"));
    addUser(QStringLiteral("amy"));
    TfrmUser dlg;
    auto *list = child<QTableView>(&dlg, QStringLiteral("grdUsers"));
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Three rows because the environment already holds Admin; rows are sorted by ID: Admin, amy,
    // zed.
    QCOMPARE(list->model()->rowCount(), 3);
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Admin"));
    QCOMPARE(list->model()->index(1, 0).data().toString(), QStringLiteral("amy"));
    // Column 2 shows the department name from tblDepartment, not the D1 ID.
    QCOMPARE(list->model()->index(1, 2).data().toString(), QStringLiteral("销售部"));
    QCOMPARE(list->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("用户状态"));
    // The window opens on the first account with its ID locked.
    QCOMPARE(dlg.selectedUserId(), QStringLiteral("Admin"));
    // The ID field is locked for stored accounts and opens only after Add.
    QVERIFY(!child<QLineEdit>(&dlg, QStringLiteral("edtUserID"))->isEnabled());
    // Admin is a system account, so its check box is set.
    QVERIFY(child<QCheckBox>(&dlg, QStringLiteral("chkSys"))->isChecked());
    selectUser(dlg, QStringLiteral("amy"));
    QCOMPARE(child<QLineEdit>(&dlg, QStringLiteral("edtUserName"))->text(), QStringLiteral("amy名"));
    QCOMPARE(child<QComboBox>(&dlg, QStringLiteral("cmbDept"))->currentText(), QStringLiteral("销售部"));
    QVERIFY(!child<QLineEdit>(&dlg, QStringLiteral("edtUserID"))->isEnabled());
}

void TestUserWindows::requiredFieldsInOrder()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addDepartments();
    ScriptedPrompter prompter;
    TfrmUser dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    click(&dlg, "btnAdd");
    QVERIFY(child<QLineEdit>(&dlg, QStringLiteral("edtUserID"))->isEnabled());
    // One save attempt: which field to fill first, the warning it must show, and where focus must
    // land.
    struct Step {
        const char *fillEdit;  // input filled before the next save, or nullptr for the department
        const char *message;
        const char *focused;
    };
    // The first step fills nothing ("" is skipped) and each later step fills the field the
    // previous save complained about, so every save reports the next missing field in order; a
    // nullptr step picks a department instead of typing.
    const Step steps[] = {{"", "请输入用户编号！", "edtUserID"},
                          {"edtUserID", "请输入用户名称！", "edtUserName"},
                          {"edtUserName", "请选择输入所在部门！", "cmbDept"},
                          {nullptr, "请输入用户职务！", "edtDuty"}};
    for (const Step &s : steps) {
        if (!s.fillEdit) {
            auto *dept = child<QComboBox>(&dlg, QStringLiteral("cmbDept"));
            dept->setCurrentIndex(dept->findData(QStringLiteral("D1")));
        } else if (*s.fillEdit) {
            type(&dlg, s.fillEdit, QStringLiteral("u1"));
        }
        prompter.clear();
        click(&dlg, "btnSave");
        QCOMPARE(prompter.texts(), QStringList{QString::fromUtf8(s.message)});
        QCOMPARE(prompter.messages().first().icon, QMessageBox::Warning);
        // After each warning, focus moves to the field that is missing.
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(s.focused));
    }
    QVERIFY(!UserService::exists(QStringLiteral("u1")));
    // Every save attempt logs, even a refused one: four attempts give four lines.
    QCOMPARE(logLines().count(QStringLiteral("系统设置-用户管理-保存用户")), 4);
}

void TestUserWindows::newAccountGetsInitialPassword()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addDepartments();
    ScriptedPrompter prompter;
    TfrmUser dlg;
    dlg.show();
    click(&dlg, "btnAdd");
    QVERIFY(dlg.selectedUserId().isEmpty());
    fillNew(dlg, QStringLiteral("nina"));
    click(&dlg, "btnSave");
    // A new account gets the initial password that the message shows; the message is
    // informational, not a warning.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("新增用户口令为583920，请提醒用户及时修改！")});
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Information);
    const UserRow stored = UserService::find(QStringLiteral("nina"));
    QCOMPARE(stored.deptId, QStringLiteral("D2"));
    QCOMPARE(stored.duty, QStringLiteral("会计"));
    const QString hash = storedPassword(QStringLiteral("nina"));
    // Only a hash is stored: it does not contain the plain digits, yet PasswordHash::verify
    // accepts them.
    QVERIFY(!hash.contains(QStringLiteral("583920")));
    QVERIFY(PasswordHash::verify(QStringLiteral("583920"), hash));
    // After saving, the form leaves insert mode, locks the ID again and selects the new account.
    QVERIFY(!child<QLineEdit>(&dlg, QStringLiteral("edtUserID"))->isEnabled());
    QVERIFY(!dlg.isInserting());
    QCOMPARE(dlg.selectedUserId(), QStringLiteral("nina"));
    // Add and Save each log one line, in that order.
    QCOMPARE(logLines(), (QStringList{"系统设置-用户管理-新增用户", "系统设置-用户管理-保存用户"}));
}

void TestUserWindows::newAdminAllowedWhenMissing()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addDepartments();
    addUser(QStringLiteral("boss"), true);
    // Leaves boss as the only system account, so that an account named Admin can be added again.
    Sql::exec(QStringLiteral("DELETE FROM tblUser WHERE UserID = 'Admin'"));
    ScriptedPrompter prompter;
    TfrmUser dlg;
    dlg.show();
    click(&dlg, "btnAdd");
    fillNew(dlg, QStringLiteral("Admin"));
    click(&dlg, "btnSave");
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("新增用户口令为583920，请提醒用户及时修改！")});
    QVERIFY(UserService::exists(QStringLiteral("Admin")));
    // Once stored it is the default account again: changes are refused.
    prompter.clear();
    type(&dlg, "edtDuty", QStringLiteral("经理"));
    click(&dlg, "btnSave");
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("对不起，系统默认用户不能修改！")});
    QCOMPARE(UserService::find(QStringLiteral("Admin")).duty, QStringLiteral("会计"));
}

void TestUserWindows::changingAdminRefused()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addDepartments();
    addUser(QStringLiteral("amy"));
    ScriptedPrompter prompter;
    TfrmUser dlg;
    dlg.show();
    // Selecting another account first makes the Admin selection a real change that reloads the
    // form.
    selectUser(dlg, QStringLiteral("amy"));
    selectUser(dlg, QStringLiteral("Admin"));
    const UserRow before = UserService::find(QStringLiteral("Admin"));
    type(&dlg, "edtUserName", QStringLiteral("改名"));
    auto *dept = child<QComboBox>(&dlg, QStringLiteral("cmbDept"));
    dept->setCurrentIndex(dept->findData(QStringLiteral("D1")));
    click(&dlg, "btnSave");
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("对不起，系统默认用户不能修改！")});
    QCOMPARE(UserService::find(QStringLiteral("Admin")).userName, before.userName);
    // The change stays pending in the form.
    QCOMPARE(child<QLineEdit>(&dlg, QStringLiteral("edtUserName"))->text(), QStringLiteral("改名"));
    // The refused edit stays in the form and the window still counts as modified.
    QVERIFY(dlg.isModified());
    // Nor does the close question store it.
    prompter.clear();
    // Closing asks whether to save; with the prompter's answer a save is attempted, refused again,
    // and the window stays open.
    dlg.reject();
    QCOMPARE(prompter.texts(), (QStringList{"用户资料数据尚未保存，保存吗？", "对不起，系统默认用户不能修改！"}));
    QVERIFY(dlg.isVisible());
    QCOMPARE(UserService::find(QStringLiteral("Admin")).userName, before.userName);
}

void TestUserWindows::changingOtherAccountStored()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addDepartments();
    addUser(QStringLiteral("amy"));
    const QString hashBefore = storedPassword(QStringLiteral("amy"));
    ScriptedPrompter prompter;
    TfrmUser dlg;
    dlg.show();
    selectUser(dlg, QStringLiteral("amy"));
    type(&dlg, "edtMemo", QStringLiteral("备注一"));
    auto *state = child<QComboBox>(&dlg, QStringLiteral("cmbState"));
    // State values are picked by their text, Yes or No.
    state->setCurrentIndex(state->findText(QStringLiteral("No")));
    click(&dlg, "btnSave");
    // A normal account is saved silently, with no message.
    QVERIFY(prompter.texts().isEmpty());
    const UserRow after = UserService::find(QStringLiteral("amy"));
    QCOMPARE(after.memo, QStringLiteral("备注一"));
    QCOMPARE(after.state, QStringLiteral("No"));
    // Editing other fields keeps the stored password hash untouched.
    QCOMPARE(storedPassword(QStringLiteral("amy")), hashBefore);
    QVERIFY(!dlg.isModified());
}

void TestUserWindows::deleteRules()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addDepartments();
    addUser(QStringLiteral("amy"));
    addUser(QStringLiteral("boss"), true);
    // Gives amy one rights row, used below to see what deleting the account does to tblUserRight.
    Sql::exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID) VALUES ('amy', '301')"));
    ScriptedPrompter prompter;
    TfrmUser dlg;
    dlg.show();
    // Administrators cannot be deleted, not even by another administrator.
    for (const QString &admin : {QStringLiteral("Admin"), QStringLiteral("boss")}) {
        selectUser(dlg, admin);
        prompter.clear();
        click(&dlg, "btnDelete");
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("对不起,系统用户不能删除!")});
        QVERIFY(UserService::exists(admin));
    }
    selectUser(dlg, QStringLiteral("amy"));
    prompter.clear();
    // Cancel on the confirmation keeps the account.
    prompter.answer(QMessageBox::Cancel);
    click(&dlg, "btnDelete");
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("您真的要删除该用户吗？")});
    QCOMPARE(prompter.messages().first().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY(UserService::exists(QStringLiteral("amy")));
    // The second click is confirmed and deletes amy.
    click(&dlg, "btnDelete");
    QVERIFY(!UserService::exists(QStringLiteral("amy")));
    // The rights row for amy is left in tblUserRight after the account is deleted.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblUserRight WHERE UserID = 'amy'")).toInt(), 1);
    // Selection moves on to boss.
    QCOMPARE(dlg.selectedUserId(), QStringLiteral("boss"));
    // Every Delete click logs, whether refused, cancelled or done: 2 + 1 + 1 = 4.
    QCOMPARE(logLines().count(QStringLiteral("系统设置-用户管理-删除用户")), 4);
}

void TestUserWindows::closeQuestion_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("closed");
    const QString q = QStringLiteral("用户资料数据尚未保存，保存吗？");
    // Each row gives the answer to the close question, whether the pending account is complete,
    // the messages expected, and whether it ends up stored and the window closed.
    QTest::newRow("OK stores without a password") << QMessageBox::Ok << true << QStringList{q} << true << true;
    QTest::newRow("Cancel discards") << QMessageBox::Cancel << true << QStringList{q} << false << true;
    QTest::newRow("OK with a missing field stays open")
        << QMessageBox::Ok << false << QStringList{q, QStringLiteral("请输入用户职务！")} << false << false;
}

void TestUserWindows::closeQuestion()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, complete);
    QFETCH(QStringList, messages);
    QFETCH(bool, stored);
    QFETCH(bool, closed);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addDepartments();
    ScriptedPrompter prompter;
    TfrmUser dlg;
    dlg.show();
    click(&dlg, "btnAdd");
    fillNew(dlg, QStringLiteral("olga"));
    // Clearing the duty makes the save behind an OK answer fail on that field.
    if (!complete)
        type(&dlg, "edtDuty", QString());
    const int logBefore = int(logLines().size());
    prompter.answer(answer);
    click(&dlg, "btnClose");
    QCOMPARE(prompter.texts(), messages);
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Question);
    QCOMPARE(UserService::exists(QStringLiteral("olga")), stored);
    QCOMPARE(!dlg.isVisible(), closed);
    // Only the Add click logged, before logBefore was taken; the close and any save it triggers
    // add no line.
    QCOMPARE(int(logLines().size()), logBefore); // closing writes no log line
    if (stored) {
        // Saving through the close question stores no password, so the initial password is refused
        // and an empty one asks for a password to be set.
        QVERIFY(storedPassword(QStringLiteral("olga")).isEmpty());
        QCOMPARE(UserService::checkLogin(QStringLiteral("olga"), QStringLiteral("583920")),
                 UserService::LoginResult::Refused);
        QCOMPARE(UserService::checkLogin(QStringLiteral("olga"), QString()), UserService::LoginResult::NeedsPassword);
    }
}

void TestUserWindows::enterOrder()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addDepartments();
    ScriptedPrompter prompter;
    TfrmUser dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    click(&dlg, "btnAdd");
    // Return moves focus from each field to the next in this order, starting on the ID after Add.
    const QStringList order{"edtUserID", "edtUserName", "cmbDept", "edtDuty", "cmbState", "edtMemo"};
    QCOMPARE(QApplication::focusWidget()->objectName(), order.first());
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), order.at(i));
    }
    QVERIFY(prompter.texts().isEmpty());
    // Pressing Return never saves: no message appears and no account with an empty ID exists.
    QVERIFY(!UserService::exists(QString()));
}

void TestUserWindows::passwordWindow_data()
{
    QTest::addColumn<QString>("oldPw");
    QTest::addColumn<QString>("newPw");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<bool>("changed");
    // Checks run in this order: old password present, old password correct, new present,
    // confirmation present, confirmation equal. Compare "admin-PW" with "admin-pw" and "neu" with
    // "NEU": both comparisons are case-sensitive.
    QTest::newRow("old empty") << "" << "n" << "n" << "对不起，请输入旧口令！" << "edtOld" << false;
    QTest::newRow("old wrong") << "admin-PW" << "n" << "n" << "对不起，输入的旧口令不正确！" << "edtOld" << false;
    QTest::newRow("new empty") << "admin-pw" << "" << "n" << "对不起，请输入新口令！" << "edtNew" << false;
    QTest::newRow("confirmation empty") << "admin-pw" << "n" << "" << "对不起，请输入确认口令！" << "edtConfirm" << false;
    QTest::newRow("confirmation differs in case")
        << "admin-pw" << "neu" << "NEU" << "对不起，输入的确认口令与新口令不一致！" << "edtConfirm" << false;
    QTest::newRow("success") << "admin-pw" << "neu" << "neu" << "口令修改成功！" << "" << true;
    // Setting the same password again counts as a change.
    QTest::newRow("same password again") << "admin-pw" << "admin-pw" << "admin-pw" << "口令修改成功！" << "" << true;
}

void TestUserWindows::passwordWindow()
{
    QFETCH(QString, oldPw);
    QFETCH(QString, newPw);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    QFETCH(bool, changed);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    const QString before = storedPassword(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmPassword dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // The window opens with focus on the old password field.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edtOld"));
    type(&dlg, "edtOld", oldPw);
    type(&dlg, "edtNew", newPw);
    type(&dlg, "edtConfirm", confirm);
    click(&dlg, "btnSave");
    QCOMPARE(prompter.texts(), QStringList{message});
    QCOMPARE(prompter.messages().first().icon, changed ? QMessageBox::Information : QMessageBox::Warning);
    // Only success closes the window; a warning leaves it open.
    QCOMPARE(dlg.isVisible(), !changed);
    if (!focused.isEmpty())
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    if (message.contains(QStringLiteral("不一致")))
        QVERIFY(child<QLineEdit>(&dlg, QStringLiteral("edtConfirm"))->text().isEmpty());
    if (message.contains(QStringLiteral("旧口令不正确")))
        QCOMPARE(child<QLineEdit>(&dlg, QStringLiteral("edtOld"))->selectedText(), oldPw);
    const QString after = storedPassword(QStringLiteral("Admin"));
    // The stored value changes exactly when the change succeeds, even when the same password is
    // set again, so each save stores a new hash.
    QCOMPARE(after != before, changed);
    QVERIFY(PasswordHash::isSet(after));
    // The stored hash still verifies the password that should now be in force.
    QCOMPARE(PasswordHash::verify(changed ? newPw : QStringLiteral("admin-pw"), after), true);
    QVERIFY(logLines().isEmpty()); // the window writes no log line of its own
}

void TestUserWindows::companyProfileCreatesItsRow()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    ScriptedPrompter prompter;
    {
        TfrmUserInfo dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edtUserName"));
        // Enter order: name, address, telephone, fax, postal code, e-mail, web address, 保存.
        const QStringList order{"edtUserName", "edtAddress", "edtTelephone", "edtFax", "edtPostCode", "edtEmail",
                                "edtHomePage", "btnSave"};
        // Return walks the fields in this order and ends on the Save button.
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget()->objectName(), order.at(i));
        }
        type(&dlg, "edtUserName", QStringLiteral("东方贸易公司"));
        type(&dlg, "edtAddress", QStringLiteral("上海路8号"));
        type(&dlg, "edtTelephone", QStringLiteral("021-555"));
        type(&dlg, "edtPostCode", QStringLiteral("200000"));
        // Fax is not required: this save succeeds without it and creates the row.
        click(&dlg, "btnSave");
        type(&dlg, "edtFax", QStringLiteral("021-556"));
        // A second save updates the same row rather than adding one, and the window stays open.
        click(&dlg, "btnSave");
        QVERIFY(dlg.isVisible());
        type(&dlg, "edtFax", QStringLiteral("不保存"));
        // Close does not save the typed fax, which is checked on the fresh window below.
        click(&dlg, "btnClose");
        QVERIFY(!dlg.isVisible());
    }
    QVERIFY(prompter.texts().isEmpty());
    // One row after two saves.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblUserInfo")).toInt(), 1);
    QCOMPARE(logLines(), (QStringList{"系统设置-用户信息-保存", "系统设置-用户信息-保存"}));
    TfrmUserInfo again;
    QCOMPARE(child<QLineEdit>(&again, QStringLiteral("edtUserName"))->text(), QStringLiteral("东方贸易公司"));
    QCOMPARE(child<QLineEdit>(&again, QStringLiteral("edtFax"))->text(), QStringLiteral("021-556"));
}

void TestUserWindows::companyProfileRequired_data()
{
    // Values are typed into name, address, telephone and postal code, in that order.
    QTest::addColumn<QStringList>("values"); // name, address, telephone, postal code
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    QTest::newRow("name") << QStringList{"", "a", "t", "p"} << "请输入用户名称！" << "edtUserName";
    // When several fields are empty, only the first missing one is reported and focused.
    QTest::newRow("address") << QStringList{"n", "", "", ""} << "请输入用户地址！" << "edtAddress";
    QTest::newRow("telephone") << QStringList{"n", "a", "", ""} << "请输入用户电话！" << "edtTelephone";
    QTest::newRow("postal code") << QStringList{"n", "a", "t", ""} << "请输入邮政编码！" << "edtPostCode";
}

void TestUserWindows::companyProfileRequired()
{
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    ScriptedPrompter prompter;
    TfrmUserInfo dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    const char *edits[] = {"edtUserName", "edtAddress", "edtTelephone", "edtPostCode"};
    for (int i = 0; i < 4; ++i)
        type(&dlg, edits[i], values.at(i));
    click(&dlg, "btnSave");
    QCOMPARE(prompter.texts(), QStringList{message});
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    // A refused save writes no row but still logs one line.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblUserInfo")).toInt(), 0);
    QCOMPARE(logLines(), QStringList{QStringLiteral("系统设置-用户信息-保存")});
}

// Creates the QApplication and runs the test slots.
QTEST_MAIN(TestUserWindows)
#include "tst_userwindows.moc"
