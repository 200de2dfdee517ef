// QXR_BOTH_ENGINES
// Work assignment: owner moves of customers (with the source's contact persons) and operations
// in one transaction, the refusal of targets that cannot receive work, the upgrade of ownerless
// rows, and the codes the source list offers.
#include "TestEnv.h"

#include "assign/WorkAssignment.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "db/Sql.h"

#include <QSqlError>
#include <QtTest>

using WorkAssignment::Content;
using WorkAssignment::Refusal;
// Registers both enums with the meta-type system so they can serve as QTest data columns and be
// read back with QFETCH.
Q_DECLARE_METATYPE(WorkAssignment::Content)
Q_DECLARE_METATYPE(WorkAssignment::Refusal)

namespace {

// Runs one statement with named parameters bound from the map and discards the returned query;
// failure handling is left to Sql::exec.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

void addUser(const QString &id, const QString &state)
{
    // The same :u value fills both UserID and UserName. Sys is bound false for every account added
    // here. State is stored as the caller passes it; the seed uses "Yes", "No" and an empty
    // string.
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, State, Sys) VALUES (:u, :u, :s, :f)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), state}, {QStringLiteral("f"), false}});
}

void addCustomer(const QString &id, const QVariant &owner)
{
    // Every customer gets salesperson 'S1', which moves() relies on to prove that reassignment
    // touches only SUser. The owner is a QVariant so a typed null can be bound.
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, OperaterID, SUser) VALUES (:c, :n, 'S1', :o)"),
         {{QStringLiteral("c"), id}, {QStringLiteral("n"), id + QStringLiteral("公司")}, {QStringLiteral("o"), owner}});
}

void addContact(const QString &id, const QString &customer, const QVariant &owner)
{
    // The contact's Name reuses its id; the owner may be a typed null.
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, SUser) VALUES (:l, :c, :l, :o)"),
         {{QStringLiteral("l"), id}, {QStringLiteral("c"), customer}, {QStringLiteral("o"), owner}});
}

void addOperation(const QString &id, const QString &customer, const QVariant &owner)
{
    // Operations also get salesperson 'S1' and reuse their id as title.
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, OperaterID, SUser) "
                        "VALUES (:i, :i, :c, 'S1', :o)"),
         {{QStringLiteral("i"), id}, {QStringLiteral("c"), customer}, {QStringLiteral("o"), owner}});
}

// An id with a single quote, used both as an account and as an owner, so every statement under
// test must handle quotes in bound values.
const QString kQuoted = QStringLiteral("O'Brien");

// Accounts u1, u2, O'Brien and the disabled "off" beside Admin. C1 (u1) has contacts of u1 and
// u2 and operations of u1 and u2; C3 (u2) has a contact of u1; C'4 (O'Brien); C5, C6 and some
// contacts and operations have no owner.
void seed()
{
    // The two "Yes" accounts and the account with an empty State can receive work; "off" with
    // State "No" is the only one targetUserIds leaves out.
    addUser(QStringLiteral("u1"), QStringLiteral("Yes"));
    addUser(QStringLiteral("u2"), QStringLiteral("Yes"));
    addUser(kQuoted, QString());
    addUser(QStringLiteral("off"), QStringLiteral("No"));
    addCustomer(QStringLiteral("C1"), QStringLiteral("u1"));
    addCustomer(QStringLiteral("C2"), QStringLiteral("u1"));
    addCustomer(QStringLiteral("C3"), QStringLiteral("u2"));
    addCustomer(QStringLiteral("C'4"), kQuoted);
    // A typed null QString binds as SQL NULL, so C5 has no owner at all.
    addCustomer(QStringLiteral("C5"), QVariant(QMetaType::fromType<QString>()));
    // C6 has an empty-string owner rather than NULL; upgradeOwnerless treats both as ownerless.
    addCustomer(QStringLiteral("C6"), QString(""));
    addContact(QStringLiteral("L1"), QStringLiteral("C1"), QStringLiteral("u1"));
    addContact(QStringLiteral("L2"), QStringLiteral("C1"), QStringLiteral("u2"));
    addContact(QStringLiteral("L3"), QStringLiteral("C2"), QStringLiteral("u1"));
    addContact(QStringLiteral("L4"), QStringLiteral("C3"), QStringLiteral("u1"));
    addContact(QStringLiteral("L5"), QStringLiteral("C'4"), kQuoted);
    // L6 is the only contact without an owner, so the upgrade reports one contact.
    addContact(QStringLiteral("L6"), QStringLiteral("C5"), QVariant(QMetaType::fromType<QString>()));
    addOperation(QStringLiteral("O1"), QStringLiteral("C1"), QStringLiteral("u1"));
    addOperation(QStringLiteral("O2"), QStringLiteral("C1"), QStringLiteral("u2"));
    addOperation(QStringLiteral("O3"), QStringLiteral("C2"), QStringLiteral("u1"));
    addOperation(QStringLiteral("O'4"), QStringLiteral("C'4"), kQuoted);
    // O5's empty owner makes it the single ownerless operation.
    addOperation(QStringLiteral("O5"), QStringLiteral("C5"), QString(""));
}

