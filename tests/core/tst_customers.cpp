// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "customers/CustomerLinks.h"
#include "customers/CustomerLists.h"
#include "customers/CustomerQuery.h"
#include "customers/CustomerRules.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "maintenance/FileArea.h"
#include "session/Session.h"

#include <QtTest>

namespace {

// Shorthand for the DataModule singleton that every dataset lookup below goes through.
DataModule &dm() { return DataModule::instance(); }

// Seeding goes through bound parameters, so quotes and backslashes in codes such as O'Brien or C\5
// are stored as typed.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

// The sys flag is what currentUserIsAdministrator and the list rules read; Boss is the only
// administrator seeded.
void addUser(const QString &id, bool sys)
{
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), sys}});
}

// The extra map adds both a column and its value; the column names come from this test, only the
// values are bound.
void addCustomer(const QString &id, const QString &name, const QString &owner, const QVariantMap &more = {})
{
    QStringList cols{QStringLiteral("CustId"), QStringLiteral("CustName"), QStringLiteral("SUser")};
    QVariantMap p{{QStringLiteral("CustId"), id}, {QStringLiteral("CustName"), name},
                  {QStringLiteral("SUser"), owner.isNull() ? QVariant() : QVariant(owner)}};
    // QVariantMap iterates in key order, so {OperaterID, Address} is appended as Address then
    // OperaterID; the markers are built from the same list, so columns and values stay paired.
    for (auto it = more.cbegin(); it != more.cend(); ++it) {
        cols << it.key();
        p.insert(it.key(), it.value());
    }
    QStringList marks;
    for (const QString &c : cols)
        marks << QLatin1Char(':') + c;
    // With the default map this becomes INSERT INTO tblCustomers (CustId,CustName,SUser) VALUES
    // (:CustId,:CustName,:SUser).
    exec(QStringLiteral("INSERT INTO tblCustomers (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')), p);
}

QStringList ids(RecordSet *rs)
{
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->value(r, QStringLiteral("CustId")).toString();
    // Sorting makes the result independent of dataset order: "C6" comes before "C\5" because '6'
    // sorts below the backslash, and "O'Brien" comes last, matching the all list in query_data.
    out.sort();
    return out;
}

// Customers whose names and codes carry the characters a pattern or a statement could misread.
void seedQueryCustomers()
{
    addUser(QStringLiteral("U1"), false);
    addUser(QStringLiteral("U2"), false);
    addUser(QStringLiteral("Boss"), true);
    // Only S10 is entered as a salesperson, while C2 refers to S1, so the salesperson rows test
    // matching on the code stored with the customer.
    exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name) VALUES ('S10', '李四')"));
    // C1's name holds the only real percent sign, the target of the percent rows.
    addCustomer(QStringLiteral("C1"), QStringLiteral("百分之100%公司"), QStringLiteral("U1"),
                {{QStringLiteral("OperaterID"), QStringLiteral("S10")}, {QStringLiteral("Address"), QStringLiteral("北京")}});
    // "A_B" and "AxB" differ only where an underscore wildcard would match any character.
    addCustomer(QStringLiteral("C2"), QStringLiteral("A_B贸易"), QStringLiteral("U1"),
                {{QStringLiteral("OperaterID"), QStringLiteral("S1")}, {QStringLiteral("Address"), QStringLiteral("上海")}});
    addCustomer(QStringLiteral("C3"), QStringLiteral("AxB贸易"), QStringLiteral("U2"),
                {{QStringLiteral("Telephone"), QStringLiteral("010-1234")}});
    // The quote sits in both code and name; VocationID is an empty string, not null, which the
    // spaces-equals row depends on.
    addCustomer(QStringLiteral("O'Brien"), QStringLiteral("奥布莱恩's"), QStringLiteral("U1"),
                {{QStringLiteral("VocationID"), QStringLiteral("")}});
    // A backslash in the code checks that it is matched as a plain character.
    addCustomer(QStringLiteral("C\\5"), QStringLiteral("反斜杠\\公司"), QStringLiteral("U2"));
    addCustomer(QStringLiteral("C6"), QStringLiteral("无主公司"), QString());
}

} // namespace

