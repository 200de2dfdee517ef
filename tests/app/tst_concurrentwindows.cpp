// QXR_BOTH_ENGINES
// An editor whose save is refused because another workstation changed or deleted the record:
// the message, the typed text kept, and the offer to read the record again.
#include "OtherWorkstation.h"
#include "TestEnv.h"
#include "Prompter.h"
#include "customers/CustomerController.h"
#include "customers/CustomerForm.h"
#include "customers/TfrmCustomerNew.h"
#include "customers/TfrmCustomers.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace {

// Forwards to Sql::exec, with an empty parameter map by default, so that the seed statements below
// read as plain SQL.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

// A customer with everything the editor requires before it saves.
void seedCustomer()
{
    // The IDs V1, O1, L1 and S1 are the codes that the tblCustomers row below refers to, so the
    // customer's vocation, origin, level and state all resolve.
    exec(QStringLiteral("INSERT INTO tblVocation (VocationId, VocationName) VALUES ('V1', '制造业')"));
    exec(QStringLiteral("INSERT INTO tblCustOrigin (OriginID, OriginName) VALUES ('O1', '展会')"));
    exec(QStringLiteral("INSERT INTO tblCustLevel (LevelID, LevelName) VALUES ('L1', '重要')"));
    exec(QStringLiteral("INSERT INTO tblCustState (StateID, StateName) VALUES ('S1', '正常')"));
    // CreateDate goes through the dialect's toDb conversion so that one QDate binds correctly on
    // either engine. City is left unset, so it starts null. Address '旧地址' is the value later
    // compared to tell whether the editor read the row again.
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, VocationID, OriginID, LevelID, StateId, CreateDate, "
                        "Address) VALUES ('A', '甲公司', 'V1', 'O1', 'L1', 'S1', :d, '旧地址')"),
         {{QStringLiteral("d"), Database::dialect().toDb(QDate(2024, 3, 1), ColType::Date)}});
}

// The customer list and editor in a stand-in work area.
struct Customers {
    // Parent widget that receives whichever panel the host callback shows. It is declared before
    // controller, so it is destroyed after the controller.
    QWidget area;
    std::unique_ptr<CustomerController> controller;
    Customers()
    {
        CustomerController::Host host;
        // Hides whichever of the list and editor panels is not the requested one, then shows the
        // requested one inside area. The lambda reads controller through this only when it is
        // called, so it needs controller to have been assigned by then.
        host.host = [this](HostedWindow *w) {
            for (HostedWindow *o : {static_cast<HostedWindow *>(controller->list()),
                                    static_cast<HostedWindow *>(controller->editor())})
                if (o != w)
                    HidePanel(o->contentPanel());
            ShowPanel(w->contentPanel(), &area);
        };
        // The area has no navigation column and no schedule, so both hooks do nothing.
        host.setNavigationShown = [](bool) {};
        host.returnToSchedule = [] {};
        controller = std::make_unique<CustomerController>(host, &area);
        // The area is shown before openList; a child panel's isVisible() can only become true once
        // its ancestors are shown.
        area.resize(1000, 720);
        area.show();
        controller->openList();
    }
    RecordSet *records() const { return controller->list()->records(); }
    RecordForm *form() const { return controller->editor()->customerForm()->form(); }
    // Reads what the input displays rather than the stored field, so typed text that has not been
    // saved still counts.
    QString shown(const QString &column) const { return form()->input(column)->shownText(); }
    // Gives the input focus first, as a user's typing would. selectAll then insert replaces any
    // current text instead of appending to it.
    void type(const QString &column, const QString &text) const
    {
        auto *line = qobject_cast<QLineEdit *>(form()->input(column)->focusTarget());
        QVERIFY(line);
        line->setFocus();
        line->selectAll();
        line->insert(text);
    }
};

} // namespace

class TestConcurrentWindows : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so the user id and rights from one row
    // never carry into the next.
    void init() { Session::reset(); }
    void customerEditorKeepsTypedText_data();
    void customerEditorKeepsTypedText();
    void closeQuestionKeepsEditorOpen();
};

// Four rows cross the two kinds of conflict (row changed or row deleted elsewhere) with both
// answers to the offer to read the record again.
void TestConcurrentWindows::customerEditorKeepsTypedText_data()
{
    QTest::addColumn<bool>("deletedElsewhere");
    QTest::addColumn<bool>("reload");
    QTest::newRow("changed, reloaded") << false << true;
    QTest::newRow("changed, not reloaded") << false << false;
    QTest::newRow("deleted, not reloaded") << true << false;
    QTest::newRow("deleted, reloaded") << true << true;
}

