// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "OtherConnection.h"
#include "db/Migrations.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "duplicates/CustomerMerge.h"
#include "duplicates/DuplicateIndex.h"
#include "duplicates/DuplicateKeys.h"
#include "maintenance/FileArea.h"
#include "security/CurrentRights.h"
#include "security/OwnerFilter.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QtTest>

namespace {

// Thin wrappers over Sql so test bodies read as plain statements: exec drops the returned query,
// and count turns the scalar result into an int, which suits the COUNT(*) queries used throughout.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }
int count(const QString &sql, const QVariantMap &params = {}) { return Sql::scalar(sql, params).toInt(); }

// Creates a user plus two tblUserRight rows. For right "301" every flag is true except Delete,
// which follows customerDelete. For right "308" every flag is false. mergeRefused relies on U0
// lacking that delete flag and U1 holding it.
void addUser(const QString &id, bool sys, bool customerDelete)
{
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), sys}});
    // Insert and Delete are reserved words in SQL, so these two column names go through the
    // dialect's ident(). That lets the same statement run on either engine.
    const SqlDialect &d = Database::dialect();
    const QString insert = QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, Modify, %2, Query, Print) "
                                          "VALUES (:u, :code, :t, :t, :d, :t, :t)")
                               .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Delete")));
    exec(insert, {{QStringLiteral("u"), id}, {QStringLiteral("code"), QStringLiteral("301")}, {QStringLiteral("t"), true},
                  {QStringLiteral("d"), customerDelete}});
    exec(insert, {{QStringLiteral("u"), id}, {QStringLiteral("code"), QStringLiteral("308")}, {QStringLiteral("t"), false},
                  {QStringLiteral("d"), false}});
}

// The user id is set first and CurrentRights is refreshed after it, so the refresh reads the
// rights of the user just set.
void login(const QString &id)
{
    Session::setCurrentUserId(id);
    CurrentRights::instance().refresh();
}

// Owner defaults to "Admin". Telephone and MainTelephone are separate columns, and the tests put
// numbers in either one to show that both are searched.
void addCustomer(const QString &id, const QString &name, const QString &owner = QStringLiteral("Admin"),
                 const QString &telephone = QString(), const QString &mainTelephone = QString())
{
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser, Telephone, MainTelephone) "
                        "VALUES (:id, :name, :owner, :tel, :main)"),
         {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("owner"), owner},
          {QStringLiteral("tel"), telephone}, {QStringLiteral("main"), mainTelephone}});
}

// Reduces candidates to their sorted codes, so comparisons do not depend on the order in which
// DuplicateIndex returns them.
QStringList codesOf(const QList<DuplicateCandidate> &list)
{
    QStringList out;
    for (const DuplicateCandidate &c : list)
        out << c.custId;
    out.sort();
    return out;
}

// Sorts the members inside each group but keeps the groups in the order returned, so callers also
// check the order of the groups.
QList<QStringList> groupCodes(const QList<DuplicateGroup> &groups)
{
    QList<QStringList> out;
    for (const DuplicateGroup &g : groups)
        out << codesOf(g.members);
    return out;
}

// Runs the look-up on the main connection. phones holds raw numbers as a user would type them, and
// exclude is a code to leave out of the results.
QList<DuplicateCandidate> lookFor(const QString &name, const QStringList &phones = {}, const QString &exclude = {})
{
    return DuplicateIndex::likelyDuplicates(Database::connection(), name, phones, exclude);
}