class TestCustomers : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test row, so a current user set by an earlier row never carries over.
    void init() { Session::reset(); }

    void deleteChecks_data();
    void deleteChecks();
    void duplicateCheck_data();
    void duplicateCheck();
    void query_data();
    void query();
    void queryNeedsText_data();
    void queryNeedsText();
    void ownerFilterSurvivesRefreshAndQueries();
    void pickerKeepsAdministratorsFilter();
    void addInfoCreatedOnModify();
    void tabDeleteChecks();
    void pickFillsTheNamedField();
    void links_data();
    void links();
};

void TestCustomers::deleteChecks_data()
{
    QTest::addColumn<QStringList>("rows");   // dependent rows inserted for customer "K" (or another)
    QTest::addColumn<QString>("expected");
    // With no dependent rows the refusal text is empty, which means the delete may go ahead.
    QTest::newRow("nothing refers") << QStringList() << QString();
    QTest::newRow("contact") << QStringList{QStringLiteral("linkman")} << QStringLiteral("对不起，该客户有联系人资料，不能删除！");
    QTest::newRow("own operation") << QStringList{QStringLiteral("operation")} << QStringLiteral("对不起，该客户有业务资料，不能删除！");
    // O2 belongs to K2 but names K as its linked customer, and that alone still blocks deleting K.
    QTest::newRow("linked customer only") << QStringList{QStringLiteral("linkedOperation")}
                                          << QStringLiteral("对不起，该客户有业务资料，不能删除！");
    QTest::newRow("contact record") << QStringList{QStringLiteral("state")} << QStringLiteral("对不起，该客户有客户接触信息，不能删除！");
    QTest::newRow("other data") << QStringList{QStringLiteral("addinfo")} << QStringLiteral("对不起，该客户有其他资料信息，不能删除！");
    QTest::newRow("schedule") << QStringList{QStringLiteral("plan")} << QStringLiteral("对不起，该客户有日程安排，不能删除！");
    // The plan is inserted before the contact, yet the contact message wins, so the result follows
    // the order of the checks, not of the inserted rows.
    QTest::newRow("contact and schedule: first check wins")
        << QStringList{QStringLiteral("plan"), QStringLiteral("linkman")} << QStringLiteral("对不起，该客户有联系人资料，不能删除！");
    // Likewise the contact-record message wins over the other-data one whatever order the rows
    // went in.
    QTest::newRow("state and addinfo")
        << QStringList{QStringLiteral("addinfo"), QStringLiteral("state")} << QStringLiteral("对不起，该客户有客户接触信息，不能删除！");
    // Rows tied to K2 must not block K.
    QTest::newRow("another customer's rows do not count")
        << QStringList{QStringLiteral("otherLinkman"), QStringLiteral("otherPlan")} << QString();
}

