#pragma once
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The start view's day: today's and overdue schedule entries, receivables overdue by more than
// 30 days, this month's income and expense against last month's, the customers added this month
// and the latest operations. One statement per block, every value bound. Each block shows only
// what the user may see elsewhere: it needs the right of the list it comes from, customers and
// operations follow the owner rule of their lists, the schedule and the receivables apply none
// (overdue entries are those whose reminder the user has not yet dealt with).
namespace DayOverview {

struct Viewer {
    QString userId;
    bool administrator = false;  // sees every customer and operation
    bool remindersOfAll = false; // an administrator who chose to be reminded of all entries
    QSet<QString> rights;        // the right codes the user holds
    bool holds(const QString &code) const { return rights.contains(code); }
};
Viewer currentViewer(); // the logged-in user, from the cached rights and the settings

// Blocks and the right each needs.
enum class Block { Plans, Receivables, Money, Customers, Operations };
QString rightOf(Block block); // "305", "306", "304", "301", "304"

struct Statement {
    QString sql;
    QVariantMap params;
};
constexpr int kListRows = 10;
constexpr int kOverdueDays = 30;

// The statement behind each block, as run (tests and the benchmark run them too).
Statement statement(Block block, const Viewer &viewer, const QDate &today);

struct PlanItem {
    int planId = 0;
    QDate day;
    QString time, address, custName, linkman, memo;
    bool overdue = false; // before today, its reminder still pending
};
struct ReceivableItem {
    QString custId, custName;
    double overdue = 0; // balance more than 30 days past its due day
};
struct Money {
    double incomeThisMonth = 0, incomeLastMonth = 0;
    double expenseThisMonth = 0, expenseLastMonth = 0;
};
struct CustomerItem {
    QString custId, custName;
    QDate created;
};
struct OperationItem {
    QString operateId, title, custName, inOrOut;
    QDate created;
    QVariant rmb; // null when the operation has no amount
};

struct Day {
    QDate today;
    QSet<Block> shown; // the blocks the viewer may see; the others stay empty
    QList<PlanItem> plans;
    QList<ReceivableItem> receivables;
    Money money;
    int newCustomers = 0;              // added this month
    QList<CustomerItem> customers;     // the latest of them
    QList<OperationItem> operations;   // the latest operations
};

// Runs the statements of the blocks the viewer may see. Throws DbError.
Day compute(const Viewer &viewer, const QDate &today);

// The first day of today's month and of the month before.
QDate monthStart(const QDate &today);
QDate lastMonthStart(const QDate &today);

// Change from last month in words: "+12.5%", "-3.0%", "—" when last month had nothing.
QString changeText(double thisMonth, double lastMonth);

} // namespace DayOverview