// The removed customer "R" with a row in every table that holds a customer code, and the kept "K".
void seedMergePair()
{
    // K and R have names that the "legal form" row of names_data expects to reduce to one key, and
    // the same number in two spellings. This lets R be found as K's duplicate. X is unrelated, so
    // rows pointing at X show what a merge must leave alone.
    addCustomer(QStringLiteral("K"), QStringLiteral("北京测试科技有限公司"), QStringLiteral("Admin"), QStringLiteral("010-66660000"));
    addCustomer(QStringLiteral("R"), QStringLiteral("测试科技"), QStringLiteral("Admin"), QStringLiteral("+86 10 6666 0000"));
    addCustomer(QStringLiteral("X"), QStringLiteral("无关公司"));
    // L1 and L2 belong to R and L3 to K, so after the merge K must hold three contacts. L1's
    // mobile later proves that a phone key follows its contact.
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, Mobile) VALUES ('L1', 'R', '张三', '13800000001'), "
                        "('L2', 'R', '李四', NULL), ('L3', 'K', '王五', NULL)"));
    // O1 uses R only in CustID, O2 only in LinkCustID, O3 in both, and O4 is K's and links to X.
    // After merging, CustID = 'K' matches O1, O3 and O4 (three rows), while O2 keeps X as its
    // customer but links to K.
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, CustID, LinkCustID, LinkmanID) VALUES "
                        "('O1', 'R', NULL, 'L1'), ('O2', 'X', 'R', NULL), ('O3', 'R', 'R', NULL), ('O4', 'K', 'X', NULL)"));
    // The detail row is keyed by operation, not customer, so it must come through the merge
    // unchanged.
    exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, DTitle) VALUES ('O1', '1', '子项')"));
    exec(QStringLiteral("INSERT INTO tblCustomerState (CustID, LinkType, Linkman) VALUES ('R', '电话联系', '张三'), "
                        "('R', '登门拜访', '李四')"));
    // One plan for R and one for X, so exactly one plan must move and X's must stay.
    exec(QStringLiteral("INSERT INTO tblPlan (PlanTime, CustID, Linkman) VALUES ('09:00:00', 'R', '张三'), ('10:00:00', 'X', '赵六')"));
    // R's extra info. mergeKeepsTheKeptOtherData adds a K row beside it to see how the two are
    // combined.
    exec(QStringLiteral("INSERT INTO tblCustomerAddInfo (CustID, BankID, Account, VATaxID) VALUES ('R', 'B1', '6222', 'TAX-R')"));
}

// A customer's files sit under the folder FileArea gives for its code. name may include a
// subfolder, as in "照片/门店.jpg".
QString customerFile(const QString &code, const QString &name)
{
    return FileArea::customerFolder(code) + QLatin1Char('/') + name;
}

void writeFile(const QString &path, const QByteArray &content)
{
    // mkpath creates every missing parent folder, which the nested photo path needs. On failure,
    // QVERIFY returns only from this helper, not from the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array, so a comparison with the expected
    // content fails instead of aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every row of the tables that hold customer codes, as text, to compare before and after.
QStringList snapshot()
{
    // Each row becomes its columns joined by '|'. ORDER BY on the keys makes two snapshots
    // comparable line by line. The final COUNT over tblLog makes any log entry written by a
    // refused or rolled-back merge show up as a difference.
    QStringList out;
    for (const QString &sql : {QStringLiteral("SELECT CustId, CustName FROM tblCustomers ORDER BY CustId"),
                               QStringLiteral("SELECT LinkmanID, CustID FROM tblLinkmans ORDER BY LinkmanID"),
                               QStringLiteral("SELECT OperateID, CustID, LinkCustID FROM tblOperates ORDER BY OperateID"),
                               QStringLiteral("SELECT StateNo, CustID FROM tblCustomerState ORDER BY StateNo"),
                               QStringLiteral("SELECT PlanID, CustID FROM tblPlan ORDER BY PlanID"),
                               QStringLiteral("SELECT CustID, BankID, Account FROM tblCustomerAddInfo ORDER BY CustID"),
                               QStringLiteral("SELECT COUNT(*) FROM tblLog")}) {
        QSqlQuery q = Sql::exec(sql);
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << q.value(c).toString();
            out << row.join(u'|');
        }
    }
    return out;
}

} // namespace

// Database tests each build their own TestEnv. The pure key tests (names, phones,
// severalNumbersInOneInput, codeColumnsCoverTheSchema) need none.
class TestDuplicates : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function, so each test starts from a reset session
    // whatever user the previous one logged in as.
    void init() { Session::reset(); }
    // Each _data slot supplies rows to the slot of the same name without the suffix, and that slot
    // runs once per row.
    void names_data();
    void names();
    void phones_data();
    void phones();
    void severalNumbersInOneInput();
    void likelyDuplicatesByNameAndNumber();
    void rowsWrittenElsewhereAreFound();
    void groupsUnderOwnerRule();
    void olderDatabaseGetsItsKeys();
    void codeColumnsCoverTheSchema();
    void mergeMovesEveryChild();
    void mergeKeepsTheKeptOtherData();
    void mergeRefused_data();
    void mergeRefused();
    void mergeRolledBackOnFailure();
};

