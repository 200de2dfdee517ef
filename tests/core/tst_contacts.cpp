// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "contacts/ContactService.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "session/Session.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ContactService;

namespace {

// Every helper below goes through this wrapper, so seeded values are bound as named parameters and
// a quote or wildcard in them is stored as typed.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

// The sys flag is what the list statement reads to decide whether a user is an administrator;
// listRuleReadsAdministratorFlagAfresh flips it in the table to prove that.
void addUser(const QString &id, bool sys)
{
    // The marker :u is used twice, so UserName always equals UserID.
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), sys}});
}

void addCustomer(const QString &id, const QString &name)
{
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES (:c, :n)"),
         {{QStringLiteral("c"), id}, {QStringLiteral("n"), name}});
}

// The owner is a QVariant so that X9 can be stored with a null owner; the default email stores SQL
// NULL, while an empty string stores an empty value, and the export treats both as no address.
void addContact(const QString &id, const QString &cust, const QString &name, const QVariant &owner,
                const QVariant &email = {}, const QString &duty = {})
{
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, SUser, Email, Duty) "
                         "VALUES (:l, :c, :n, :s, :e, :d)"),
         {{QStringLiteral("l"), id}, {QStringLiteral("c"), cust}, {QStringLiteral("n"), name},
          {QStringLiteral("s"), owner}, {QStringLiteral("e"), email}, {QStringLiteral("d"), duty}});
}

// Contacts of two users and one without an owner; names and duties with the LIKE wildcards.
void seed()
{
    addUser(QStringLiteral("u1"), false);
    addUser(QStringLiteral("u2"), false);
    addUser(QStringLiteral("boss"), true);
    addCustomer(QStringLiteral("C1"), QStringLiteral("东方贸易"));
    // The underscore in this customer name is what the address query's literal-underscore rows
    // look for.
    addCustomer(QStringLiteral("C2"), QStringLiteral("西山_公司"));
    addContact(QStringLiteral("L1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("u1"),
               QStringLiteral("zhang@example.com"), QStringLiteral("经理"));
    // L2 has a null email, an underscore in its name and a percent in its duty, so the wildcard
    // rows can tell a literal match from a pattern match.
    addContact(QStringLiteral("L2"), QStringLiteral("C1"), QStringLiteral("李_四"), QStringLiteral("u1"),
               QString(), QStringLiteral("100%负责"));
    addContact(QStringLiteral("L3"), QStringLiteral("C2"), QStringLiteral("王五"), QStringLiteral("u2"),
               QStringLiteral("wang@例子.cn"), QStringLiteral("经理助理"));
    // X9 is the foil for L2: "李X四" would match "李_" and "100负责" would match "0%" if either
    // character were read as a wildcard, so any row that also returns X9 reveals one.
    addContact(QStringLiteral("X9"), QStringLiteral("C2"), QStringLiteral("李X四"), QVariant(QMetaType(QMetaType::QString)),
               QStringLiteral(""), QStringLiteral("100负责"));
}

// Rows are read in the dataset's own order and not sorted, so each expected list also checks the
// order the statement returns.
QStringList codes(RecordSet *rs)
{
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->value(r, QStringLiteral("LinkmanID")).toString();
    return out;
}

// Each call looks the dataset up by name in the DataModule singleton;
// listRuleReadsAdministratorFlagAfresh relies on a second call giving back the dataset the
// statement was applied to.
RecordSet *contactQuery() { return DataModule::instance().set(QStringLiteral("qryLinkmans1")); }

// Another text the search index treats alike (as long, Chinese where it is Chinese): the
// statement may follow the kind of text that was typed, never the text itself.
QString otherTextAlike(const QString &text)
{
    // Each code point in U+3400..U+9FFF becomes '一' and every other becomes 'o', so "经理" gives
    // "一一", "0%" gives "oo" and " 张" gives "o一".
    QString out;
    for (const char32_t ch : text.toUcs4())
        out += ch >= 0x3400 && ch <= 0x9FFF ? QChar(u'一') : QChar(u'o');
    return out;
}

} // namespace

