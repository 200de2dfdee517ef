#pragma once
#include <QString>
#include <QStringList>

// Hands customers (with the contact persons their owner holds) or operations from one user
// account to another by rewriting the owner field SUser, and gives ownerless rows to Admin.
// Salesperson codes (OperaterID) are never touched. Every move is one transaction with bound
// values: a failure leaves every row with its old owner.
namespace WorkAssignment {

enum class Content { Customers, Operations }; // "客户资料" / "业务资料"

// Offered as source: every account, in key order.
QStringList sourceUserIds();
// Offered as target: every account whose State is not exactly "No".
QStringList targetUserIds();

// "刷    新": the customer cursor tblCustomers (or the operation cursor tblOperates2) narrowed to
// the source's rows, which it keeps afterwards; their codes in cursor order. Throws DbError.
QStringList codesOf(Content content, const QString &source);

enum class Refusal {
    None,
    UnknownTarget,  // no account of that ID: the rows would belong to nobody
    DisabledTarget, // State "No": the account cannot receive work
};
Refusal checkTarget(const QString &target);
QString refusalMessage(Refusal refusal);

struct Result {
    Refusal refusal = Refusal::None;
    int customers = 0;
    int contacts = 0;
    int operations = 0;
};

// Moves the rows with these codes that the source owns (matched exactly) to the target. With
// Customers, the contact persons of each customer that the source owns move too; operations
// never move with their customer. Nothing moves when the target is refused. Throws DbError
// (and moves nothing) when a statement fails.
Result assign(Content content, const QString &source, const QString &target, const QStringList &codes);

// "升级": every customer, contact person and operation without owner (NULL or empty) goes to
// Admin, in one transaction. Throws DbError.
Result upgradeOwnerless();

// Shared cursors re-read after a change of owners: the walked cursor of content without
// filter, and (for customers) the all-contacts query. Throws DbError.
void reloadCursors(Content content);

} // namespace WorkAssignment
