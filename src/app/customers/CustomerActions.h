#pragma once
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>

class QLabel;
class QWidget;
class RecordForm;
class RecordSet;

// Pieces the customer windows share.
namespace CustomerActions {

// "删除" of a customer after its log line: nothing on an empty set; the first dependent record
// refuses with its message; otherwise the question and, on OK, the one row. True when deleted.
bool deleteCurrent(QWidget *parent, RecordSet *customers);

// "新增" in the customer editors: a pending change goes through the window's save question
// (question) and checks first; then a new row is appended. False when the change stays.
bool appendAfterPending(QWidget *parent, RecordForm *form, RecordSet *records, const QString &question);

// The title band "客户资料" over the customer list and the customer editor.
QLabel *banner(QWidget *parent);

// "查重" on the code shown; true when the code is free. A duplicate is reported.
bool checkDuplicate(QWidget *parent, const QString &code);

// Hands a URL to the desktop; replaceable for tests. An invalid URL is never handed on.
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener);
void sendMail(const QString &address);
void openHomePage(const QString &address);

// The current row as a map (the master record of detail prints); empty without a row.
QVariantMap currentRow(RecordSet *rs);

// The preview of a print-catalogue entry over the set's rows (the caller logged). Detail
// entries get the current customer as their master record.
void print(QWidget *parent, const QString &entryId, RecordSet *rows);

// The customer-scoped operation editor "业务资料" (over tblOperates) belongs to the operations
// subsystem, which installs it; until then the operation tab's "新增业务项" and "修改" do nothing.
using DialogOpener = std::function<void(QWidget *parent)>;
void setOperationWindow(DialogOpener opener);
DialogOpener operationWindow();

} // namespace CustomerActions
