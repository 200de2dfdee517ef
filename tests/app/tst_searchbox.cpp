// QXR_BOTH_ENGINES
#include "TestEnv.h"

#include "Prompter.h"
#include "contacts/ContactWindows.h"
#include "contacts/LinkmanList.h"
#include "customers/CustomerController.h"
#include "customers/TfrmCustomerNew.h"
#include "customers/TfrmCustomers.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "main/MainWindow.h"
#include "search/SearchBox.h"
#include "search/SearchOpener.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QtTest>

namespace {

// Thin wrapper so the seeding helpers can pass named parameters in one call; the query it returns
// is dropped.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

// Collects the Operate column of every log row in LogID order, so a test can compare exactly which
// entries an open wrote and in what order.
QStringList logLines()
{
    QStringList out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// "op" with these codes; modify: whether the codes carry the Modify flag.
void becomeUser(const QStringList &codes, bool admin, bool modify = true)
{
    // Booleans go through the dialect's toDb and the column names Insert, Modify, Delete, Query
    // and Print through ident, because each engine stores and quotes these in its own way.
    const SqlDialect &d = Database::dialect();
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES ('op', '操作员', :s)"),
         {{"s", d.toDb(admin, ColType::Bool)}});
    // Insert, Delete, Query and Print all bind :b, which is always true, and only Modify binds :m;
    // so modify=false gives a right that opens a list but, as withoutModifyTheListStaysOnTheRecord
    // shows, does not move on to the editor.
    const QString insert = QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, %2, %3, %4, %5) "
                                          "VALUES ('op', :r, :b, :m, :b, :b, :b)")
                               .arg(d.ident("Insert"), d.ident("Modify"), d.ident("Delete"), d.ident("Query"),
                                    d.ident("Print"));
    for (const QString &c : codes)
        exec(insert, {{"r", c}, {"b", d.toDb(true, ColType::Bool)}, {"m", d.toDb(modify, ColType::Bool)}});
    // The refresh comes after the user id is set and the rows exist, so it reads the rights just
    // inserted for "op".
    Session::setCurrentUserId(QStringLiteral("op"));
    CurrentRights::instance().refresh();
}

void seed()
{
    // Both customers contain 北京, but only C001 belongs to "op", which is what separates the
    // administrator row from the ordinary one in resultsFollowRightsAndOwner; C001's telephone
    // holds the digits 62345 that the first test searches for.
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, Telephone, SUser) VALUES "
                        "('C001', '北京测试有限公司', '010-62345678', 'op'), "
                        "('C002', '北京另一家公司', '010-99990000', 'other')"));
    // The contact belongs to C001 and is found in the first test by the start of its mobile
    // number.
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, Mobile, SUser) VALUES "
                        "('L001', 'C001', '北京联系人', '13812345678', 'op')"));
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, SUser) VALUES "
                        "('O001', '北京测试项目', 'C001', 'op')"));
}

// Looked up by object name, so it is null unless the main window named its SearchBox this way; the
// first test checks for that.
SearchBox *searchBox(TfrmMain &main) { return main.findChild<SearchBox *>(QStringLiteral("SearchBox")); }

// The rows of the result list as shown: group headers as they are, hits as "  code".
QStringList shown(SearchBox *box)
{
    QStringList out;
    for (int i = 0; i < box->results()->count(); ++i) {
        QListWidgetItem *item = box->results()->item(i);
        // Hits carry their record code in UserRole+1 and headers carry none; e.g. the header 客户
        // stays as it is, while the hit for C001 becomes "  C001".
        const QString code = item->data(Qt::UserRole + 1).toString();
        out << (code.isEmpty() ? item->text() : QStringLiteral("  ") + code);
    }
    return out;
}