void TestDuplicates::names_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    auto row = [](const char *tag, const char *a, const char *b, bool same) {
        QTest::newRow(tag) << QString::fromUtf8(a) << QString::fromUtf8(b) << same;
    };
    // Province, city, legal form and brackets are expected to fall away, leaving the same core
    // name on both sides.
    row("legal form", "北京测试科技有限公司", "测试科技", true);
    row("limited liability", "华为技术有限责任公司", "华为技术股份有限公司", true);
    row("full-width and spaces", "ＡＢＣ 电子（中国）有限公司", "abc电子", true);
    row("bracketed china", "联想(中国)有限公司", "联想集团", true);
    row("province with 省", "广东省美的电器股份有限公司", "美的电器", true);
    row("province and city", "广东省深圳市腾讯计算机系统有限公司", "腾讯计算机系统有限公司", true);
    row("autonomous region", "新疆维吾尔自治区天山毛纺有限公司", "天山毛纺", true);
    // A branch suffix together with its city is expected to be removed, so the branch matches its
    // parent company.
    row("branch with its city", "中国平安保险公司深圳分公司", "中国平安保险", true);
    row("punctuation", "“星光”贸易·有限公司", "星光贸易", true);
    row("latin legal form", "Acme Trading Co., Ltd.", "ACME TRADING", true);
    row("bracketed place", "海尔电器（青岛）有限公司", "海尔电器", true);
    // One character differs in the core name, so the keys must differ.
    row("different companies", "北京测试科技有限公司", "北京测验科技有限公司", false);
    // Removing a leading city would leave both as the same word for bank, so the row requires that
    // the two keys stay different.
    row("city banks stay apart", "北京银行股份有限公司", "上海银行股份有限公司", false);
    row("city universities stay apart", "北京大学", "南京大学", false);
    // Both names are nothing but a legal form. names() requires a non-empty key, so two names that
    // both reduce to empty do not count as the same.
    row("only a legal form", "有限公司", "股份有限公司", false);
    // Unlike a bracketed place, an ordinary bracketed word must stay in the key, so these two
    // names differ.
    row("bracketed word kept", "星光（国际）贸易有限公司", "星光贸易有限公司", false);
    // "Cotton" starts with the letters "Co". The row expects a match, so only the trailing form
    // may be dropped, not letters inside a word.
    row("latin letters inside words", "Cotton Co", "Cotton Inc", true);
}

void TestDuplicates::names()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const QString ka = DuplicateKeys::companyName(a);
    const QString kb = DuplicateKeys::companyName(b);
    // A pair counts as the same only when both keys are equal and non-empty. The two keys are
    // printed on failure to show how they differ.
    QVERIFY2(same == (!ka.isEmpty() && ka == kb), qPrintable(ka + QStringLiteral(" / ") + kb));
}

void TestDuplicates::phones_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    auto row = [](const char *tag, const char *a, const char *b, bool same) {
        QTest::newRow(tag) << QString::fromUtf8(a) << QString::fromUtf8(b) << same;
    };
    // Country code and trunk zero are both removed. For example, "010-66660000" becomes
    // "1066660000", the key that severalNumbersInOneInput expects.
    row("+86 and trunk zero", "+86 10 6666 0000", "010-66660000", true);
    row("0086", "0086-10-66660000", "(010) 6666-0000", true);
    row("+86 (0)", "+86 (0)10 66660000", "01066660000", true);
    row("mobile with +86", "+86 138-0013-8000", "13800138000", true);
    row("mobile with bare 86", "8613800138000", "138 0013 8000", true);
    row("full-width digits", "０１０－６６６６００００", "010 66660000", true);
    // Text from the extension marker onward is not part of the key, so the number with "转801"
    // matches the plain one.
    row("extension dropped", "010-66660000转801", "01066660000", true);
    row("ext in latin", "010-66660000 ext. 12", "010-66660000 x 13", true);
    row("different numbers", "010-66660000", "010-66660001", false);
    row("other area code", "010-66660000", "021-66660000", false);
    // A +1 number is foreign, while the same ten digits without a prefix are read as domestic, so
    // their keys must differ. The next row shows 001 and +1 leading to the same key.
    row("foreign stays apart from domestic", "+1 650 253 0000", "650 253 0000", false);
    row("foreign with 00", "001-650-253-0000", "+1 (650) 253-0000", true);
    // Dropping the trunk zero would make these equal. Numbers this short must still not match.
    row("too short to tell", "110", "0110", false);
    // Empty input gives no match, because the check needs a non-empty key.
    row("empty", "", "", false);
}

