#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Where and how to reach the SMTP server. Encryption is always on: port 465 means TLS from the
// first byte, any other port a STARTTLS upgrade that must succeed; certificates are verified.
struct SmtpSettings {
    QString host;
    int port = 25;
    QString user;
};

// The wire under the SMTP client; the program uses libcurl, tests a fake. Calls come one at a
// time, possibly from a worker thread, never two at once.
class MailTransport
{
public:
    enum class AuthResult { Accepted, Refused, Error };

    virtual ~MailTransport() = default;
    // Greeting and extended hello; the authentication mechanisms the server advertises.
    virtual bool open(const SmtpSettings &settings, QStringList *mechanisms, QString *error) = 0;
    virtual AuthResult authenticate(const QString &user, const QString &password, bool useLogin, QString *error) = 0;
    // One message to the given envelope recipients; cancelled() is polled while it is on the wire.
    virtual bool send(const QString &from, const QStringList &recipients, const QByteArray &message,
                      const std::function<bool()> &cancelled, QString *error) = 0;
    virtual void close() = 0;
};

// The libcurl transport.
std::unique_ptr<MailTransport> makeCurlTransport();