void TestCustomers::deleteChecks()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, expected);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // K2 exists so the linked-operation and other-customer rows have a second customer to refer
    // to.
    addCustomer(QStringLiteral("K"), QStringLiteral("被删客户"), QStringLiteral("Admin"));
    addCustomer(QStringLiteral("K2"), QStringLiteral("别的客户"), QStringLiteral("Admin"));
    const QVariantMap k{{QStringLiteral("c"), QStringLiteral("K")}};
    const QVariantMap k2{{QStringLiteral("c"), QStringLiteral("K2")}};
    // Each tag inserts one dependent row; keys k and k2 bind the customer code, so the same
    // statements serve K and K2.
    for (const QString &r : rows) {
        if (r == QLatin1String("linkman"))
            exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name) VALUES ('L1', :c, '张')"), k);
        else if (r == QLatin1String("otherLinkman"))
            exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name) VALUES ('L2', :c, '王')"), k2);
        else if (r == QLatin1String("operation"))
            exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID) VALUES ('O1', :c)"), k);
        else if (r == QLatin1String("linkedOperation"))
            exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, LinkCustID) VALUES ('O2', 'K2', :c)"), k);
        else if (r == QLatin1String("state"))
            exec(QStringLiteral("INSERT INTO tblCustomerState (CustID, LinkType) VALUES (:c, '电话联系')"), k);
        else if (r == QLatin1String("addinfo"))
            exec(QStringLiteral("INSERT INTO tblCustomerAddInfo (CustID, Account) VALUES (:c, '1')"), k);
        else if (r == QLatin1String("plan"))
            exec(QStringLiteral("INSERT INTO tblPlan (CustID, Memo) VALUES (:c, 'x')"), k);
        else if (r == QLatin1String("otherPlan"))
            exec(QStringLiteral("INSERT INTO tblPlan (CustID, Memo) VALUES (:c, 'x')"), k2);
    }
    QCOMPARE(CustomerRules::deleteRefusal(QStringLiteral("K")), expected);
    // The code is bound: a quote in it is just part of the code.
    QCOMPARE(CustomerRules::deleteRefusal(QStringLiteral("K' OR '1'='1")), QString());
}

void TestCustomers::duplicateCheck_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("exists");
    // The code with a quote is found as the exact seeded code.
    QTest::newRow("the customer itself") << QStringLiteral("O'Brien") << true;
    QTest::newRow("owned by someone else") << QStringLiteral("C3") << true;
    // C6 has no owner and still counts, so the check ignores ownership.
    QTest::newRow("no owner") << QStringLiteral("C6") << true;
    // C1..C6 exist, yet "C%" is not found: codes are compared as exact text.
    QTest::newRow("wildcard is no wildcard") << QStringLiteral("C%") << false;
    QTest::newRow("underscore is no wildcard") << QStringLiteral("C_") << false;
    QTest::newRow("backslash code") << QStringLiteral("C\\5") << true;
    // The quote and OR clause stay part of the code, so nothing matches.
    QTest::newRow("injection text") << QStringLiteral("x' OR '1'='1") << false;
    QTest::newRow("new code") << QStringLiteral("NEW") << false;
}

void TestCustomers::duplicateCheck()
{
    QFETCH(QString, code);
    QFETCH(bool, exists);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedQueryCustomers();
    Session::setCurrentUserId(QStringLiteral("U1")); // whoever asks, all customers count
    QCOMPARE(CustomerRules::codeExists(code), exists);
}

