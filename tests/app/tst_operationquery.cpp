// QXR_BOTH_ENGINES
// The operation query: one condition narrows the shared operation cursor under the owner rule;
// the user's text is matched literally (quotes, % and _ included).
#include "TestEnv.h"

#include "Prompter.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "operations/OperateList.h"
#include "operations/OperateQuery.h"
#include "operations/OperationQuery.h"
#include "operations/OperationRules.h"
#include "security/CurrentRights.h"
#include "security/OwnerFilter.h"
#include "session/Session.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Runs one statement and drops the returned query; named placeholders such as :u are bound from
// params.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

void addUser(const QString &id)
{
    // Insert and Delete are SQL keywords, so the dialect quotes those two column names in the form
    // each engine accepts.
    const SqlDialect &d = Database::dialect();
    // The :u placeholder fills both UserID and UserName. Sys is false, so the user is an ordinary,
    // non-administrator user.
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), false}});
    // Grants every flag on right '304' through the single :t value. This is the only grant here,
    // so these users pass the rights check on the operation list.
    exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, Modify, %2, Query, Print) "
                        "VALUES (:u, '304', :t, :t, :t, :t, :t)")
             .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Delete"))),
         {{QStringLiteral("u"), id}, {QStringLiteral("t"), true}});
}

// The salesperson code goes to OperaterID and the owner to SUser. The owner rule and the
// salesperson condition both read these two columns.
void addOperation(const QString &id, const QString &title, const QString &cust, const QString &salesperson,
                  const QString &owner)
{
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, OperaterID, SUser) "
                        "VALUES (:i, :t, :c, :o, :s)"),
         {{QStringLiteral("i"), id}, {QStringLiteral("t"), title}, {QStringLiteral("c"), cust},
          {QStringLiteral("o"), salesperson}, {QStringLiteral("s"), owner}});
}

// u1 owns O1, A%1 and A_1; u2 owns O2 and AB1 (whose code "A_1" would match as a wildcard).
// C2 is u2's customer. A%1's title holds a quote.
void seed()
{
    // C1 belongs to u1 and C2 to u2. So u1 owns no operation of C2, and the customer-code row for
    // u1 comes back empty.
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('C1', '东方贸易', 'u1'), ('C2', '西山公司', 'u2')"));
    addUser(QStringLiteral("u1"));
    addUser(QStringLiteral("u2"));
    addOperation(QStringLiteral("O1"), QStringLiteral("一号业务"), QStringLiteral("C1"), QStringLiteral("S1"), QStringLiteral("u1"));
    addOperation(QStringLiteral("O2"), QStringLiteral("二号业务"), QStringLiteral("C2"), QStringLiteral("S2"), QStringLiteral("u2"));
    // The percent sign in this code and the quote in its title are what the literal-matching rows
    // search for.
    addOperation(QStringLiteral("A%1"), QStringLiteral("全额'首付"), QStringLiteral("C1"), QStringLiteral("S1"), QStringLiteral("u1"));
    addOperation(QStringLiteral("A_1"), QStringLiteral("尾款"), QStringLiteral("C1"), QStringLiteral("S2"), QStringLiteral("u1"));
    // AB1 is also listed under salesperson S1, so that condition's admin row returns three codes.
    addOperation(QStringLiteral("AB1"), QStringLiteral("测试"), QStringLiteral("C2"), QStringLiteral("S1"), QStringLiteral("u2"));
}

// Switches the session user and reloads the cached rights together, so the next prepareList or
// confirm works as the new user.
void logIn(const QString &user)
{
    Session::setCurrentUserId(user);
    CurrentRights::instance().refresh();
}

// Sorted: the engines order "%", "_" and letters differently.
QStringList codes(const RecordSet *rs)
{
    // Reads only the rows the cursor currently holds, so the result reflects whatever filter the
    // query window left on it.
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->value(r, QStringLiteral("OperateID")).toString();
    out.sort();
    return out;
}

