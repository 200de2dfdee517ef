// QXR_BOTH_ENGINES
#include "TestEnv.h"

#include "Prompter.h"
#include "contacts/ContactCommands.h"
#include "contacts/ContactWindows.h"
#include "contacts/LinkmanDialog.h"
#include "contacts/LinkmanEditor.h"
#include "contacts/LinkmanList.h"
#include "contacts/LinkmanQuery.h"
#include "contacts/ContactService.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "grid/LookupCombo.h"
#include "main/MainWindow.h"
#include "maintenance/FileArea.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Forwards to Sql::exec, with an empty parameter map by default.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

// Inserts the user, then one tblUserRight row per comma-separated code with all five flags true.
// For example, "301,302" gives two rows and an empty string gives none, because empty parts are
// skipped. Insert and Delete go through dialect().ident because those column names must be quoted
// the way each engine needs.
void addUser(const QString &id, bool sys, const QString &rights)
{
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), sys}});
    for (const QString &code : rights.split(QLatin1Char(','), Qt::SkipEmptyParts))
        exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, Modify, %2, Query, Print) "
                            "VALUES (:u, :r, :t, :t, :t, :t, :t)")
                 .arg(Database::dialect().ident(QStringLiteral("Insert")), Database::dialect().ident(QStringLiteral("Delete"))),
             {{QStringLiteral("u"), id}, {QStringLiteral("r"), code}, {QStringLiteral("t"), true}});
}

// The owner goes into SUser. Owner and email are QVariants, so the default {} binds a null. L2
// gets a null Email and L4 an empty string, and the export test relies on that difference.
void addContact(const QString &id, const QString &cust, const QString &name, const QVariant &owner,
                const QVariant &email = {})
{
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, SUser, Email) VALUES (:l, :c, :n, :s, :e)"),
         {{QStringLiteral("l"), id}, {QStringLiteral("c"), cust}, {QStringLiteral("n"), name},
          {QStringLiteral("s"), owner}, {QStringLiteral("e"), email}});
}

// u1 is an ordinary user with the contact and customer rights; Admin (seeded) is administrator.
void seed()
{
    // u1 holds rights 301 and 302; the owner rule hides L3 from u1 because L3 belongs to Admin. C1
    // carries phone, address and email for copyCustomer, while C2 has only a name. The names 李_四
    // and 李X四 differ only where an unescaped LIKE '_' would match either.
    addUser(QStringLiteral("u1"), false, QStringLiteral("301,302"));
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, Telephone, Address, Email) "
                        "VALUES ('C1', '东方贸易', '010-1', '长安街1号', 'east@x.cn')"));
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C2', '西山公司')"));
    addContact(QStringLiteral("L1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("u1"),
               QStringLiteral("zhang@x.cn"));
    addContact(QStringLiteral("L2"), QStringLiteral("C1"), QStringLiteral("李_四"), QStringLiteral("u1"));
    addContact(QStringLiteral("L3"), QStringLiteral("C2"), QStringLiteral("王五"), QStringLiteral("Admin"),
               QStringLiteral("wang@x.cn"));
    addContact(QStringLiteral("L4"), QStringLiteral("C2"), QStringLiteral("李X四"), QStringLiteral("u1"),
               QStringLiteral(""));
}

// The user is set before refreshing, so that the rights loaded belong to the new user; later tests
// call this again mid-test to switch users.
void logIn(const QString &user)
{
    Session::setCurrentUserId(user);
    CurrentRights::instance().refresh();
}

// Collects LinkmanID row by row, so every comparison with a list also checks order.
QStringList codes(RecordSet *rs)
{
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->value(r, QStringLiteral("LinkmanID")).toString();
    return out;
}

// Operate texts ordered by LogID; the tests compare the last line or count lines before and after
// an action.
QStringList logLines()
{
    QStringList out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QVariant ownerOf(const QString &code)
{
    return Sql::scalar(QStringLiteral("SELECT SUser FROM tblLinkmans WHERE LinkmanID = :l"), {{QStringLiteral("l"), code}});
}

// The record set the contact query window fills; contactQueryWindow compares its rows.
RecordSet *contactQuery() { return DataModule::instance().set(QStringLiteral("qryLinkmans1")); }

// setText replaces the whole text at once. QVERIFY here returns only from this helper when the
// focus target is not a QLineEdit.
void type(FormInput *input, const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(input->focusTarget());
    QVERIFY(edit);
    edit->setText(text);
}

} // namespace

