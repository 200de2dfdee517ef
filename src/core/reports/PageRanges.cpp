/*
 * Turns typed page choices into a sorted page list. Full-width and ideographic commas, the
 * full-width hyphen and the en dash are first replaced by ASCII ',' and '-'. Each comma part is
 * then read as one page or a from-to range, clipped to pageCount and gathered into a set, so a
 * page chosen twice appears once.
 */
#include "PageRanges.h"

#include <QSet>
#include <algorithm>

namespace PageRanges {

namespace {

// Only a trimmed whole number of at least 1 is accepted: "0" and "abc" fail.
bool pageNumber(const QString &t, int *out)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    if (!ok || n < 1)
        return false;
    *out = n;
    return true;
}

} // namespace

bool parse(const QString &input, int pageCount, QList<int> *pages, QString *error)
{
    pages->clear();
    QString text = input;
    text.replace(QChar(0xFF0C), QLatin1Char(',')).replace(QChar(0x3001), QLatin1Char(','));
    text.replace(QChar(0xFF0D), QLatin1Char('-')).replace(QChar(0x2013), QLatin1Char('-'));
    // Blank text selects every page; when pageCount is 0 this gives an empty list and still
    // returns true.
    if (text.trimmed().isEmpty()) {
        for (int p = 1; p <= pageCount; ++p)
            *pages << p;
        return true;
    }
    QSet<int> chosen;
    for (const QString &part : text.split(QLatin1Char(','))) {
        if (part.trimmed().isEmpty())
            continue;
        const QStringList ends = part.split(QLatin1Char('-'));
        int from = 0, to = 0;
        if (ends.size() == 1 && pageNumber(ends[0], &from)) {
            to = from;
        } else if (ends.size() == 2 && pageNumber(ends[0], &from) && pageNumber(ends[1], &to)) {
            if (to < from) {
                *error = QStringLiteral("页码范围有误：%1").arg(part.trimmed());
                return false;
            }
        } else {
            *error = QStringLiteral("页码范围有误：%1").arg(part.trimmed());
            return false;
        }
        // With 8 pages, "5-12" adds pages 5 to 8, while "10-12" adds nothing. If no part adds any
        // page, the call fails just below.
        for (int p = from; p <= std::min(to, pageCount); ++p)
            chosen.insert(p);
    }
    if (chosen.isEmpty()) {
        *error = QStringLiteral("页码超出范围（共 %1 页）").arg(pageCount);
        return false;
    }
    *pages = QList<int>(chosen.begin(), chosen.end());
    std::sort(pages->begin(), pages->end());
    return true;
}

} // namespace PageRanges
