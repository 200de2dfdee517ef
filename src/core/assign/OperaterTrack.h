#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

class RecordSet;

// The administrator's review of contact records (tblOperaterTrack over tblCustomerState, each
// with its customer's name and the salesperson now responsible for that customer) and the
// narrowing of that list. Search texts and days are bound, never pasted into the filter.
namespace OperaterTrack {

// Opening: the customer cursor tblCustomers2 re-read, tblOperaterTrack re-read without any
// filter. Throws DbError.
RecordSet *prepare();

enum class Condition { CustomerCode, Linkman };
QStringList conditionCaptions(); // "按客户代码查询", "按联系人查询" in Condition order

// Each call replaces the previous filter and re-reads the records. Throw DbError.
void showDay(RecordSet *records, const QDate &day);  // contacts of that day only
// Records whose customer code (or contact person) contains text, without regard to case; an
// empty text (after trimming) shows every record.
void showMatching(RecordSet *records, Condition condition, const QString &text);

} // namespace OperaterTrack
