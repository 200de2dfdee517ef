// Mail messages as they go on the wire (MIME, encodings, injection attempts, attachments), the
// SMTP client's connect steps and send run over a fake wire, and the real wire's TLS demand.
#include "mail/MailMerge.h"
#include "mail/MailMessage.h"
#include "mail/MailTransport.h"
#include "mail/SmtpClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// A message split into its unfolded header lines and its body.
struct Parsed {
    // Headers in wire order as name and value pairs, with continuation lines already joined to the
    // value before them; duplicate names are kept, not merged.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Case-insensitive lookup that returns the first matching header's value, or an empty array
    // when the name is absent, so use has() to tell a missing header from an empty one.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    bool has(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

// Splits at the first CRLF CRLF: the body is every byte after those four, unchanged, and the head
// is cut on LF with a trailing CR chopped. A line starting with a space or tab is appended to the
// previous value with its blank kept. For example, "A: 1\r\n 2\r\n\r\nx" gives one header ("A", "1
// 2") and body "x".
Parsed parse(const QByteArray &raw)
{
    Parsed p;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    const QByteArray head = raw.left(end);
    p.body = raw.mid(end + 4);
    for (const QByteArray &line : head.split('\n')) {
        QByteArray l = line;
        if (l.endsWith('\r'))
            l.chop(1);
        // A continuation needs an earlier header, so a blank-led first line becomes a header of
        // its own.
        if ((l.startsWith(' ') || l.startsWith('\t')) && !p.headers.isEmpty()) {
            p.headers.last().second += l;
            continue;
        }
        const qsizetype colon = l.indexOf(':');
        // The name is everything before the first colon, untrimmed, and the value is the rest,
        // trimmed. The header-name pattern check in headerInjection relies on stray characters
        // staying in the name.
        p.headers.append({l.left(colon), l.mid(colon + 1).trimmed()});
    }
    return p;
}

// RFC 2047 words back to text (only the "B" form in UTF-8, which is what is written).
QString decodeWords(const QByteArray &value)
{
    // Matches only base64 UTF-8 encoded words, compiled once. The bytes of all words are joined
    // before UTF-8 decoding, so a character split across two folded words comes back whole. Text
    // between words, such as the folding blanks, is dropped, and a value without "=?" is read as
    // plain UTF-8.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    if (!value.contains("=?"))
        return QString::fromUtf8(value);
    QByteArray bytes;
    auto it = word.globalMatch(QString::fromLatin1(value));
    while (it.hasNext())
        bytes += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    return QString::fromUtf8(bytes);
}

// Expects a quoted boundary parameter and takes the text between `boundary="`, which is 10
// characters long, and the next quote.
QByteArray boundaryOf(const Parsed &p)
{
    const QByteArray type = p.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=\"");
    return type.mid(at + 10, type.indexOf('"', at + 10) - at - 10);
}

// The parts of a multipart body, each parsed.
QList<Parsed> parts(const Parsed &p)
{
    // The delimiter is "--" plus the boundary. Each part starts after the delimiter and its CRLF
    // (the +2) and ends just before the next delimiter, so the part keeps its trailing CRLF. For
    // example, "--B\r\nA: 1\r\n\r\nx\r\n--B--\r\n" gives one part with body "x\r\n". fromBase64's
    // default mode skips such line breaks when the tests decode.
    const QByteArray b = "--" + boundaryOf(p);
    QList<Parsed> out;
    QList<QByteArray> chunks;
    qsizetype pos = p.body.indexOf(b);
    while (pos >= 0) {
        const qsizetype start = pos + b.size();
        // A delimiter followed by "--" is the closing one, so the loop ends there and anything
        // after it is ignored.
        if (p.body.mid(start, 2) == "--")
            break;
        const qsizetype next = p.body.indexOf(b, start);
        out << parse(p.body.mid(start + 2, next - start - 2));
        pos = next;
    }
    return out;
}

// A minimal message with a sender, a subject and one body line, and no recipients or attachments.
// Each test edits its own copy and passes the recipient separately to Mime::build.
MailMessage sample()
{
    MailMessage m;
    m.sender = QStringLiteral("sales@example.cn");
    m.subject = QStringLiteral("Offer");
    m.body = {QStringLiteral("Hello")};
    return m;
}

