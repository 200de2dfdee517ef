#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class RecordSet;

// Rules of the contact persons (tblLinkmans): the statements of the contact list and its
// queries, the delete check, the save checks and the e-mail address export.
namespace ContactService {

// A select statement with its bound values; user text never appears in `select`.
struct Statement {
    QString select;
    QVariantMap params;
};

// --- the contact list and its query (qryLinkmans1)

// "select * from tblLinkmans", restricted for an ordinary user to the rows he owns.
Statement listStatement(const QString &userId, bool isAdministrator);

// The conditions of the contact query window, in the order of its pick list.
enum class Condition { All, CustId, LinkmanId, Name, Duty, NickName };
QStringList conditionCaptions(); // "所有联系人", "客户代码", "联系人代码", "联系人姓名", "职务", "称呼"
// "contains text" on the condition's column (text taken as typed: % and _ match themselves),
// plus the owner rule for an ordinary user.
Statement queryStatement(Condition condition, const QString &text, const QString &userId, bool isAdministrator);

// --- the address query of the mail and envelope windows (qryLinkmans3): every user's contacts

enum class AddressCondition { All, Customer, Contact };
QStringList addressConditionCaptions(); // "所有联系人", "客户资料", "联系人资料"
// Customer: the customer code or the customer's name contains the text; Contact: the name does.
Statement addressStatement(AddressCondition condition, const QString &text);

// Puts a statement on a contact set and reloads it, in contact-code order.
void applyStatement(RecordSet *contacts, const Statement &statement);
// The list's statement for the logged-in user, the administrator flag read afresh from tblUser.
Statement listStatementForCurrentUser();
bool currentUserIsAdministrator();
// The "联系人资料" command's preparation: the second customer dataset unfiltered and re-read (every
// contact's customer can be named), the contact query rebuilt under the owner rule. Returns the
// contact query. Throws DbError.
RecordSet *prepareContactList();
// The folder of the set's current contact's customer, created when missing and pointed at;
// nothing for an empty set or a contact without a customer.
void pointFileAreaAtCurrent(RecordSet *contacts);

// --- delete

QString deleteRefusal();            // "对不起，业务资料有该联系人信息，不能删除！"
QString deleteQuestion();           // "您真的要删除该联系人吗？" (list and contact editor)
QString dialogDeleteQuestion();     // "您真的要删除该联系人资料吗？" (modal contact window)
// True when an operation names the contact (it must not be deleted).
bool isUsedByOperation(const QString &linkmanId);

// --- save checks: (column, message) in the order they are tested

struct Required {
    QString column;
    QString message;
};
QList<Required> editorChecks();      // code, name, customer
QList<Required> dialogChecks();      // code, name ("请输入联系人姓名！")
QList<Required> dialogCloseChecks(); // code, name ("请输入联系人名称！")
QString closeQuestion();             // "联系人资料尚未保存，保存吗？"

// "复制客户资料": while the contact is a new pending row, copies the customer's Telephone, Fax,
// Address (to HomeAddress), Email and HomePage, each only when the customer's value is not null.
// Returns the number of values copied; a stored contact is left alone (0).
int copyCustomerValues(RecordSet *contact, RecordSet *customer);

// --- e-mail address export

// The addresses of the set's rows in set order, one per line ended by CR LF, UTF-8 without a
// byte-order mark; rows without an address add nothing.
QByteArray emailList(const RecordSet *contacts);
// Writes emailList() to path atomically (an existing file is replaced only when all is written)
// and leaves the set on its last row. False with error on failure; the old file stays then.
bool exportEmails(RecordSet *contacts, const QString &path, QString *error = nullptr);
QString exportDoneMessage();         // "Email地址列表导出成功！"

} // namespace ContactService