void TestDuplicates::phones()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const QString ka = DuplicateKeys::phone(a);
    const QString kb = DuplicateKeys::phone(b);
    // Same check as names(): equal keys count only when they are non-empty.
    QVERIFY2(same == (!ka.isEmpty() && ka == kb), qPrintable(ka + QStringLiteral(" / ") + kb));
}

void TestDuplicates::severalNumbersInOneInput()
{
    // '/' and the full-width '；' both split the input. The first and third numbers give the same
    // key, which appears once in the result beside the mobile's key.
    QCOMPARE(DuplicateKeys::phones(QStringLiteral("010-66660000/13800138000；010 6666 0000")),
             (QStringList{QStringLiteral("1066660000"), QStringLiteral("13800138000")}));
    // Text with no digits yields an empty list.
    QVERIFY(DuplicateKeys::phones(QStringLiteral("无")).isEmpty());
}

void TestDuplicates::likelyDuplicatesByNameAndNumber()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // A keeps its number in Telephone and B in MainTelephone. C has no number of its own, only a
    // contact with a telephone and a mobile. Owners differ, which the look-up ignores.
    addCustomer(QStringLiteral("A"), QStringLiteral("上海星光贸易有限公司"), QStringLiteral("U1"), QStringLiteral("021-55550000"));
    addCustomer(QStringLiteral("B"), QStringLiteral("月亮食品"), QStringLiteral("U2"), QString(), QStringLiteral("13900000002"));
    addCustomer(QStringLiteral("C"), QStringLiteral("太阳能源"), QStringLiteral("U2"));
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, Telephone, Mobile) "
                        "VALUES ('L1', 'C', '张三', '0755-88880000', '13700000003')"));

    // The leading city and the legal form go, so the short name finds A.
    QCOMPARE(codesOf(lookFor(QStringLiteral("星光贸易"))), QStringList{QStringLiteral("A")});
    // Whoever owns them, and the contacts' numbers count for their customer.
    QCOMPARE(codesOf(lookFor(QStringLiteral("新公司"), {QStringLiteral("+86 139 0000 0002")})), QStringList{QStringLiteral("B")});
    // An empty entry in phones does not stop the next number from matching.
    QCOMPARE(codesOf(lookFor(QStringLiteral("新公司"), {QString(), QStringLiteral("137-0000-0003")})), QStringList{QStringLiteral("C")});
    QCOMPARE(codesOf(lookFor(QStringLiteral("新公司"), {QStringLiteral("(0755)88880000")})), QStringList{QStringLiteral("C")});
    // A name match on A and a phone match on B both count, so the result is their union.
    QCOMPARE(codesOf(lookFor(QStringLiteral("星光贸易"), {QStringLiteral("13900000002")})),
             (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // The customer itself is left out; nothing matches nothing.
    QVERIFY(lookFor(QStringLiteral("星光贸易"), {}, QStringLiteral("A")).isEmpty());
    // Neither the name nor the number matches any customer.
    QVERIFY(lookFor(QStringLiteral("完全不同"), {QStringLiteral("020-12345678")}).isEmpty());

    // When both name and number point at A, A appears once with both reasons, name first. The
    // phone reason carries the key: "02155550000" becomes "2155550000" once the trunk zero is
    // gone.
    const QList<DuplicateCandidate> both = lookFor(QStringLiteral("上海星光贸易"), {QStringLiteral("02155550000")});
    QCOMPARE(both.size(), 1);
    QCOMPARE(both.first().reasons, (QStringList{DuplicateIndex::nameReason(), DuplicateIndex::phoneReason(QStringLiteral("2155550000"))}));
    QCOMPARE(both.first().owner, QStringLiteral("U1"));
}

void TestDuplicates::rowsWrittenElsewhereAreFound()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("星光贸易"));
    QCOMPARE(codesOf(lookFor(QStringLiteral("星光贸易"))), QStringList{QStringLiteral("A")});
    // The test expects no pending rows in qxrDupDirty once a look-up has run.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM qxrDupDirty")), 0);
    // Changed by statements that know nothing of the keys: the next look-up sees the change.
    exec(QStringLiteral("UPDATE tblCustomers SET CustName = '月亮食品' WHERE CustId = 'A'"));
    // After the plain UPDATE, the old name no longer finds A, and the new name with a legal form
    // added does.
    QVERIFY(lookFor(QStringLiteral("星光贸易")).isEmpty());
    QCOMPARE(codesOf(lookFor(QStringLiteral("月亮食品有限公司"))), QStringList{QStringLiteral("A")});
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, Mobile) VALUES ('L1', 'A', '张三', '13700000003')"));
    QCOMPARE(codesOf(lookFor(QString(), {QStringLiteral("13700000003")})), QStringList{QStringLiteral("A")});
    // A contact whose CustID becomes NULL no longer lends its number to any customer.
    exec(QStringLiteral("UPDATE tblLinkmans SET CustID = NULL WHERE LinkmanID = 'L1'"));
    QVERIFY(lookFor(QString(), {QStringLiteral("13700000003")}).isEmpty());
    exec(QStringLiteral("DELETE FROM tblCustomers WHERE CustId = 'A'"));
    QVERIFY(lookFor(QStringLiteral("月亮食品")).isEmpty());
    // Deleting the customer must also remove all of its key rows.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM qxrDupKey WHERE CustID = 'A'")), 0);

    // More customers than one round takes at a time.
    for (int i = 0; i < 1000; ++i)
        addCustomer(QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("公司%1号").arg(i));
    // catchUp must go past a single round and return the total, 1000, for the customers just
    // inserted. Codes are zero-padded to four digits, so i = 999 gives N0999.
    QCOMPARE(DuplicateIndex::catchUp(Database::connection()), 1000);
    QCOMPARE(codesOf(lookFor(QStringLiteral("公司999号"))), QStringList{QStringLiteral("N0999")});
}