// A wire that records what it is asked and answers from a script.
class FakeTransport : public MailTransport
{
public:
    // The test owns this state on its stack, and the transport only points at it. Each transport
    // call takes the lock. openOk, mechanisms and auth script the answers. sends and messages
    // record each send's envelope recipients and bytes in call order. opens and closes count
    // calls, authPassword and useLogin keep the last login arguments, and onSend runs after each
    // send is recorded.
    struct Shared {
        QMutex lock;
        bool openOk = true;
        QStringList mechanisms;
        AuthResult auth = AuthResult::Accepted;
        QStringList rejected; // recipients whose send fails
        QList<QStringList> sends;
        QList<QByteArray> messages;
        int opens = 0, closes = 0;
        QString authPassword;
        bool useLogin = false;
        std::function<void()> onSend;
    };
    explicit FakeTransport(Shared *s) : m_s(s) {}
    // Counts every call, including failing ones, and reports the scripted mechanisms even when the
    // open fails. A failed open fills the failure with CannotConnect.
    bool open(const SmtpSettings &, ServerFeatures *features, MailFailure *failure) override
    {
        QMutexLocker l(&m_s->lock);
        ++m_s->opens;
        features->mechanisms = m_s->mechanisms;
        if (!m_s->openOk)
            *failure = {MailFailure::Kind::CannotConnect, QStringLiteral("refused")};
        return m_s->openOk;
    }
    // Records the password and the LOGIN flag so connectSteps can check that the password was
    // trimmed and which mechanism was chosen. Any result other than Accepted, Error included,
    // fills a LoginRefused failure.
    AuthResult authenticate(const QString &, const QString &password, bool useLogin, MailFailure *failure) override
    {
        QMutexLocker l(&m_s->lock);
        m_s->authPassword = password;
        m_s->useLogin = useLogin;
        if (m_s->auth != AuthResult::Accepted)
            *failure = {MailFailure::Kind::LoginRefused, QStringLiteral("denied")};
        return m_s->auth;
    }
    // Records the call before deciding the outcome, so rejected sends are counted too. The
    // progress callback is ignored. Only the first recipient, the message's own address, is
    // matched against the rejected list, because the copies follow it.
    bool send(const QString &, const QStringList &recipients, const QByteArray &message,
              const std::function<bool()> &, MailFailure *failure) override
    {
        std::function<void()> hook;
        {
            QMutexLocker l(&m_s->lock);
            m_s->sends << recipients;
            m_s->messages << message;
            // The hook is copied under the lock but called after the lock is released. The hook in
            // sendRunCancel reads wire.sends, and a non-recursive QMutex would deadlock if it were
            // still held.
            hook = m_s->onSend;
        }
        if (hook)
            hook();
        QMutexLocker l(&m_s->lock);
        if (m_s->rejected.contains(recipients.value(0))) {
            *failure = {MailFailure::Kind::RecipientRefused, QStringLiteral("550 mailbox unavailable")};
            return false;
        }
        return true;
    }
    // sendRunListsFailures uses this count to check that each run disconnects exactly once.
    void close() override
    {
        QMutexLocker l(&m_s->lock);
        ++m_s->closes;
    }

private:
    // Not owned, so the Shared object must outlive the transport and the client that owns it.
    Shared *m_s;
};

} // namespace

// Each slot that has a _data partner runs once per row added there.
class TestMailMessage : public QObject
{
    Q_OBJECT
private slots:
    void addressValidation_data();
    void addressValidation();
    void addressLists();
    void chineseSubjectAndBody();
    void headerInjection_data();
    void headerInjection();
    void attachments();
    void attachmentMustBeAFile_data();
    void attachmentMustBeAFile();
    void serverFieldChecks_data();
    void serverFieldChecks();
    void connectSteps_data();
    void connectSteps();
    void sendRunListsFailures();
    void sendRunCancel();
    void curlRefusesServerWithoutTls();
    void mergeFields_data();
    void mergeFields();
    void personalBodyKeepsAttachments();
};

// Covers plain ASCII forms only, plus refusals for line breaks, brackets, commas, quotes, dot and
// hyphen rules, non-ASCII text and length.
void TestMailMessage::addressValidation_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "a@b.com" << true;
    QTest::newRow("dots, plus, digits") << "first.last+tag@mail-1.example.cn" << true;
    QTest::newRow("single-label domain") << "root@localhost" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no at") << "sales.example.cn" << false;
    QTest::newRow("no local part") << "@b.com" << false;
    QTest::newRow("no domain") << "a@" << false;
    QTest::newRow("blank inside") << "a b@c.com" << false;
    QTest::newRow("surrounding blank") << " a@b.com" << false;
    QTest::newRow("line break and header") << "a@b.com\r\nBcc: victim@x.com" << false;
    QTest::newRow("bare LF") << "a@b.com\nRCPT TO:<x@y.z>" << false;
    QTest::newRow("angle brackets") << "<a@b.com>" << false;
    QTest::newRow("two addresses") << "a@b.com,c@d.com" << false;
    QTest::newRow("quoted local part") << "\"a\"@b.com" << false;
    QTest::newRow("double dot") << "a..b@c.com" << false;
    QTest::newRow("leading dot") << ".a@b.com" << false;
    QTest::newRow("empty label") << "a@b..com" << false;
    QTest::newRow("hyphen-led label") << "a@-b.com" << false;
    QTest::newRow("non-ASCII") << QStringLiteral("张三@例子.cn") << false;
    // 250 characters plus "@b.com" makes an address of 256 characters.
    QTest::newRow("too long") << QString(250, u'a') + QStringLiteral("@b.com") << false;
}