class TestContactWindows : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void ownerRuleThroughRefresh_data();
    void ownerRuleThroughRefresh();
    void contactQueryWindow_data();
    void contactQueryWindow();
    void addressQueryWindow();
    void ownerStampBySavePath_data();
    void ownerStampBySavePath();
    void editorChecksInOrder();
    void deleteRefusedAndConfirmed_data();
    void deleteRefusedAndConfirmed();
    void emailExport();
    void emailExportCancelled();
    void modalWindowCopyAndChecks();
    void commandOpensListAndEditor();
};

// Clears the chooser the export tests install. The one in emailExport captures that test's locals
// by reference, so it must not remain set after the test ends.
void TestContactWindows::cleanup()
{
    TfrmLinkman::setSaveChooser({});
}

void TestContactWindows::ownerRuleThroughRefresh_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("expected");
    // u1 does not see L3, which Admin owns; the administrator sees all four contacts.
    QTest::newRow("ordinary user") << "u1" << QStringList{"L1", "L2", "L4"};
    QTest::newRow("administrator") << "Admin" << QStringList{"L1", "L2", "L3", "L4"};
}

void TestContactWindows::ownerRuleThroughRefresh()
{
    QFETCH(QString, user);
    QFETCH(QStringList, expected);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(user);
    ScriptedPrompter prompter;
    TfrmLinkman list;
    ContactService::prepareContactList();
    QCOMPARE(codes(list.contacts()), expected);

    // A query narrows the list; "刷新" rebuilds it under the owner rule again.
    TfrmLinkmanQuery1 query;
    // Searching names for '王' leaves nothing for u1 and only L3 for Admin. 刷新 then brings back the
    // full owner-ruled list and writes its own log line.
    query.conditionBox()->setCurrentIndex(3); // 联系人姓名
    query.textInput()->setText(QStringLiteral("王"));
    query.confirm();
    QVERIFY(list.commands()->run(QStringLiteral("刷新")));
    QCOMPARE(codes(list.contacts()), expected);
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-联系人资料-刷新"));
}

void TestContactWindows::contactQueryWindow_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("closed");
    // Rows that expect no message use "", which is compared against lastText().
    const QString notFound = LinkmanConditionDialog::notFoundMessage();
    // Condition 0 selects everything; the text input is disabled for it.
    QTest::newRow("all, ordinary user") << "u1" << 0 << "" << QStringList{"L1", "L2", "L4"} << "" << true;
    QTest::newRow("all, administrator") << "Admin" << 0 << "" << QStringList{"L1", "L2", "L3", "L4"} << "" << true;
    // With a condition chosen, empty text is refused and the window stays open. The set keeps what
    // prepareContactList put in it.
    QTest::newRow("empty text refused") << "u1" << 3 << "" << QStringList{"L1", "L2", "L4"}
                                        << LinkmanConditionDialog::emptyInputMessage() << false;
    // '_' is matched literally: only 李_四 (L2), not 李X四 (L4).
    QTest::newRow("underscore literal") << "u1" << 3 << "_" << QStringList{"L2"} << "" << true;
    // '%' is also matched literally, and no name contains it, so even the administrator finds
    // nothing and the window stays open.
    QTest::newRow("percent literal finds nothing") << "Admin" << 3 << "%" << QStringList{} << notFound << false;
    QTest::newRow("other user's contact hidden") << "u1" << 3 << "王" << QStringList{} << notFound << false;
    QTest::newRow("administrator finds it") << "Admin" << 3 << "王" << QStringList{"L3"} << "" << true;
    // Condition 1 matches the customer code: lowercase 'c2' finds C2's contacts. The owner rule
    // then leaves u1 only L4, since L3 is Admin's.
    QTest::newRow("customer code, owner rule") << "u1" << 1 << "c2" << QStringList{"L4"} << "" << true;
}

