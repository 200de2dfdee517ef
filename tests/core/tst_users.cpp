// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "security/CompanyProfile.h"
#include "security/CurrentRights.h"
#include "security/OwnerFilter.h"
#include "security/PasswordHash.h"
#include "security/UserService.h"
#include "session/Session.h"
#include "session/Settings.h"

#include <QtTest>

// These metatype declarations let the login results and missing-field enums serve as QTest data
// columns.
Q_DECLARE_METATYPE(UserService::LoginResult)
Q_DECLARE_METATYPE(UserService::Field)
Q_DECLARE_METATYPE(CompanyProfile::Field)

namespace {

// Builds a valid row in department D1 with duty 职员. The state defaults to "Yes" and sys to false,
// and the name is the id followed by " 名".
UserRow user(const QString &id, const QString &state = QStringLiteral("Yes"), bool sys = false)
{
    UserRow r;
    r.userId = id;
    r.userName = id + QStringLiteral(" 名");
    r.deptId = QStringLiteral("D1");
    r.duty = QStringLiteral("职员");
    r.state = state;
    r.sys = sys;
    return r;
}

// Reads the raw Password column, so the tests can check what is actually stored; toString on a
// missing row gives empty text.
QString storedPassword(const QString &id)
{
    return Sql::scalar(QStringLiteral("SELECT Password FROM tblUser WHERE UserID = :u"), {{QStringLiteral("u"), id}})
        .toString();
}

} // namespace

class TestUsers : public QObject
{
    Q_OBJECT
private slots:
    void loginListHidesOnlyExactNo();
    void loginCheck_data();
    void loginCheck();
    void passwordsStoredOnlyAsHash();
    void newAccountPassword_data();
    void newAccountPassword();
    void requiredFieldsInOrder_data();
    void requiredFieldsInOrder();
    void updateKeepsPasswordAndDeleteKeepsRights();
    void listSortedWithDepartmentNames();
    void companyProfileHasOneRow();
    void companyRequiredInOrder_data();
    void companyRequiredInOrder();
    void ownerFilter();
};

void TestUsers::loginListHidesOnlyExactNo()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // The second argument of insertUser decides whether the account gets the initial password;
    // newAccountPassword shows this.
    UserService::insertUser(user(QStringLiteral("yes1")), true);
    UserService::insertUser(user(QStringLiteral("hidden"), QStringLiteral("No")), true);
    UserService::insertUser(user(QStringLiteral("lower"), QStringLiteral("no")), true);
    UserService::insertUser(user(QStringLiteral("blank"), QString()), true);
    // Admin is there without being inserted here. Only the exact state "No" hides a user:
    // lower-case "no" and an empty state both stay in the list.
    QCOMPARE(UserService::loginUserIds(),
             QStringList({QStringLiteral("Admin"), QStringLiteral("blank"), QStringLiteral("lower"), QStringLiteral("yes1")}));
}

void TestUsers::loginCheck_data()
{
    using R = UserService::LoginResult;
    QTest::addColumn<QString>("stored");   // "" = unset, "hash:x" = hash of x, otherwise stored as is
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("typedId");
    QTest::addColumn<QString>("typedPw");
    QTest::addColumn<R>("expected");
    // bob is always stored with the state under test. Only the stored password and the typed id
    // and password change from row to row.
    QTest::newRow("right password") << "hash:pw1" << "Yes" << "bob" << "pw1" << R::Ok;
    QTest::newRow("wrong password") << "hash:pw1" << "Yes" << "bob" << "pw2" << R::Refused;
    QTest::newRow("password case matters") << "hash:pw1" << "Yes" << "bob" << "PW1" << R::Refused;
    QTest::newRow("empty against set") << "hash:pw1" << "Yes" << "bob" << "" << R::Refused;
    // The id must match exactly: a different case, a trailing blank or a prefix is treated like an
    // unknown id.
    QTest::newRow("id case differs") << "hash:pw1" << "Yes" << "Bob" << "pw1" << R::Refused;
    QTest::newRow("id with trailing blank") << "hash:pw1" << "Yes" << "bob " << "pw1" << R::Refused;
    QTest::newRow("id prefix only") << "hash:pw1" << "Yes" << "bo" << "pw1" << R::Refused;
    QTest::newRow("unknown id") << "hash:pw1" << "Yes" << "zed" << "pw1" << R::Refused;
    QTest::newRow("state No refused") << "hash:pw1" << "No" << "bob" << "pw1" << R::Disabled;
    // A wrong password gives Refused before the state is looked at, so Disabled is returned only
    // for a password that matches.
    QTest::newRow("state No, wrong password") << "hash:pw1" << "No" << "bob" << "pw2" << R::Refused;
    // An unset password with nothing typed gives Disabled for a "No" user, where a "Yes" user gets
    // NeedsPassword.
    QTest::newRow("state No, unset password") << "" << "No" << "bob" << "" << R::Disabled;
    QTest::newRow("state no in lower case") << "hash:pw1" << "no" << "bob" << "pw1" << R::Ok;
    QTest::newRow("state empty") << "hash:pw1" << "" << "bob" << "pw1" << R::Ok;
    QTest::newRow("unset, empty typed") << "" << "Yes" << "bob" << "" << R::NeedsPassword;
    QTest::newRow("unset, something typed") << "" << "Yes" << "bob" << "x" << R::Refused;
    // A stored value that is not a hash never matches, even when it is exactly the typed text.
    QTest::newRow("clear text never compared") << "pw1" << "Yes" << "bob" << "pw1" << R::Refused;
}