// "C:C1" -> owner for every customer (C), contact (L) and operation (O); NULL shows as "<null>".
using Owners = QMap<QString, QString>;

Owners owners()
{
    Owners out;
    // Each pair gives a key prefix and a query whose first column is the code and whose second is
    // the owner. Prefixing keeps codes from different tables apart in one map.
    const QList<QPair<QString, QString>> tables{{QStringLiteral("C"), QStringLiteral("SELECT CustId, SUser FROM tblCustomers")},
                                                {QStringLiteral("L"), QStringLiteral("SELECT LinkmanID, SUser FROM tblLinkmans")},
                                                {QStringLiteral("O"), QStringLiteral("SELECT OperateID, SUser FROM tblOperates")}};
    for (const auto &t : tables) {
        QSqlQuery q = Sql::exec(t.second);
        // A NULL owner becomes "<null>" and an empty owner stays "", so the map tells C5 and C6
        // apart.
        while (q.next())
            out.insert(t.first + QLatin1Char(':') + q.value(0).toString(),
                       q.value(1).isNull() ? QStringLiteral("<null>") : q.value(1).toString());
    }
    return out;
}

// The owners after applying changes ("C:C1=u2") to before.
Owners changed(Owners before, const QStringList &changes)
{
    // Each change is split at its first '='. For "C:C'4=u1" eq is 5, giving key "C:C'4" and owner
    // "u1". insert overwrites the owner already in the map.
    for (const QString &c : changes) {
        const int eq = c.indexOf(QLatin1Char('='));
        before.insert(c.left(eq), c.mid(eq + 1));
    }
    return before;
}

