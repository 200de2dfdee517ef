/*
 * Implements MailTransport over libcurl's easy interface. open and authenticate each run a
 * throwaway connect-only handle to check the server and the credentials, keeping the URL, CA file
 * and credentials in members; send then lazily creates one long-lived handle that reuses the
 * server connection for consecutive messages until renew or close discards it. Every handle is set
 * up by common, which routes curl's debug output into a Conversation so watch records server
 * replies, our last command word, the first refusal and the EHLO features; describe turns a curl
 * result plus that record into a MailFailure.
 */
#include "MailTransport.h"

#include <QRegularExpression>
#include <curl/curl.h>
#include <mutex>

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    // call_once makes the global init run at most once, however many transports are created and
    // from whichever threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Scrubs a copy of a secret before its memory is given back.
void wipe(QByteArray &secret)
{
    // Overwrites the bytes in place before clear() lets the buffer go.
    secret.fill('\0');
    secret.clear();
}

struct Upload {
    const QByteArray *data;
    qsizetype pos = 0;
};

// curl's read callback: copies at most size*count bytes from pos and advances. Example: a
// 10,000-byte message with a 4,096-byte buffer returns 4096, 4096, 1808, then 0, which ends the
// upload.
size_t readUpload(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *up = static_cast<Upload *>(userdata);
    const size_t n = std::min<size_t>(size * count, size_t(up->data->size() - up->pos));
    memcpy(buffer, up->data->constData() + up->pos, n);
    up->pos += qsizetype(n);
    return n;
}

int progress(void *clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancelled = static_cast<const std::function<bool()> *>(clientp);
    // Nonzero aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which describe maps to
    // Cancelled; an empty std::function counts as not cancelled.
    return (*cancelled && (*cancelled)()) ? 1 : 0;
}

// What one handle heard: the server's lines, and of our own lines only the command word (the
// rest of an AUTH line and the lines after it carry the credentials and are never looked at).
struct Conversation {
    ServerFeatures features;
    QStringList reply;   // the server's lines since our last command
    QByteArray command;  // our last command word: EHLO, STARTTLS, AUTH, MAIL, RCPT, DATA, QUIT
    // The first refusal (4xx/5xx) and the command it answered: curl may say QUIT after it.
    QStringList refusal;
    QByteArray refusedCommand;
    bool greeted = false;
    char errors[CURL_ERROR_SIZE] = {};

    // reset is for a new handle; nextMessage keeps features and greeted because the same
    // connection carries on.
    void reset()
    {
        features = {};
        reply.clear();
        command.clear();
        refusal.clear();
        refusedCommand.clear();
        greeted = false;
        errors[0] = 0;
    }
    void nextMessage()
    {
        reply.clear();
        command.clear();
        refusal.clear();
        refusedCommand.clear();
        errors[0] = 0;
    }
};