void TestMailMessage::addressValidation()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(MailAddress::isValid(address), valid);
}

void TestMailMessage::addressLists()
{
    // Splits on commas, trims each entry and drops empty ones, so an input of only blanks and
    // commas yields an empty list.
    QCOMPARE(MailAddress::parseList(QStringLiteral(" a@b.com , ,c@d.com ,")),
             (QStringList{QStringLiteral("a@b.com"), QStringLiteral("c@d.com")}));
    QVERIFY(MailAddress::parseList(QStringLiteral(" , ")).isEmpty());
    // Returns the first invalid entry in order, even though "x" is also invalid, and an empty
    // string when every entry passes.
    QCOMPARE(MailAddress::firstInvalid({QStringLiteral("a@b.com"), QStringLiteral("bad"), QStringLiteral("x")}),
             QStringLiteral("bad"));
    QVERIFY(MailAddress::firstInvalid({QStringLiteral("a@b.com")}).isEmpty());
}

// Subject and body in Chinese survive the trip; header lines stay within the line limit.
void TestMailMessage::chineseSubjectAndBody()
{
    MailMessage m = sample();
    // A long subject ending in a non-BMP emoji, so it needs several encoded words and folded
    // lines.
    m.subject = QStringLiteral("关于二〇二六年第四季度报价单及付款条件的通知（请各位客户查收）😀");
    // The empty line and the lone "." line must round-trip. Because the body is base64, the dot
    // never stands as a line on its own in the output.
    m.body = {QStringLiteral("尊敬的客户："), QString(), QStringLiteral("附上最新报价。"), QStringLiteral(".")};
    m.cc = {QStringLiteral("boss@example.cn")};
    m.bcc = {QStringLiteral("archive@example.cn")};
    QString error;
    const QByteArray raw = Mime::build(m, QStringLiteral("li@client.com"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Splitting on LF leaves the CR in each line, so the 78-byte limit allows 77 visible bytes.
    for (const QByteArray &line : raw.split('\n'))
        QVERIFY2(line.size() <= 78, line.constData());
    const Parsed p = parse(raw);
    QCOMPARE(decodeWords(p.header("Subject")), m.subject);
    // To and From carry the bare address in angle brackets with no display name, while Cc is
    // written without brackets.
    QCOMPARE(p.header("To"), QByteArray("<li@client.com>"));
    QCOMPARE(p.header("From"), QByteArray("<sales@example.cn>"));
    QCOMPARE(p.header("Cc"), QByteArray("boss@example.cn"));
    // Bcc addresses go only into the envelope, never into any header or body byte.
    QVERIFY(!p.has("Bcc"));
    QVERIFY(!raw.contains("archive@example.cn"));
    QCOMPARE(p.header("MIME-Version"), QByteArray("1.0"));
    // The Message-ID's domain follows the sender's domain.
    QVERIFY(p.header("Message-ID").endsWith("@example.cn>"));
    QVERIFY(QDateTime::fromString(QString::fromLatin1(p.header("Date")), Qt::RFC2822Date).isValid());
    QCOMPARE(p.header("Content-Type"), QByteArray("text/plain; charset=UTF-8"));
    QCOMPARE(p.header("Content-Transfer-Encoding"), QByteArray("base64"));
    // The body lines are joined with CRLF before base64 encoding.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(p.body)), m.body.join(QStringLiteral("\r\n")));
    // Envelope order is the recipient, then the Cc addresses, then the Bcc addresses.
    QCOMPARE(Mime::envelopeRecipients(m, QStringLiteral("li@client.com")),
             (QStringList{QStringLiteral("li@client.com"), QStringLiteral("boss@example.cn"),
                          QStringLiteral("archive@example.cn")}));

    // A short ASCII subject is written as it is.
    m.subject = QStringLiteral("Offer 2026");
    // A short pure-ASCII subject is written unencoded.
    QCOMPARE(parse(Mime::build(m, QStringLiteral("li@client.com"), &error)).header("Subject"), QByteArray("Offer 2026"));
}

void TestMailMessage::headerInjection_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused"); // the message is not built at all
    // Subject rows expect a built message with the line break neutralised, while address rows
    // expect Mime::build to refuse the message.
    QTest::newRow("subject CRLF") << "subject" << "Hi\r\nBcc: victim@x.com" << false;
    QTest::newRow("subject LF") << "subject" << "Hi\nX-Injected: 1" << false;
    QTest::newRow("subject CR") << "subject" << "Hi\rX-Injected: 1" << false;
    QTest::newRow("subject non-ASCII with LF") << "subject" << QStringLiteral("报价\nBcc: victim@x.com") << false;
    QTest::newRow("recipient") << "recipient" << "li@client.com\r\nBcc: victim@x.com" << true;
    QTest::newRow("sender") << "sender" << "sales@example.cn\r\nBcc: victim@x.com" << true;
    QTest::newRow("copy") << "cc" << "boss@example.cn\r\nX-Injected: 1" << true;
    // Tries to close the angle bracket and slip in an envelope command.
    QTest::newRow("blind copy") << "bcc" << "a@b.com>\r\nRCPT TO:<victim@x.com" << true;
    QTest::newRow("empty recipient") << "recipient" << "" << true;
}

// No text from the user can start a header line of its own or add a recipient.
void TestMailMessage::headerInjection()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    MailMessage m = sample();
    QString recipient = QStringLiteral("li@client.com");
    // Puts the value into the field the row names, and any other name falls through to bcc.
    if (field == u"subject")
        m.subject = value;
    else if (field == u"recipient")
        recipient = value;
    else if (field == u"sender")
        m.sender = value;
    else if (field == u"cc")
        m.cc = {value};
    else
        m.bcc = {value};
    QString error;
    const QByteArray raw = Mime::build(m, recipient, &error);
    // A refusal must give both an empty message and error text.
    if (refused) {
        QVERIFY(raw.isEmpty());
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const Parsed p = parse(raw);
    QVERIFY(!p.has("Bcc"));
    QVERIFY(!p.has("X-Injected"));
    const QString subject = decodeWords(p.header("Subject"));
    QVERIFY(!subject.contains(u'\r') && !subject.contains(u'\n'));
    // The first two characters of the value survive, so the subject is cleaned rather than
    // dropped. In the non-ASCII row these are the two Chinese characters.
    QVERIFY(subject.startsWith(value.left(2)));
    // Every header line is a header or a continuation.
    for (const auto &h : p.headers)
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z-]+$")).match(QString::fromLatin1(h.first)).hasMatch(),
                 h.first.constData());
}

