#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// How the connection is protected. Certificates and the host name are always verified when
// TLS is used; None is for relays inside the company network only.
enum class SmtpSecurity {
    SslTls,   // TLS from the first byte (port 465)
    StartTls, // plain greeting, then a STARTTLS upgrade that must succeed (587 or 25)
    None,     // no encryption at all
};

// Where and how to reach the SMTP server.
struct SmtpSettings {
    QString host;
    int port = 25;
    QString user;
    SmtpSecurity security = SmtpSecurity::StartTls;
    QString caFile; // trusted CA certificates (PEM) instead of the system's; empty = the system's
};

// What the server's extended hello said (the last one, i.e. after STARTTLS where there was one).
struct ServerFeatures {
    QStringList mechanisms; // AUTH mechanisms, upper case
    bool startTls = false;  // STARTTLS offered on the plain greeting
    qint64 maxSize = 0;     // SIZE limit in bytes; 0 = none announced
};

// Why a step failed, in words for the user, with what the server or the TLS library said.
struct MailFailure {
    enum class Kind {
        None,
        BadSettings,      // host or port not usable
        CannotConnect,    // host not found, port closed, no answer
        TlsUntrusted,     // certificate not signed by a trusted CA
        TlsHostMismatch,  // certificate for another host name
        TlsHandshake,     // any other TLS failure (wrong mode for the port, old protocol)
        CaFileUnreadable, // the trusted certificate file cannot be used
        NoStartTls,       // the server does not offer STARTTLS
        PlainRefused,     // unencrypted mode, but the server wants a login and offers STARTTLS
        LoginRefused,
        SenderRefused,
        RecipientRefused,
        MessageRefused,   // refused after DATA
        TooLarge,
        Disconnected,
        BadAddress,       // an address this program does not send to
        Cancelled,
        Other,
    };
    Kind kind = Kind::None;
    QString detail; // the server's last reply and the library's words, for the detail text

    bool isSet() const { return kind != Kind::None; }
    // The reason in Chinese, one or two sentences saying what to do.
    QString text() const;
    // text() with the detail on lines of its own (lists, tool tips, the send log).
    QString fullText() const;
};

// The wire under the SMTP client; the program uses libcurl, tests a fake. Calls come one at a
// time, possibly from a worker thread, never two at once.
class MailTransport
{
public:
    enum class AuthResult { Accepted, Refused, Error };

    virtual ~MailTransport() = default;
    // Greeting and extended hello (with STARTTLS where the settings ask for it).
    virtual bool open(const SmtpSettings &settings, ServerFeatures *features, MailFailure *failure) = 0;
    virtual AuthResult authenticate(const QString &user, const QString &password, bool useLogin,
                                    MailFailure *failure) = 0;
    // One message to the given envelope recipients; cancelled() is polled while it is on the wire.
    virtual bool send(const QString &from, const QStringList &recipients, const QByteArray &message,
                      const std::function<bool()> &cancelled, MailFailure *failure) = 0;
    // The next send goes over a new connection (servers that limit messages per connection).
    virtual void renew() {}
    virtual void close() = 0;
};

// The libcurl transport.
std::unique_ptr<MailTransport> makeCurlTransport();
