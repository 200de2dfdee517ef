/*
 * Derives the help addresses from two [Company] settings with built-in defaults, plus the help
 * page under the program directory.
 */
#include "HelpLinks.h"

#include "session/Settings.h"

namespace HelpLinks {

QString webAddressText()
{
    return Settings::value(QStringLiteral("Company/WebAddress"), QStringLiteral("www.qxr-crm.example")).toString();
}

QUrl webSiteUrl()
{
    const QString text = webAddressText();
    return QUrl::fromUserInput(text.contains(QLatin1String("://")) ? text : QStringLiteral("https://") + text);
}

QString supportAddress()
{
    return Settings::value(QStringLiteral("Company/SupportEmail"), QStringLiteral("support@qxr-crm.example")).toString();
}

QString mailtoText(const QString &address, const QString &subject, const QString &body)
{
    // '@' is left unencoded in the address. Subject and body have everything outside the
    // unreserved characters encoded, spaces and '!' included, so "Hello!" becomes "Hello%21".
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address, "@"))
        + QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject))
        + QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
}

QUrl contactUrl()
{
    const QString text = mailtoText(supportAddress(), QStringLiteral("Subject:Wanna ask a question!"), QStringLiteral("Hello!"));
    // The text is already percent-encoded ASCII, so it is parsed in strict mode without encoding
    // it again.
    return QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
}

QUrl helpUrl(const QString &appDir)
{
    // appDir is joined without a separator, so it needs a trailing one: "/opt/app/" gives
    // /opt/app/help/index.html.
    return QUrl::fromLocalFile(appDir + QStringLiteral("help/index.html"));
}

} // namespace HelpLinks
