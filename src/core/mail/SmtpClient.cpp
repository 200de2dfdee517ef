/*
 * Wraps a MailTransport with the connect, login and send steps of the mass-mail window.
 * connectToServer stores the settings, opens the wire and reads the server's features, refuses a
 * clear-text login where STARTTLS is offered, then authenticates. send builds the MIME data for
 * one recipient and hands it to the transport. sendAll drives send over an address list with
 * pauses, connection renewal, hooks and cancellation, and disconnects at the end. Each transport
 * call goes through runAwayFromEventLoop, so calls come one at a time while the caller's event
 * loop keeps turning.
 */
#include "SmtpClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDeadlineTimer>
#include <QThread>

// Without an application object there is no event loop to keep alive, so the work runs inline, as
// it does in tests. Otherwise the caller blocks in a local loop until the worker finishes, so
// lambdas that capture locals by reference stay valid.
void runAwayFromEventLoop(const std::function<void()> &work)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    QEventLoop loop;
    QThread *thread = QThread::create(work);
    // The queued connection posts quit to this thread's loop. If the thread ends before exec
    // starts, the posted quit still waits in the queue and makes exec return.
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    // finished can arrive before run() has fully returned; waiting first makes the delete valid.
    thread->wait();
    delete thread;
}

SmtpClient::SmtpClient(std::unique_ptr<MailTransport> transport) : m_transport(std::move(transport)) {}

// Closes the connection while the transport still exists.
SmtpClient::~SmtpClient() { disconnect(); }

void SmtpClient::setTransport(std::unique_ptr<MailTransport> transport)
{
    // The old transport's connection is closed and m_connected is cleared before the new wire
    // takes over.
    disconnect();
    m_transport = std::move(transport);
}

int SmtpClient::checkFields(const QString &host, const QString &port, const QString &sender, const QString &user,
                            const QString &password, QString *message)
{
    // The index returned is the position in this table. For example, host "a" with an empty port
    // returns 1 and the port prompt. A bad sender form returns 2, the sender's own index. isEmpty
    // is checked untrimmed, so a field holding only spaces passes this step.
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

void SmtpClient::setSecurity(SmtpSecurity security, const QString &caFile)
{
    m_settings.security = security;
    m_settings.caFile = caFile;
}

bool SmtpClient::connectToServer(const QString &host, const QString &port, const QString &user,
                                 const QString &password, const Reporter &report)
{
    // Any earlier connection is closed, and features and the last failure are cleared, so no stale
    // values outlive this attempt.
    disconnect();
    bool portOk = false;
    // A port such as "25a" fails toInt and becomes a BadSettings failure without touching the
    // transport.
    const int portNumber = port.trimmed().toInt(&portOk);
    // The password goes to the transport only; the client keeps none.
    m_settings.host = host.trimmed();
    m_settings.port = portNumber;
    m_settings.user = user.trimmed();
    m_features = {};
    m_lastFailure = {};
    bool opened = false;
    MailFailure failure;
    if (portOk) {
        // The worker gets copies of the settings and its own features object; m_features is
        // written only after the thread has finished.
        MailTransport *t = m_transport.get();
        const SmtpSettings settings = m_settings;
        ServerFeatures features;
        runAwayFromEventLoop([&] { opened = t->open(settings, &features, &failure); });
        m_features = features;
    } else {
        failure = {MailFailure::Kind::BadSettings, QStringLiteral("端口号不是整数：%1").arg(port)};
    }
    // Unencrypted only to a relay that asks for no login or could not protect it anyway: where
    // the server offers STARTTLS, a password is never sent in clear.
    if (opened && m_settings.security == SmtpSecurity::None && m_features.startTls && !m_features.mechanisms.isEmpty()) {
        m_transport->close();
        opened = false;
        failure = {MailFailure::Kind::PlainRefused,
                   QStringLiteral("250 STARTTLS\n250 AUTH %1").arg(m_features.mechanisms.join(u' '))};
    }
    // The status line and a message box both report the failure; m_connected stays false.
    if (!opened) {
        m_lastFailure = failure;
        report(false, QStringLiteral("无法连接到服务器!"));
        report(true, QStringLiteral("无法连接到服务器!\n") + failure.text());
        return false;
    }
    m_connected = true;
    report(false, QStringLiteral("已经连接到服务器 ") + m_settings.host);
    // Any advertised mechanism means the server wants a login; LOGIN is used when offered.
    const QStringList &mechanisms = m_features.mechanisms;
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
        // useLogin is true only when LOGIN appears among the upper-case mechanisms. The password
        // is trimmed before it goes to the worker.
        const bool useLogin = mechanisms.contains(QStringLiteral("LOGIN"));
        const QString u = m_settings.user, p = password.trimmed();
        runAwayFromEventLoop([&] { result = t->authenticate(u, p, useLogin, &failure); });
    }
    switch (result) {
    case MailTransport::AuthResult::Accepted:
        report(false, QStringLiteral("服务器验证通过!"));
        return true;
    // A refused login still returns true and keeps the connection open. The refusal is visible
    // through the report and lastFailure.
    case MailTransport::AuthResult::Refused:
        m_lastFailure = failure;
        report(false, QStringLiteral("服务器验证失败!"));
        report(true, QStringLiteral("服务器验证失败\n") + failure.text());
        return true;
    // Only Error goes past the switch: the failure is kept and the connection closed.
    case MailTransport::AuthResult::Error:
        break;
    }
    m_lastFailure = failure;
    report(false, QStringLiteral("服务器验证失败"));
    disconnect();
    report(false, QStringLiteral("断开连接"));
    return false;
}

