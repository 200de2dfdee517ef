#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class RecordSet;

// The rules of the customer records that do not depend on a window: the delete checks, the
// required inputs of the editors, the duplicate-code check and the "其他资料" row.
namespace CustomerRules {

// One dependent-record check: a statement over the customer's code and the refusal it causes.
struct DeleteCheck {
    QString sql;      // bound parameters only (:CustID, :LinkCustID)
    QString message;  // "对不起，……不能删除！"
};
// In the order they run; the first hit decides.
const QList<DeleteCheck> &deleteChecks();
// The refusal message for deleting the customer, empty when nothing refers to it. Throws DbError.
QString deleteRefusal(const QString &custId);
QString deleteQuestion();  // "您真的要删除该客户吗？"

// A required input and the message shown when it is empty, in the order they are checked.
struct Required {
    QString column;
    QString message;
};
const QList<Required> &customerRequired();
const QList<Required> &contactRecordRequired();

// "查重": whether any customer, whoever owns it, has exactly this code. The code is bound.
bool codeExists(const QString &custId);
QString duplicateMessage(); // "对不起，该客户代码已存在！"

// The customer's "其他资料" row: put into editing, appended (CustID from the master link) when
// the customer has none. False when there is no current customer to attach it to.
bool editAddInfo(RecordSet *addInfo);

// Checks of the editor's tabs.
QString linkmanDeleteRefusal(const QString &linkmanId);   // a contact named by an operation
QString operationDeleteRefusal(const QString &operateId); // an operation with sub-items

// How a contact was made; the contact-record editor offers these.
QStringList linkTypes();

// The close questions of the editors.
QString customerCloseQuestion();     // "客户资料数据尚未保存，保存吗？"
QString contactRecordCloseQuestion(); // "客户接触信息尚未保存，保存吗？"

} // namespace CustomerRules