// Conditions are passed as their display text, the same strings CustomerQuery::build and needsText
// receive.
void TestCustomers::query_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    const QString boss = QStringLiteral("Boss"), u1 = QStringLiteral("U1"), u2 = QStringLiteral("U2");
    const QStringList all{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3"), QStringLiteral("C6"),
                          QStringLiteral("C\\5"), QStringLiteral("O'Brien")};
    QTest::newRow("admin all") << boss << QStringLiteral("所有客户") << QString() << all;
    // C6 has no owner and is left out for an ordinary user, along with U2's C3 and C\5.
    QTest::newRow("user all: own only") << u1 << QStringLiteral("所有客户") << QString()
                                        << QStringList{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("O'Brien")};
    QTest::newRow("percent literal") << boss << QStringLiteral("客户名称") << QStringLiteral("100%")
                                     << QStringList{QStringLiteral("C1")};
    // A lone "%" matches only C1, the name that really contains one; as a wildcard it would return
    // every customer.
    QTest::newRow("lone percent") << boss << QStringLiteral("客户名称") << QStringLiteral("%")
                                  << QStringList{QStringLiteral("C1")};
    // Only C2; C3's "AxB" would also match if the underscore were a wildcard.
    QTest::newRow("underscore literal") << boss << QStringLiteral("客户名称") << QStringLiteral("A_B")
                                        << QStringList{QStringLiteral("C2")};
    QTest::newRow("quote in name") << boss << QStringLiteral("客户名称") << QStringLiteral("'s")
                                   << QStringList{QStringLiteral("O'Brien")};
    QTest::newRow("quote in code") << boss << QStringLiteral("客户代码") << QStringLiteral("O'B")
                                   << QStringList{QStringLiteral("O'Brien")};
    QTest::newRow("backslash") << boss << QStringLiteral("客户代码") << QStringLiteral("\\")
                               << QStringList{QStringLiteral("C\\5")};
    // Unlike the contact query, the text is trimmed, so "  贸易 " finds both trading names.
    QTest::newRow("trimmed text") << boss << QStringLiteral("客户名称") << QStringLiteral("  贸易 ")
                                  << QStringList{QStringLiteral("C2"), QStringLiteral("C3")};
    // C3 also contains "贸易" but belongs to U2, so the owner rule still applies inside a query.
    QTest::newRow("user name query: own only") << u1 << QStringLiteral("客户名称") << QStringLiteral("贸易")
                                               << QStringList{QStringLiteral("C2")};
    QTest::newRow("other user") << u2 << QStringLiteral("客户名称") << QStringLiteral("贸易")
                                << QStringList{QStringLiteral("C3")};
    QTest::newRow("address") << boss << QStringLiteral("地址") << QStringLiteral("北")
                             << QStringList{QStringLiteral("C1")};
    QTest::newRow("telephone") << boss << QStringLiteral("电话") << QStringLiteral("1234")
                               << QStringList{QStringLiteral("C3")};
    // The salesperson code is matched whole: "S1" finds C2 but not C1's S10.
    QTest::newRow("salesperson whole code") << boss << QStringLiteral("业务员代码") << QStringLiteral("S1")
                                            << QStringList{QStringLiteral("C2")};
    QTest::newRow("salesperson part of code") << boss << QStringLiteral("业务员代码") << QStringLiteral("S")
                                              << QStringList();
    QTest::newRow("salesperson wildcard") << boss << QStringLiteral("业务员代码") << QStringLiteral("S%")
                                          << QStringList();
    // Spaces only: trimmed to nothing, "contains" matches every non-null value ...
    QTest::newRow("spaces, contains") << boss << QStringLiteral("地址") << QStringLiteral("   ")
                                      << QStringList{QStringLiteral("C1"), QStringLiteral("C2")};
    // ... and "equals" matches the empty codes only.
    QTest::newRow("spaces, equals") << boss << QStringLiteral("行业代码") << QStringLiteral("  ")
                                    << QStringList{QStringLiteral("O'Brien")};
    // The only telephone with 1234 is C3, owned by U2, so U1 gets nothing.
    QTest::newRow("no match") << u1 << QStringLiteral("电话") << QStringLiteral("1234") << QStringList();
}

void TestCustomers::query()
{
    QFETCH(QString, user);
    QFETCH(QString, condition);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedQueryCustomers();
    // The session user is set before the administrator flag is read from the database for build.
    Session::setCurrentUserId(user);
    RecordSet *customers = dm().set(QStringLiteral("tblCustomers"));
    const auto filter = CustomerQuery::build(condition, text, user, CustomerLists::currentUserIsAdministrator());
    // apply reports whether any row was found, so it must be false exactly where the expected list
    // is empty.
    QCOMPARE(CustomerQuery::apply(customers, filter), !expected.isEmpty());
    QCOMPARE(ids(customers), expected);
    // The user's text never reaches the statement.
    if (text.trimmed().size() > 1)
        QVERIFY(!customers->filter().contains(text.trimmed()));
}

void TestCustomers::queryNeedsText_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("needs");
    QTest::newRow("all customers") << QStringLiteral("所有客户") << QString() << false;
    QTest::newRow("empty") << QStringLiteral("客户名称") << QString() << true;
    // needsText does not trim, so spaces pass here even though build later trims them to nothing.
    QTest::newRow("spaces pass") << QStringLiteral("客户名称") << QStringLiteral("  ") << false;
    QTest::newRow("code condition") << QStringLiteral("业务员代码") << QString() << true;
}