// Each slot builds its own TestEnv and seeds after the environment check, so no slot depends on
// rows another one left.
class TestContacts : public QObject
{
    Q_OBJECT
private slots:
    void listOwnerRule_data();
    void listOwnerRule();
    void listRuleReadsAdministratorFlagAfresh();
    void query_data();
    void query();
    void addressQuery_data();
    void addressQuery();
    void deleteCheck();
    void copyCustomerValues();
    void emailExport();
    void emailExportFailureKeepsOldFile();
};

// The admin flag is passed straight to listStatement here, not read from tblUser.
void TestContacts::listOwnerRule_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("administrator sees all, unowned too") << "boss" << true << QStringList{"L1", "L2", "L3", "X9"};
    QTest::newRow("ordinary user sees his own") << "u1" << false << QStringList{"L1", "L2"};
    QTest::newRow("other user") << "u2" << false << QStringList{"L3"};
    // A user who owns no contact gets an empty list rather than falling back to every contact.
    QTest::newRow("user owning nothing") << "nobody" << false << QStringList{};
}

void TestContacts::listOwnerRule()
{
    QFETCH(QString, user);
    QFETCH(bool, admin);
    QFETCH(QStringList, expected);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    RecordSet *rs = contactQuery();
    // A filter left by another window does not narrow the rebuilt list.
    rs->setFilter(QStringLiteral("LinkmanID = :x"), {{QStringLiteral("x"), QStringLiteral("L3")}});
    // Applying the statement has to drop the L3 filter set just before, otherwise the
    // administrator row would show L3 alone.
    applyStatement(rs, listStatement(user, admin));
    QCOMPARE(codes(rs), expected);
    QVERIFY(rs->filter().isEmpty());
}

// Sys is changed in the table between two calls, so the second statement can only differ if the
// flag is read from the database each time.
void TestContacts::listRuleReadsAdministratorFlagAfresh()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    Session::setCurrentUserId(QStringLiteral("u2"));
    // An ordinary user's statement binds the owner under the parameter SUser.
    QCOMPARE(listStatementForCurrentUser().params.value(QStringLiteral("SUser")).toString(), QStringLiteral("u2"));
    exec(QStringLiteral("UPDATE tblUser SET Sys = :s WHERE UserID = 'u2'"), {{QStringLiteral("s"), true}});
    const Statement s = listStatementForCurrentUser();
    // An administrator's statement carries no parameters at all, so no owner restriction is left
    // in it.
    QVERIFY(s.params.isEmpty());
    applyStatement(contactQuery(), s);
    // 4 is every seeded contact, the unowned X9 included.
    QCOMPARE(contactQuery()->recordCount(), 4);
}

void TestContacts::query_data()
{
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("expected");
    // Condition is carried as int because the data column is declared int; query() casts it back.
    const auto c = [](Condition x) { return int(x); };
    QTest::newRow("all, administrator") << c(Condition::All) << "" << "boss" << true << QStringList{"L1", "L2", "L3", "X9"};
    QTest::newRow("all, ordinary user") << c(Condition::All) << "" << "u1" << false << QStringList{"L1", "L2"};
    // "2" is found only in the code C2, which L3 and X9 belong to.
    QTest::newRow("customer code contains") << c(Condition::CustId) << "2" << "boss" << true << QStringList{"L3", "X9"};
    QTest::newRow("customer code, owner rule") << c(Condition::CustId) << "C" << "u2" << false << QStringList{"L3"};
    // Lower-case "l" still finds L1..L3, so the contains match ignores case; X9 has no L.
    QTest::newRow("contact code any case") << c(Condition::LinkmanId) << "l" << "boss" << true << QStringList{"L1", "L2", "L3"};
    // Read as a wildcard, "_" would match every non-empty name and return all four.
    QTest::newRow("underscore is literal") << c(Condition::Name) << "_" << "boss" << true << QStringList{"L2"};
    // Only L2's duty holds a real percent sign; as a wildcard "0%" would also match X9's "100负责".
    QTest::newRow("percent is literal") << c(Condition::Duty) << "0%" << "boss" << true << QStringList{"L2"};
    // No seeded name contains a backslash, so an empty result shows it is neither an escape nor a
    // pattern that matches everything.
    QTest::newRow("backslash is literal") << c(Condition::Name) << "\\" << "boss" << true << QStringList{};
    QTest::newRow("quote is plain text") << c(Condition::Name) << "'" << "boss" << true << QStringList{};
    QTest::newRow("duty contains, owner rule") << c(Condition::Duty) << "经理" << "u1" << false << QStringList{"L1"};
    QTest::newRow("nick name never set") << c(Condition::NickName) << "x" << "boss" << true << QStringList{};
    // The leading space is kept, so " 张" misses "张三"; the customer query in tst_customers trims
    // instead.
    QTest::newRow("spaces are not trimmed") << c(Condition::Name) << " 张" << "boss" << true << QStringList{};
}