void TestUsers::loginCheck()
{
    QFETCH(QString, stored);
    QFETCH(QString, state);
    QFETCH(QString, typedId);
    QFETCH(QString, typedPw);
    QFETCH(UserService::LoginResult, expected);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    UserService::insertUser(user(QStringLiteral("bob"), state), false);
    // "hash:pw1" stores PasswordHash::hash("pw1"), since mid(5) drops the five-character prefix;
    // any other value, the empty one included, is written as it is.
    const QString value = stored.startsWith(QLatin1String("hash:")) ? PasswordHash::hash(stored.mid(5)) : stored;
    // Writing the column directly instead of through setPassword lets a row store an unset or
    // clear-text value.
    Sql::exec(QStringLiteral("UPDATE tblUser SET Password = :p WHERE UserID = 'bob'"), {{QStringLiteral("p"), value}});
    QCOMPARE(UserService::checkLogin(typedId, typedPw), expected);
}

void TestUsers::passwordsStoredOnlyAsHash()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    UserService::insertUser(user(QStringLiteral("bob")), false);
    // A password with non-ASCII characters is stored only as a hash, and checking it is
    // case-sensitive.
    UserService::setPassword(QStringLiteral("bob"), QStringLiteral("秘密pw"));
    const QString stored = storedPassword(QStringLiteral("bob"));
    QVERIFY(PasswordHash::isSet(stored));
    QVERIFY(!stored.contains(QStringLiteral("秘密pw")));
    QVERIFY(UserService::verifyPassword(QStringLiteral("bob"), QStringLiteral("秘密pw")));
    QVERIFY(!UserService::verifyPassword(QStringLiteral("bob"), QStringLiteral("秘密PW")));
    QCOMPARE(UserService::checkLogin(QStringLiteral("bob"), QStringLiteral("秘密pw")), UserService::LoginResult::Ok);
    // Setting a password for an id that does not exist throws DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, UserService::setPassword(QStringLiteral("nobody"), QStringLiteral("x")));
}

void TestUsers::newAccountPassword_data()
{
    QTest::addColumn<bool>("withInitial");
    QTest::addColumn<QString>("configured"); // qxr.ini value; empty = default
    QTest::addColumn<QString>("loginWith");
    QTest::addColumn<UserService::LoginResult>("expected");
    // With no configured value, the initial password is 583920.
    QTest::newRow("default initial") << true << "" << "583920" << UserService::LoginResult::Ok;
    QTest::newRow("configured initial") << true << "771122" << "771122" << UserService::LoginResult::Ok;
    QTest::newRow("default refused when configured") << true << "771122" << "583920" << UserService::LoginResult::Refused;
    QTest::newRow("saved without password") << false << "" << "" << UserService::LoginResult::NeedsPassword;
}

void TestUsers::newAccountPassword()
{
    QFETCH(bool, withInitial);
    QFETCH(QString, configured);
    QFETCH(QString, loginWith);
    QFETCH(UserService::LoginResult, expected);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // Settings is written only for a non-empty value, so the "default" rows keep the built-in
    // initial password.
    if (!configured.isEmpty())
        Settings::setValue(QStringLiteral("Users/InitialPassword"), configured);
    UserService::insertUser(user(QStringLiteral("carl")), withInitial);
    // Whatever initial password is used, the stored value never holds 583920 in clear text.
    QVERIFY(!storedPassword(QStringLiteral("carl")).contains(QStringLiteral("583920")));
    QCOMPARE(UserService::checkLogin(QStringLiteral("carl"), loginWith), expected);
}