void TestContactWindows::contactQueryWindow()
{
    QFETCH(QString, user);
    QFETCH(int, condition);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    QFETCH(bool, closed);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(user);
    ContactService::prepareContactList();
    // The log size is taken after prepareContactList, so only lines written by the query window
    // itself would change it.
    const int logBefore = int(logLines().size());
    ScriptedPrompter prompter;
    TfrmLinkmanQuery1 query;
    query.conditionBox()->setCurrentIndex(condition);
    // The text input is enabled for every condition except 0.
    QCOMPARE(query.textInput()->isEnabled(), condition != 0);
    query.textInput()->setText(text);
    QCOMPARE(query.confirm(), closed);
    QCOMPARE(prompter.lastText(), message);
    QCOMPARE(codes(contactQuery()), expected);
    QCOMPARE(int(logLines().size()), logBefore); // query windows write no log line
}

void TestContactWindows::addressQueryWindow()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmLinkmanQuery query;
    // The address query window offers three conditions. Its result set qryLinkmans3 is not
    // narrowed by owner, so u1 also gets Admin's L3.
    QCOMPARE(query.conditionBox()->count(), 3);
    query.conditionBox()->setCurrentIndex(1); // 客户资料: the customer's name
    query.textInput()->setText(QStringLiteral("西山"));
    QVERIFY(query.confirm());
    // Every user's contacts can be addressed.
    QCOMPARE(codes(DataModule::instance().set(QStringLiteral("qryLinkmans3"))), (QStringList{"L3", "L4"}));
    QVERIFY(prompter.messages().isEmpty());
}

// The rows cross new or changed contact with the two save paths: the 保存 command, or Yes to the
// close question.
void TestContactWindows::ownerStampBySavePath_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<bool>("viaSave");
    QTest::addColumn<QVariant>("owner");
    QTest::addColumn<bool>("listedForOwner");
    QTest::newRow("new, 保存 stamps the user") << true << true << QVariant(QStringLiteral("u1")) << true;
    QTest::newRow("new, close question: no owner") << true << false << QVariant() << false;
    QTest::newRow("change, 保存 stamps the user") << false << true << QVariant(QStringLiteral("u1")) << true;
    // L1 belongs to u1 already; the close question keeps its owner even when Admin changes it.
    QTest::newRow("change by close question keeps owner") << false << false << QVariant(QStringLiteral("u1")) << true;
}