// Attachments: base64 of the exact bytes, the file name in both encodings, the type by extension.
void TestMailMessage::attachments()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray binary;
    // 1000 bytes cycling through 0 to 255, so every byte value, NUL, CR and LF included, appears
    // several times.
    for (int i = 0; i < 1000; ++i)
        binary += char(i % 256);
    // A name with Chinese characters and a space needs encoding in both header forms.
    const QString chinese = dir.filePath(QStringLiteral("报价单 2026.bin"));
    const QString pdf = dir.filePath(QStringLiteral("terms.pdf"));
    QFile f1(chinese), f2(pdf), f3(dir.filePath(QStringLiteral("empty.txt")));
    QVERIFY(f1.open(QIODevice::WriteOnly) && f1.write(binary) == binary.size());
    // The content holds a line starting with "--=_", which looks like a boundary delimiter. The
    // later round-trip check shows the part still comes back whole.
    QVERIFY(f2.open(QIODevice::WriteOnly) && f2.write("%PDF-1.4\r\n--=_\r\n") > 0);
    // Left empty, so the third attachment has zero bytes.
    QVERIFY(f3.open(QIODevice::WriteOnly));
    f1.close();
    f2.close();
    f3.close();
    MailMessage m = sample();
    m.body = {QStringLiteral("见附件")};
    m.attachments = {chinese, pdf, f3.fileName()};
    QString error;
    const QByteArray raw = Mime::build(m, QStringLiteral("li@client.com"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QByteArray &line : raw.split('\n'))
        QVERIFY2(line.size() <= 78, line.constData());
    const Parsed p = parse(raw);
    QVERIFY(p.header("Content-Type").startsWith("multipart/mixed; boundary=\""));
    const QList<Parsed> ps = parts(p);
    // One text part plus three attachment parts.
    QCOMPARE(ps.size(), 4);
    QCOMPARE(ps[0].header("Content-Type"), QByteArray("text/plain; charset=UTF-8"));
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(ps[0].body)), QStringLiteral("见附件"));

    QCOMPARE(ps[1].header("Content-Transfer-Encoding"), QByteArray("base64"));
    QCOMPARE(QByteArray::fromBase64(ps[1].body), binary);
    // RFC 2231 form: UTF-8 percent-encoded with an empty language. QUrl::toPercentEncoding encodes
    // the space as %20 and the Chinese bytes as %XX.
    QCOMPARE(ps[1].header("Content-Disposition"),
             "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(QStringLiteral("报价单 2026.bin")));
    const QByteArray type1 = ps[1].header("Content-Type");
    // The name parameter carries the RFC 2047 form. The code takes the text after `name="` (6
    // characters) and drops the final quote, so name must be the last parameter.
    QCOMPARE(decodeWords(type1.mid(type1.indexOf("name=\"") + 6).chopped(1)), QStringLiteral("报价单 2026.bin"));

    // The type follows the .pdf extension, and an ASCII name is written as a plain quoted string.
    QVERIFY(ps[2].header("Content-Type").startsWith("application/pdf; name=\"terms.pdf\""));
    QCOMPARE(QByteArray::fromBase64(ps[2].body), QByteArray("%PDF-1.4\r\n--=_\r\n"));
    // An empty file still gets its own part, with an empty body.
    QCOMPARE(QByteArray::fromBase64(ps[3].body), QByteArray());
    // A long name is split into numbered RFC 2231 sections that join back to it.
    const QString longName = QString(30, QChar(0x62a5)) + QStringLiteral(".txt");
    QFile f4(dir.filePath(longName));
    QVERIFY(f4.open(QIODevice::WriteOnly) && f4.write("x") == 1);
    f4.close();
    m.attachments = {f4.fileName()};
    const QByteArray longRaw = Mime::build(m, QStringLiteral("li@client.com"), &error);
    for (const QByteArray &line : longRaw.split('\n'))
        QVERIFY2(line.size() <= 78, line.constData());
    const QByteArray disposition = parts(parse(longRaw)).value(1).header("Content-Disposition");
    QByteArray joined;
    // Captures a section's index and value up to the next semicolon. The optional UTF-8'' prefix
    // lets the same pattern read any section, whether or not it has the charset prefix.
    QRegularExpression section(QStringLiteral("filename\\*(\\d+)\\*=(?:UTF-8'')?([^;]*)"));
    int expected = 0;
    // expected counts the sections and must equal each section's index in turn, starting at 0, so
    // the sections are numbered without gaps.
    for (auto it = section.globalMatch(QString::fromLatin1(disposition)); it.hasNext(); ++expected) {
        const auto match = it.next();
        QCOMPARE(match.captured(1).toInt(), expected);
        joined += match.captured(2).toLatin1();
    }
    QVERIFY(expected > 1);
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(joined)), longName);

    // A fixed boundary shows in the layout exactly once per part and once closing.
    m.attachments = {chinese, pdf, f3.fileName()};
    // With a fixed boundary the count is exact: four openings for the text part and three
    // attachments, and one closing. The PDF's "--=_\r\n" line does not match "--=_fixed\r\n".
    const Mime::Content c = Mime::prepareContent(m, "=_fixed");
    QCOMPARE(c.body.count("--=_fixed\r\n"), 4);
    QCOMPARE(c.body.count("--=_fixed--\r\n"), 1);
}

