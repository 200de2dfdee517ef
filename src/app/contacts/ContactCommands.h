#pragma once
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;
class RecordForm;
class RecordSet;

// Pieces shared by the contact windows.
namespace ContactCommands {

// "删除" after its log line: nothing without a current contact; refused while an operation
// names the contact; otherwise the question and, on OK, the delete. True when deleted.
bool deleteCurrent(QWidget *parent, RecordSet *contacts, const QString &question);

// The customer folder of the current contact, created when missing and pointed at.
void pointFiles(RecordSet *contacts);

// Points the files at the contact's customer, then stores a pending contact (DbError on failure).
void storePending(RecordForm *form, RecordSet *contacts, bool stampOwner);

// "新增": a pending contact goes through settleBeforeClose first; then a new one is appended.
// False when the change stays.
bool appendContact(QWidget *parent, RecordForm *form, RecordSet *contacts, const std::function<bool()> &checks);

// "关闭" over a pending contact: the close question; No drops the change, Yes runs checks
// (which speak for themselves) and stores as it is, without a log line and without the owner
// stamp. False when the window stays open.
bool settleBeforeClose(QWidget *parent, RecordForm *form, RecordSet *contacts, const std::function<bool()> &checks);

// "发送邮件" and "打开...": hands the address to the desktop. Replaceable for tests.
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener);
void sendMail(const QString &address);   // "mailto:" + address; nothing for an empty address
void openHomePage(const QString &address);

// The customer picker "客户资料" for the contact editor's "查询..." (CustPickTarget is set by the
// caller). Installed by the customer windows; until then "查询..." does nothing.
using CustomerPicker = std::function<void(QWidget *parent)>;
void setCustomerPicker(CustomerPicker picker);
bool hasCustomerPicker();
void openCustomerPicker(QWidget *parent);

} // namespace ContactCommands