void TestContactWindows::ownerStampBySavePath()
{
    QFETCH(bool, isNew);
    QFETCH(bool, viaSave);
    QFETCH(QVariant, owner);
    QFETCH(bool, listedForOwner);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // The change case is made by the administrator so that a stamp would be visible.
    const QString user = isNew || viaSave ? QStringLiteral("u1") : QStringLiteral("Admin");
    logIn(user);
    ScriptedPrompter prompter;
    TfrmLinkman list;
    TfrmLinkmanNew editor;
    ContactService::prepareContactList();
    RecordSet *rs = list.contacts();
    // L1 is made current so that 修改 opens L1.
    QVERIFY(rs->locate(QStringLiteral("LinkmanID"), QStringLiteral("L1")));
    QVERIFY(list.commands()->run(isNew ? QStringLiteral("新增") : QStringLiteral("修改")));
    const QString code = isNew ? QStringLiteral("N1") : QStringLiteral("L1");
    if (isNew) {
        type(editor.form()->input(QStringLiteral("LinkmanID")), code);
        type(editor.form()->input(QStringLiteral("Name")), QStringLiteral("新人"));
        // CustID is set on the record set directly. The editor's customer input then shows the
        // name looked up from it, '西山公司' for C2.
        rs->setValue(QStringLiteral("CustID"), QStringLiteral("C2")); // as the customer picker fills it
        QCOMPARE(editor.customerInput()->text(), QStringLiteral("西山公司"));
    } else {
        type(editor.form()->input(QStringLiteral("Duty")), QStringLiteral("总监"));
    }
    const int logBefore = int(logLines().size());
    if (viaSave) {
        QVERIFY(editor.commands()->run(QStringLiteral("保存")));
        // 保存 writes exactly one log line, while the close question's save writes none.
        QCOMPARE(logLines().mid(logBefore), QStringList{QStringLiteral("客户业务管理-联系人资料-保存")});
        QVERIFY(editor.closeEditor());
    } else {
        prompter.answer(QMessageBox::Yes);
        QVERIFY(editor.closeEditor());
        QCOMPARE(prompter.lastText(), ContactService::closeQuestion());
        QCOMPARE(logLines().size(), logBefore); // the close question's save writes no log line
    }
    QVERIFY(!rs->isEditing());
    // A null SUser gives an empty string here. The next check treats null and empty alike, as "no
    // owner".
    QCOMPARE(ownerOf(code).toString(), owner.toString());
    QCOMPARE(ownerOf(code).isNull() || ownerOf(code).toString().isEmpty(), owner.isNull());
    // The stored folder of the contact's customer is where the file area points.
    QCOMPARE(QDir(FileArea::instance().lastFolder()).dirName(), isNew ? QStringLiteral("C2") : QStringLiteral("C1"));

    // The list follows the owner rule as soon as the row is stored, before any 刷新.
    QCOMPARE(codes(rs).contains(code), user == QLatin1String("Admin") || listedForOwner);
    // Listed for u1 only when he owns it; always for an administrator.
    logIn(QStringLiteral("u1"));
    // Switching back to u1 and refreshing applies the owner rule to u1 regardless of who saved.
    QVERIFY(list.commands()->run(QStringLiteral("刷新")));
    QCOMPARE(codes(rs).contains(code), listedForOwner);
    logIn(QStringLiteral("Admin"));
    QVERIFY(list.commands()->run(QStringLiteral("刷新")));
    QVERIFY(codes(rs).contains(code));
}

// A new contact is refused in a fixed order: code, then name, then customer. Each refusal shows
// the first missing field's message and stores no row.
void TestContactWindows::editorChecksInOrder()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmLinkman list;
    TfrmLinkmanNew editor;
    ContactService::prepareContactList();
    QVERIFY(list.commands()->run(QStringLiteral("新增")));
    const int before = Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblLinkmans")).toInt();
    const QList<ContactService::Required> checks = ContactService::editorChecks();
    QVERIFY(!editor.saveContact());
    QCOMPARE(prompter.lastText(), QStringLiteral("请输入联系人代码！"));
    type(editor.form()->input(QStringLiteral("LinkmanID")), QStringLiteral("N2"));
    QVERIFY(!editor.saveContact());
    QCOMPARE(prompter.lastText(), QStringLiteral("请输入联系人姓名！"));
    type(editor.form()->input(QStringLiteral("Name")), QStringLiteral("某人"));
    QVERIFY(!editor.saveContact());
    QCOMPARE(prompter.lastText(), QStringLiteral("请选择输入客户名称！"));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblLinkmans")).toInt(), before);
    // The close question runs the same checks and keeps the editor open on a failure.
    prompter.answer(QMessageBox::Yes);
    // Counts listRequested emissions; it stays at zero while a failed check keeps the editor open.
    QSignalSpy back(&editor, &TfrmLinkmanNew::listRequested);
    QVERIFY(!editor.closeEditor());
    QCOMPARE(prompter.lastText(), QStringLiteral("请选择输入客户名称！"));
    QCOMPARE(back.count(), 0);
    QVERIFY(list.contacts()->state() == RecordSet::State::Insert);
    // No: the new contact is dropped.
    prompter.answer(QMessageBox::No);
    QVERIFY(editor.closeEditor());
    QCOMPARE(back.count(), 1);
    QVERIFY(!list.contacts()->isEditing());
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblLinkmans")).toInt(), before);
}

void TestContactWindows::deleteRefusedAndConfirmed_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("kept");
    // L1 is named by operation O1, inserted in the test, so its deletion is refused without a
    // question; L2 is referenced nowhere, so it gets the question.
    const QString question = ContactService::deleteQuestion();
    QTest::newRow("named by an operation") << "L1" << int(QMessageBox::Ok)
                                           << QStringList{ContactService::deleteRefusal()} << true;
    QTest::newRow("cancelled") << "L2" << int(QMessageBox::Cancel) << QStringList{question} << true;
    QTest::newRow("confirmed") << "L2" << int(QMessageBox::Ok) << QStringList{question} << false;
}