void TestMailMessage::attachmentMustBeAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("unreadable") << "unreadable";
}

// Each kind of unusable path must make Mime::build return nothing and name the path in its error.
void TestMailMessage::attachmentMustBeAFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // In the missing case nothing is ever created at this path.
    QString path = dir.filePath(QStringLiteral("x"));
    if (kind == u"folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x")));
    } else if (kind == u"unreadable") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("secret");
        f.close();
        // Clears every permission bit. If the process can still open the file, the unreadable case
        // cannot be produced, so the row is skipped.
        QVERIFY(f.setPermissions(QFileDevice::Permissions()));
        if (QFile(path).open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
    }
    MailMessage m = sample();
    m.attachments = {path};
    QString error;
    QVERIFY(Mime::build(m, QStringLiteral("li@client.com"), &error).isEmpty());
    QVERIFY(error.contains(path));
}

void TestMailMessage::serverFieldChecks_data()
{
    QTest::addColumn<QStringList>("fields"); // host, port, sender, user, password
    QTest::addColumn<int>("failing");
    QTest::addColumn<QString>("message");
    // The baseline row in the order host, port, sender, user and password, with `with` replacing
    // one entry by index.
    const QStringList ok{"smtp.example.cn", "25", "sales@example.cn", "sales", "pw"};
    auto with = [&](int i, const QString &v) {
        QStringList f = ok;
        f[i] = v;
        return f;
    };
    // When every field passes, the result is -1 and the text stays empty.
    QTest::newRow("all given") << ok << -1 << "";
    // With every field empty, only the first failing field in order, the host, is reported.
    QTest::newRow("host") << QStringList{"", "", "", "", ""} << 0 << QStringLiteral("请输入服务器地址!");
    QTest::newRow("port") << with(1, "") << 1 << QStringLiteral("请输入服务器端口号!");
    QTest::newRow("sender") << with(2, "") << 2 << QStringLiteral("请输入发件人地址!");
    // The empty user is reported even though the sender is malformed, so all empty checks run
    // before the address-format check.
    QTest::newRow("user before sender form") << QStringList{"h", "25", "bad", "", ""} << 3 << QStringLiteral("请输入用户名!");
    QTest::newRow("password") << with(4, "") << 4 << QStringLiteral("请输入用户密码!");
    QTest::newRow("sender without at") << with(2, "sales.example.cn") << 2 << QStringLiteral("您输入的邮件地址不合法!");
    QTest::newRow("sender with header") << with(2, "a@b.cn\r\nBcc: x@y.z") << 2 << QStringLiteral("您输入的邮件地址不合法!");
    // Blanks around the sender are trimmed before validation, unlike MailAddress::isValid, which
    // refuses a leading blank.
    QTest::newRow("sender trimmed") << with(2, " sales@example.cn ") << -1 << "";
}