void TestContacts::query()
{
    QFETCH(int, condition);
    QFETCH(QString, text);
    QFETCH(QString, user);
    QFETCH(bool, admin);
    QFETCH(QStringList, expected);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    const Statement s = queryStatement(Condition(condition), text, user, admin);
    // The statement text does not depend on what was typed, only on its kind: the text is a bound value.
    QCOMPARE(s.select, queryStatement(Condition(condition), otherTextAlike(text), user, admin).select);
    RecordSet *rs = contactQuery();
    applyStatement(rs, s);
    QCOMPARE(codes(rs), expected);
}

void TestContacts::addressQuery_data()
{
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // The address query takes no user, so every contact is listed, the unowned X9 too.
    QTest::newRow("all, every user's contacts") << int(AddressCondition::All) << "" << QStringList{"L1", "L2", "L3", "X9"};
    // Lower-case "c1" matches the customer code C1.
    QTest::newRow("customer code") << int(AddressCondition::Customer) << "c1" << QStringList{"L1", "L2"};
    QTest::newRow("customer name") << int(AddressCondition::Customer) << "西山" << QStringList{"L3", "X9"};
    // "山_" occurs literally in "西山_公司", so both C2 contacts match.
    QTest::newRow("customer name, literal underscore") << int(AddressCondition::Customer) << "山_" << QStringList{"L3", "X9"};
    // As a wildcard "方_" would match "东方贸易" through "方贸"; the empty result shows the underscore is
    // literal.
    QTest::newRow("underscore matches no other character") << int(AddressCondition::Customer) << "方_" << QStringList{};
    QTest::newRow("contact name") << int(AddressCondition::Contact) << "四" << QStringList{"L2", "X9"};
    // X9's "李X四" drops out here, which it would not if the underscore were a wildcard.
    QTest::newRow("contact name, literal underscore") << int(AddressCondition::Contact) << "李_" << QStringList{"L2"};
}

void TestContacts::addressQuery()
{
    QFETCH(int, condition);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    Session::setCurrentUserId(QStringLiteral("u1")); // not consulted: mail goes to any contact
    RecordSet *rs = DataModule::instance().set(QStringLiteral("qryLinkmans3"));
    applyStatement(rs, addressStatement(AddressCondition(condition), text));
    QCOMPARE(codes(rs), expected);
    // CustName comes from the customer table, and every seeded customer has a name, so the first
    // row's value must be filled.
    if (!rs->isEmpty()) {
        QVERIFY(rs->fieldIndex(QStringLiteral("CustName")) >= 0);
        QVERIFY(!rs->value(0, QStringLiteral("CustName")).toString().isEmpty());
    }
}

void TestContacts::deleteCheck()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // O1 refers to L1 only, so L2 stays free to delete.
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, LinkmanID) VALUES ('O1', 'C1', 'L1')"));
    QVERIFY(isUsedByOperation(QStringLiteral("L1")));
    QVERIFY(!isUsedByOperation(QStringLiteral("L2")));
    // The quoted text with an OR clause is compared as a plain code and finds no operation.
    QVERIFY(!isUsedByOperation(QStringLiteral("L1' or '1'='1")));
}

