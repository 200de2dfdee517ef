/*
 * Implements the tblUser account operations on top of the Sql helpers: reads go through the shared
 * selectUsers join and readRow, and writes bind named parameters built by param and rowParams.
 * Empty text fields are written as a typed NULL, and the Sys flag is converted to and from the
 * dialect's boolean form. Passwords pass through PasswordHash only. setPassword and updateUser
 * check the affected row count and throw DbError when the account is gone, while insertUser and
 * deleteUser make no such check.
 */
#include "UserService.h"
#include "PasswordHash.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "session/Settings.h"

#include <QSqlQuery>

namespace {

// A one-entry bind map for statements with a single named parameter.
QVariantMap param(const QString &name, const QVariant &value) { return {{name, value}}; }

// Empty inputs are stored as NULL, as a data-aware form leaves an untouched field.
QVariant textOrNull(const QString &s) { return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s); }

// Parameters shared by insertUser and updateUser. deptName is left out because it is read from
// tblDepartment and is not stored in tblUser.
QVariantMap rowParams(const UserRow &row)
{
    // Sys goes through the dialect so that each backend gets its own boolean representation.
    const SqlDialect &d = Database::dialect();
    return {{QStringLiteral("id"), row.userId},
            {QStringLiteral("name"), textOrNull(row.userName)},
            {QStringLiteral("dept"), textOrNull(row.deptId)},
            {QStringLiteral("duty"), textOrNull(row.duty)},
            {QStringLiteral("state"), textOrNull(row.state)},
            {QStringLiteral("memo"), textOrNull(row.memo)},
            {QStringLiteral("sys"), d.toDb(row.sys, ColType::Bool)}};
}

// The column positions must match the SELECT list of selectUsers, from 0 for UserID through 7 for
// Sys.
UserRow readRow(const QSqlQuery &q)
{
    UserRow r;
    r.userId = q.value(0).toString();
    r.userName = q.value(1).toString();
    r.deptId = q.value(2).toString();
    r.deptName = q.value(3).toString();
    r.duty = q.value(4).toString();
    r.state = q.value(5).toString();
    r.memo = q.value(6).toString();
    r.sys = SqlDialect::fromDb(q.value(7), ColType::Bool).toBool();
    return r;
}

// The trailing space lets callers append a WHERE or ORDER BY clause directly. The LEFT JOIN keeps
// users whose DeptID matches no department, and their department name reads as empty.
const char *selectUsers = "SELECT u.UserID, u.UserName, u.DeptID, d.DepartmentName, u.Duty, u.State, u.Memo, u.Sys "
                          "FROM tblUser u LEFT JOIN tblDepartment d ON d.DepartmentID = u.DeptID ";

} // namespace

namespace UserService {

QString defaultAdminId() { return QStringLiteral("Admin"); }

QStringList loginUserIds()
{
    // A NULL State is tested on its own because State <> :no is not true for NULL in SQL, so
    // accounts without a state would otherwise vanish from the login list.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT UserID FROM tblUser WHERE State IS NULL OR State <> :no ORDER BY UserID"),
                            param(QStringLiteral("no"), disabledState()));
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    return ids;
}

LoginResult checkLogin(const QString &userId, const QString &password)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Password, State FROM tblUser WHERE UserID = :u"),
                            param(QStringLiteral("u"), userId));
    // An unknown ID gets the same Refused as a wrong password.
    if (!q.next())
        return LoginResult::Refused;
    const QString stored = q.value(0).toString();
    const bool disabled = q.value(1).toString() == disabledState();
    LoginResult result;
    // An empty stored password (never set) accepts only an empty typed password, which yields
    // NeedsPassword so that one can be chosen. Any typed text is refused.
    if (stored.isEmpty())
        result = password.isEmpty() ? LoginResult::NeedsPassword : LoginResult::Refused;
    else // a stored value that is not a hash (an old clear-text password) is never compared
        result = PasswordHash::verify(password, stored) ? LoginResult::Ok : LoginResult::Refused;
    // Told only to whoever knows the password, so that the answer gives nothing away.
    return disabled && result != LoginResult::Refused ? LoginResult::Disabled : result;
}

QString disabledState() { return QStringLiteral("No"); }

QString disabledMessage() { return QStringLiteral("该用户已停用，不能登录，请与系统管理员联系！"); }

bool verifyPassword(const QString &userId, const QString &password)
{
    const QVariant stored = Sql::scalar(QStringLiteral("SELECT Password FROM tblUser WHERE UserID = :u"),
                                        param(QStringLiteral("u"), userId));
    return PasswordHash::verify(password, stored.toString());
}

