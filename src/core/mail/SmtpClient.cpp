#include "SmtpClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

void runAwayFromEventLoop(const std::function<void()> &work)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    QEventLoop loop;
    QThread *thread = QThread::create(work);
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
}

SmtpClient::SmtpClient(std::unique_ptr<MailTransport> transport) : m_transport(std::move(transport)) {}

SmtpClient::~SmtpClient() { disconnect(); }

void SmtpClient::setTransport(std::unique_ptr<MailTransport> transport)
{
    disconnect();
    m_transport = std::move(transport);
}

int SmtpClient::checkFields(const QString &host, const QString &port, const QString &sender, const QString &user,
                            const QString &password, QString *message)
{
    const struct {
        const QString &value;
        const char16_t *text;
    } required[] = {{host, u"请输入服务器地址!"},
                    {port, u"请输入服务器端口号!"},
                    {sender, u"请输入发件人地址!"},
                    {user, u"请输入用户名!"},
                    {password, u"请输入用户密码!"}};
    for (int i = 0; i < 5; ++i)
        if (required[i].value.isEmpty()) {
            *message = QString::fromUtf16(required[i].text);
            return i;
        }
    if (!MailAddress::isValid(sender.trimmed())) {
        *message = QStringLiteral("您输入的邮件地址不合法!");
        return 2;
    }
    message->clear();
    return -1;
}

bool SmtpClient::connectToServer(const QString &host, const QString &port, const QString &user,
                                 const QString &password, const Reporter &report)
{
    disconnect();
    bool portOk = false;
    const int portNumber = port.trimmed().toInt(&portOk);
    // The password goes to the transport only; the client keeps none.
    m_settings = SmtpSettings{host.trimmed(), portNumber, user.trimmed()};
    QStringList mechanisms;
    bool opened = false;
    QString error;
    if (portOk) {
        MailTransport *t = m_transport.get();
        const SmtpSettings settings = m_settings;
        runAwayFromEventLoop([&] { opened = t->open(settings, &mechanisms, &error); });
    } else {
        error = QStringLiteral("端口号不是整数");
    }
    if (!opened) {
        m_lastError = error;
        report(false, QStringLiteral("无法连接到服务器!"));
        report(true, QStringLiteral("无法连接到服务器!"));
        return false;
    }
    m_connected = true;
    report(false, QStringLiteral("已经连接到服务器 ") + m_settings.host);
    // Any advertised mechanism means the server wants a login; LOGIN is used when offered.
    if (mechanisms.isEmpty()) {
        report(false, QStringLiteral("服务器不需要验证"));
        return true;
    }
    report(false, QStringLiteral("服务器要求验证"));
    report(true, QStringLiteral("服务器要求验证"));
    report(false, QStringLiteral("开始验证"));
    MailTransport::AuthResult result = MailTransport::AuthResult::Error;
    {
        MailTransport *t = m_transport.get();
        const bool useLogin = mechanisms.contains(QStringLiteral("LOGIN"));
        const QString u = m_settings.user, p = password.trimmed();
        runAwayFromEventLoop([&] { result = t->authenticate(u, p, useLogin, &error); });
    }
    switch (result) {
    case MailTransport::AuthResult::Accepted:
        report(false, QStringLiteral("服务器验证通过!"));
        return true;
    case MailTransport::AuthResult::Refused:
        m_lastError = error;
        report(false, QStringLiteral("服务器验证失败!"));
        report(true, QStringLiteral("服务器验证失败"));
        return true;
    case MailTransport::AuthResult::Error:
        break;
    }
    m_lastError = error;
    report(false, QStringLiteral("服务器验证失败"));
    disconnect();
    report(false, QStringLiteral("断开连接"));
    return false;
}

void SmtpClient::disconnect()
{
    if (m_connected && m_transport)
        m_transport->close();
    m_connected = false;
}

bool SmtpClient::send(const MailMessage &message, const Mime::Content &content, const QString &recipient,
                      const std::function<bool()> &cancelled, QString *error)
{
    if (!m_connected) {
        *error = QStringLiteral("未连接到服务器!");
        return false;
    }
    const QByteArray data = Mime::compose(message, content, recipient, error);
    if (data.isEmpty())
        return false;
    const QStringList recipients = Mime::envelopeRecipients(message, recipient);
    bool ok = false;
    MailTransport *t = m_transport.get();
    runAwayFromEventLoop([&] { ok = t->send(message.sender, recipients, data, cancelled, error); });
    return ok;
}

SmtpClient::RunResult SmtpClient::sendAll(const MailMessage &message, const QStringList &addresses,
                                          const RunHooks &hooks)
{
    RunResult result;
    const Mime::Content content = Mime::prepareContent(message);
    const std::function<bool()> cancelled = hooks.cancelled ? hooks.cancelled : [] { return false; };
    for (int i = 0; i < addresses.size(); ++i) {
        if (cancelled()) {
            result.cancelled = true;
            break;
        }
        const QString &address = addresses.at(i);
        if (hooks.sending)
            hooks.sending(i, address);
        ++result.attempted;
        QString reason;
        if (send(message, content, address, cancelled, &reason))
            continue;
        // A send cut short by the user is not the address's fault.
        if (cancelled()) {
            result.cancelled = true;
            break;
        }
        result.failed << address;
        if (hooks.failed)
            hooks.failed(address, reason);
    }
    disconnect();
    return result;
}