// Ordered by LogID, so a slice taken from an earlier size holds the newly written lines in the
// order they were written.
QStringList logLines()
{
    QStringList out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Picks the condition by its shown text, then types the text. The order matters because every
// change of condition empties the input.
void choose(TfrmOperateQuery1 &query, const QString &condition, const QString &text)
{
    const int i = query.conditionBox()->findText(condition);
    // A failure records the condition text and returns from this helper only; the calling test
    // keeps running.
    QVERIFY2(i >= 0, qPrintable(condition));
    query.conditionBox()->setCurrentIndex(i);
    // insert() adds text at the cursor. On the input just emptied by the condition change, this is
    // the same as typing the whole value.
    query.textInput()->insert(text);
}

// Takes the list by value, so the caller's expected list is left unsorted.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// In the order codes() gives.
const QStringList kAll{QStringLiteral("A%1"), QStringLiteral("AB1"), QStringLiteral("A_1"), QStringLiteral("O1"),
                       QStringLiteral("O2")};
// The three operations u1 owns, already in sorted order.
const QStringList kU1{QStringLiteral("A%1"), QStringLiteral("A_1"), QStringLiteral("O1")};

} // namespace

// Every test function builds its own TestEnv and seeds it. No rows or cursor filters carry over
// between test functions.
class TestOperationQuery : public QObject
{
    Q_OBJECT
private slots:
    void conditions_data();
    void conditions();
    void emptyTextKeepsWindowOpen_data();
    void emptyTextKeepsWindowOpen();
    void allOperationsRestoresWhatTheUserMaySee();
    void administratorFlagReadOnEveryConfirm();
    void inputFollowsTheCondition();
    void listCommandOpensTheWindowAndKeepsTheResult();
};

void TestOperationQuery::conditions_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    const QString admin = QStringLiteral("Admin");
    const QString u1 = QStringLiteral("u1");
    QTest::newRow("admin, all") << admin << QStringLiteral("所有业务") << QString() << kAll;
    QTest::newRow("ordinary, all: his own") << u1 << QStringLiteral("所有业务") << QString() << kU1;
    // "1" occurs in every code except O2, so four rows match.
    QTest::newRow("code contains") << admin << QStringLiteral("业务代码") << QStringLiteral("1")
                                   << QStringList{QStringLiteral("A%1"), QStringLiteral("A_1"), QStringLiteral("AB1"),
                                                  QStringLiteral("O1")};
    QTest::newRow("code, blanks trimmed") << admin << QStringLiteral("业务代码") << QStringLiteral("  O1  ")
                                          << QStringList{QStringLiteral("O1")};
    QTest::newRow("code, any case") << admin << QStringLiteral("业务代码") << QStringLiteral("o2")
                                    << QStringList{QStringLiteral("O2")};
    // Read as a LIKE wildcard, "%" would match all five codes. Read literally, it matches only
    // A%1.
    QTest::newRow("percent is literal") << admin << QStringLiteral("业务代码") << QStringLiteral("%")
                                        << QStringList{QStringLiteral("A%1")};
    // Read as a wildcard, "A_" would also match A%1 and AB1. Read literally, it matches only A_1.
    QTest::newRow("underscore is literal") << admin << QStringLiteral("业务代码") << QStringLiteral("A_")
                                           << QStringList{QStringLiteral("A_1")};
    // No seeded code holds a backslash, so a literal match finds nothing.
    QTest::newRow("backslash is literal") << admin << QStringLiteral("业务代码") << QStringLiteral("\\")
                                          << QStringList();
    QTest::newRow("quote is literal") << admin << QStringLiteral("业务标题") << QStringLiteral("'")
                                      << QStringList{QStringLiteral("A%1")};
    QTest::newRow("quote and more") << admin << QStringLiteral("业务标题") << QStringLiteral("额'首")
                                    << QStringList{QStringLiteral("A%1")};
    // Only 一号业务 and 二号业务 contain 业务, which gives O1 and O2.
    QTest::newRow("title contains") << admin << QStringLiteral("业务标题") << QStringLiteral("业务")
                                    << QStringList{QStringLiteral("O1"), QStringLiteral("O2")};
    QTest::newRow("customer code") << admin << QStringLiteral("客户代码") << QStringLiteral("C2")
                                   << QStringList{QStringLiteral("AB1"), QStringLiteral("O2")};
    QTest::newRow("ordinary, another user's customer") << u1 << QStringLiteral("客户代码") << QStringLiteral("C2")
                                                       << QStringList();
    // S1 is the salesperson of O1, A%1 and AB1. In the next row u1 loses AB1, which u2 owns.
    QTest::newRow("salesperson code") << admin << QStringLiteral("业务员代码") << QStringLiteral("S1")
                                      << QStringList{QStringLiteral("A%1"), QStringLiteral("AB1"), QStringLiteral("O1")};
    QTest::newRow("ordinary, salesperson code") << u1 << QStringLiteral("业务员代码") << QStringLiteral("S1")
                                                << QStringList{QStringLiteral("A%1"), QStringLiteral("O1")};
    // Both O1 and O2 contain "O", but the owner rule leaves u1 only O1.
    QTest::newRow("ordinary, code: his own only") << u1 << QStringLiteral("业务代码") << QStringLiteral("O")
                                                  << QStringList{QStringLiteral("O1")};
    // Blank text passes the empty-text check and, once trimmed, matches every code. Compare the
    // truly empty text in emptyTextKeepsWindowOpen, which only warns.
    QTest::newRow("blanks only: every code") << admin << QStringLiteral("业务代码") << QStringLiteral("   ") << kAll;
    QTest::newRow("no match") << admin << QStringLiteral("业务标题") << QStringLiteral("没有") << QStringList();
}