// HEADER_OUT lines are what curl sends and HEADER_IN lines what the server sends; other debug
// types are ignored. Only the first 16 outgoing bytes are looked at, enough for the command word.
int watch(CURL *, curl_infotype type, char *data, size_t size, void *userdata)
{
    auto *talk = static_cast<Conversation *>(userdata);
    if (type == CURLINFO_HEADER_OUT) {
        static const QList<QByteArray> verbs = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "QUIT", "RSET"};
        const QByteArray line(data, qsizetype(std::min<size_t>(size, 16)));
        const QByteArray word = line.split(' ').value(0).trimmed().toUpper();
        // Unrecognised lines, such as the encoded follow-up lines of an AUTH exchange, leave
        // command unchanged, so their replies still count as answers to AUTH.
        if (verbs.contains(word)) {
            talk->command = word;
            talk->reply.clear();
            if (word == "EHLO") {
                // A new hello (after STARTTLS) says again what is offered; STARTTLS itself is
                // only ever offered before it.
                const bool startTls = talk->features.startTls;
                talk->features = {};
                talk->features.startTls = startTls;
            }
        }
        return 0;
    }
    if (type != CURLINFO_HEADER_IN)
        return 0;
    const QString line = QString::fromLatin1(data, qsizetype(size)).trimmed();
    // Any server line, including the banner, marks the connection as greeted; describe uses this
    // to tell Disconnected from CannotConnect.
    talk->greeted = true;
    talk->reply << line;
    if (line.left(3).toInt() >= 400 && (talk->refusal.isEmpty() || talk->refusedCommand == talk->command)) {
        talk->refusal << line;
        talk->refusedCommand = talk->command;
    }
    if (talk->command != "EHLO")
        return 0;
    static const QRegularExpression auth(QStringLiteral("^250[ -]AUTH[ =](.*)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sizeRe(QStringLiteral("^250[ -]SIZE(?: (\\d+))?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression startTls(QStringLiteral("^250[ -]STARTTLS$"), QRegularExpression::CaseInsensitiveOption);
    // Example: "250-AUTH PLAIN login" gives mechanisms ["PLAIN", "LOGIN"]; "250 SIZE" with no
    // number gives maxSize 0.
    if (const auto m = auth.match(line); m.hasMatch())
        talk->features.mechanisms = m.captured(1).toUpper().split(u' ', Qt::SkipEmptyParts);
    else if (const auto s = sizeRe.match(line); s.hasMatch())
        talk->features.maxSize = s.captured(1).toLongLong();
    else if (startTls.match(line).hasMatch())
        talk->features.startTls = true;
    return 0;
}

// The refusal's code, else the last server line's (0 when the server said nothing).
int replyCode(const Conversation &talk)
{
    const QStringList &lines = talk.refusal.isEmpty() ? talk.reply : talk.refusal;
    return lines.isEmpty() ? 0 : lines.last().left(3).toInt();
}

// detail is the refusal (or last reply) followed by curl's own text, preferring the handle's error
// buffer over the generic strerror. Transport-level codes decide the kind first; only otherwise
// does the SMTP reply code and the command it answered decide.
MailFailure describe(CURLcode rc, const Conversation &talk)
{
    MailFailure f;
    QStringList detail = talk.refusal.isEmpty() ? talk.reply : talk.refusal;
    const QString library = QString::fromUtf8(talk.errors[0] ? talk.errors : curl_easy_strerror(rc)).trimmed();
    detail << library;
    f.detail = detail.join(u'\n');
    using K = MailFailure::Kind;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        f.kind = K::CannotConnect;
        return f;
    case CURLE_OPERATION_TIMEDOUT:
        // A timeout before any server line means the connection never came up; after one, it was
        // lost.
        f.kind = talk.greeted ? K::Disconnected : K::CannotConnect;
        return f;
    case CURLE_PEER_FAILED_VERIFICATION:
        // OpenSSL names a host name mismatch by the certificate's subject names.
        f.kind = library.contains(QStringLiteral("subject name"), Qt::CaseInsensitive) ||
                         library.contains(QStringLiteral("host name"), Qt::CaseInsensitive)
                     ? K::TlsHostMismatch
                     : K::TlsUntrusted;
        return f;
    case CURLE_SSL_CACERT_BADFILE:
        f.kind = K::CaFileUnreadable;
        return f;
    case CURLE_USE_SSL_FAILED:
        f.kind = K::NoStartTls;
        return f;
    case CURLE_LOGIN_DENIED:
        f.kind = K::LoginRefused;
        return f;
    case CURLE_ABORTED_BY_CALLBACK:
        f.kind = K::Cancelled;
        return f;
    case CURLE_FILESIZE_EXCEEDED:
        f.kind = K::TooLarge;
        return f;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
        f.kind = K::TlsHandshake;
        return f;
    default:
        break;
    }
    const int code = replyCode(talk);
    const QByteArray &command = talk.refusal.isEmpty() ? talk.command : talk.refusedCommand;
    // Tested before the command checks, so "552" after DATA counts as TooLarge, not
    // MessageRefused.
    if (code == 552 || code == 523) {
        f.kind = K::TooLarge;
    } else if (code >= 400 && command == "MAIL") {
        f.kind = K::SenderRefused;
    } else if (code >= 400 && command == "RCPT") {
        f.kind = K::RecipientRefused;
    } else if (code >= 400 && command == "DATA") {
        f.kind = K::MessageRefused;
    } else if (rc == CURLE_GOT_NOTHING || rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR) {
        f.kind = talk.greeted ? K::Disconnected : K::CannotConnect;
    } else {
        f.kind = K::Other;
    }
    return f;
}

class CurlTransport : public MailTransport
{
public:
    CurlTransport() { initCurlOnce(); }
    ~CurlTransport() override { close(); }