// Makes the engine refuse any owner change of the contact persons of one customer, so that a
// statement fails after others of the same assignment have run.
void refuseContactUpdatesOf(const QString &customer)
{
    // Statements the server cannot prepare, run as they are.
    const auto exec = [](const QString &sql) {
        // This lambda shadows the namespace exec. It sends the text unprepared on the shared
        // connection. A failed QVERIFY2 returns only from the lambda, which is why the caller
        // checks currentTestFailed afterwards.
        QSqlQuery q(Database::connection());
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    };
    // PostgreSQL needs a plpgsql function before the trigger. The lowercase NEW.custid matches how
    // the server folds unquoted column names. The customer code is spliced in unescaped, so it
    // must contain no quote.
    if (Database::dialect().isPostgres()) {
        exec(QStringLiteral("CREATE FUNCTION qxr_refuse() RETURNS trigger AS $$ BEGIN "
                            "IF NEW.custid = '%1' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ "
                            "LANGUAGE plpgsql").arg(customer));
        // A BEFORE UPDATE row trigger raises for rows of that customer only. The exception aborts
        // that single UPDATE statement.
        exec(QStringLiteral("CREATE TRIGGER qxr_refuse BEFORE UPDATE ON tblLinkmans FOR EACH ROW EXECUTE FUNCTION qxr_refuse()"));
    } else {
        // The other engine takes the condition in a WHEN clause. RAISE(ABORT) fails the statement
        // in the same way.
        exec(QStringLiteral("CREATE TRIGGER qxr_refuse BEFORE UPDATE ON tblLinkmans WHEN NEW.CustID = '%1' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(customer));
    }
}

} // namespace

// Each test slot with a _data partner runs once per row added by that partner, with the columns
// read back through QFETCH.
class TestAssign : public QObject
{
    Q_OBJECT
private slots:
    void moves_data();
    void moves();
    void refusedTargetsMoveNothing_data();
    void refusedTargetsMoveNothing();
    void failedStatementMovesNothing_data();
    void failedStatementMovesNothing();
    void upgradeGivesOwnerlessRowsToAdmin();
    void userLists();
    void codesOfTheSource_data();
    void codesOfTheSource();
};

void TestAssign::moves_data()
{
    QTest::addColumn<Content>("content");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("changes");
    // The three counts are the ones the assignment reports for customers, contacts and operations,
    // in that order.
    QTest::addColumn<QList<int>>("counts"); // customers, contacts, operations

    // C1 moves from u1 to u2 with L1, which u1 owns. L2 belongs to u2 and O1 is an operation, so
    // neither is touched by a customer move.
    QTest::newRow("customer with its owner's contacts, not its operations")
        << Content::Customers << QStringLiteral("u1") << QStringLiteral("u2") << QStringList{QStringLiteral("C1")}
        << QStringList{QStringLiteral("C:C1=u2"), QStringLiteral("L:L1=u2")} << QList<int>{1, 1, 0};
    // C3 moves away from u2, but its only contact L4 belongs to u1, so no contact is counted.
    QTest::newRow("contacts of another owner stay")
        << Content::Customers << QStringLiteral("u2") << kQuoted << QStringList{QStringLiteral("C3")}
        << QStringList{QStringLiteral("C:C3=O'Brien")} << QList<int>{1, 0, 0};
    // C1 and C2 bring L1 and L3 along; L2 stays with u2, giving counts 2, 2, 0.
    QTest::newRow("several customers")
        << Content::Customers << QStringLiteral("u1") << kQuoted << QStringList{QStringLiteral("C1"), QStringLiteral("C2")}
        << QStringList{QStringLiteral("C:C1=O'Brien"), QStringLiteral("C:C2=O'Brien"), QStringLiteral("L:L1=O'Brien"),
                       QStringLiteral("L:L3=O'Brien")}
        << QList<int>{2, 2, 0};
    QTest::newRow("quotes in source and code")
        << Content::Customers << kQuoted << QStringLiteral("u1") << QStringList{QStringLiteral("C'4")}
        << QStringList{QStringLiteral("C:C'4=u1"), QStringLiteral("L:L5=u1")} << QList<int>{1, 1, 0};
    // The contacts are matched by customer code and owner alone, as their walk does.
    QTest::newRow("customer of another owner: only the source's contacts move")
        << Content::Customers << QStringLiteral("u1") << QStringLiteral("u2") << QStringList{QStringLiteral("C3")}
        << QStringList{QStringLiteral("L:L4=u2")} << QList<int>{0, 1, 0};
    // Rows owned by u1 still count as moved (1, 1, 0), but rewriting them to u1 leaves every owner
    // as it was.
    QTest::newRow("source equals target")
        << Content::Customers << QStringLiteral("u1") << QStringLiteral("u1") << QStringList{QStringLiteral("C1")}
        << QStringList{} << QList<int>{1, 1, 0};
    // O9 matches no row and is not counted; O1 and O3 move, giving 2.
    QTest::newRow("operations; unknown codes ignored")
        << Content::Operations << QStringLiteral("u1") << QStringLiteral("u2")
        << QStringList{QStringLiteral("O1"), QStringLiteral("O9"), QStringLiteral("O3")}
        << QStringList{QStringLiteral("O:O1=u2"), QStringLiteral("O:O3=u2")} << QList<int>{0, 0, 2};
    QTest::newRow("operation with quotes to a quoted user")
        << Content::Operations << kQuoted << QStringLiteral("u2") << QStringList{QStringLiteral("O'4")}
        << QStringList{QStringLiteral("O:O'4=u2")} << QList<int>{0, 0, 1};
    // O2 belongs to u2, not to the source u1, so nothing matches.
    QTest::newRow("operation of another owner stays")
        << Content::Operations << QStringLiteral("u1") << QStringLiteral("u2") << QStringList{QStringLiteral("O2")}
        << QStringList{} << QList<int>{0, 0, 0};
    // An empty code list moves nothing and reports zero everywhere.
    QTest::newRow("nothing chosen") << Content::Customers << QStringLiteral("u1") << QStringLiteral("u2") << QStringList{}
                                    << QStringList{} << QList<int>{0, 0, 0};
}

void TestAssign::moves()
{
    QFETCH(Content, content);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, changes);
    QFETCH(QList<int>, counts);
    // Each data row builds its own TestEnv before seeding.
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    const Owners before = owners();
    const WorkAssignment::Result r = WorkAssignment::assign(content, source, target, codes);
    QCOMPARE(r.refusal, Refusal::None);
    // The brace list is wrapped in parentheses so its commas do not split the macro arguments.
    QCOMPARE((QList<int>{r.customers, r.contacts, r.operations}), counts);
    // Comparing the whole map means any unexpected owner change in any of the three tables fails
    // the row.
    QCOMPARE(owners(), changed(before, changes));
    // The salesperson never changes with the owner.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE OperaterID <> 'S1'")).toInt(), 0);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblOperates WHERE OperaterID <> 'S1'")).toInt(), 0);
}