// needsText is checked without a TestEnv, as it only looks at its two arguments.
void TestCustomers::queryNeedsText()
{
    QFETCH(QString, condition);
    QFETCH(QString, text);
    QFETCH(bool, needs);
    QCOMPARE(CustomerQuery::needsText(condition, text), needs);
}

void TestCustomers::ownerFilterSurvivesRefreshAndQueries()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedQueryCustomers();
    Session::setCurrentUserId(QStringLiteral("U1"));
    // The list starts under U1's owner rule: C1, C2 and O'Brien.
    RecordSet *customers = CustomerLists::prepareCustomerList();
    const QStringList own{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("O'Brien")};
    QCOMPARE(ids(customers), own);

    // A row another user saved meanwhile stays out after "刷新"; one of U1's comes in.
    addCustomer(QStringLiteral("C7"), QStringLiteral("新的"), QStringLiteral("U2"));
    addCustomer(QStringLiteral("C8"), QStringLiteral("新的"), QStringLiteral("U1"));
    // Refreshing reapplies the owner rule to fresh data: U2's new C7 stays out and U1's C8 comes
    // in.
    CustomerLists::refreshCustomerList();
    QCOMPARE(ids(customers), (QStringList{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C8"),
                                          QStringLiteral("O'Brien")}));

    // A query's result is what "刷新" keeps.
    CustomerQuery::apply(customers, CustomerQuery::build(QStringLiteral("客户名称"), QStringLiteral("新"),
                                                         QStringLiteral("U1"), false));
    QCOMPARE(ids(customers), QStringList{QStringLiteral("C8")});
    // After a query, refresh keeps the query filter rather than restoring the owner rule.
    CustomerLists::refreshCustomerList();
    QCOMPARE(ids(customers), QStringList{QStringLiteral("C8")});

    // An empty result stays in force.
    QVERIFY(!CustomerQuery::apply(customers, CustomerQuery::build(QStringLiteral("客户名称"), QStringLiteral("不存在"),
                                                                  QStringLiteral("U1"), false)));
    // An empty query result also survives refresh; it is not treated as no filter.
    CustomerLists::refreshCustomerList();
    QVERIFY(customers->isEmpty());

    // The command replaces it with the owner rule again.
    customers = CustomerLists::prepareCustomerList();
    QCOMPARE(ids(customers).size(), 4);

    // An administrator's "所有客户" removes every filter, including one the assignment left.
    Session::setCurrentUserId(QStringLiteral("Boss"));
    // The parameter key here carries its colon, unlike the other setFilter calls.
    customers->setFilter(QStringLiteral("SUser = :SUser"), {{QStringLiteral(":SUser"), QStringLiteral("U2")}});
    CustomerQuery::apply(customers, CustomerQuery::build(QStringLiteral("所有客户"), QString(), QStringLiteral("Boss"),
                                                         CustomerLists::currentUserIsAdministrator()));
    QVERIFY(customers->filter().isEmpty());
    // 8 is the six seeded customers plus C7 and C8, so no owner or leftover filter remains.
    QCOMPARE(customers->recordCount(), 8);
}

void TestCustomers::pickerKeepsAdministratorsFilter()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedQueryCustomers();
    RecordSet *second = dm().set(QStringLiteral("tblCustomers2"));
    // The filter placed on tblCustomers2 beforehand stands in for a choice already made on that
    // dataset.
    second->setFilter(QStringLiteral("CustId = :c"), {{QStringLiteral(":c"), QStringLiteral("C3")}});

    Session::setCurrentUserId(QStringLiteral("Boss"));
    // For an administrator the picker keeps the existing filter, so only C3 remains.
    QCOMPARE(ids(CustomerLists::preparePicker()), QStringList{QStringLiteral("C3")});

    Session::setCurrentUserId(QStringLiteral("U2"));
    // For an ordinary user the owner rule replaces it: U2 owns C3 and C\5.
    QCOMPARE(ids(CustomerLists::preparePicker()), (QStringList{QStringLiteral("C3"), QStringLiteral("C\\5")}));
    // The list's own dataset is not touched by the picker.
    QCOMPARE(dm().set(QStringLiteral("tblCustomers"))->recordCount(), 6);
}

