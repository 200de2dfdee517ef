#pragma once
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;
class RecordSet;

// Pieces shared by the contact windows.
namespace ContactCommands {

// "删除" after its log line: nothing without a current contact; refused while an operation
// names the contact; otherwise the question and, on OK, the delete. True when deleted.
bool deleteCurrent(QWidget *parent, RecordSet *contacts, const QString &question);

// The customer folder of the current contact, created when missing and pointed at.
void pointFiles(RecordSet *contacts);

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
