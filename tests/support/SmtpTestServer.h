#pragma once
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The local SMTP server of the mail tests (smtp_test_server.py beside this file, Debian's
// python3-aiosmtpd): TLS from a CA made at start, three ports on 127.0.0.1 (STARTTLS with AUTH,
// SSL/TLS with AUTH, plain without either), every accepted message written to a folder.
class SmtpTestServer
{
public:
    struct Options {
        QStringList reject;       // recipients refused at RCPT (550)
        QStringList rejectSender; // senders refused at MAIL (553)
        qint64 sizeLimit = 0;     // SIZE announced and enforced; 0 = the server's default
    };
    SmtpTestServer();
    explicit SmtpTestServer(const Options &options);
    ~SmtpTestServer();

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    int startTlsPort() const { return m_ready.value(QStringLiteral("starttls")).toInt(); }
    int smtpsPort() const { return m_ready.value(QStringLiteral("smtps")).toInt(); }
    int plainPort() const { return m_ready.value(QStringLiteral("plain")).toInt(); }
    QString caFile() const { return m_ready.value(QStringLiteral("ca")).toString(); }
    QString otherCaFile() const { return m_ready.value(QStringLiteral("other_ca")).toString(); }
    static QString user() { return QStringLiteral("sales"); }
    static QString password() { return QStringLiteral("secret"); }

    // The messages received so far, in order: the server's description of each (envelope,
    // listener, client port, tls, the message as Python's e-mail parser decodes it), with "raw"
    // added: the message's bytes as received.
    QList<QJsonObject> messages() const;
    // Waits until at least n messages are there (or timeoutMs passed).
    QList<QJsonObject> waitForMessages(int n, int timeoutMs = 5000) const;
    void clearMessages();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QJsonObject m_ready;
    bool m_ok = false;
    QString m_error;
};

#define QXR_REQUIRE_SMTP(server)                                                              \
    do {                                                                                      \
        if (!(server).ok())                                                                   \
            QFAIL(qPrintable(QStringLiteral("test SMTP server: ") + (server).error()));       \
    } while (0)
