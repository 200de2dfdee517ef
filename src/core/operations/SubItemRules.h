#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class RecordSet;

// The rules of an operation's sub-items (tblOperateDetail) that do not depend on a window:
// the computed total and yuan value, the required inputs, and the texts of the questions.
namespace SubItemRules {

// What a sub-item's numbers come to, in the form the columns store them.
struct Totals {
    QVariant total; // DTotal = Price × Amount
    QVariant rmb;   // RMB = DTotal × Rate; null without a currency
};

// Price and amount count as 0 when empty. A null rate means "no currency": the yuan value is
// then left empty rather than priced at some unrelated currency's rate.
Totals compute(const QVariant &price, const QVariant &amount, const QVariant &rate);

// The rate of a currency from tblCurrencyRate: null when the code is empty or names no
// currency, 0 when the currency's rate is empty. Throws DbError.
QVariant rateOf(const QString &currId);

// Puts the current sub-item into edit when it is browsing and writes its DTotal and RMB from
// its Price, Amount and currency. Nothing happens without a current row. Throws DbError.
void recompute(RecordSet *subItems);

// A required input and its message, in the order they are checked.
struct Required {
    QString column;
    QString message;
};
const QList<Required> &required();

QStringList kinds();             // the fixed entries of "收支描述"
QString numberHint();            // "（请输入数字编码）"
QString deleteQuestion();        // "您真的要删除该业务子项记录吗？"
QString closeQuestion();         // "业务子项资料尚未保存，保存吗？"
QString duplicateMessage();      // "对不起，已经存在相同的子项编码!"

} // namespace SubItemRules
