#pragma once
#include <QString>
#include <QUrl>

// Addresses of the help commands. The maker's web address and support address are settings
// (qxr.ini, [Company]) so that a reseller can put in his own.
namespace HelpLinks {

QString webAddressText();   // shown in the status bar: "www.qxr-crm.example"
QUrl webSiteUrl();          // https:// + the web address
QString supportAddress();   // "support@qxr-crm.example"

// "mailto:" + address + "?subject=" + encoded subject + "&body=" + encoded body; every part
// percent-encoded so that the mail program receives the texts unchanged.
QString mailtoText(const QString &address, const QString &subject, const QString &body);
QUrl contactUrl();          // the "联系我们" link with the fixed subject and body

QUrl helpUrl(const QString &appDir); // AppDir + "help/index.html"

} // namespace HelpLinks
