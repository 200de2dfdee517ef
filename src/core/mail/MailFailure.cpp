/*
 * Turns a MailFailure's kind into the Chinese message shown to the user, and fullText adds the
 * failure's detail on a second line. None yields an empty text. Other, and any kind the switch
 * does not list, falls through to the generic send-failed message after it.
 */
#include "MailTransport.h"

QString MailFailure::text() const
{
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::BadSettings:
        return QStringLiteral("服务器地址或端口号不合法，请检查“服务器设置”和“端口号”。");
    case Kind::CannotConnect:
        return QStringLiteral("无法连接到服务器主机：地址无法解析、端口未开放或网络不通，请检查服务器地址和端口号。");
    case Kind::TlsUntrusted:
        return QStringLiteral("TLS 握手失败：服务器证书不受信任。公司服务器使用自己的证书时，请在“受信任证书”中选择公司的根证书文件（PEM）。");
    case Kind::TlsHostMismatch:
        return QStringLiteral("TLS 握手失败：服务器证书与服务器地址不符（主机名不匹配），请输入证书上的服务器名称。");
    case Kind::TlsHandshake:
        return QStringLiteral("TLS 握手失败：请检查连接安全方式与端口是否对应（SSL/TLS 用 465，STARTTLS 用 587 或 25）。");
    case Kind::CaFileUnreadable:
        return QStringLiteral("受信任证书文件无法使用，请选择 PEM 格式的证书文件。");
    case Kind::NoStartTls:
        return QStringLiteral("服务器不支持 STARTTLS 加密，请改用“SSL/TLS”（端口 465）。");
    case Kind::PlainRefused:
        return QStringLiteral("服务器要求登录并支持 STARTTLS 加密，不能以不加密方式发送密码，请选择“STARTTLS”。");
    case Kind::LoginRefused:
        return QStringLiteral("服务器拒绝登录，请检查用户名和密码。");
    case Kind::SenderRefused:
        return QStringLiteral("服务器拒绝发件人地址，请检查发件人地址是否属于登录的用户。");
    case Kind::RecipientRefused:
        return QStringLiteral("服务器拒收该收件人地址。");
    case Kind::MessageRefused:
        return QStringLiteral("服务器拒收该邮件。");
    case Kind::TooLarge:
        return QStringLiteral("邮件超过服务器允许的大小，请减少附件。");
    case Kind::Disconnected:
        return QStringLiteral("与服务器的连接已中断。");
    case Kind::BadAddress:
        return QStringLiteral("邮件地址不合法。");
    case Kind::Cancelled:
        return QStringLiteral("发送已取消。");
    case Kind::Other:
        break;
    }
    return QStringLiteral("发送失败。");
}

QString MailFailure::fullText() const
{
    // With an empty detail only text() is returned. Otherwise, for example, LoginRefused with
    // detail "535 auth failed" gives the login-refused sentence, a newline, then that reply.
    return detail.isEmpty() ? text() : text() + u'\n' + detail;
}
