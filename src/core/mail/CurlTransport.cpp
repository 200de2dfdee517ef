#include "MailTransport.h"

#include <QRegularExpression>
#include <curl/curl.h>
#include <mutex>

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Scrubs a copy of a secret before its memory is given back.
void wipe(QByteArray &secret)
{
    secret.fill('\0');
    secret.clear();
}

struct Upload {
    const QByteArray *data;
    qsizetype pos = 0;
};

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
    return (*cancelled && (*cancelled)()) ? 1 : 0;
}

// Only the server's lines are read (never what is sent, which holds the credentials): the
// last "250-AUTH ..." line, i.e. the one after STARTTLS, names the mechanisms.
int watchServer(CURL *, curl_infotype type, char *data, size_t size, void *userdata)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    static const QRegularExpression re(QStringLiteral("^250[ -]AUTH[ =](.*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QString line = QString::fromLatin1(data, qsizetype(size)).trimmed();
    const auto m = re.match(line);
    if (m.hasMatch())
        *static_cast<QStringList *>(userdata) = m.captured(1).toUpper().split(u' ', Qt::SkipEmptyParts);
    return 0;
}

class CurlTransport : public MailTransport
{
public:
    CurlTransport() { initCurlOnce(); }
    ~CurlTransport() override { close(); }

    bool open(const SmtpSettings &settings, QStringList *mechanisms, QString *error) override
    {
        close();
        static const QRegularExpression hostRe(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
        if (!hostRe.match(settings.host).hasMatch() || settings.port <= 0 || settings.port > 65535) {
            *error = QStringLiteral("服务器地址或端口号不合法");
            return false;
        }
        m_url = QStringLiteral("%1://%2:%3")
                    .arg(settings.port == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp"), settings.host)
                    .arg(settings.port)
                    .toLatin1();
        QStringList found;
        CURL *c = curl_easy_init();
        common(c);
        curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, watchServer);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, &found);
        const CURLcode rc = curl_easy_perform(c);
        curl_easy_cleanup(c);
        if (rc != CURLE_OK) {
            *error = describe(rc);
            return false;
        }
        *mechanisms = found;
        m_open = true;
        return true;
    }

    AuthResult authenticate(const QString &user, const QString &password, bool useLogin, QString *error) override
    {
        m_user = user.toUtf8();
        m_password = password.toUtf8();
        m_useLogin = useLogin;
        CURL *c = curl_easy_init();
        common(c);
        credentials(c);
        curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
        const CURLcode rc = curl_easy_perform(c);
        curl_easy_cleanup(c);
        if (rc == CURLE_OK) {
            m_authenticated = true;
            return AuthResult::Accepted;
        }
        *error = describe(rc);
        wipe(m_user);
        wipe(m_password);
        return rc == CURLE_LOGIN_DENIED ? AuthResult::Refused : AuthResult::Error;
    }

    bool send(const QString &from, const QStringList &recipients, const QByteArray &message,
              const std::function<bool()> &cancelled, QString *error) override
    {
        if (!m_open) {
            *error = QStringLiteral("未连接到服务器");
            return false;
        }
        // One handle per connection: consecutive sends reuse the server connection.
        if (!m_send) {
            m_send = curl_easy_init();
            common(m_send);
            if (m_authenticated)
                credentials(m_send);
        }
        const QByteArray mailFrom = "<" + from.toLatin1() + ">";
        curl_slist *rcpt = nullptr;
        for (const QString &r : recipients)
            rcpt = curl_slist_append(rcpt, QByteArray("<" + r.toLatin1() + ">").constData());
        Upload up{&message};
        curl_easy_setopt(m_send, CURLOPT_MAIL_FROM, mailFrom.constData());
        curl_easy_setopt(m_send, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(m_send, CURLOPT_READFUNCTION, readUpload);
        curl_easy_setopt(m_send, CURLOPT_READDATA, &up);
        curl_easy_setopt(m_send, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(m_send, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
        curl_easy_setopt(m_send, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_send, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(m_send, CURLOPT_XFERINFODATA, &cancelled);
        const CURLcode rc = curl_easy_perform(m_send);
        curl_easy_setopt(m_send, CURLOPT_MAIL_RCPT, nullptr);
        curl_easy_setopt(m_send, CURLOPT_XFERINFODATA, nullptr);
        curl_slist_free_all(rcpt);
        if (rc != CURLE_OK) {
            *error = describe(rc);
            return false;
        }
        return true;
    }

    void close() override
    {
        if (m_send) {
            curl_easy_cleanup(m_send);
            m_send = nullptr;
        }
        wipe(m_user);
        wipe(m_password);
        m_open = false;
        m_authenticated = false;
    }

private:
    void common(CURL *c) const
    {
        curl_easy_setopt(c, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
        // A stalled server gives up after a minute; large attachments may take longer in total.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    }

    void credentials(CURL *c) const
    {
        curl_easy_setopt(c, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, m_password.constData());
        if (m_useLogin)
            curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }

    static QString describe(CURLcode rc) { return QString::fromUtf8(curl_easy_strerror(rc)); }

    QByteArray m_url;
    QByteArray m_user;
    QByteArray m_password;
    bool m_useLogin = false;
    bool m_open = false;
    bool m_authenticated = false;
    CURL *m_send = nullptr;
};

} // namespace

std::unique_ptr<MailTransport> makeCurlTransport() { return std::make_unique<CurlTransport>(); }
