#pragma once
#include "Distribution.h"

// The period's operations, customers and salespeople ordered by amount, and the summary texts
// around them. Whole tables (no owner rule); nothing is written.
namespace Rankings {

enum class Member { Operations, Customers, Operaters };

// Largest amount of one kind: over CompactAmount (the contract in its own currency) or RMB.
enum class MaxOf { CompactAmount, RMB };
QVariant maxAmount(MaxOf column, Analysis::Kind kind, const Analysis::Period *period = nullptr);
QVariant operaterCount();

// Highest amount first; equal amounts in the database's order. Rows whose customer or
// salesperson does not exist drop out.
// Operations of the kind created in the period: id OperateID, label OperateTitle, value RMB.
QList<Analysis::Row> operations(const Analysis::Period &period, Analysis::Kind kind);
// Customers by the sum of their operations of the kind: id CustID, label CustName.
QList<Analysis::Row> customers(const Analysis::Period &period, Analysis::Kind kind);
// Salespeople by the sum of their income operations: id OperaterID, label Name.
QList<Analysis::Row> operaters(const Analysis::Period &period);

// One "刷新": summary lines, title and bars. kind is ignored for Operaters (always income).
Analysis::Result refresh(Member member, const Analysis::Period &period, Analysis::Kind kind);

} // namespace Rankings
