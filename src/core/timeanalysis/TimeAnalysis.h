#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// New customers, new operations and contract amounts of one year, one quarter or a date range,
// as the summary lines of the time analysis window, with the per-customer amounts of one kind
// for its pie. Reads only; every value is bound.
namespace TimeAnalysis {

enum class Kind { Income, Expense }; // "收款" / "付款"

QString kindText(Kind kind);       // "收款" / "付款", as stored in tblOperates.InOrOut
QString kindCaption(Kind kind);    // "收入" / "支出", as offered by the kind list

struct Slice {
    QString custId;
    QString custName;
    double value = 0;
};

struct Result {
    QStringList lines; // an empty string is a blank line
    QString title;
    QList<Slice> slices;
};

Result yearRun(int year, Kind kind);
// quarter 1..4
Result quarterRun(int year, int quarter, Kind kind);
// The texts are the date fields as displayed; they appear in the lines and the title.
Result rangeRun(const QDate &from, const QDate &to, const QString &fromText, const QString &toText, Kind kind);

// A figure as the statement returned it: whole counts, sums without grouping or fixed
// decimals, nothing for an empty sum.
QString figureText(const QVariant &value);
// First five characters of part x 100 / total written with at most 15 significant digits;
// empty when the share is undefined (empty or zero total).
QString ratioText(double part, const QVariant &total);

// The year box's preset: the current year, independent of the locale's date format.
QString currentYearText();

} // namespace TimeAnalysis
