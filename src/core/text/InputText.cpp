/*
 * Parses typed dates and times into checked values, and strips control characters from text
 * fields. readDate accepts eight bare digits, a full year-month-day with -, /, . or Chinese
 * separators, or a month and day that takes its year from the given today. readTime accepts four
 * or six digits or separated parts, and formats the result as hh:mm:ss. Empty input returns a
 * default-constructed reading from both.
 */
#include "InputText.h"

#include <QRegularExpression>

namespace InputText {

namespace {

// Only ASCII 0–9 count, so other Unicode digits make the text non-numeric.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

DateReading day(int y, int m, int d)
{
    const QDate date(y, m, d);
    // QDate accepts years below 1000, so a short or zero-padded year such as 0024 is refused here.
    if (!date.isValid() || y < 1000)
        return {Status::Invalid, {}};
    return {Status::Valid, date};
}

bool isControl(QChar c, bool memo)
{
    const char16_t u = c.unicode();
    if (memo && (u == u'\n' || u == u'\r' || u == u'\t'))
        return false;
    // C0 controls and DEL, plus the Unicode line and paragraph separators.
    return u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029;
}

QString clean(const QString &text, bool memo)
{
    // The loop scans for the first control character. Text without any is returned as it is, with
    // no new string built.
    qsizetype i = 0;
    while (i < text.size() && !isControl(text.at(i), memo))
        ++i;
    if (i == text.size())
        return text;
    QString out = text.left(i);
    for (; i < text.size(); ++i)
        if (!isControl(text.at(i), memo))
            out += text.at(i);
    return out;
}

} // namespace

DateReading readDate(const QString &text, const QDate &today)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (allDigits(t)) {
        // Bare digits are read only as yyyyMMdd: 20240301 gives 2024-03-01, while 240301 is
        // invalid.
        if (t.size() != 8)
            return {Status::Invalid, {}};
        return day(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
    }
    // Separators may be mixed and surrounded by spaces, so "2024年3/5" also matches.
    static const QRegularExpression full(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?$"));
    static const QRegularExpression monthDay(QStringLiteral("^(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?$"));
    QRegularExpressionMatch m = full.match(t);
    if (m.hasMatch())
        return day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    m = monthDay.match(t);
    // Without a valid today, a month-day entry cannot be completed and is invalid.
    if (m.hasMatch() && today.isValid())
        return day(today.year(), m.captured(1).toInt(), m.captured(2).toInt());
    return {Status::Invalid, {}};
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

TimeReading readTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Seconds default to 0 when they are not typed.
    int h = -1, m = -1, s = 0;
    if (allDigits(t)) {
        // Four digits are read as HHmm and six as HHmmss, so "0930" gives 09:30:00.
        if (t.size() != 4 && t.size() != 6)
            return {Status::Invalid, {}};
        h = t.left(2).toInt();
        m = t.mid(2, 2).toInt();
        if (t.size() == 6)
            s = t.mid(4, 2).toInt();
    } else {
        // The fullwidth colon is accepted beside ':' and '.'. Minutes and seconds need two digits:
        // "9:5" fails, while "9:05" gives 09:05:00.
        static const QRegularExpression parts(
            QStringLiteral("^(\\d{1,2})\\s*[:：.]\\s*(\\d{2})(?:\\s*[:：.]\\s*(\\d{2}))?$"));
        const QRegularExpressionMatch match = parts.match(t);
        if (!match.hasMatch())
            return {Status::Invalid, {}};
        h = match.captured(1).toInt();
        m = match.captured(2).toInt();
        if (!match.captured(3).isEmpty())
            s = match.captured(3).toInt();
    }
    // Only digits are captured, so values cannot be negative and only the upper bounds need
    // checking.
    if (h > 23 || m > 59 || s > 59)
        return {Status::Invalid, {}};
    return {Status::Valid, QStringLiteral("%1:%2:%3")
                               .arg(h, 2, 10, QLatin1Char('0'))
                               .arg(m, 2, 10, QLatin1Char('0'))
                               .arg(s, 2, 10, QLatin1Char('0'))};
}

QString cleanLine(const QString &text) { return clean(text, false); }
// Memo fields keep line breaks and tabs, while single-line fields lose them as well.
QString cleanMemo(const QString &text) { return clean(text, true); }

} // namespace InputText