// "确定" narrows the list's cursor and closes, also when nothing matches.
void TestOperationQuery::conditions()
{
    QFETCH(QString, user);
    QFETCH(QString, condition);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(user);
    // The prompter is created before anything can prompt, so every message box shown from here on
    // is recorded instead of blocking.
    ScriptedPrompter prompter;
    // The window is given this same cursor, so whatever it narrows can be read straight back from
    // ops.
    RecordSet *ops = OperationRules::prepareList();
    // The count is taken after prepareList, so any line written while preparing the list is not
    // blamed on the window.
    const int logsBefore = logLines().size();
    TfrmOperateQuery1 query(ops);
    choose(query, condition, text);
    // Clicks the real OK button rather than calling confirm(), so the button's connection is
    // covered too.
    QTest::mouseClick(query.okButton(), Qt::LeftButton);
    QCOMPARE(prompter.texts(), QStringList());
    QCOMPARE(query.result(), int(QDialog::Accepted));
    // codes() sorts, so the data rows may list the expected codes in any order.
    QCOMPARE(codes(ops), sorted(expected));
    QCOMPARE(logLines().size(), logsBefore); // the window itself writes no log line
}

void TestOperationQuery::emptyTextKeepsWindowOpen_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("focusOnInput");
    QTest::newRow("admin, code") << QStringLiteral("Admin") << QStringLiteral("业务代码") << true;
    QTest::newRow("admin, salesperson") << QStringLiteral("Admin") << QStringLiteral("业务员代码") << true;
    // For an ordinary user the focus is expected to stay off the input after the warning.
    QTest::newRow("ordinary, title") << QStringLiteral("u1") << QStringLiteral("业务标题") << false;
    QTest::newRow("ordinary, customer") << QStringLiteral("u1") << QStringLiteral("客户代码") << false;
}

// A condition without text: "请输入查询条件!" and no change; an administrator's focus goes to the
// input.
void TestOperationQuery::emptyTextKeepsWindowOpen()
{
    QFETCH(QString, user);
    QFETCH(QString, condition);
    QFETCH(bool, focusOnInput);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(user);
    ScriptedPrompter prompter;
    RecordSet *ops = OperationRules::prepareList();
    const QStringList before = codes(ops);
    // The filter text is saved as well as the codes, so an unchanged row set with a rewritten
    // filter would still fail.
    const QString filterBefore = ops->filter();
    TfrmOperateQuery1 query(ops);
    choose(query, condition, QString());
    // confirm() is called directly; the dialog is never shown.
    query.confirm();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("请输入查询条件!")});
    QCOMPARE(prompter.messages().first().title, QStringLiteral("系统提示"));
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Warning);
    // Rejected is the dialog's result when it was never closed, so this shows the warning kept it
    // open.
    QCOMPARE(query.result(), int(QDialog::Rejected)); // not closed by "确定"
    QCOMPARE(codes(ops), before);
    QCOMPARE(ops->filter(), filterBefore);
    QCOMPARE(query.focusWidget() == query.textInput(), focusOnInput);
}