void TestUsers::requiredFieldsInOrder_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("duty");
    QTest::addColumn<UserService::Field>("field");
    QTest::addColumn<QString>("message");
    // firstMissing checks id, name, department and duty in that order and reports only the first
    // empty one, with its prompt.
    QTest::newRow("all empty") << "" << "" << "" << "" << UserService::Field::UserId << "请输入用户编号！";
    QTest::newRow("name") << "u" << "" << "" << "" << UserService::Field::UserName << "请输入用户名称！";
    QTest::newRow("department") << "u" << "n" << "" << "" << UserService::Field::Dept << "请选择输入所在部门！";
    QTest::newRow("position") << "u" << "n" << "D1" << "" << UserService::Field::Duty << "请输入用户职务！";
    QTest::newRow("complete") << "u" << "n" << "D1" << "d" << UserService::Field::None << "";
}

void TestUsers::requiredFieldsInOrder()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, dept);
    QFETCH(QString, duty);
    QFETCH(UserService::Field, field);
    QFETCH(QString, message);
    // This test builds no TestEnv; firstMissing is checked on a plain row.
    UserRow r;
    r.userId = id;
    r.userName = name;
    r.deptId = dept;
    r.duty = duty;
    const UserService::Missing m = UserService::firstMissing(r);
    QCOMPARE(m.field, field);
    QCOMPARE(m.message, message);
}

void TestUsers::updateKeepsPasswordAndDeleteKeepsRights()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    UserService::insertUser(user(QStringLiteral("dora")), true);
    // The right row is inserted directly, so deleteUser can be shown to leave it in place.
    Sql::exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID) VALUES ('dora', '301')"));
    UserRow changed = user(QStringLiteral("dora"), QStringLiteral("No"), true);
    changed.userName = QStringLiteral("多拉");
    // The update changes name, state and sys but not the password: dora still logs in with the
    // initial 583920.
    UserService::updateUser(QStringLiteral("dora"), changed);
    const UserRow back = UserService::find(QStringLiteral("dora"));
    QCOMPARE(back.userName, QStringLiteral("多拉"));
    QCOMPARE(back.state, QStringLiteral("No"));
    QVERIFY(back.sys);
    // Setting sys makes dora an administrator even though the same update set her state to "No".
    QVERIFY(UserService::isAdministrator(QStringLiteral("dora")));
    QVERIFY(UserService::verifyPassword(QStringLiteral("dora"), QStringLiteral("583920")));
    // Updating an id that does not exist throws DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, UserService::updateUser(QStringLiteral("ghost"), changed));

    UserService::deleteUser(QStringLiteral("dora"));
    QVERIFY(!UserService::exists(QStringLiteral("dora")));
    // Deleting the user leaves the user's row in tblUserRight.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblUserRight WHERE UserID = 'dora'")).toInt(), 1);
    // The database keeps user IDs unique.
    QVERIFY_THROWS_EXCEPTION(DbError, UserService::insertUser(user(QStringLiteral("Admin")), true));
}

void TestUsers::listSortedWithDepartmentNames()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Sql::exec(QStringLiteral("INSERT INTO tblDepartment (DepartmentID, DepartmentName) VALUES ('D1', '销售部')"));
    UserService::insertUser(user(QStringLiteral("zoe")), true);
    UserRow noDept = user(QStringLiteral("amy"));
    // GONE has no tblDepartment row, but amy is still listed, with an empty department name.
    noDept.deptId = QStringLiteral("GONE");
    UserService::insertUser(noDept, true);
    const QList<UserRow> rows = UserService::listUsers();
    QCOMPARE(rows.size(), 3);
    // The rows come sorted by user ID: Admin, amy, zoe.
    QCOMPARE(rows.at(0).userId, QStringLiteral("Admin"));
    QCOMPARE(rows.at(1).userId, QStringLiteral("amy"));
    QCOMPARE(rows.at(1).deptName, QString());
    QCOMPARE(rows.at(2).userId, QStringLiteral("zoe"));
    QCOMPARE(rows.at(2).deptName, QStringLiteral("销售部"));
    QVERIFY(rows.at(0).sys);
    // Only D1 was added to tblDepartment, and departments() returns that one row.
    QCOMPARE(UserService::departments().size(), 1);
}