void TestContactWindows::deleteRefusedAndConfirmed()
{
    QFETCH(QString, code);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, kept);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, LinkmanID) VALUES ('O1', 'C1', 'L1')"));
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    // The answer is queued before the window is created, so it is waiting when 删除 asks.
    prompter.answer(QMessageBox::StandardButton(answer));
    TfrmLinkman list;
    ContactService::prepareContactList();
    QVERIFY(list.contacts()->locate(QStringLiteral("LinkmanID"), code));
    QVERIFY(list.commands()->run(QStringLiteral("删除")));
    QCOMPARE(prompter.texts(), messages);
    // The 删除 log line is written whether the deletion was refused, cancelled or confirmed.
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-联系人资料-删除"));
    QCOMPARE(Sql::exists(QStringLiteral("SELECT * FROM tblLinkmans WHERE LinkmanID = :l"), {{QStringLiteral("l"), code}}),
             kept);
    // The list agrees with the table: the row remains in it exactly when it remains stored.
    QCOMPARE(list.contacts()->find(QStringLiteral("LinkmanID"), code) >= 0, kept);
}

void TestContactWindows::emailExport()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmLinkman list;
    ContactService::prepareContactList();
    list.contacts()->first();
    QStringList asked;
    const QString path = env.appDir() + QStringLiteral("Email/out.txt");
    // The chooser receives the title, starting folder, default file name and filter, records them,
    // and returns the path in place of a dialog.
    TfrmLinkman::setSaveChooser([&](QWidget *, const QString &title, const QString &folder, const QString &name,
                                    const QString &filter) {
        asked << title << folder << name << filter;
        return path;
    });
    const int logBefore = int(logLines().size());
    QVERIFY(list.commands()->run(QStringLiteral("Email地址导出")));
    // The starting folder is appDir plus "Email" and the default name is Email.txt.
    QCOMPARE(asked, (QStringList{QStringLiteral("Email地址导出"), env.appDir() + QStringLiteral("Email"),
                                 QStringLiteral("Email.txt"), QStringLiteral("文本文件(*.txt)")}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // u1's contacts: L2 (null) and L4 (empty) give no line.
    QCOMPARE(f.readAll(), QByteArray("zhang@x.cn\r\n"));
    QCOMPARE(prompter.texts(), QStringList{ContactService::exportDoneMessage()});
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Information);
    // The export walks the records and leaves the cursor on the last one; the next line checks
    // that it writes no log line.
    QCOMPARE(list.contacts()->currentRow(), list.contacts()->recordCount() - 1);
    QCOMPARE(int(logLines().size()), logBefore);
}

void TestContactWindows::emailExportCancelled()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmLinkman list;
    ContactService::prepareContactList();
    list.contacts()->first();
    // An empty path means cancelled: no file is written, no message is shown, and the cursor stays
    // at row 0.
    TfrmLinkman::setSaveChooser([](QWidget *, const QString &, const QString &, const QString &, const QString &) {
        return QString();
    });
    QVERIFY(list.commands()->run(QStringLiteral("Email地址导出")));
    QVERIFY(prompter.messages().isEmpty());
    QCOMPARE(QDir(env.appDir() + QStringLiteral("Email")).entryList(QDir::Files), QStringList());
    QCOMPARE(list.contacts()->currentRow(), 0);
}