// "所有业务" after a query gives back the whole list the user may see, with the very filter the
// list's own command sets.
void TestOperationQuery::allOperationsRestoresWhatTheUserMaySee()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    // Runs both an ordinary user and an administrator through one seeded database; each pass
    // prepares its own full list.
    for (const QString &user : {QStringLiteral("u1"), QStringLiteral("Admin")}) {
        logIn(user);
        RecordSet *ops = OperationRules::prepareList();
        const QStringList full = codes(ops);
        const QString fullFilter = ops->filter();
        TfrmOperateQuery1 narrow(ops);
        choose(narrow, QStringLiteral("业务代码"), QStringLiteral("A_"));
        narrow.confirm();
        // A_1 is owned by u1, so this narrowing gives the same single row for both users.
        QCOMPARE(codes(ops), QStringList{QStringLiteral("A_1")});

        TfrmOperateQuery1 all(ops);
        // The new window opens on 所有业务 with the input disabled, so no text is needed.
        all.confirm(); // starts at "所有业务"
        QCOMPARE(all.result(), int(QDialog::Accepted));
        QCOMPARE(codes(ops), full);
        QCOMPARE(ops->filter(), fullFilter);
        // The restored filter and its bound parameters must equal what the owner-rule helper
        // builds for this user and administrator flag.
        const OwnerFilter owner = ListRowOwnerFilter(user, user == u"Admin");
        QCOMPARE(ops->filter(), owner.where);
        QCOMPARE(ops->filterParams(), owner.params);
    }
    // Admin is still logged in after the loop, so a fresh list holds all five codes.
    QCOMPARE(codes(OperationRules::prepareList()), kAll);
    QCOMPARE(prompter.texts(), QStringList());
}

// The administrator flag is read on every "确定", not when the window opened.
void TestOperationQuery::administratorFlagReadOnEveryConfirm()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    logIn(QStringLiteral("u1"));
    RecordSet *ops = OperationRules::prepareList();
    TfrmOperateQuery1 query(ops);
    choose(query, QStringLiteral("客户代码"), QStringLiteral("C2"));
    query.confirm();
    // u1 owns neither operation of customer C2, so the owner rule leaves nothing.
    QCOMPARE(codes(ops), QStringList());

    // Only the table is changed; logIn and the rights refresh are not called again. The new flag
    // takes effect only if confirm reads it anew.
    exec(QStringLiteral("UPDATE tblUser SET Sys = :s WHERE UserID = 'u1'"), {{QStringLiteral("s"), true}});
    query.confirm();
    // As administrator, u1 now sees both of C2's operations, O2 and AB1.
    QCOMPARE(codes(ops), (QStringList{QStringLiteral("AB1"), QStringLiteral("O2")}));

    exec(QStringLiteral("UPDATE tblUser SET Sys = :s WHERE UserID = 'u1'"), {{QStringLiteral("s"), false}});
    // Index 0 is 所有业务, so the second confirm restores u1's owned rows.
    query.conditionBox()->setCurrentIndex(0);
    query.confirm();
    QCOMPARE(codes(ops), kU1);
    QCOMPARE(prompter.texts(), QStringList());
}