void TestDuplicates::groupsUnderOwnerRule()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("U1"), false, true);
    // A and B share a name, B and C a number: one group. D and E share a name but belong to
    // different users. F stands alone.
    addCustomer(QStringLiteral("A"), QStringLiteral("星光贸易有限公司"), QStringLiteral("U1"));
    addCustomer(QStringLiteral("B"), QStringLiteral("星光贸易"), QStringLiteral("U1"), QStringLiteral("010-66660000"));
    addCustomer(QStringLiteral("C"), QStringLiteral("别的名字"), QStringLiteral("U1"), QString(), QStringLiteral("+86 10 66660000"));
    addCustomer(QStringLiteral("D"), QStringLiteral("月亮食品"), QStringLiteral("U1"));
    addCustomer(QStringLiteral("E"), QStringLiteral("月亮食品股份有限公司"), QStringLiteral("U2"));
    addCustomer(QStringLiteral("F"), QStringLiteral("独一家"), QStringLiteral("U1"));

    // This filter is expected to see every owner's rows, so D and E form a group even though
    // different users own them.
    const QList<DuplicateGroup> all = DuplicateIndex::groups(Database::connection(), ListRowOwnerFilter(QStringLiteral("Admin"), true));
    // Groups join through shared keys: A–B by name and B–C by number put C with A, though A and C
    // share nothing. F has no partner and forms no group.
    QCOMPARE(groupCodes(all), (QList<QStringList>{{"A", "B", "C"}, {"D", "E"}}));
    // The second member is expected to carry both reasons, which fits only B: it is linked to A by
    // name and to C by number.
    QCOMPARE(all.first().members.at(1).reasons,
             (QStringList{DuplicateIndex::nameReason(), DuplicateIndex::phoneReason(QStringLiteral("1066660000"))}));

    // Limited to U1's own rows, E is hidden, so D has no visible partner and no second group
    // appears.
    const QList<DuplicateGroup> own = DuplicateIndex::groups(Database::connection(), ListRowOwnerFilter(QStringLiteral("U1"), false));
    QCOMPARE(groupCodes(own), (QList<QStringList>{{"A", "B", "C"}}));
    // U2 sees only E, and a single customer makes no group.
    QVERIFY(DuplicateIndex::groups(Database::connection(), ListRowOwnerFilter(QStringLiteral("U2"), false)).isEmpty());
}