    bool open(const SmtpSettings &settings, ServerFeatures *features, MailFailure *failure) override
    {
        close();
        static const QRegularExpression hostRe(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
        // Host must be letters, digits, dots and hyphens, starting and ending with a letter or
        // digit; port must lie in 1-65535. Bad values fail before curl is touched.
        if (!hostRe.match(settings.host).hasMatch() || settings.port <= 0 || settings.port > 65535) {
            *failure = {MailFailure::Kind::BadSettings, QStringLiteral("%1:%2").arg(settings.host).arg(settings.port)};
            return false;
        }
        m_settings = settings;
        // SslTls uses smtps, TLS from the start; the other modes use smtp, and common's
        // CURLOPT_USE_SSL decides whether TLS is demanded.
        m_url = QStringLiteral("%1://%2:%3")
                    .arg(settings.security == SmtpSecurity::SslTls ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                         settings.host)
                    .arg(settings.port)
                    .toLatin1();
        m_caFile = settings.caFile.toUtf8();
        Conversation talk;
        CURL *c = curl_easy_init();
        common(c, &talk);
        curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
        const CURLcode rc = curl_easy_perform(c);
        // This handle only checks the server; send builds its own later.
        curl_easy_cleanup(c);
        if (rc != CURLE_OK) {
            *failure = describe(rc, talk);
            return false;
        }
        *features = talk.features;
        m_open = true;
        return true;
    }

    // Credentials are kept because send's handle needs them again, and wiped on failure. Only
    // CURLE_LOGIN_DENIED gives Refused; every other failure is Error.
    AuthResult authenticate(const QString &user, const QString &password, bool useLogin, MailFailure *failure) override
    {
        m_user = user.toUtf8();
        m_password = password.toUtf8();
        m_useLogin = useLogin;
        Conversation talk;
        CURL *c = curl_easy_init();
        common(c, &talk);
        credentials(c);
        curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
        const CURLcode rc = curl_easy_perform(c);
        curl_easy_cleanup(c);
        if (rc == CURLE_OK) {
            m_authenticated = true;
            return AuthResult::Accepted;
        }
        *failure = describe(rc, talk);
        wipe(m_user);
        wipe(m_password);
        return rc == CURLE_LOGIN_DENIED ? AuthResult::Refused : AuthResult::Error;
    }

    bool send(const QString &from, const QStringList &recipients, const QByteArray &message,
              const std::function<bool()> &cancelled, MailFailure *failure) override
    {
        if (!m_open) {
            *failure = {MailFailure::Kind::Disconnected, QString()};
            return false;
        }
        // One handle per connection: consecutive sends reuse the server connection.
        if (!m_send) {
            m_send = curl_easy_init();
            common(m_send, &m_talk);
            if (m_authenticated)
                credentials(m_send);
        }
        // Forgets the previous message's reply and refusal but keeps the features and greeting of
        // the same connection.
        m_talk.nextMessage();
        const QByteArray mailFrom = "<" + from.toLatin1() + ">";
        curl_slist *rcpt = nullptr;
        for (const QString &r : recipients)
            rcpt = curl_slist_append(rcpt, QByteArray("<" + r.toLatin1() + ">").constData());
        // up and rcpt live only for this call, so the RCPT list and progress pointer are reset on
        // the handle before rcpt is freed.
        Upload up{&message};
        curl_easy_setopt(m_send, CURLOPT_MAIL_FROM, mailFrom.constData());
        curl_easy_setopt(m_send, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(m_send, CURLOPT_READFUNCTION, readUpload);
        curl_easy_setopt(m_send, CURLOPT_READDATA, &up);
        curl_easy_setopt(m_send, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(m_send, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
        // curl calls the progress function only when NOPROGRESS is 0, so cancellation depends on
        // this.
        curl_easy_setopt(m_send, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_send, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(m_send, CURLOPT_XFERINFODATA, &cancelled);
        const CURLcode rc = curl_easy_perform(m_send);
        curl_easy_setopt(m_send, CURLOPT_MAIL_RCPT, nullptr);
        curl_easy_setopt(m_send, CURLOPT_XFERINFODATA, nullptr);
        curl_slist_free_all(rcpt);
        if (rc != CURLE_OK) {
            *failure = describe(rc, m_talk);
            return false;
        }
        return true;
    }

    // Drops only the send handle; open, authenticated and the credentials stay, so the next send
    // builds a new handle and connection with the same settings.
    void renew() override
    {
        if (m_send) {
            curl_easy_cleanup(m_send);
            m_send = nullptr;
        }
    }

    void close() override
    {
        renew();
        wipe(m_user);
        wipe(m_password);
        m_open = false;
        m_authenticated = false;
    }

private:
    // Resets talk so each handle's record starts empty. Peer and host verification are always on,
    // with a custom CA file only when one is set. VERBOSE must be on for curl to call the debug
    // function at all, and the error buffer lives in talk, which must outlive the handle.
    void common(CURL *c, Conversation *talk) const
    {
        talk->reset();
        curl_easy_setopt(c, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(c, CURLOPT_USE_SSL,
                         long(m_settings.security == SmtpSecurity::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_caFile.isEmpty())
            curl_easy_setopt(c, CURLOPT_CAINFO, m_caFile.constData());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
        // A stalled server gives up after a minute; large attachments may take longer in total.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, talk->errors);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, watch);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, talk);
    }

    void credentials(CURL *c) const
    {
        curl_easy_setopt(c, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, m_password.constData());
        if (m_useLogin)
            curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }

    SmtpSettings m_settings;
    QByteArray m_url;
    QByteArray m_caFile;
    QByteArray m_user;
    QByteArray m_password;
    bool m_useLogin = false;
    bool m_open = false;
    bool m_authenticated = false;
    // Created by send on first use; m_talk is its debug and error target and is reused for every
    // message on it.
    CURL *m_send = nullptr;
    Conversation m_talk;
};

} // namespace

std::unique_ptr<MailTransport> makeCurlTransport() { return std::make_unique<CurlTransport>(); }