// The pick list and its order; the input is enabled only for a condition and emptied on every
// change; "取消" changes nothing.
void TestOperationQuery::inputFollowsTheCondition()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    RecordSet *ops = OperationRules::prepareList();
    TfrmOperateQuery1 query(ops);
    QCOMPARE(query.windowTitle(), QStringLiteral("业务查询"));
    QStringList items;
    for (int i = 0; i < query.conditionBox()->count(); ++i)
        items << query.conditionBox()->itemText(i);
    // The conditions must appear in exactly this order; the other tests pick them by text, but
    // index 0 is assumed to be 所有业务.
    QCOMPARE(items, (QStringList{QStringLiteral("所有业务"), QStringLiteral("业务代码"), QStringLiteral("业务标题"),
                                 QStringLiteral("客户代码"), QStringLiteral("业务员代码")}));
    QCOMPARE(query.conditionBox()->currentText(), QStringLiteral("所有业务"));
    // The focus is expected on the condition box when the window opens.
    QCOMPARE(query.focusWidget(), static_cast<QWidget *>(query.conditionBox()));
    QVERIFY(!query.textInput()->isEnabled());

    choose(query, QStringLiteral("业务代码"), QStringLiteral("O1"));
    QVERIFY(query.textInput()->isEnabled());
    // Switching between two text conditions still empties the input, even though it stays enabled.
    query.conditionBox()->setCurrentIndex(query.conditionBox()->findText(QStringLiteral("客户代码")));
    QVERIFY(query.textInput()->isEnabled());
    QCOMPARE(query.textInput()->text(), QString());
    query.textInput()->insert(QStringLiteral("C1"));
    query.conditionBox()->setCurrentIndex(0);
    QVERIFY(!query.textInput()->isEnabled());
    QCOMPARE(query.textInput()->text(), QString());

    choose(query, QStringLiteral("业务代码"), QStringLiteral("O1"));
    // Scans every push button and keeps the last one whose text is 取消.
    QPushButton *cancelButton = nullptr;
    for (QPushButton *b : query.findChildren<QPushButton *>())
        if (b->text() == u"取消")
            cancelButton = b;
    QVERIFY(cancelButton);
    QTest::mouseClick(cancelButton, Qt::LeftButton);
    QCOMPARE(query.result(), int(QDialog::Rejected));
    // The cursor still holds all five codes, because no confirm ever ran.
    QCOMPARE(codes(ops), kAll);
    QCOMPARE(prompter.texts(), QStringList());
}

// The list's "查询" logs its line and shows the window modally; the result stays in the list
// through "刷新" until the list is opened again.
void TestOperationQuery::listCommandOpensTheWindowAndKeepsTheResult()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    RecordSet *ops = OperationRules::prepareList();
    TfrmOperates list;
    // 查询 starts disabled because queryRequested has no receiver yet.
    QVERIFY(!list.commands()->isEnabled(QStringLiteral("查询")));
    // The receiver opens the query window for the list. Until updateEnabled runs, the command
    // state does not reflect this connection.
    connect(&list, &TfrmOperates::queryRequested, &list, [&list] { TfrmOperateQuery1::open(&list); });
    list.commands()->updateEnabled();
    QVERIFY(list.commands()->isEnabled(QStringLiteral("查询")));

    bool seen = false;
    // The zero-delay timer fires inside the modal dialog's own event loop, so it can drive the
    // dialog that run() is waiting on.
    QTimer::singleShot(0, [&seen] {
        auto *query = qobject_cast<TfrmOperateQuery1 *>(QApplication::activeModalWidget());
        // If the active modal widget is not the query window, seen stays false and the check after
        // run() fails.
        if (!query)
            return;
        seen = true;
        choose(*query, QStringLiteral("业务员代码"), QStringLiteral("S2"));
        // click() ends the modal loop, so run() below can return.
        query->okButton()->click();
    });
    const int logsBefore = logLines().size();
    QVERIFY(list.commands()->run(QStringLiteral("查询")));
    QVERIFY(seen);
    QCOMPARE(logLines().mid(logsBefore), QStringList{QStringLiteral("客户业务管理-业务资料-查询")});
    // Salesperson S2 is on O2 and A_1; the owner rule keeps only u1's A_1.
    QCOMPARE(codes(list.operations()), QStringList{QStringLiteral("A_1")});
    // The list works on the same shared cursor that prepareList returned.
    QCOMPARE(list.operations(), ops);

    QVERIFY(list.commands()->run(QStringLiteral("刷新")));
    QCOMPARE(codes(ops), QStringList{QStringLiteral("A_1")});
    // Opening the list again through prepareList drops the query and gives back u1's three rows.
    QCOMPARE(codes(OperationRules::prepareList()), kU1);
    QCOMPARE(prompter.texts(), QStringList());
}

QTEST_MAIN(TestOperationQuery)
#include "tst_operationquery.moc"