// A database made before the keys existed, with customers in it, finds them once opened.
void TestDuplicates::olderDatabaseGetsItsKeys()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("星光贸易有限公司"));
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, Mobile) VALUES ('L1', 'A', '张三', '13700000003')"));
    // The main connection is closed before a second connection alters the schema. Database::open
    // later reopens it and runs the migrations.
    Database::close();
    {
        OtherConnection old(env.location(), QStringLiteral("older_build"));
        QVERIFY2(old.isOpen(), qPrintable(old.error()));
        // On Postgres the triggers depend on one function, so dropping it with CASCADE removes
        // them all. On the other engine the six triggers (insert, update and delete on customers
        // and contacts) are dropped by name.
        if (env.isPostgres()) {
            QVERIFY2(old.exec(QStringLiteral("DROP FUNCTION qxr_dup_dirty() CASCADE")), qPrintable(old.error()));
        } else {
            for (const char *t : {"trDupCustomersIns", "trDupCustomersUpd", "trDupCustomersDel", "trDupLinkmansIns",
                                  "trDupLinkmansUpd", "trDupLinkmansDel"})
                QVERIFY2(old.exec(QStringLiteral("DROP TRIGGER %1").arg(QString::fromLatin1(t))), qPrintable(old.error()));
        }
        // With the key table and the pending table dropped and the version set back, the schema
        // looks as it did before those tables existed.
        QVERIFY(old.exec(QStringLiteral("DROP TABLE qxrDupKey")));
        QVERIFY(old.exec(QStringLiteral("DROP TABLE qxrDupDirty")));
        // The customer added by the older build, after which the schema step runs.
        QVERIFY(old.exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('B', '星光贸易')")));
        // 6 is the step that made the keys; the steps after it run again as well.
        QVERIFY(old.exec(QStringLiteral("UPDATE qxr_schema SET version = 5")));
    }
    QString error;
    // Opening runs the steps after version 5. They must build keys both for A, made earlier, and
    // for B, inserted while no triggers existed.
    QVERIFY2(Database::open(env.location(), &error), qPrintable(error));
    QCOMPARE(codesOf(lookFor(QStringLiteral("星光贸易"))), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(codesOf(lookFor(QString(), {QStringLiteral("13700000003")})), QStringList{QStringLiteral("A")});
    // And the triggers work again.
    exec(QStringLiteral("UPDATE tblCustomers SET CustName = '别的' WHERE CustId = 'B'"));
    // B's rename is only picked up if opening recreated the triggers.
    QCOMPARE(codesOf(lookFor(QStringLiteral("星光贸易"))), QStringList{QStringLiteral("A")});
}

// Column names ending in CustID are matched case-insensitively, so LinkCustID counts too.
// tblCustomers itself is skipped, and both sides are lowercased so differences in casing do not
// matter.
void TestDuplicates::codeColumnsCoverTheSchema()
{
    // A table added later with a customer code must be merged too.
    QStringList inSchema, merged;
    for (const TableDef &t : Schema::tables())
        for (const ColumnDef &c : t.columns)
            if (c.name.endsWith(QLatin1String("CustID"), Qt::CaseInsensitive) && t.name != QLatin1String("tblCustomers"))
                inSchema << t.name + u'.' + c.name.toLower();
    for (const CustomerMerge::CodeColumn &c : CustomerMerge::codeColumns())
        merged << c.table + u'.' + c.column.toLower();
    inSchema.sort();
    merged.sort();
    QCOMPARE(merged, inSchema);
}

void TestDuplicates::mergeMovesEveryChild()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // Rights are refreshed for the session that init reset, before the merge checks them.
    CurrentRights::instance().refresh();
    seedMergePair();
    writeFile(customerFile(QStringLiteral("R"), QStringLiteral("合同.txt")), "R contract");
    writeFile(customerFile(QStringLiteral("R"), QStringLiteral("照片/门店.jpg")), "R photo");
    writeFile(customerFile(QStringLiteral("R"), QStringLiteral("报价.doc")), "R offer");
    // K already has 报价.doc, so R's file with that name must not overwrite it.
    writeFile(customerFile(QStringLiteral("K"), QStringLiteral("报价.doc")), "K offer");
    QCOMPARE(codesOf(lookFor(QStringLiteral("测试科技"))), (QStringList{QStringLiteral("K"), QStringLiteral("R")}));

    // An empty string means the merge went ahead. A refused merge returns its message instead, as
    // mergeRefused checks.
    QCOMPARE(CustomerMerge::merge(QStringLiteral("K"), QStringLiteral("R")), QString());

    const QVariantMap r{{QStringLiteral("r"), QStringLiteral("R")}};
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE CustId = :r"), r), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblLinkmans WHERE CustID = :r"), r), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblOperates WHERE CustID = :r"), r), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblOperates WHERE LinkCustID = :r"), r), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblCustomerState WHERE CustID = :r"), r), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblPlan WHERE CustID = :r"), r), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblCustomerAddInfo WHERE CustID = :r"), r), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM qxrDupKey WHERE CustID = :r"), r), 0);
    // The merge leaves no pending key work behind.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM qxrDupDirty")), 0);

    // Everything arrived at K, and nothing else moved.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblLinkmans WHERE CustID = 'K'")), 3);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblOperates WHERE CustID = 'K'")), 3);
    // O2 and O3 referred to R through LinkCustID and now link to K. O4's link to X is untouched.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT LinkCustID FROM tblOperates WHERE OperateID = 'O2'")).toString(), QStringLiteral("K"));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT LinkCustID FROM tblOperates WHERE OperateID = 'O3'")).toString(), QStringLiteral("K"));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT LinkCustID FROM tblOperates WHERE OperateID = 'O4'")).toString(), QStringLiteral("X"));
    // The detail row stays with its operation.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblOperateDetail WHERE OperateID = 'O1'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblCustomerState WHERE CustID = 'K'")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblPlan WHERE CustID = 'K'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblPlan WHERE CustID = 'X'")), 1);
    // K had no extra info row, so R's row now carries K's code with its VATaxID.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT VATaxID FROM tblCustomerAddInfo WHERE CustID = 'K'")).toString(), QStringLiteral("TAX-R"));
    // Only K and X remain.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")), 2);
    // Exactly one log entry holds the text that logText builds for this pair.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblLog WHERE Operate = :t"),
                   {{QStringLiteral("t"), CustomerMerge::logText(QStringLiteral("K"), QStringLiteral("R"))}}), 1);

    // The moved contact's mobile is K's now.
    QCOMPARE(codesOf(lookFor(QString(), {QStringLiteral("13800000001")})), QStringList{QStringLiteral("K")});

    // Files: moved, a clashing name gets the removed code, the emptied folder is gone.
    QCOMPARE(readFile(customerFile(QStringLiteral("K"), QStringLiteral("合同.txt"))), QByteArray("R contract"));
    QCOMPARE(readFile(customerFile(QStringLiteral("K"), QStringLiteral("照片/门店.jpg"))), QByteArray("R photo"));
    QCOMPARE(readFile(customerFile(QStringLiteral("K"), QStringLiteral("报价.doc"))), QByteArray("K offer"));
    // The clashing file gets the removed code in full-width brackets before its extension:
    // "报价.doc" becomes "报价（R）.doc".
    QCOMPARE(readFile(customerFile(QStringLiteral("K"), QStringLiteral("报价（R）.doc"))), QByteArray("R offer"));
    // Once emptied, R's folder is removed.
    QVERIFY(!QDir(FileArea::customerFolder(QStringLiteral("R"))).exists());
}