// Latin letters and digits as keys, Chinese as an input method commits it.
void typeText(QLineEdit *input, const QString &text)
{
    // A single character at or above 0x80 sends the whole text as one commit, the way an input
    // method hands over finished Chinese, instead of key by key.
    bool latin = true;
    for (QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin) {
        QTest::keyClicks(input, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(input, &commit);
}

void type(SearchBox *box, const QString &text)
{
    // Cleared first so each search starts from an empty box and not from what the last step left
    // there.
    box->input()->clear();
    typeText(box->input(), text);
    // Typing waits for the pause before it searches.
    QVERIFY(!box->results()->isVisible());
    QTRY_VERIFY(box->results()->isVisible());
}

} // namespace

class TestSearchBox : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function, so no user or rights set by one test reach the next.
    void init() { Session::reset(); }
    void ctrlFTypingAndEnterOpenTheEditor();
    void resultsFollowRightsAndOwner_data();
    void resultsFollowRightsAndOwner();
    void withoutModifyTheListStaysOnTheRecord();
    void recordGoneMeanwhile();
};

void TestSearchBox::ctrlFTypingAndEnterOpenTheEditor()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // An administrator with all five codes, so no kind of hit is filtered out in this test.
    becomeUser({"301", "302", "303", "304", "305"}, true);
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    SearchBox *box = searchBox(main);
    QVERIFY(box);
    QCOMPARE(box->input()->placeholderText(), SearchBox::placeholder());

    // Ctrl+F belongs to nothing else in the main window.
    main.activateWindow();
    main.setFocus();
    // The key goes to the main window, not to the box; the shortcut itself has to move focus into
    // the input.
    QTest::keyClick(&main, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(box->input()->hasFocus());

    type(box, QStringLiteral("bjcs"));
    // Each kind is a header followed by its hits, and the first hit, not the header, becomes
    // current.
    QCOMPARE(shown(box), (QStringList{"客户", "  C001", "业务", "  O001"}));
    QCOMPARE(box->results()->currentItem()->data(Qt::UserRole + 1).toString(), QStringLiteral("C001"));
    // Headers are skipped by the keys; the list wraps round.
    QTest::keyClick(box->input(), Qt::Key_Down);
    QCOMPARE(box->results()->currentItem()->data(Qt::UserRole + 1).toString(), QStringLiteral("O001"));
    // From O001, the last hit, Down goes back to C001 and passes over the 客户 header.
    QTest::keyClick(box->input(), Qt::Key_Down);
    QCOMPARE(box->results()->currentItem()->data(Qt::UserRole + 1).toString(), QStringLiteral("C001"));
    // Escape only hides the list; focus stays in the input so the user can go on typing.
    QTest::keyClick(box->input(), Qt::Key_Escape);
    QVERIFY(!box->results()->isVisible());
    QVERIFY(box->input()->hasFocus());

    // Enter right after typing does not wait for the pause.
    Sql::exec(QStringLiteral("DELETE FROM tblLog"));
    box->input()->clear();
    QTest::keyClicks(box->input(), QStringLiteral("62345"));
    QTest::keyClick(box->input(), Qt::Key_Return);
    CustomerController &customers = CustomerController::of(main);
    // Polled, because the editor may appear only after events have been processed.
    QTRY_VERIFY(customers.editor()->contentPanel()->isVisibleTo(&main));
    RecordSet *rs = customers.list()->records();
    QVERIFY(rs->isEditing());
    QCOMPARE(rs->value(QStringLiteral("CustId")).toString(), QStringLiteral("C001"));
    // The open writes two lines: the customer screen first, then its modify entry.
    QCOMPARE(logLines(), (QStringList{"客户业务管理-客户资料", "客户业务管理-客户资料-修改"}));
    QVERIFY(!box->results()->isVisible());
    // Ends the edit before the contact search opens another record.
    rs->cancel();

    // A contact by its mobile number opens the contact editor.
    type(box, QStringLiteral("1381234"));
    QCOMPARE(shown(box), (QStringList{"联系人", "  L001"}));
    // The keypad Enter works the same as Return.
    QTest::keyClick(box->input(), Qt::Key_Enter);
    ContactWindows &contacts = ContactWindows::of(main);
    QTRY_VERIFY(contacts.list()->contacts()->isEditing());
    QCOMPARE(contacts.list()->contacts()->value(QStringLiteral("LinkmanID")).toString(), QStringLiteral("L001"));
    contacts.list()->contacts()->cancel();

    type(box, QStringLiteral("广州"));
    // With no match, the list holds one row that has no code, so shown() returns its text.
    QCOMPARE(shown(box), QStringList{SearchBox::nothingFound()});
    QTest::keyClick(box->input(), Qt::Key_Return); // nothing to open
    // The list stays up, because Enter found nothing to open.
    QVERIFY(box->results()->isVisible());
}

