#pragma once
#include <QDate>
#include <QString>

// What a clerk types into a date or time field, read the forgiving way, and the cleaning every
// typed text gets before it is stored. Widgets and the window checks share these rules.
namespace InputText {

enum class Status {
    Empty,   // nothing but blanks
    Valid,
    Invalid, // not a day / not a whole time of day
};

struct DateReading {
    Status status = Status::Empty;
    QDate date; // valid only with Status::Valid
};

// 2026-12-01, 20261201, 2026/12/1, 2026.12.1, 2026年12月1日, or 12-1 / 12/1 / 12.1 in today's year.
DateReading readDate(const QString &text, const QDate &today);
QString dateText(const QDate &date); // yyyy-MM-dd; empty for an invalid date

struct TimeReading {
    Status status = Status::Empty;
    QString text; // HH:mm:ss (the stored form) with Status::Valid
};

// HH:mm or HH:mm:ss with ':' (or '：', '.') between the parts, or the digits alone (0930, 093000).
TimeReading readTime(const QString &text);

// One line of text: line breaks, NUL and the other control characters dropped.
QString cleanLine(const QString &text);
// Several lines: CR, LF and tab kept, every other control character dropped.
QString cleanMemo(const QString &text);

} // namespace InputText