void TestDuplicates::mergeKeepsTheKeptOtherData()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    CurrentRights::instance().refresh();
    seedMergePair();
    // K's row has BankID B2, an empty Account and a NULL VATaxID. The merge is expected to keep B2
    // and take R's "6222" and "TAX-R", so an empty string counts as lacking, just like NULL.
    exec(QStringLiteral("INSERT INTO tblCustomerAddInfo (CustID, BankID, Account, VATaxID) VALUES ('K', 'B2', '', NULL)"));
    QCOMPARE(CustomerMerge::merge(QStringLiteral("K"), QStringLiteral("R")), QString());
    // The kept row keeps what it has and takes what it lacked; one row is left.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT BankID, Account, VATaxID FROM tblCustomerAddInfo"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("B2"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("6222"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("TAX-R"));
    // The two rows are combined into one.
    QVERIFY(!q.next());
}

void TestDuplicates::mergeRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("keep");
    QTest::addColumn<QString>("remove");
    QTest::addColumn<QString>("message");
    // Messages are compared verbatim with what merge returns.
    QTest::newRow("no delete right") << "U0" << "K" << "R" << "对不起，您没有删除客户资料的权限，不能合并客户！";
    // U1 holds the delete right but owns only K, while R belongs to U0.
    QTest::newRow("another user's customer") << "U1" << "K" << "R" << "对不起，您只能合并属于自己的客户！";
    // Keeping and removing the same code is refused even for Admin.
    QTest::newRow("one customer twice") << "Admin" << "K" << "K" << "请选择两个不同的客户进行合并！";
    // A code with no customer row is refused before anything changes.
    QTest::newRow("gone meanwhile") << "Admin" << "K" << "GONE" << "对不起，要合并的客户已不存在，请刷新后再试！";
}