void TestAssign::refusedTargetsMoveNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<Refusal>("refusal");
    // A target must match an existing UserID exactly.
    QTest::newRow("unknown") << QStringLiteral("nobody") << Refusal::UnknownTarget;
    // "U2" is refused, so the account match is case-sensitive.
    QTest::newRow("other case") << QStringLiteral("U2") << Refusal::UnknownTarget;
    // The quoted text is compared as a plain value, so it finds no account.
    QTest::newRow("quote, unknown") << QStringLiteral("u2' OR '1'='1") << Refusal::UnknownTarget;
    // An existing account with State "No" gets its own refusal code.
    QTest::newRow("disabled account") << QStringLiteral("off") << Refusal::DisabledTarget;
}

void TestAssign::refusedTargetsMoveNothing()
{
    QFETCH(QString, target);
    QFETCH(Refusal, refusal);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    const Owners before = owners();
    // Both kinds of content are tried with the same mixed list of customer and operation codes.
    // Every try must be refused with a non-empty message and must count nothing.
    for (Content content : {Content::Customers, Content::Operations}) {
        const WorkAssignment::Result r = WorkAssignment::assign(
            content, QStringLiteral("u1"), target,
            {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("O1"), QStringLiteral("O3")});
        QCOMPARE(r.refusal, refusal);
        QVERIFY(!WorkAssignment::refusalMessage(r.refusal).isEmpty());
        QCOMPARE(r.customers + r.contacts + r.operations, 0);
    }
    // checkTarget alone gives the same refusal that assign reported.
    QCOMPARE(WorkAssignment::checkTarget(target), refusal);
    // After all the refused calls no owner has changed.
    QCOMPARE(owners(), before);
}

void TestAssign::failedStatementMovesNothing_data()
{
    QTest::addColumn<QStringList>("codes");
    // C1 and its contact are rewritten before C2's contacts fail; they go back.
    QTest::newRow("failure after a moved customer") << QStringList{QStringLiteral("C1"), QStringLiteral("C2")};
    // With C2 first, the failure comes while C2's contacts are being updated, before C1 is
    // reached.
    QTest::newRow("failure on the first customer's contacts") << QStringList{QStringLiteral("C2"), QStringLiteral("C1")};
}

void TestAssign::failedStatementMovesNothing()
{
    QFETCH(QStringList, codes);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // The trigger fires only for contacts of C2.
    refuseContactUpdatesOf(QStringLiteral("C2"));
    // A failed trigger setup was recorded inside the lambda without leaving this function, so the
    // test stops here.
    if (QTest::currentTestFailed())
        return;
    const Owners before = owners();
    // The trigger's error must surface as a thrown DbError, not as a returned refusal.
    QVERIFY_THROWS_EXCEPTION(DbError, WorkAssignment::assign(Content::Customers, QStringLiteral("u1"),
                                                             QStringLiteral("u2"), codes));
    // Every statement run before the failure has been undone.
    QCOMPARE(owners(), before);
    // The connection is usable afterwards: no transaction was left open.
    const WorkAssignment::Result r =
        WorkAssignment::assign(Content::Customers, QStringLiteral("u1"), QStringLiteral("u2"), {QStringLiteral("C1")});
    QCOMPARE(r.customers, 1);
    QCOMPARE(owners(), changed(before, {QStringLiteral("C:C1=u2"), QStringLiteral("L:L1=u2")}));
}