void setPassword(const QString &userId, const QString &password)
{
    // Only the hash is bound, so the plain password never reaches the statement.
    QSqlQuery q = Sql::exec(QStringLiteral("UPDATE tblUser SET Password = :pw WHERE UserID = :u"),
                            {{QStringLiteral("pw"), PasswordHash::hash(password)}, {QStringLiteral("u"), userId}});
    // Any count other than one, including zero for an unknown ID, is reported as a missing user.
    if (q.numRowsAffected() != 1)
        throw DbError(QStringLiteral("用户 %1 不存在。").arg(userId));
}

QList<UserRow> listUsers()
{
    QSqlQuery q = Sql::exec(QString::fromLatin1(selectUsers) + QStringLiteral("ORDER BY u.UserID"));
    QList<UserRow> rows;
    while (q.next())
        rows << readRow(q);
    return rows;
}

bool exists(const QString &userId)
{
    return Sql::exists(QStringLiteral("SELECT 1 FROM tblUser WHERE UserID = :u"), param(QStringLiteral("u"), userId));
}

bool isAdministrator(const QString &userId)
{
    return SqlDialect::fromDb(Sql::scalar(QStringLiteral("SELECT Sys FROM tblUser WHERE UserID = :u"),
                                          param(QStringLiteral("u"), userId)),
                              ColType::Bool)
        .toBool();
}

UserRow find(const QString &userId)
{
    QSqlQuery q = Sql::exec(QString::fromLatin1(selectUsers) + QStringLiteral("WHERE u.UserID = :u"),
                            param(QStringLiteral("u"), userId));
    // Only the first row is read. A missing ID gives a default UserRow with an empty userId and
    // sys false.
    return q.next() ? readRow(q) : UserRow{};
}

QList<QPair<QString, QString>> departments()
{
    // Departments are sorted by name for display, and the ID orders departments that share a name.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT DepartmentID, DepartmentName FROM tblDepartment "
                                           "ORDER BY DepartmentName, DepartmentID"));
    QList<QPair<QString, QString>> out;
    while (q.next())
        out << qMakePair(q.value(0).toString(), q.value(1).toString());
    return out;
}

// The checks run in the form's field order, so the first empty field decides which message is
// shown. Whitespace-only values count as filled because only isEmpty is tested.
Missing firstMissing(const UserRow &row)
{
    if (row.userId.isEmpty())
        return {Field::UserId, QStringLiteral("请输入用户编号！")};
    if (row.userName.isEmpty())
        return {Field::UserName, QStringLiteral("请输入用户名称！")};
    if (row.deptId.isEmpty())
        return {Field::Dept, QStringLiteral("请选择输入所在部门！")};
    if (row.duty.isEmpty())
        return {Field::Duty, QStringLiteral("请输入用户职务！")};
    return {};
}

void insertUser(const UserRow &row, bool withInitialPassword)
{
    QVariantMap p = rowParams(row);
    // Without the initial password the column gets a typed NULL. checkLogin then reads it as an
    // empty stored value, so an empty typed password gives NeedsPassword.
    p.insert(QStringLiteral("pw"), withInitialPassword ? QVariant(PasswordHash::hash(Settings::initialUserPassword()))
                                                       : textOrNull(QString()));
    Sql::exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, DeptID, Duty, State, Memo, Sys, Password) "
                             "VALUES (:id, :name, :dept, :duty, :state, :memo, :sys, :pw)"),
              p);
}

void updateUser(const QString &originalId, const UserRow &row)
{
    QVariantMap p = rowParams(row);
    // The row's own userId is bound as the new key, so this update can rename an account. orig
    // finds the old row.
    p.insert(QStringLiteral("orig"), originalId);
    QSqlQuery q = Sql::exec(QStringLiteral("UPDATE tblUser SET UserID = :id, UserName = :name, DeptID = :dept, "
                                           "Duty = :duty, State = :state, Memo = :memo, Sys = :sys "
                                           "WHERE UserID = :orig"),
                            p);
    // Zero rows means the account was deleted or renamed elsewhere after the form read it.
    if (q.numRowsAffected() != 1)
        throw DbError(QStringLiteral("用户 %1 已不存在。").arg(originalId));
}

void deleteUser(const QString &userId)
{
    // Affected rows are not checked, so deleting an absent user passes silently.
    Sql::exec(QStringLiteral("DELETE FROM tblUser WHERE UserID = :u"), param(QStringLiteral("u"), userId));
}

} // namespace UserService
