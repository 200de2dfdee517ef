#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>

class RecordSet;

// The customer condition windows ("客户查询"): one chosen condition narrows a customer dataset.
// Text conditions mean "contains" (the user's %, _ and \ match themselves), the two code
// conditions mean "equals"; a user without the administrator flag is kept to his own customers.
// The user's text is always bound, never pasted into the filter.
namespace CustomerQuery {

QString allCustomers(); // "所有客户"
// The pick list in its order, "所有客户" first.
QStringList conditions();

struct Filter {
    QString where;      // empty: no filter at all
    QVariantMap params;
};

// True when the condition asks for a text and none was typed ("请输入查询条件!"). Only an
// entirely empty input counts: spaces pass and are trimmed to nothing afterwards.
bool needsText(const QString &condition, const QString &text);
QString needsTextMessage(); // "请输入查询条件!"
QString noMatchMessage();   // "对不起，没有找到符合条件的记录！"

// The filter for a condition and its (untrimmed) input. Unknown conditions give the owner rule
// alone, like "所有客户".
Filter build(const QString &condition, const QString &text, const QString &userId, bool isAdministrator);

// Replaces the dataset's filter (reloading it); true when rows remain. Throws DbError.
bool apply(RecordSet *customers, const Filter &filter);

} // namespace CustomerQuery