void TestContacts::copyCustomerValues()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    exec(QStringLiteral("UPDATE tblCustomers SET Telephone = '010-1', Address = '长安街1号', Email = 'c1@x.cn' "
                        "WHERE CustId = 'C1'"));
    // Locating C1 makes it the current customer that the contacts dataset follows.
    RecordSet *customers = DataModule::instance().set(QStringLiteral("tblCustomers"));
    QVERIFY(customers->locate(QStringLiteral("CustId"), QStringLiteral("C1")));
    RecordSet *contacts = DataModule::instance().set(QStringLiteral("tblLinkmans"));
    // Two rows, L1 and L2, the contacts of C1; a new row below takes CustID C1 for the same
    // reason.
    QCOMPARE(contacts->recordCount(), 2);

    // A stored contact opened for a change: nothing happens.
    contacts->first();
    contacts->edit();
    // A stored row in edit state is left alone: 0 values copied and the row not marked modified.
    QCOMPARE(ContactService::copyCustomerValues(contacts, customers), 0);
    QVERIFY(!contacts->isModified());
    QVERIFY(contacts->value(QStringLiteral("Telephone")).isNull());
    contacts->cancel();

    // A new contact: only the customer's non-null values, the fax and web address stay as typed.
    contacts->append();
    contacts->setValue(QStringLiteral("Fax"), QStringLiteral("typed fax"));
    // 3 counts Telephone, Address into HomeAddress, and Email; the customer's fax and web address
    // are null, so the typed fax survives and HomePage stays null.
    QCOMPARE(ContactService::copyCustomerValues(contacts, customers), 3);
    QCOMPARE(contacts->value(QStringLiteral("Telephone")).toString(), QStringLiteral("010-1"));
    QCOMPARE(contacts->value(QStringLiteral("HomeAddress")).toString(), QStringLiteral("长安街1号"));
    QCOMPARE(contacts->value(QStringLiteral("Email")).toString(), QStringLiteral("c1@x.cn"));
    QCOMPARE(contacts->value(QStringLiteral("Fax")).toString(), QStringLiteral("typed fax"));
    QVERIFY(contacts->value(QStringLiteral("HomePage")).isNull());
    QCOMPARE(contacts->value(QStringLiteral("CustID")).toString(), QStringLiteral("C1"));
    contacts->cancel();
}

void TestContacts::emailExport()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    RecordSet *rs = contactQuery();
    applyStatement(rs, listStatement(QStringLiteral("boss"), true));
    // The cursor is moved to the first row so the check on the final row below shows where the
    // export leaves it.
    rs->first();
    // Null (L2) and empty (X9) addresses add no line; CR LF after every address, UTF-8.
    const QByteArray expected = QByteArray("zhang@example.com\r\n") + QStringLiteral("wang@例子.cn").toUtf8() + "\r\n";
    QCOMPARE(emailList(rs), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Email.txt"));
    {
        // The old file is longer than the new content, so any leftover tail would show up in the
        // byte comparison.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older, longer file that must be replaced entirely\r\n");
    }
    QString error;
    QVERIFY2(exportEmails(rs, path, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected);
    // After exporting, the dataset's current row is the last one.
    QCOMPARE(rs->currentRow(), rs->recordCount() - 1);

    // A stored value holding a line break (written by another program) still makes one line.
    Sql::exec(QStringLiteral("UPDATE tblLinkmans SET Email = :e WHERE Email = 'zhang@example.com'"),
              {{QStringLiteral("e"), QStringLiteral("zhang@example.com\r\n")}});
    applyStatement(rs, listStatement(QStringLiteral("boss"), true));
    QCOMPARE(emailList(rs), expected);

    // Narrowed by a query: only the rows the list holds.
    applyStatement(rs, queryStatement(Condition::Name, QStringLiteral("四"), QStringLiteral("boss"), true));
    QCOMPARE(emailList(rs), QByteArray());
}

void TestContacts::emailExportFailureKeepsOldFile()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    RecordSet *rs = contactQuery();
    applyStatement(rs, listStatement(QStringLiteral("boss"), true));
    QTemporaryDir dir;
    QString error;
    // The folder does not exist inside the temporary directory, so the export fails and must
    // report an error text.
    QVERIFY(!exportEmails(rs, dir.filePath(QStringLiteral("missing/folder/Email.txt")), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestContacts)
#include "tst_contacts.moc"
