#pragma once
#include "db/DataModule.h"

#include <QDate>
#include <QString>
#include <optional>

class RecordSet;

// Receivables and payables: the operations of one direction ("收款" / "付款") that have
// sub-items, with the amount due, the settled sum of the sub-items and the balance, read into
// the data module's qryGathering / qryPayment. Nothing here writes to the database.
namespace AccountRules {

using Direction = DataModule::Direction;

QString caption(Direction direction);       // "应收账款" / "应付账款" (also the AccountMode text)
QString balanceColumn(Direction direction); // "gathering" / "Payment"
QString rightCode(Direction direction);     // "306" / "307"
QString logText(Direction direction);       // "客户业务管理-应收账款" / "客户业务管理-应付账款"
QString printEntry(Direction direction);    // print catalogue id "Gathering" / "Payment"
// The direction an AccountMode text names; none for any other text.
std::optional<Direction> directionOf(const QString &accountMode);

// The list's statement without a date range, re-read. Returns the set. Throws DbError.
RecordSet *showAll(Direction direction);
// Only the operations whose expiry date EndDate lies between the two days, both included.
// The days are bound, never pasted. Throws DbError.
RecordSet *showRange(Direction direction, const QDate &from, const QDate &to);
// Whether the set is narrowed to a range of expiry dates.
bool isRange(Direction direction);

// The query window's "确定": rebuilds the list that accountMode names with the range; false
// (and nothing read) when it names neither list.
bool queryByMode(const QString &accountMode, const QDate &from, const QDate &to);

// The range the query window offers first: the thirty days up to today.
QDate defaultFrom(const QDate &today);
QDate defaultTo(const QDate &today);

} // namespace AccountRules