void SmtpClient::disconnect()
{
    // close runs only for a live connection; the flag is cleared in every case, so a second call
    // does nothing.
    if (m_connected && m_transport)
        m_transport->close();
    m_connected = false;
}

bool SmtpClient::send(const MailMessage &message, const Mime::Content &content, const QString &recipient,
                      const std::function<bool()> &cancelled, MailFailure *failure)
{
    // Requires a prior successful connectToServer; nothing is composed otherwise.
    if (!m_connected) {
        *failure = {MailFailure::Kind::Disconnected, QStringLiteral("未连接到服务器!")};
        return false;
    }
    QString error;
    const QByteArray data = Mime::compose(message, content, recipient, &error);
    // An empty composition means the recipient cannot be sent to; compose's error text becomes the
    // detail.
    if (data.isEmpty()) {
        *failure = {MailFailure::Kind::BadAddress, error};
        return false;
    }
    const QStringList recipients = Mime::envelopeRecipients(message, recipient);
    bool ok = false;
    MailTransport *t = m_transport.get();
    runAwayFromEventLoop([&] { ok = t->send(message.sender, recipients, data, cancelled, failure); });
    return ok;
}

SmtpClient::RunResult SmtpClient::sendAll(const MailMessage &message, const QStringList &addresses,
                                          const RunHooks &hooks)
{
    // Default options: no pause and no limit per connection.
    return sendAll(message, addresses, hooks, RunOptions());
}

SmtpClient::RunResult SmtpClient::sendAll(const MailMessage &message, const QStringList &addresses,
                                          const RunHooks &hooks, const RunOptions &options)
{
    RunResult result;
    // Content is prepared once for the whole run; a personalised message swaps in only its body
    // through withBody.
    const Mime::Content content = Mime::prepareContent(message);
    // Without a cancel hook, the run is never treated as cancelled.
    const std::function<bool()> cancelled = hooks.cancelled ? hooks.cancelled : [] { return false; };
    int onThisConnection = 0;
    for (int i = 0; i < addresses.size(); ++i) {
        if (cancelled()) {
            result.cancelled = true;
            break;
        }
        // The pause comes only between messages, never before the first. For example, pauseMs 1500
        // sleeps in slices of at most 20 ms, so a cancel is noticed within about 20 ms.
        if (i > 0 && options.pauseMs > 0) {
            // The pause runs beside the event loop so that the window and its cancel stay alive.
            runAwayFromEventLoop([&] {
                QDeadlineTimer until(options.pauseMs);
                while (!until.hasExpired() && !cancelled())
                    QThread::msleep(std::min<qint64>(20, std::max<qint64>(1, until.remainingTime())));
            });
            if (cancelled()) {
                result.cancelled = true;
                break;
            }
        }
        // For example, with maxPerConnection 50, the 51st message goes over a renewed connection
        // and the count starts again.
        if (options.maxPerConnection > 0 && onThisConnection >= options.maxPerConnection) {
            if (m_transport)
                m_transport->renew();
            onThisConnection = 0;
        }
        const QString &address = addresses.at(i);
        if (hooks.sending)
            hooks.sending(i, address);
        ++result.attempted;
        MailFailure failure;
        bool ok = false;
        if (hooks.messageFor) {
            const MailMessage personal = hooks.messageFor(i);
            ok = send(personal, Mime::withBody(content, personal.body), address, cancelled, &failure);
        } else {
            ok = send(message, content, address, cancelled, &failure);
        }
        // A BadAddress failure does not count toward the connection limit.
        if (failure.kind != MailFailure::Kind::BadAddress)
            ++onThisConnection;
        if (ok) {
            if (hooks.done)
                hooks.done(i, MailFailure{});
            continue;
        }
        // A send cut short by the user is not the address's fault.
        if (cancelled()) {
            result.cancelled = true;
            break;
        }
        result.failed << address;
        if (hooks.done)
            hooks.done(i, failure);
        if (hooks.failed)
            hooks.failed(address, failure.fullText());
    }
    // Every run ends disconnected, cancelled ones too, so the next run needs connectToServer
    // again.
    disconnect();
    return result;
}