void TestConcurrentWindows::customerEditorKeepsTypedText()
{
    QFETCH(bool, deletedElsewhere);
    QFETCH(bool, reload);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomer();
    // The user is set before the refresh, so the rights that get loaded are Admin's.
    Session::setCurrentUserId(QStringLiteral("Admin"));
    CurrentRights::instance().refresh();
    // Answers are queued with answer() and every message the windows ask is recorded in
    // messages(), which the checks below inspect.
    ScriptedPrompter prompter;
    OtherWorkstation other;
    Customers w;
    // Opens the editor on the list's current customer; A is the only customer seeded.
    QVERIFY(w.controller->list()->commands()->run(QStringLiteral("修改")));
    w.type(QStringLiteral("City"), QStringLiteral("杭州"));
    // The other workstation's change comes after the editor holds the record and City has been
    // typed, so the save meets a conflict. The UPDATE touches Address, not City, so a reload shows
    // up in Address while the typed City can still be checked.
    if (deletedElsewhere)
        other.exec(QStringLiteral("DELETE FROM tblCustomers WHERE CustId = 'A'"));
    else
        other.exec(QStringLiteral("UPDATE tblCustomers SET Address = '新地址' WHERE CustId = 'A'"));

    // The answer is queued before the save, because the question is asked during run().
    prompter.answer(reload ? QMessageBox::Yes : QMessageBox::No);
    w.controller->editor()->commands()->run(QStringLiteral("保存"));
    // Exactly one message is expected: the conflict notice with its offer, and no other prompt.
    QCOMPARE(prompter.messages().size(), 1);
    const Prompter::Message asked = prompter.messages().first();
    QVERIFY2(asked.text.startsWith(deletedElsewhere ? QStringLiteral("该记录已被其他用户删除，请刷新。")
                                                    : QStringLiteral("该记录已被其他用户修改，请刷新后再修改。")),
             qPrintable(asked.text));
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    // Reading a deleted record again drops what was typed, so that offer defaults to No.
    QCOMPARE(asked.defaultButton, deletedElsewhere ? QMessageBox::No : QMessageBox::Yes);
    // Whatever the answer, nothing was stored over the other workstation's change.
    QCOMPARE(other.scalar(QStringLiteral("SELECT City FROM tblCustomers WHERE CustId = 'A'")).toString(),
             deletedElsewhere ? QStringLiteral("<no row>") : QString());

    // Deleted and reloaded: the row leaves the list and editing ends, so the typed text is gone.
    if (deletedElsewhere && reload) {
        QCOMPARE(w.records()->find(QStringLiteral("CustId"), QStringLiteral("A")), -1);
        QVERIFY(!w.records()->isEditing());
        return;
    }
    // In the other three cases the typed City stays and the record stays in Edit. Address shows
    // '新地址' only after a reload; for example, changed and reloaded gives City '杭州' with Address
    // '新地址'.
    QCOMPARE(w.shown(QStringLiteral("City")), QStringLiteral("杭州"));
    QCOMPARE(w.records()->state(), RecordSet::State::Edit);
    QCOMPARE(w.shown(QStringLiteral("Address")), reload ? QStringLiteral("新地址") : QStringLiteral("旧地址"));
    if (!reload)
        return;
    // Messages are cleared so that the empty-check below covers only the second save. That save
    // succeeds and stores the typed City while keeping the other workstation's Address.
    prompter.clear();
    QVERIFY(w.controller->editor()->commands()->run(QStringLiteral("保存")));
    QVERIFY2(prompter.messages().isEmpty(), qPrintable(prompter.texts().join(u'|')));
    QCOMPARE(other.scalar(QStringLiteral("SELECT City FROM tblCustomers WHERE CustId = 'A'")).toString(),
             QStringLiteral("杭州"));
    QCOMPARE(other.scalar(QStringLiteral("SELECT Address FROM tblCustomers WHERE CustId = 'A'")).toString(),
             QStringLiteral("新地址"));
}

// Saving through the close question meets the same refusal: the editor stays, with the text.
void TestConcurrentWindows::closeQuestionKeepsEditorOpen()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedCustomer();
    Session::setCurrentUserId(QStringLiteral("Admin"));
    CurrentRights::instance().refresh();
    ScriptedPrompter prompter;
    OtherWorkstation other;
    Customers w;
    QVERIFY(w.controller->list()->commands()->run(QStringLiteral("修改")));
    w.type(QStringLiteral("City"), QStringLiteral("杭州"));
    other.exec(QStringLiteral("UPDATE tblCustomers SET Address = '新地址' WHERE CustId = 'A'"));
    prompter.answer(QMessageBox::Yes); // save it
    prompter.answer(QMessageBox::No);  // do not read it again
    // 关闭 with a pending change asks the unsaved-data question first. The queued Yes saves, the
    // save meets the conflict, and the queued No declines the reload, so both answers are used in
    // order.
    w.controller->editor()->commands()->run(QStringLiteral("关闭"));
    QCOMPARE(prompter.messages().size(), 2);
    QCOMPARE(prompter.messages().at(0).text, QStringLiteral("客户资料数据尚未保存，保存吗？"));
    QVERIFY(prompter.messages().at(1).text.startsWith(QStringLiteral("该记录已被其他用户修改，请刷新后再修改。")));
    // The editor panel is still visible, so the close stopped after the refused save.
    QVERIFY(w.controller->editor()->contentPanel()->isVisible());
    QCOMPARE(w.records()->state(), RecordSet::State::Edit);
    QCOMPARE(w.shown(QStringLiteral("City")), QStringLiteral("杭州"));
    QVERIFY(other.scalar(QStringLiteral("SELECT City FROM tblCustomers WHERE CustId = 'A'")).toString().isEmpty());
}

QTEST_MAIN(TestConcurrentWindows)
#include "tst_concurrentwindows.moc"