// 北京 matches every seeded row, so the rows differ only by rights and owner: C002 belongs to
// "other" and shows only for the administrator, and without 304 the 业务 group disappears.
void TestSearchBox::resultsFollowRightsAndOwner_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("administrator: every kind, every owner")
        << QStringList{"301", "302", "304"} << true
        << QStringList{"客户", "  C001", "  C002", "联系人", "  L001", "业务", "  O001"};
    QTest::newRow("ordinary user: his own rows")
        << QStringList{"301", "302", "304"} << false
        << QStringList{"客户", "  C001", "联系人", "  L001", "业务", "  O001"};
    QTest::newRow("no operation right: no operations")
        << QStringList{"301", "302"} << false << QStringList{"客户", "  C001", "联系人", "  L001"};
}

void TestSearchBox::resultsFollowRightsAndOwner()
{
    QFETCH(QStringList, codes);
    QFETCH(bool, admin);
    QFETCH(QStringList, rows);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    becomeUser(codes, admin);
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    SearchBox *box = searchBox(main);
    box->input()->setText(QStringLiteral("北京"));
    // searchNow skips the typing pause, so the comparison can follow at once without QTRY.
    box->searchNow();
    QCOMPARE(shown(box), rows);
}

void TestSearchBox::withoutModifyTheListStaysOnTheRecord()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // Gives the customer list a second row, so finding the list on C001 shows that the opener
    // moved to that record.
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('A000', '甲', 'op')"));
    // One right, no administrator, and Modify switched off.
    becomeUser({"301"}, false, false);
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    // open returns true because the record was found, even though the editor stays closed.
    QVERIFY(SearchOpener::open(main, SearchIndex::Kind::Customer, QStringLiteral("C001")));
    CustomerController &customers = CustomerController::of(main);
    QVERIFY(customers.list()->contentPanel()->isVisibleTo(&main));
    QVERIFY(!customers.editor()->contentPanel()->isVisibleTo(&main));
    QCOMPARE(customers.list()->records()->value(QStringLiteral("CustId")).toString(), QStringLiteral("C001"));
    QVERIFY(!customers.list()->records()->isEditing());
    // A kind whose list the user may not open opens nothing and logs nothing.
    const int lines = logLines().size();
    // Without 304 the operation kind returns false, and the log length below shows it wrote
    // nothing.
    QVERIFY(!SearchOpener::open(main, SearchIndex::Kind::Operation, QStringLiteral("O001")));
    QCOMPARE(logLines().size(), lines);
}

void TestSearchBox::recordGoneMeanwhile()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    becomeUser({"301"}, true);
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    SearchBox *box = searchBox(main);
    box->input()->setText(QStringLiteral("北京测试"));
    // Searched at once so the hit is current before the row is deleted.
    box->searchNow();
    QCOMPARE(shown(box), (QStringList{"客户", "  C001"}));
    // Another workstation deletes it before Enter.
    exec(QStringLiteral("DELETE FROM tblCustomers WHERE CustId = 'C001'"));
    // Return opens the current hit C001, which no longer exists; the opener reports this in the
    // status bar and leaves the editor hidden.
    QTest::keyClick(box->input(), Qt::Key_Return);
    QCOMPARE(main.statusBar()->currentMessage(), SearchOpener::notFoundMessage());
    QVERIFY(!CustomerController::of(main).editor()->contentPanel()->isVisibleTo(&main));
}

QTEST_MAIN(TestSearchBox)
#include "tst_searchbox.moc"