void TestMailMessage::serverFieldChecks()
{
    QFETCH(QStringList, fields);
    QFETCH(int, failing);
    QFETCH(QString, message);
    QString text;
    // Returns the index of the failing field and writes its message into text.
    QCOMPARE(SmtpClient::checkFields(fields[0], fields[1], fields[2], fields[3], fields[4], &text), failing);
    QCOMPARE(text, message);
}

void TestMailMessage::connectSteps_data()
{
    QTest::addColumn<bool>("openOk");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QStringList>("mechanisms");
    QTest::addColumn<int>("auth");
    QTest::addColumn<QStringList>("steps"); // "S:" status, "M:" message
    QTest::addColumn<bool>("connected");
    const QString host = QStringLiteral("S:已经连接到服务器 smtp.example.cn");
    // The three login steps appear only when the server lists authentication mechanisms.
    const QStringList login{"S:服务器要求验证", "M:服务器要求验证", "S:开始验证"};
    // Failure messages keep their first line and say why on the next.
    const auto why = [](MailFailure::Kind kind) { return QStringLiteral("\n") + MailFailure{kind, {}}.text(); };
    QTest::newRow("unreachable") << false << "25" << QStringList() << 0
                                 << QStringList{"S:无法连接到服务器!", "M:无法连接到服务器!" + why(MailFailure::Kind::CannotConnect)}
                                 << false;
    // A malformed port fails with BadSettings before the transport is opened, which the opens
    // check below confirms.
    QTest::newRow("port not a number") << true << "2x5" << QStringList() << 0
                                       << QStringList{"S:无法连接到服务器!", "M:无法连接到服务器!" + why(MailFailure::Kind::BadSettings)}
                                       << false;
    // Blanks around the port are accepted. With no mechanisms offered, the client skips login and
    // stays connected.
    QTest::newRow("no authentication") << true << " 25 " << QStringList() << 0
                                       << QStringList{host, "S:服务器不需要验证"} << true;
    QTest::newRow("accepted") << true << "587" << QStringList{"PLAIN", "LOGIN"} << int(MailTransport::AuthResult::Accepted)
                              << (QStringList{host} + login + QStringList{"S:服务器验证通过!"}) << true;
    // A refused login still leaves the client connected, while a protocol error disconnects it and
    // shows no message step.
    QTest::newRow("refused keeps connection")
        << true << "587" << QStringList{"LOGIN"} << int(MailTransport::AuthResult::Refused)
        << (QStringList{host} + login + QStringList{"S:服务器验证失败!", "M:服务器验证失败" + why(MailFailure::Kind::LoginRefused)})
        << true;
    QTest::newRow("protocol error disconnects")
        << true << "587" << QStringList{"PLAIN"} << int(MailTransport::AuthResult::Error)
        << (QStringList{host} + login + QStringList{"S:服务器验证失败", "S:断开连接"}) << false;
}

void TestMailMessage::connectSteps()
{
    QFETCH(bool, openOk);
    QFETCH(QString, port);
    QFETCH(QStringList, mechanisms);
    QFETCH(int, auth);
    QFETCH(QStringList, steps);
    QFETCH(bool, connected);
    FakeTransport::Shared wire;
    wire.openOk = openOk;
    wire.mechanisms = mechanisms;
    wire.auth = MailTransport::AuthResult(auth);
    // The client owns the transport. wire is declared first, so it is destroyed after the client
    // and the transport's pointer stays valid for the whole test.
    SmtpClient client(std::make_unique<FakeTransport>(&wire));
    QStringList seen;
    // The host and password are passed with surrounding blanks. The password must reach the
    // transport trimmed but with its inner blank kept.
    const bool result = client.connectToServer(QStringLiteral(" smtp.example.cn "), port, QStringLiteral("sales"),
                                               QStringLiteral(" pa ss "), [&](bool isMessage, const QString &text) {
                                                   seen << (isMessage ? QStringLiteral("M:") : QStringLiteral("S:")) + text;
                                               });
    QCOMPARE(seen, steps);
    QCOMPARE(result, connected);
    QCOMPARE(client.isConnected(), connected);
    if (!mechanisms.isEmpty()) {
        QCOMPARE(wire.authPassword, QStringLiteral("pa ss"));
        // LOGIN is requested whenever the server lists it, even alongside PLAIN.
        QCOMPARE(wire.useLogin, mechanisms.contains(QStringLiteral("LOGIN")));
    }
    // The password never appears in any progress text.
    for (const QString &s : seen)
        QVERIFY(!s.contains(QStringLiteral("pa ss")));
    // The bad-port row never opens the wire, and every other row opens it exactly once.
    QCOMPARE(wire.opens, port == u"2x5" ? 0 : 1);
}

