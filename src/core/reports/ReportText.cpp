/*
 * Turns field values into printed text and fills {{name:format}} references in template strings.
 * format chooses the output by the format name first (text, date, datetime, bool or a number
 * format) and otherwise by the value's own type. Numbers use a fixed English-US locale, so
 * grouping and decimal marks do not follow the system settings. isKnownFormat lists the format
 * names the template parser accepts. expand asks a resolver for each referenced name and passes
 * the value through format.
 */
#include "ReportText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace ReportText {

namespace {

const QLocale &grouped()
{
    // Fixed locale, so grouped output reads 1,234.50 on any machine.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Strings keep only their first ten characters, so an ISO timestamp string yields its date.
// Anything not in yyyy-MM-dd form gives an invalid date.
QDate asDate(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default:
        return QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
    }
}

QString plainNumber(double d)
{
    // Whole values below 1e15 print without decimals. Others print with four decimals, then
    // trailing zeros and a bare dot are removed, so 2.5 gives "2.5" and 1.23456 gives "1.2346".
    if (d == qRound64(d) && qAbs(d) < 1e15)
        return QString::number(qRound64(d));
    QString s = QString::number(d, 'f', 4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

} // namespace

bool toNumber(const QVariant &value, double *out)
{
    // Null or invalid values are not numbers, and strings are trimmed before parsing. out is
    // written only on success.
    if (value.isNull() || !value.isValid())
        return false;
    bool ok = false;
    const double d = value.metaType().id() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                  : value.toDouble(&ok);
    if (ok)
        *out = d;
    return ok;
}

bool isKnownFormat(const QString &f)
{
    static const QStringList known = {QString(), QStringLiteral("date"), QStringLiteral("datetime"),
                                      QStringLiteral("money"), QStringLiteral("number"), QStringLiteral("int"),
                                      QStringLiteral("bool"), QStringLiteral("text")};
    // Expects a lower-cased name. fixed:n needs n from 0 to 8, so fixed:2 passes and fixed:9 does
    // not.
    if (f.startsWith(QLatin1String("fixed:"))) {
        bool ok = false;
        const int n = f.mid(6).toInt(&ok);
        return ok && n >= 0 && n <= 8;
    }
    return known.contains(f);
}

QString format(const QVariant &value, const QString &f)
{
    // A null value prints empty under any format.
    if (value.isNull() || !value.isValid())
        return QString();
    const int type = value.metaType().id();
    if (f == QLatin1String("text"))
        return value.toString();
    if (f == QLatin1String("date")) {
        const QDate d = asDate(value);
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : value.toString();
    }
    if (f == QLatin1String("datetime")) {
        const QDateTime dt = type == QMetaType::QDateTime ? value.toDateTime()
                                                          : QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
        // A value that does not parse as an ISO date-time falls back to the date format.
        if (dt.isValid())
            return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        return format(value, QStringLiteral("date"));
    }
    if (f == QLatin1String("bool")) {
        if (type == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            return (s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t"))
                       ? QStringLiteral("是") : QStringLiteral("否");
        }
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    }
    double d = 0;
    if (f == QLatin1String("money") || f == QLatin1String("number") || f == QLatin1String("int")
        || f.startsWith(QLatin1String("fixed:"))) {
        // A number format given a non-numeric value returns the value's text unchanged.
        if (!toNumber(value, &d))
            return value.toString();
        if (f == QLatin1String("money")) {
            // Amounts are kept to four decimals; round those half away from zero, not the
            // binary fraction (2.005 is stored as 2.00499...).
            const qint64 units = qRound64(d * 10000.0);
            const qint64 cents = (units + (units < 0 ? -50 : 50)) / 100;
            return grouped().toString(double(cents) / 100.0, 'f', 2);
        }
        if (f == QLatin1String("int"))
            return grouped().toString(qRound64(d));
        if (f == QLatin1String("number")) {
            // Prints two grouped decimals, then drops trailing zeros: 1234.5 gives "1,234.50" and
            // then "1,234.5", and 3 gives "3".
            QString s = grouped().toString(d, 'f', 2);
            if (s.endsWith(QLatin1String(".00")))
                s.chop(3);
            else if (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            return s;
        }
        // fixed:n prints without grouping; n has already passed isKnownFormat in templates.
        return QString::number(d, 'f', f.mid(6).toInt());
    }
    // By the value's own type.
    switch (type) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        // A date-time at exactly midnight prints as a date only.
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::Double:
    case QMetaType::Float:
        return plainNumber(value.toDouble());
    default:
        return value.toString();
    }
}

bool hasReference(const QString &text)
{
    // True only when a "}}" follows an opening "{{".
    const int open = text.indexOf(QLatin1String("{{"));
    return open >= 0 && text.indexOf(QLatin1String("}}"), open + 2) > open;
}

QString expand(const QString &text, const Resolver &resolve, const MissingHandler &missing)
{
    // Each {{name}} or {{name:format}} is replaced by the resolved value run through format. The
    // name is trimmed and the format lower-cased but not validated, so an unknown format falls
    // through to type-based output. Example: "Total {{amount:money}}" with amount 1234.5 gives
    // "Total 1,234.50". Text after an unclosed "{{" is copied verbatim.
    QString out;
    out.reserve(text.size() + 16);
    int pos = 0;
    while (pos < text.size()) {
        const int open = text.indexOf(QLatin1String("{{"), pos);
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1String("}}"), open + 2);
        if (close < 0)
            break;
        out += QStringView(text).mid(pos, open - pos);
        const QString inner = text.mid(open + 2, close - open - 2).trimmed();
        const int colon = inner.indexOf(QLatin1Char(':'));
        const QString name = (colon < 0 ? inner : inner.left(colon)).trimmed();
        const QString fmt = colon < 0 ? QString() : inner.mid(colon + 1).trimmed().toLower();
        // Starts true, so a resolver that never sets found counts as having found the name.
        bool found = true;
        const QVariant v = resolve(name, &found);
        // An unresolved name adds nothing to the output; it is passed to missing only when a
        // handler is set.
        if (found)
            out += format(v, fmt);
        else if (missing)
            missing(name);
        pos = close + 2;
    }
    out += QStringView(text).mid(pos);
    return out;
}

} // namespace ReportText