void TestUsers::companyProfileHasOneRow()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // Before the first save there is no profile, so load returns an empty optional.
    QVERIFY(!CompanyProfile::load().has_value());
    CompanyInfo info{QStringLiteral("某公司"), QStringLiteral("北京路1号"), QStringLiteral("010-1"), QString(),
                     QString(), QString(), QStringLiteral("100000")};
    CompanyProfile::save(info);
    info.fax = QStringLiteral("010-2");
    // The second save replaces the single row instead of adding one, and the new fax is read back.
    CompanyProfile::save(info);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblUserInfo")).toInt(), 1);
    const auto back = CompanyProfile::load();
    QVERIFY(back.has_value());
    QCOMPARE(back->fax, QStringLiteral("010-2"));
    QCOMPARE(back->userName, QStringLiteral("某公司"));
}

void TestUsers::companyRequiredInOrder_data()
{
    QTest::addColumn<QStringList>("values"); // name, address, telephone, postal code
    QTest::addColumn<CompanyProfile::Field>("field");
    QTest::addColumn<QString>("message");
    // The order checked is name, address, telephone, postal code; only the first empty field is
    // reported.
    QTest::newRow("all empty") << QStringList{"", "", "", ""} << CompanyProfile::Field::UserName << "请输入用户名称！";
    QTest::newRow("address") << QStringList{"n", "", "", ""} << CompanyProfile::Field::Address << "请输入用户地址！";
    QTest::newRow("telephone") << QStringList{"n", "a", "", ""} << CompanyProfile::Field::Telephone << "请输入用户电话！";
    QTest::newRow("postal code") << QStringList{"n", "a", "t", ""} << CompanyProfile::Field::PostCode << "请输入邮政编码！";
    QTest::newRow("complete") << QStringList{"n", "a", "t", "p"} << CompanyProfile::Field::None << "";
}

void TestUsers::companyRequiredInOrder()
{
    QFETCH(QStringList, values);
    QFETCH(CompanyProfile::Field, field);
    QFETCH(QString, message);
    CompanyInfo info;
    info.userName = values.at(0);
    info.address = values.at(1);
    info.telephone = values.at(2);
    info.postCode = values.at(3);
    const CompanyProfile::Missing m = CompanyProfile::firstMissing(info);
    QCOMPARE(m.field, field);
    QCOMPARE(m.message, message);
}

void TestUsers::ownerFilter()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    UserService::insertUser(user(QStringLiteral("eve")), true);
    // C3's owner "Eve" differs from "eve" only in case, so it falls outside eve's filter.
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, SUser) VALUES ('C1', 'eve'), ('C2', 'Admin'), "
                             "('C3', 'Eve'), ('C4', 'eve')"));
    // The WHERE clause is added only for a non-empty filter, and the filter's params are bound
    // with it.
    auto count = [](const OwnerFilter &f) {
        return Sql::scalar(QStringLiteral("SELECT count(*) FROM tblCustomers")
                               + (f.isEmpty() ? QString() : QStringLiteral(" WHERE ") + f.where),
                           f.params)
            .toInt();
    };

    Session::setCurrentUserId(QStringLiteral("eve"));
    // The rights are refreshed after each change of the session user; the filter is then read for
    // that user.
    CurrentRights::instance().refresh();
    const OwnerFilter mine = ListRowOwnerFilter();
    QCOMPARE(mine.where, QStringLiteral("SUser = :SUser"));
    QCOMPARE(mine.params.value(QStringLiteral(":SUser")).toString(), QStringLiteral("eve"));
    // eve's filter matches C1 and C4 only, which is 2 rows.
    QCOMPARE(count(mine), 2);

    Session::setCurrentUserId(QStringLiteral("Admin"));
    CurrentRights::instance().refresh();
    // Admin gets an empty filter, so the count covers all 4 customers.
    QVERIFY(ListRowOwnerFilter().isEmpty());
    QCOMPARE(count(ListRowOwnerFilter()), 4);

    // A user ID that looks like SQL stays a value.
    const OwnerFilter odd = ListRowOwnerFilter(QStringLiteral("x' OR '1'='1"), false);
    // The quotes are bound as a parameter, so the text matches no SUser and the count is 0.
    QCOMPARE(count(odd), 0);
}

QTEST_GUILESS_MAIN(TestUsers)
#include "tst_users.moc"