void TestCustomers::addInfoCreatedOnModify()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("Admin"));
    addCustomer(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("Admin"));
    exec(QStringLiteral("INSERT INTO tblCustomerAddInfo (CustID, Account) VALUES ('B', '888')"));
    RecordSet *customers = dm().set(QStringLiteral("tblCustomers"));
    RecordSet *addInfo = dm().set(QStringLiteral("tblCustomerAddInfo"));

    // The additional-info dataset follows the current customer: A has no row, so it is empty.
    QVERIFY(customers->locate(QStringLiteral("CustId"), QStringLiteral("A")));
    QVERIFY(addInfo->isEmpty());
    QVERIFY(CustomerRules::editAddInfo(addInfo));
    // A missing row is created, so the dataset goes into insert state.
    QCOMPARE(addInfo->state(), RecordSet::State::Insert);
    addInfo->setValue(QStringLiteral("Account"), QStringLiteral("12345"));
    // Posting stores the row under A's code, as the scalar query below shows.
    QVERIFY(addInfo->post());
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT Account FROM tblCustomerAddInfo WHERE CustID = 'A'")).toString(),
             QStringLiteral("12345"));

    // A customer with a row edits that row; no second one appears.
    QVERIFY(customers->locate(QStringLiteral("CustId"), QStringLiteral("B")));
    QVERIFY(CustomerRules::editAddInfo(addInfo));
    // B already has a row, so that row is opened for editing with its stored account 888.
    QCOMPARE(addInfo->state(), RecordSet::State::Edit);
    QCOMPARE(addInfo->value(QStringLiteral("Account")).toString(), QStringLiteral("888"));
    addInfo->cancel();
    // 2 rows, one for A and one for B; opening B's row added no duplicate.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomerAddInfo")).toInt(), 2);

    // No customer: nothing to attach a row to.
    customers->setFilter(QStringLiteral("1 = 0"));
    QVERIFY(!CustomerRules::editAddInfo(addInfo));
    QVERIFY(!addInfo->isEditing());
}

void TestCustomers::tabDeleteChecks()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("Admin"));
    // Two contacts of A, only L1 is used by an operation.
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name) VALUES ('L1', 'A', '张'), ('L2', 'A', '王')"));
    // O2 has a null contact, so it blocks neither contact.
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, LinkmanID) VALUES ('O1', 'A', 'L1'), ('O2', 'A', NULL)"));
    // O1 gets a detail row, which blocks deleting O1 but not O2.
    exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, RMB) VALUES ('O1', '1', 5)"));
    QCOMPARE(CustomerRules::linkmanDeleteRefusal(QStringLiteral("L1")), QStringLiteral("对不起，业务资料有该联系人信息，不能删除！"));
    QCOMPARE(CustomerRules::linkmanDeleteRefusal(QStringLiteral("L2")), QString());
    QCOMPARE(CustomerRules::operationDeleteRefusal(QStringLiteral("O1")),
             QStringLiteral("对不起，该业务资料包括业务子项信息，不能删除！"));
    QCOMPARE(CustomerRules::operationDeleteRefusal(QStringLiteral("O2")), QString());
}

