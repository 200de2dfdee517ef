#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class RecordSet;

// Rules of the business operations (tblOperates): the list's preparation under the owner rule,
// the delete check, the yuan amount and profit rate, and the save checks of the editors.
namespace OperationRules {

// The "业务资料" command's preparation: the pick lists' sets unfiltered, the reference lists
// open, the operation cursor tblOperates2 re-read under the owner rule. Returns it. Throws DbError.
RecordSet *prepareList();
// What the main editor shows beside an operation, (re)opened as its "新增"/"修改" asks.
void prepareEditor(bool modify);

// The refusal for an operation that still has sub-items, empty when it may be deleted.
QString deleteRefusal(const QString &operateId);
QString listDeleteQuestion();     // "您真的要删除该业务项目吗？" (list and main editor)
QString customerDeleteQuestion(); // "您真的要删除该业务资料吗？" (customer-scoped editor)
QString mainCloseQuestion();      // "业务资料数据尚未保存，保存吗？"
QString scopedCloseQuestion();    // "业务资料尚未保存，保存吗？"

// Yuan per unit of the currency (tblCurrencyRate.Rate); null for an unknown or empty code.
QVariant currencyRate(const QString &currId);
// RMB = amount × rate, as the money column keeps it (an empty amount counts as 0).
QVariant yuan(const QVariant &amount, const QVariant &rate);
// Rate = profit ÷ amount as a plain ratio; 0 for a zero amount; empty when either is empty.
QVariant profitRate(const QVariant &profit, const QVariant &amount);

// --- save checks, in the order they are tested

enum class Variant { Main, Scoped };
struct Check {
    QString column;
    QString message;
};
// The checks of a variant; closing: the close question's path (its filing-date message differs).
QList<Check> checks(Variant variant, bool closing);
// The first check whose input shows no text, or an empty column when all pass.
Check firstFailure(Variant variant, bool closing, const std::function<QString(const QString &column)> &shown);

} // namespace OperationRules