// Three addresses, the second rejected, one of them empty: every address is tried, the failures
// are listed in order, and the run ends disconnected.
void TestMailMessage::sendRunListsFailures()
{
    FakeTransport::Shared wire;
    wire.rejected = {QStringLiteral("b@x.cn")};
    SmtpClient client(std::make_unique<FakeTransport>(&wire));
    QVERIFY(client.connectToServer(QStringLiteral("h"), QStringLiteral("25"), QStringLiteral("u"), QStringLiteral("p"),
                                   [](bool, const QString &) {}));
    MailMessage m = sample();
    m.cc = {QStringLiteral("cc@x.cn")};
    m.bcc = {QStringLiteral("bcc@x.cn")};
    QStringList sending, failed;
    SmtpClient::RunHooks hooks;
    hooks.sending = [&](int i, const QString &a) { sending << QString::number(i) + a; };
    hooks.failed = [&](const QString &a, const QString &reason) {
        failed << a;
        QVERIFY(!reason.isEmpty());
    };
    // The empty third entry is counted and reported as failed, but it is never sent.
    const QStringList addresses{"a@x.cn", "b@x.cn", "", "c@x.cn"};
    const SmtpClient::RunResult r = client.sendAll(m, addresses, hooks);
    QCOMPARE(r.attempted, 4);
    QVERIFY(!r.cancelled);
    QCOMPARE(r.failed, (QStringList{"b@x.cn", ""}));
    QCOMPARE(failed, r.failed);
    // Each entry is announced with its index, the empty one included.
    QCOMPARE(sending, (QStringList{"0a@x.cn", "1b@x.cn", "2", "3c@x.cn"}));
    // The empty address never reaches the wire; the others go with their copies.
    QCOMPARE(wire.sends.size(), 3);
    // Each send's envelope is the address followed by the Cc and Bcc copies.
    QCOMPARE(wire.sends[1], (QStringList{"b@x.cn", "cc@x.cn", "bcc@x.cn"}));
    QCOMPARE(parse(wire.messages[2]).header("To"), QByteArray("<c@x.cn>"));
    QVERIFY(!client.isConnected());
    QCOMPARE(wire.closes, 1);

    // An empty list sends nothing and still disconnects; a run without a connection fails all.
    QVERIFY(client.connectToServer(QStringLiteral("h"), QStringLiteral("25"), QStringLiteral("u"), QStringLiteral("p"),
                                   [](bool, const QString &) {}));
    // Empty hooks are allowed. An empty list attempts nothing but still closes the connection.
    QCOMPARE(client.sendAll(m, {}, {}).attempted, 0);
    QVERIFY(!client.isConnected());
    QCOMPARE(wire.closes, 2);
    // Without a connection the address is listed as failed, and the send count stays at 3, proving
    // nothing reached the wire.
    QCOMPARE(client.sendAll(m, {"a@x.cn"}, {}).failed, QStringList{"a@x.cn"});
    QCOMPARE(wire.sends.size(), 3);
}

// Cancelling while the second address is on the wire stops the run there: the third is never
// tried, nothing is listed as failed for it, and the connection is closed.
void TestMailMessage::sendRunCancel()
{
    FakeTransport::Shared wire;
    std::atomic_bool cancel{false};
    wire.rejected = {QStringLiteral("b@x.cn")};
    // Recording happens before the hook runs, so a count of 2 means the second address is the one
    // being sent.
    wire.onSend = [&] {
        if (wire.sends.size() == 2)
            cancel = true;
    };
    SmtpClient client(std::make_unique<FakeTransport>(&wire));
    QVERIFY(client.connectToServer(QStringLiteral("h"), QStringLiteral("25"), QStringLiteral("u"), QStringLiteral("p"),
                                   [](bool, const QString &) {}));
    SmtpClient::RunHooks hooks;
    hooks.cancelled = [&] { return cancel.load(); };
    const SmtpClient::RunResult r = client.sendAll(sample(), {"a@x.cn", "b@x.cn", "c@x.cn"}, hooks);
    QVERIFY(r.cancelled);
    QCOMPARE(r.attempted, 2);
    QVERIFY(r.failed.isEmpty());
    QCOMPARE(wire.sends.size(), 2);
    QVERIFY(!client.isConnected());
}

