#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class RecordSet;

// Rules of the salespeople (tblOperaters): the list's preparation, the delete check, the save
// checks, the query conditions and the narrowing of the operation cursor to one salesperson.
// Salespeople carry no owner filter: every user sees all of them.
namespace SalespersonService {

// The "业务员资料" command's preparation: the department list and the customer sets open,
// tblOperaters re-read without any filter (a previous query is forgotten). Throws DbError.
RecordSet *prepareList();

// The refusal for a salesperson named by any operation, empty when he may be deleted.
// Customers naming him are not looked at.
QString deleteRefusal(const QString &operaterId);
QString deleteQuestion(); // "您真的要删除该业务员资料吗？"
QString closeQuestion();  // "业务员资料尚未保存，保存吗？"

// tblOperates2 re-read with the operations of one salesperson (the code is bound, never
// pasted into the filter). Throws DbError.
void showOperationsOf(RecordSet *operations, const QString &operaterId);

// --- save checks, in the order they are tested
struct Check {
    QString column;
    QString message;
};
const QList<Check> &checks();
// The first check whose input shows no text, or nullptr.
const Check *firstFailure(const std::function<QString(const QString &column)> &shown);

// --- the query window "业务员查询"
enum class Condition { All, Code, Name, NickName, Duty };
QStringList conditionCaptions(); // in Condition order
QString conditionColumn(Condition condition);      // empty for All
QString emptyInputMessage(Condition condition);    // "请输入匹配的...!"; empty for All
// Narrows the salespeople to those whose column contains text anywhere (All: no filter). The
// text is matched literally, as typed; the caller trims it. Throws DbError.
void applyQuery(RecordSet *salespeople, Condition condition, const QString &text);

} // namespace SalespersonService
