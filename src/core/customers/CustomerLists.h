#pragma once
#include <QString>

class RecordSet;

// Preparing the shared customer datasets for the windows that show them.
namespace CustomerLists {

// The administrator flag of the logged-in user, read again from tblUser (not the cached rights):
// the owner rule follows the account as it is now.
bool currentUserIsAdministrator();

// The "客户资料" command's preparation: the customer dataset under the owner rule, the detail
// lists reopened, the lookups and the second datasets the editors use opened. Returns the
// customer dataset. Throws DbError.
RecordSet *prepareCustomerList();

// A customer picker's preparation: the second customer dataset reopened under the owner rule
// (an administrator keeps whatever filter it had). Returns that dataset. Throws DbError.
RecordSet *preparePicker();

// Re-reads the customer dataset (its filter stays) and the four detail lists.
void refreshCustomerList();

// The file area's folder for the current customer of the set: created when missing and pointed
// at. Nothing happens for an empty set.
void pointFileAreaAtCurrent(RecordSet *customers);

} // namespace CustomerLists

// Which field a customer picker fills with the chosen CustID.
namespace CustomerPick {

enum class Picker { Contact, Operation, Plan }; // frmCustomerQuery, frmCustomerQuery1, frmCustomerQuery2

struct Target {
    QString dataset; // data-module name; empty when the picker knows no such mode
    QString column;
};

// The target of a picker for a CustPickTarget mode ("联系人详细资料", "相关客户", "联系客户",
// "联系客户1"); the schedule picker ignores the mode.
Target targetFor(Picker picker, const QString &mode);

// Puts the target record into editing if it is not already and sets the column. False when the
// target is unknown or has no record. Throws DbError.
bool fill(const Target &target, const QString &custId);

} // namespace CustomerPick