void TestContactWindows::modalWindowCopyAndChecks()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    RecordSet *customers = DataModule::instance().set(QStringLiteral("tblCustomers"));
    QVERIFY(customers->locate(QStringLiteral("CustId"), QStringLiteral("C1")));
    RecordSet *contacts = DataModule::instance().set(QStringLiteral("tblLinkmans"));
    // The set holds only L1 and L2, the two contacts whose CustID is C1.
    QCOMPARE(codes(contacts), (QStringList{"L1", "L2"}));

    // A contact opened for a change: "复制客户资料" does nothing.
    contacts->first();
    // With the row in Edit, copyCustomer changes nothing, and closing asks no question.
    contacts->edit();
    {
        // The block scope destroys this window before the second one is created on a new row.
        TfrmLinkmanNew1 window;
        QVERIFY(window.findChild<QPushButton *>() != nullptr);
        window.copyCustomer();
        QVERIFY(!contacts->isModified());
        QVERIFY(contacts->value(QStringLiteral("Telephone")).isNull());
        QVERIFY(window.closeWindow());
        QVERIFY(prompter.messages().isEmpty()); // nothing pending, no question
        QVERIFY(!window.changed());
    }

    // A new contact: the customer's non-null values; the close question's own name message.
    contacts->append();
    TfrmLinkmanNew1 window;
    window.copyCustomer();
    QCOMPARE(contacts->value(QStringLiteral("Telephone")).toString(), QStringLiteral("010-1"));
    QCOMPARE(contacts->value(QStringLiteral("HomeAddress")).toString(), QStringLiteral("长安街1号"));
    QVERIFY(contacts->value(QStringLiteral("Fax")).isNull());
    window.codeInput()->setText(QStringLiteral("N5"));
    // saveContact and the close question word the missing-name message differently: 姓名 versus 名称.
    QVERIFY(!window.saveContact());
    QCOMPARE(prompter.lastText(), QStringLiteral("请输入联系人姓名！"));
    prompter.answer(QMessageBox::Yes);
    QVERIFY(!window.closeWindow());
    QCOMPARE(prompter.lastText(), QStringLiteral("请输入联系人名称！"));
    // The name is typed into the window's second QLineEdit child, found by child order rather than
    // by name.
    window.findChildren<QLineEdit *>().at(1)->setText(QStringLiteral("赵六"));
    QVERIFY(window.saveContact());
    QVERIFY(window.changed());
    // The save stamps the logged-in user as owner and takes CustID from the current customer C1.
    QCOMPARE(ownerOf(QStringLiteral("N5")).toString(), QStringLiteral("u1"));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustID FROM tblLinkmans WHERE LinkmanID = 'N5'")).toString(),
             QStringLiteral("C1"));
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-联系人资料-保存"));
}

void TestContactWindows::commandOpensListAndEditor()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmMain main;
    // Act_Linkman opens the list inside the main work area and switches the navigation page. The
    // list follows u1's owner rule, and the file area points at C1, the first listed contact's
    // customer.
    QVERIFY(main.runCommand(QStringLiteral("Act_Linkman")));
    ContactWindows &w = ContactWindows::of(main);
    QVERIFY(w.list()->contentPanel()->isVisibleTo(&main));
    QCOMPARE(w.list()->contentPanel()->parentWidget(), main.workArea());
    QCOMPARE(main.navigationPage(), QStringLiteral("业务管理"));
    QCOMPARE(codes(w.list()->contacts()), (QStringList{"L1", "L2", "L4"}));
    QCOMPARE(QDir(FileArea::instance().lastFolder()).dirName(), QStringLiteral("C1"));
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-联系人资料"));

    // "修改" hides the navigation column and shows the editor; its "关闭" brings both back.
    QVERIFY(w.list()->commands()->run(QStringLiteral("修改")));
    QVERIFY(w.editor()->contentPanel()->isVisibleTo(&main));
    QVERIFY(!w.list()->contentPanel()->isVisibleTo(&main));
    QVERIFY(!main.isNavigationShown());
    QVERIFY(w.editor()->commands()->run(QStringLiteral("关闭")));
    QVERIFY(w.list()->contentPanel()->isVisibleTo(&main));
    QVERIFY(main.isNavigationShown());
    QVERIFY(prompter.messages().isEmpty());

    // "关闭" of the list leaves the work area to the schedule (the start view until it exists).
    QVERIFY(w.list()->commands()->run(QStringLiteral("关闭")));
    QVERIFY(!w.list()->contentPanel()->isVisibleTo(&main));
}

QTEST_MAIN(TestContactWindows)
#include "tst_contactwindows.moc"
