#pragma once
#include <QString>
#include <QUrl>

// What "发送邮件" and "打开..." hand to the desktop. An invalid URL means: open nothing.
namespace CustomerLinks {

// "mailto:" + the address, percent-encoded, so that "?", "&" or "#" in the typed text cannot add
// headers, recipients or attachments to the message the mail program prepares.
QUrl mailto(const QString &address);

// An http or https address; a home page typed without a scheme ("www.x.cn", "x.cn:8080/a")
// gets "http://". Other schemes (file:, javascript:, mailto: ...) are not opened.
QUrl homePage(const QString &text);

} // namespace CustomerLinks