void TestAssign::upgradeGivesOwnerlessRowsToAdmin()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    const Owners before = owners();
    // C5 (NULL) and C6 (empty) make 2 customers, L6 makes 1 contact and O5 makes 1 operation;
    // owned rows keep their owners.
    WorkAssignment::Result r = WorkAssignment::upgradeOwnerless();
    QCOMPARE((QList<int>{r.customers, r.contacts, r.operations}), (QList<int>{2, 1, 1}));
    QCOMPARE(owners(), changed(before, {QStringLiteral("C:C5=Admin"), QStringLiteral("C:C6=Admin"),
                                        QStringLiteral("L:L6=Admin"), QStringLiteral("O:O5=Admin")}));
    // Running it again finds nothing left.
    r = WorkAssignment::upgradeOwnerless();
    QCOMPARE(r.customers + r.contacts + r.operations, 0);
    // This list is compared without sorting, so codesOf must return C5 before C6 here.
    QCOMPARE(WorkAssignment::codesOf(Content::Customers, QStringLiteral("Admin")),
             (QStringList{QStringLiteral("C5"), QStringLiteral("C6")}));
}

void TestAssign::userLists()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // Admin is not added by seed; the test expects it from the environment. The quoted account and
    // "off" come from seed.
    QStringList all{QStringLiteral("Admin"), kQuoted, QStringLiteral("off"), QStringLiteral("u1"), QStringLiteral("u2")};
    QStringList sources = WorkAssignment::sourceUserIds();
    // Both sides become sets, so the order of the lists does not matter.
    QCOMPARE(QSet<QString>(sources.cbegin(), sources.cend()), QSet<QString>(all.cbegin(), all.cend()));
    // Only "off" is dropped, so the account with an empty State must still be a target.
    all.removeOne(QStringLiteral("off"));
    QStringList targets = WorkAssignment::targetUserIds();
    // An account without State can receive work; only "No" is shut out.
    QCOMPARE(QSet<QString>(targets.cbegin(), targets.cend()), QSet<QString>(all.cbegin(), all.cend()));
}

void TestAssign::codesOfTheSource_data()
{
    QTest::addColumn<Content>("content");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("customers of u1") << Content::Customers << QStringLiteral("u1")
                                     << QStringList{QStringLiteral("C1"), QStringLiteral("C2")};
    // The quote in both the account and the code must survive the lookup.
    QTest::newRow("customers of a quoted user") << Content::Customers << kQuoted << QStringList{QStringLiteral("C'4")};
    QTest::newRow("operations of u1") << Content::Operations << QStringLiteral("u1")
                                      << QStringList{QStringLiteral("O1"), QStringLiteral("O3")};
    // An account that does not exist yields an empty list, not an error.
    QTest::newRow("unknown user") << Content::Operations << QStringLiteral("nobody") << QStringList{};
}

// The shared cursor stays narrowed to the source's rows.
void TestAssign::codesOfTheSource()
{
    QFETCH(Content, content);
    QFETCH(QString, source);
    QFETCH(QStringList, codes);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // Sorting makes the check independent of the order codesOf returns.
    QStringList got = WorkAssignment::codesOf(content, source);
    got.sort();
    QCOMPARE(got, codes);
    // Operations are walked through the set named "tblOperates2", customers through
    // "tblCustomers"; these are the cursors codesOf narrows.
    RecordSet *cursor = DataModule::instance().set(content == Content::Operations ? QStringLiteral("tblOperates2")
                                                                                   : QStringLiteral("tblCustomers"));
    // The cursor holds exactly the source's rows, as many as codesOf returned.
    QCOMPARE(cursor->recordCount(), codes.size());

    // After a move the walked cursor is read again without the narrowing.
    WorkAssignment::reloadCursors(content);
    // The seed holds 5 operations (O1, O2, O3, O'4, O5) and 6 customers (C1 to C6).
    const int total = content == Content::Operations ? 5 : 6;
    QCOMPARE(cursor->recordCount(), total);
    // The reload removes the filter as well as refreshing the count.
    QVERIFY(cursor->filter().isEmpty());
}

// Runs the test object under a QCoreApplication without a GUI; the moc include is needed because
// the Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(TestAssign)
#include "tst_assign.moc"