void TestCustomers::pickFillsTheNamedField()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("Admin"));
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID) VALUES ('O1', 'A')"));
    using CustomerPick::Picker;
    // An unknown field name gives a target with no dataset, which means nothing to fill.
    QVERIFY(CustomerPick::targetFor(Picker::Operation, QStringLiteral("未知")).dataset.isEmpty());
    QVERIFY(CustomerPick::targetFor(Picker::Contact, QStringLiteral("相关客户")).dataset.isEmpty());
    // For the Plan picker any field name leads to qryPlan.
    QCOMPARE(CustomerPick::targetFor(Picker::Plan, QStringLiteral("任何")).dataset, QStringLiteral("qryPlan"));

    RecordSet *ops = dm().set(QStringLiteral("tblOperates2"));
    QVERIFY(ops->locate(QStringLiteral("OperateID"), QStringLiteral("O1")));
    // The picked code with a quote is written into LinkCustID; the row goes into edit state and
    // CustID keeps A.
    QVERIFY(CustomerPick::fill(CustomerPick::targetFor(Picker::Operation, QStringLiteral("联系客户")), QStringLiteral("B'1")));
    QCOMPARE(ops->state(), RecordSet::State::Edit);
    QCOMPARE(ops->value(QStringLiteral("LinkCustID")).toString(), QStringLiteral("B'1"));
    QCOMPARE(ops->value(QStringLiteral("CustID")).toString(), QStringLiteral("A"));
    ops->cancel();
    // A record being added stays a new record.
    ops->append();
    // On an appended row the target writes CustID and the state stays Insert.
    QVERIFY(CustomerPick::fill(CustomerPick::targetFor(Picker::Operation, QStringLiteral("相关客户")), QStringLiteral("A")));
    QCOMPARE(ops->state(), RecordSet::State::Insert);
    QCOMPARE(ops->value(QStringLiteral("CustID")).toString(), QStringLiteral("A"));
    ops->cancel();
}

void TestCustomers::links_data()
{
    QTest::addColumn<bool>("mail");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // empty: nothing is opened
    // Surrounding spaces are trimmed before the scheme is added.
    QTest::newRow("mail plain") << true << QStringLiteral(" info@x.cn ") << QStringLiteral("mailto:info@x.cn");
    // The '?' is encoded as %3F, so the rest stays part of the address instead of starting mail
    // header fields.
    QTest::newRow("mail with header text") << true << QStringLiteral("a@x.cn?attach=/etc/passwd&cc=b@y.cn")
                                           << QStringLiteral("mailto:a@x.cn%3Fattach=/etc/passwd&cc=b@y.cn");
    // Space and '#' are encoded as %20 and %23 and stay inside the address.
    QTest::newRow("mail with space and hash") << true << QStringLiteral("a b#c@x.cn") << QStringLiteral("mailto:a%20b%23c@x.cn");
    QTest::newRow("mail empty") << true << QStringLiteral("   ") << QString();
    QTest::newRow("home without scheme") << false << QStringLiteral("www.x.cn") << QStringLiteral("http://www.x.cn");
    // "x.cn:8080" is taken as host and port, not as a scheme named x.cn.
    QTest::newRow("home with port") << false << QStringLiteral("x.cn:8080/a") << QStringLiteral("http://x.cn:8080/a");
    // An upper-case HTTPS is accepted and written in lower case.
    QTest::newRow("home https") << false << QStringLiteral("HTTPS://x.cn/p?q=1") << QStringLiteral("https://x.cn/p?q=1");
    // file, javascript and mailto schemes give no link, so only web addresses open as home pages.
    QTest::newRow("home file scheme") << false << QStringLiteral("file:///etc/passwd") << QString();
    QTest::newRow("home script") << false << QStringLiteral("javascript:alert(1)") << QString();
    QTest::newRow("home mailto") << false << QStringLiteral("mailto:a@x.cn") << QString();
    QTest::newRow("home empty") << false << QString() << QString();
}

void TestCustomers::links()
{
    QFETCH(bool, mail);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    const QUrl url = mail ? CustomerLinks::mailto(typed) : CustomerLinks::homePage(typed);
    // No link means an invalid or an empty URL; the message shows what was produced.
    if (expected.isEmpty())
        QVERIFY2(!url.isValid() || url.isEmpty(), qPrintable(url.toString()));
    else
        QCOMPARE(QString::fromLatin1(url.toEncoded()), expected);
}

QTEST_GUILESS_MAIN(TestCustomers)
#include "tst_customers.moc"