// The real wire: a server that offers no STARTTLS is refused before any login or mail is sent.
void TestMailMessage::curlRefusesServerWithoutTls()
{
    // A local server that speaks just enough SMTP and keeps every line the client sends in
    // received.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray received;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *s = server.nextPendingConnection();
        s->write("220 test ESMTP\r\n");
        connect(s, &QTcpSocket::readyRead, s, [&, s] {
            while (s->canReadLine()) {
                const QByteArray line = s->readLine();
                received += line;
                // The EHLO reply lists AUTH and 8BITMIME but no STARTTLS, and every other command
                // except QUIT gets 502.
                if (line.startsWith("EHLO"))
                    s->write("250-test\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n");
                else if (line.startsWith("QUIT"))
                    s->write("221 bye\r\n");
                else
                    s->write("502 no\r\n");
            }
        });
    });
    // Built without an injected transport, so it uses its own wire and talks to the server above.
    SmtpClient client;
    QStringList seen;
    const bool ok = client.connectToServer(QStringLiteral("127.0.0.1"), QString::number(server.serverPort()),
                                           QStringLiteral("u"), QStringLiteral("secret"),
                                           [&](bool, const QString &text) { seen << text; });
    QVERIFY(!ok);
    QCOMPARE(seen.value(0), QStringLiteral("无法连接到服务器!"));
    // The client must greet first and then stop. It never sends AUTH or MAIL FROM, so the
    // credentials are never exposed.
    QVERIFY2(received.startsWith("EHLO"), received.constData());
    QVERIFY(!received.contains("AUTH"));
    QVERIFY(!received.contains("MAIL FROM"));
    QCOMPARE(client.lastFailure().kind, MailFailure::Kind::NoStartTls);
    // The second progress text ends with the NoStartTls failure text.
    QVERIFY(seen.value(1).endsWith(client.lastFailure().text()));
    QVERIFY(!client.lastError().isEmpty());
}

void TestMailMessage::mergeFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("hasFields");
    // Each placeholder in braces is replaced by the matching value from the Values built in
    // mergeFields.
    QTest::newRow("every field") << "{称呼}：{姓名}，{公司}{职务}，业务员{业务员}"
                                 << "张经理：张三，东方贸易采购经理，业务员周业务" << true;
    // A repeated placeholder is replaced every time, while an unknown name and an unclosed brace
    // are left as they are. The text still has fields because a known one appears.
    QTest::newRow("twice and unknown") << "{姓名}{姓名} {名字} {姓名" << "张三张三 {名字} {姓名" << true;
    // Empty braces and unknown names do not count as fields.
    QTest::newRow("no fields") << "Hello {} {名字}" << "Hello {} {名字}" << false;
    // Values are text: markup in them is neither read as a field again nor as anything else.
    QTest::newRow("value holding a field") << "[{职务}]" << "[<b>{姓名}</b>]" << true;
}

void TestMailMessage::mergeFields()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, hasFields);
    MailMerge::Values v{QStringLiteral("张三"), QStringLiteral("张经理"), QStringLiteral("东方贸易"),
                        QStringLiteral("采购经理"), QStringLiteral("周业务")};
    // Only this row sets duty to markup that holds a placeholder. The expected text shows that
    // replacement makes a single pass and copies values verbatim.
    if (QString::fromLatin1(QTest::currentDataTag()) == u"value holding a field")
        v.duty = QStringLiteral("<b>{姓名}</b>");
    QCOMPARE(MailMerge::apply(text, v), expected);
    QCOMPARE(MailMerge::hasFields(text), hasFields);
}

// A personal body around attachments read once: the frame and the attachment parts stay, only
// the text part changes.
void TestMailMessage::personalBodyKeepsAttachments()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("a.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("attachment");
    f.close();
    MailMessage m = sample();
    m.attachments = {f.fileName()};
    // Built once with a fixed boundary so its bytes can be compared with a second build.
    const Mime::Content base = Mime::prepareContent(m, "BOUNDARY");
    QVERIFY(base.ok());
    // Replaces only the text part's lines and reuses the frame and the attachment parts already
    // read.
    const Mime::Content personal = Mime::withBody(base, {QStringLiteral("您好，张三")});
    QCOMPARE(personal.headers, base.headers);
    // The base64 lines of the new text are present and those of the old "Hello" are gone, while
    // the attachment's encoded lines stay.
    QVERIFY(personal.body.contains(Mime::base64Lines(QStringLiteral("您好，张三").toUtf8())));
    QVERIFY(!personal.body.contains(Mime::base64Lines(QByteArray("Hello"))));
    QVERIFY(personal.body.contains(Mime::base64Lines("attachment")));
    QVERIFY(personal.body.endsWith("--BOUNDARY--\r\n"));
    m.body = {QStringLiteral("您好，张三")};
    // The swapped body must equal, byte for byte, a fresh build from a message that already has
    // the new body.
    QCOMPARE(personal.body, Mime::prepareContent(m, "BOUNDARY").body);
}

// Runs the test class under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMailMessage)
#include "tst_mailmessage.moc"
