#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>

class RecordSet;

// The operation query ("业务查询"): one chosen condition narrows the shared operation cursor
// tblOperates2 by replacing its filter. Every condition means "contains", the user's %, _ and
// backslash matching themselves; a user without the administrator flag sees only his own.
// The user's text is always bound, never pasted into the filter.
namespace OperationQuery {

QString allOperations(); // "所有业务"
// The pick list in its order, "所有业务" first.
QStringList conditions();

struct Filter {
    QString where;      // empty: no filter at all
    QVariantMap params;
};

// True when the condition asks for a text and none was typed ("请输入查询条件!"). Only an
// entirely empty input counts: spaces pass and are trimmed to nothing afterwards.
bool needsText(const QString &condition, const QString &text);
QString needsTextMessage(); // "请输入查询条件!"

// The filter for a condition and its (untrimmed) input. An unknown condition gives the owner
// rule alone, like "所有业务".
Filter build(const QString &condition, const QString &text, const QString &userId, bool isAdministrator);

// Replaces the cursor's filter (reloading it); a pending edit is dropped first. Throws DbError,
// leaving the previous filter and rows in place.
void apply(RecordSet *operations, const Filter &filter);

} // namespace OperationQuery
