#include "CustomerLinks.h"

#include <QRegularExpression>

namespace CustomerLinks {

QUrl mailto(const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(a, QUrl::DecodedMode); // '?' and '#' become part of the address, encoded
    return url.isValid() ? url : QUrl();
}

QUrl homePage(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(QRegularExpression(QStringLiteral("\\s"))))
        return {};
    // "scheme:" that is not "host:port": letters first, and not digits right after the colon.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d)"));
    QString full = t;
    const auto m = scheme.match(t);
    if (m.hasMatch()) {
        const QString s = m.captured(1).toLower();
        if (s != QLatin1String("http") && s != QLatin1String("https"))
            return {};
    } else {
        full = QStringLiteral("http://") + t;
    }
    const QUrl url(full, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

} // namespace CustomerLinks
