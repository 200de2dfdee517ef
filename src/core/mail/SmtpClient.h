#pragma once
#include "MailMessage.h"
#include "MailTransport.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

// The mass-mail window's SMTP client, kept for the whole run of the program: host, port, user
// name, password (memory only) and whether it is connected. Network work runs on a worker
// thread while the calling thread keeps its event loop turning, so windows stay painted.
class SmtpClient
{
public:
    explicit SmtpClient(std::unique_ptr<MailTransport> transport = makeCurlTransport());
    ~SmtpClient();

    void setTransport(std::unique_ptr<MailTransport> transport); // tests: a fake wire
    bool isConnected() const { return m_connected; }
    QString host() const { return m_settings.host; }
    // Why the last connect or login failed, in words and with the server's reply.
    QString lastError() const { return m_lastFailure.fullText(); }
    const MailFailure &lastFailure() const { return m_lastFailure; }
    // How the next connect protects the connection and which CA file it trusts.
    void setSecurity(SmtpSecurity security, const QString &caFile = {});
    SmtpSecurity security() const { return m_settings.security; }
    // What the server offered on the last connect (its SIZE limit among them).
    const ServerFeatures &features() const { return m_features; }

    // The server dialog's field checks in the order of its inputs: the index of the first
    // failing input (host, port, sender, user, password, sender again for its form) and its
    // message; -1 when all pass.
    static int checkFields(const QString &host, const QString &port, const QString &sender, const QString &user,
                           const QString &password, QString *message);

    // "连接": connects, reads the mechanisms and authenticates where the server asks for it.
    // report(false, text) sets the status line, report(true, text) shows a message; they come
    // in the order the steps happen; a failure message says why (lastFailure() holds the server's
    // reply when it is shown). True when connected afterwards.
    using Reporter = std::function<void(bool isMessage, const QString &text)>;
    bool connectToServer(const QString &host, const QString &port, const QString &user, const QString &password,
                         const Reporter &report);
    void disconnect();

    // One copy of the message to one pending address (its copy and blind-copy lists included).
    bool send(const MailMessage &message, const Mime::Content &content, const QString &recipient,
              const std::function<bool()> &cancelled, MailFailure *failure);

    struct RunHooks {
        std::function<void(int index, const QString &address)> sending; // before each address
        std::function<void(const QString &address, const QString &reason)> failed;
        // After each address tried: no failure kind set = sent.
        std::function<void(int index, const MailFailure &failure)> done;
        std::function<bool()> cancelled; // asked before each address and while one is on the wire
        // The message for one address (merge fields replaced); empty = the message as it is.
        std::function<MailMessage(int index)> messageFor;
    };
    struct RunOptions {
        int pauseMs = 0;          // wait between two messages (cancel ends the wait)
        int maxPerConnection = 0; // a new connection after this many messages; 0 = no limit
    };
    struct RunResult {
        QStringList failed;   // in list order
        int attempted = 0;
        bool cancelled = false;
    };
    // The send run: every address in order, failures reported and kept, then disconnects.
    RunResult sendAll(const MailMessage &message, const QStringList &addresses, const RunHooks &hooks,
                      const RunOptions &options);
    RunResult sendAll(const MailMessage &message, const QStringList &addresses, const RunHooks &hooks);

private:
    std::unique_ptr<MailTransport> m_transport;
    SmtpSettings m_settings;
    ServerFeatures m_features;
    bool m_connected = false;
    MailFailure m_lastFailure;
};

// Runs work on a worker thread and waits for it in a local event loop (directly without an
// application object).
void runAwayFromEventLoop(const std::function<void()> &work);
