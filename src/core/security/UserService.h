#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Accounts of tblUser: the login check, the user-management list and saves, passwords.
// Passwords are only ever handled as argon2id hashes (PasswordHash); nothing here compares a
// password in clear.
struct UserRow {
    QString userId;
    QString userName;
    QString deptId;
    QString deptName; // the department's name, looked up by code (empty when the code is unknown)
    QString duty;
    QString state;    // "Yes" / "No"; only exactly "No" hides the account at login
    QString memo;
    bool sys = false;
};

namespace UserService {

// The account of the default administrator; the user window refuses to change it.
QString defaultAdminId(); // "Admin"

// User IDs offered at login, in table (key) order: every account whose State is not exactly "No".
QStringList loginUserIds();

enum class LoginResult {
    Ok,             // the password verifies against the stored hash
    NeedsPassword,  // the account exists but its password was never set, and none was typed
    Refused,        // unknown ID, wrong password, or a stored value that is not a hash
    Disabled,       // the account's State is exactly "No" (and the password was right or unset)
};
// userId must match the stored UserID exactly (no case folding, no trimming). An account hidden
// from the login list cannot log in by its typed ID either.
LoginResult checkLogin(const QString &userId, const QString &password);
QString disabledState();   // "No"
QString disabledMessage(); // the login window's refusal of a disabled account

// True when the account exists and the password verifies (the password window's old password).
bool verifyPassword(const QString &userId, const QString &password);
// Stores the hash of password as the account's password. Throws DbError when no row changed.
void setPassword(const QString &userId, const QString &password);

// tblUser sorted by UserID, with the department names.
QList<UserRow> listUsers();
bool exists(const QString &userId);
bool isAdministrator(const QString &userId);
UserRow find(const QString &userId); // empty row when missing

// (DepartmentID, DepartmentName) pairs sorted by name.
QList<QPair<QString, QString>> departments();

// The save's required inputs in their fixed order; the first empty one decides.
enum class Field { None, UserId, UserName, Dept, Duty };
struct Missing {
    Field field = Field::None;
    QString message;
};
Missing firstMissing(const UserRow &row);

// A new account: withPassword stores the hash of the initial password (Settings), otherwise the
// password stays unset and is chosen at the first login.
void insertUser(const UserRow &row, bool withInitialPassword);
// Changes the account stored under originalId (the password is never touched here).
void updateUser(const QString &originalId, const UserRow &row);
// Deletes the account only; its rights rows stay (as do its log entries and owned rows).
void deleteUser(const QString &userId);

} // namespace UserService
