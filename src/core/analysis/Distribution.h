#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Counts and sums of customers and operations over the reference lists, and the summary texts
// built from them. Everything here reads the whole tables (no owner rule) and writes nothing.
namespace Analysis {

// One category (or ranked item) with its figure. value is null for an empty sum or maximum;
// color is null when the category row has no colour.
struct Row {
    QString id;
    QString label;
    QVariant value;
    QVariant color;
};

enum class Kind { Income, Expense }; // "收款" / "付款" in InorOut

// A date range with both bounds included, and the two date fields' texts as displayed.
struct Period {
    QDate from;
    QDate to;
    QString fromText;
    QString toText;
};

// What one refresh produces: the summary lines (empty string = blank item), the chart title
// and the chart's rows in the statement's order.
struct Result {
    QStringList lines;
    QString title;
    QList<Row> chart;
};

QString kindText(Kind kind); // "收款" or "付款"

// A date column as a period condition names it: SQLite cannot size a range whose bounds are
// parameters and takes the column's index for any period, and over a long one it then visits
// most of the table row by row through the index, several times slower than reading it in
// order. Beyond two months the column is written "+column", SQLite's way of leaving an index
// aside; the server engine sizes the range itself.
QString periodColumn(const QString &column, const Period &period);

// A figure as the summary shows it: nothing for null, else a plain decimal number with at most
// 15 significant digits, no grouping.
QString numberText(const QVariant &value);
// The share of part in total in percent, cut to its first four characters ("33.3", "5.12",
// "100"); empty when total is null or zero.
QString shareText(const QVariant &part, const QVariant &total);

// Scalars over the whole tables, or over operations created in the period when one is given.
QVariant customerCount(const Period *period = nullptr);
QVariant operationCount(const Period *period = nullptr);
QVariant amountTotal(Kind kind, const Period *period = nullptr);

// The operation figures of the summaries, over the whole table or the operations created in the
// period, read in one pass (a statement per figure reads the table once per figure). Arrays are
// indexed by Kind; a null sum or maximum means no operation of that kind.
struct OperationTotals {
    QVariant count;         // operations of any kind
    QVariant sum[2];        // sum of RMB
    QVariant maxRmb[2];     // largest RMB
    QVariant maxCompact[2]; // largest CompactAmount
};
OperationTotals operationTotals(const Period *period = nullptr);

} // namespace Analysis

namespace Distribution {

enum class Member { Region, Country, CustLevel, CustOrigin, CustState, CustVocation, OperateOrigin, OperateType };
enum class Mode { Customers, Operations, Amounts }; // "按客户数量分析", "按业务数量分析", "按合同金额分析"

QStringList modeTexts();
QString modeText(Mode mode);

// Customers per entry of a customer list (Region, Country, CustLevel, CustOrigin, CustState,
// CustVocation): every entry, also empty ones, when period is null; with a period only entries
// that have customers created in it.
QList<Analysis::Row> customersPerCategory(Member member, const Analysis::Period *period = nullptr);
// Operations per entry of the operation's customer's list (CustLevel, CustOrigin); only entries
// that have operations, joined through an existing customer.
QList<Analysis::Row> operationsPerCustomerCategory(Member member);
// Sum of RMB of one kind per entry of the operation's customer's list (CustLevel, CustOrigin);
// only entries that have operations of that kind.
QList<Analysis::Row> amountsPerCustomerCategory(Member member, Analysis::Kind kind);
// Operations per entry of an operation list (OperateOrigin, OperateType), as customersPerCategory.
QList<Analysis::Row> operationsPerCategory(Member member, const Analysis::Period *period = nullptr);
// Sum of RMB of both kinds per entry of an operation list, operations created in the period.
QList<Analysis::Row> amountsPerCategory(Member member, const Analysis::Period &period);

// One "刷新" of a window: summary lines, title and chart rows.
Analysis::Result region(bool country);                                    // no summary
Analysis::Result customerMode(Member member, Mode mode, Analysis::Kind kind); // CustLevel, CustOrigin
Analysis::Result customerPeriod(Member member, const Analysis::Period &period); // CustState, CustVocation
Analysis::Result operationPeriod(Member member, const Analysis::Period &period); // OperateOrigin, OperateType

} // namespace Distribution