void TestDuplicates::mergeRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, keep);
    QFETCH(QString, remove);
    QFETCH(QString, message);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("U0"), false, false);
    addUser(QStringLiteral("U1"), false, true);
    seedMergePair();
    // Both are first set to U0, then K moves to U1. The order matters: the second UPDATE decides
    // K's owner.
    exec(QStringLiteral("UPDATE tblCustomers SET SUser = 'U0' WHERE CustId IN ('K', 'R')"));
    exec(QStringLiteral("UPDATE tblCustomers SET SUser = 'U1' WHERE CustId = 'K'"));
    login(user);
    // A refusal must leave every row and the log count exactly as they were.
    const QStringList before = snapshot();
    QCOMPARE(CustomerMerge::merge(keep, remove), message);
    QCOMPARE(snapshot(), before);
}

void TestDuplicates::mergeRolledBackOnFailure()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    CurrentRights::instance().refresh();
    seedMergePair();
    writeFile(customerFile(QStringLiteral("R"), QStringLiteral("合同.txt")), "R contract");
    // The schedule refuses the change half way, after contacts and operations have moved.
    QSqlQuery ddl(Database::connection());
    if (env.isPostgres()) {
        QVERIFY(ddl.exec(QStringLiteral("CREATE FUNCTION qxr_test_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                        "$$ BEGIN RAISE EXCEPTION 'refused by test'; END $$")));
        QVERIFY(ddl.exec(QStringLiteral("CREATE TRIGGER trRefusePlan BEFORE UPDATE ON tblPlan FOR EACH ROW "
                                        "EXECUTE FUNCTION qxr_test_refuse()")));
    } else {
        // The other engine has no trigger functions, so the trigger body aborts directly with
        // RAISE(ABORT).
        QVERIFY(ddl.exec(QStringLiteral("CREATE TRIGGER trRefusePlan BEFORE UPDATE ON tblPlan "
                                        "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")));
    }
    const QStringList before = snapshot();
    // The failure reaches the caller as a DbError. Afterwards rows, log count, files and duplicate
    // keys must all match their state before the merge.
    QVERIFY_THROWS_EXCEPTION(DbError, CustomerMerge::merge(QStringLiteral("K"), QStringLiteral("R")));
    QCOMPARE(snapshot(), before);
    QCOMPARE(readFile(customerFile(QStringLiteral("R"), QStringLiteral("合同.txt"))), QByteArray("R contract"));
    // R's file must not also have been copied into K's folder.
    QVERIFY(!QFile::exists(customerFile(QStringLiteral("K"), QStringLiteral("合同.txt"))));
    QCOMPARE(codesOf(lookFor(QStringLiteral("测试科技"))), (QStringList{QStringLiteral("K"), QStringLiteral("R")}));
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application object. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
