#pragma once
#include "db/DataModule.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QObject;
class RecordSet;

// How long the receivables or payables have been open: per customer, the balance of the
// statement behind 应收账款 / 应付账款 split by the days between "today" and each operation's
// expiry date (its sign date when it has none). Same rows as that statement, no owner filter.
// Nothing here writes to the database.
namespace AccountAgeing {

using Direction = DataModule::Direction;

// The bucket columns of the per-customer rows, in order, then the whole balance.
QStringList bucketColumns();  // NotDue, Days1to30, Days31to60, Days61to90, Over90
QStringList bucketCaptions(); // "未到期", "1–30天", "31–60天", "61–90天", "90天以上"
QString balanceColumn();      // "Balance"
// The bucket a number of days past the expiry date falls in (0 and less: not yet due).
int bucketOf(int daysOverdue);

QString logText(Direction direction); // "客户业务管理-应收账款-账龄分析" / "...应付账款-账龄分析"
QString title(Direction direction);   // "应收账款账龄分析" / "应付账款账龄分析"
QString templateFile();               // the print layout in Data/Report/

// One row per customer holding balances of the direction: CustID, CustName, the bucket
// columns and Balance. operaterId narrows to operations of that salesperson (empty: all).
QString statement(Direction direction, bool bySalesperson);
QVariantMap params(Direction direction, const QDate &today, const QString &operaterId);

// A record set over that statement, owned by parent; read by show(). Throws DbError.
RecordSet *create(QObject *parent);
void show(RecordSet *rows, Direction direction, const QDate &today, const QString &operaterId);

// The customer's operations behind one ageing row, those with a balance other than 0, each
// with its due day (DueDate) and bucket caption (Ageing); earliest due first. Throws DbError.
RecordSet *createOperations(QObject *parent);
void showOperations(RecordSet *rows, Direction direction, const QDate &today, const QString &operaterId,
                    const QString &custId);

// The customers whose balance more than `days` past its due day is largest: CustID, CustName
// and Overdue (that balance, above 0), largest first, at most `limit` rows. The same sums as
// the buckets past `days` of statement(), read in one pass over the sub-items instead of per
// operation group, so that it stays quick on large data. Bound values in params.
QString overdueStatement(int limit);
QVariantMap overdueParams(Direction direction, const QDate &today, int days);

// Column sums over the rows: the buckets, then Balance (what the statement's balances add up to).
QList<double> totals(const RecordSet &rows);

// The salespeople to filter by, as (OperaterID, Name), ordered by code. Throws DbError.
QList<QPair<QString, QString>> salespeople();

} // namespace AccountAgeing
