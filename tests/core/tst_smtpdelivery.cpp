// The SMTP client over libcurl against a real server on loopback (python3-aiosmtpd with a CA
// made at start): what arrives for each security mode, why a connection or a send fails, and
// the run's pacing (messages per connection, pause, the server's SIZE).
#include "SmtpTestServer.h"

#include "mail/MailMessage.h"
#include "mail/MailRun.h"
#include "mail/MailTransport.h"
#include "mail/SmtpClient.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// port stays 0 until each test picks a listener. An empty caFile is passed to setSecurity
// unchanged.
struct Connection {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;
    SmtpSecurity security = SmtpSecurity::StartTls;
    QString caFile;
    QString password = SmtpTestServer::password();
};

// Connects as the server dialog does; steps collects status ("S:") and message ("M:") texts.
bool connectClient(SmtpClient &client, const Connection &c, QStringList *steps = nullptr)
{
    // The security mode and CA file are set before connecting, since the connection uses them.
    client.setSecurity(c.security, c.caFile);
    // The port goes as text. Each callback call is recorded as "M:" or "S:" plus its text, in
    // arrival order.
    return client.connectToServer(c.host, QString::number(c.port), SmtpTestServer::user(), c.password,
                                  [steps](bool isMessage, const QString &text) {
                                      // Without a steps list the texts are dropped.
                                      if (steps)
                                          *steps << (isMessage ? QStringLiteral("M:") : QStringLiteral("S:")) + text;
                                  });
}

// The subject mixes Chinese and Latin so it needs encoded words. The three body lines are later
// compared joined with CRLF.
MailMessage sample()
{
    MailMessage m;
    m.sender = QStringLiteral("sales@example.cn");
    m.subject = QStringLiteral("新年问候 from QXR");
    m.body = {QStringLiteral("尊敬的客户："), QStringLiteral("祝您新年快乐！"), QStringLiteral("Line three.")};
    return m;
}

// Turns a JSON array from the server into a string list; elements that are not strings become
// empty strings.
QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &e : v.toArray())
        out << e.toString();
    return out;
}

// Hex SHA-256, compared with the digest the server reports for each attachment.
QByteArray sha256(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(); }

} // namespace

// One server is started in initTestCase for the whole class. Two tests start their own server with
// other options.
class TestSmtpDelivery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void deliversMimeToEachAddress_data();
    void deliversMimeToEachAddress();
    void connectFailuresSayWhy_data();
    void connectFailuresSayWhy();
    void plainModeToAnInternalRelay();
    void refusedRecipientIsListedOthersDelivered();
    void refusedSenderSaysSo();
    void messagesPerConnectionAndPause();
    void serverSizeLimit();

private:
    std::unique_ptr<SmtpTestServer> m_server;
};

void TestSmtpDelivery::initTestCase()
{
    SmtpTestServer::Options o;
    o.reject = {QStringLiteral("nobody@example.cn")};
    m_server = std::make_unique<SmtpTestServer>(o);
    QXR_REQUIRE_SMTP(*m_server);
}

// Qt Test calls cleanup after every test function, so each test counts only its own messages.
void TestSmtpDelivery::cleanup() { m_server->clearMessages(); }

// listener is the name the server reports for the port that took the message.
void TestSmtpDelivery::deliversMimeToEachAddress_data()
{
    QTest::addColumn<int>("security");
    QTest::addColumn<QString>("listener");
    QTest::newRow("STARTTLS") << int(SmtpSecurity::StartTls) << "starttls";
    QTest::newRow("SSL/TLS") << int(SmtpSecurity::SslTls) << "smtps";
}

// Each pending address gets its own encrypted, authenticated message: UTF-8 subject as encoded
// words, the body and the attachments in base64, copies in the envelope (blind copies never in
// a header), and the bytes of each attachment intact.
void TestSmtpDelivery::deliversMimeToEachAddress()
{
    QFETCH(int, security);
    QFETCH(QString, listener);
    QTemporaryDir dir;
    // The file name has Chinese characters and a space, so its encoding in the attachment header
    // is checked on the server side.
    const QString pdfPath = dir.filePath(QStringLiteral("报价单 2027.pdf"));
    // Bytes i*7 % 256 for i from 0 to 2999 cover every byte value, since 7 and 256 share no
    // factor: for example i = 37 gives 3. Any lossy text handling would change the digest.
    QByteArray pdf("%PDF-1.4\n");
    for (int i = 0; i < 3000; ++i)
        pdf += char(i * 7 % 256);
    QFile f(pdfPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();

    SmtpClient client;
    Connection c;
    c.security = SmtpSecurity(security);
    c.port = c.security == SmtpSecurity::SslTls ? m_server->smtpsPort() : m_server->startTlsPort();
    c.caFile = m_server->caFile();
    QStringList steps;
    QVERIFY2(connectClient(client, c, &steps), qPrintable(client.lastError()));
    // A successful authenticated login ends with this status text.
    QCOMPARE(steps.last(), QStringLiteral("S:服务器验证通过!"));

    MailMessage m = sample();
    m.cc = {QStringLiteral("boss@example.cn")};
    m.bcc = {QStringLiteral("archive@example.cn")};
    m.attachments = {pdfPath};
    const QStringList addresses{QStringLiteral("zhang@example.cn"), QStringLiteral("wang@example.cn")};
    // attempted is 2, one per address. The copy and blind-copy addresses ride along in each
    // envelope and are not extra sends.
    const SmtpClient::RunResult r = client.sendAll(m, addresses, {});
    QVERIFY(r.failed.isEmpty());
    QCOMPARE(r.attempted, 2);

    // Messages arrive in address order, so got.at(i) belongs to addresses.at(i).
    const QList<QJsonObject> got = m_server->waitForMessages(2);
    QCOMPARE(got.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject &e = got.at(i);
        QCOMPARE(e.value(QStringLiteral("listener")).toString(), listener);
        QVERIFY(e.value(QStringLiteral("tls")).toBool());
        QVERIFY(e.value(QStringLiteral("authenticated")).toBool());
        QCOMPARE(e.value(QStringLiteral("mail_from")).toString(), m.sender);
        // Envelope order is the address, then the copy, then the blind copy.
        QCOMPARE(strings(e.value(QStringLiteral("rcpt_tos"))),
                 (QStringList{addresses.at(i), "boss@example.cn", "archive@example.cn"}));
        const QJsonObject msg = e.value(QStringLiteral("message")).toObject();
        QCOMPARE(msg.value(QStringLiteral("subject")).toString(), m.subject);
        // The raw header is a base64 encoded word, while the decoded subject equals the original.
        QVERIFY(msg.value(QStringLiteral("raw_subject")).toString().startsWith(QStringLiteral("=?UTF-8?B?")));
        QCOMPARE(msg.value(QStringLiteral("to")).toString(), addresses.at(i));
        QCOMPARE(msg.value(QStringLiteral("cc")).toString(), QStringLiteral("boss@example.cn"));
        // The blind copy appears in no header and nowhere in the raw text, only in the envelope.
        QVERIFY(msg.value(QStringLiteral("bcc")).toString().isEmpty());
        QVERIFY(!e.value(QStringLiteral("raw")).toString().contains(QStringLiteral("archive@")));
        QCOMPARE(msg.value(QStringLiteral("mime_version")).toString(), QStringLiteral("1.0"));
        QCOMPARE(msg.value(QStringLiteral("content_type")).toString(), QStringLiteral("multipart/mixed"));
        QVERIFY(msg.value(QStringLiteral("defects")).toArray().isEmpty());
        const QJsonArray parts = msg.value(QStringLiteral("parts")).toArray();
        // Exactly two parts: the text first, then the attachment.
        QCOMPARE(parts.size(), 2);
        const QJsonObject text = parts.at(0).toObject();
        QCOMPARE(text.value(QStringLiteral("content_type")).toString(), QStringLiteral("text/plain"));
        QCOMPARE(text.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
        QCOMPARE(text.value(QStringLiteral("transfer_encoding")).toString(), QStringLiteral("base64"));
        QCOMPARE(text.value(QStringLiteral("text")).toString(), m.body.join(QStringLiteral("\r\n")));
        const QJsonObject file = parts.at(1).toObject();
        QCOMPARE(file.value(QStringLiteral("content_type")).toString(), QStringLiteral("application/pdf"));
        QCOMPARE(file.value(QStringLiteral("transfer_encoding")).toString(), QStringLiteral("base64"));
        QCOMPARE(file.value(QStringLiteral("filename")).toString(), QStringLiteral("报价单 2027.pdf"));
        QCOMPARE(file.value(QStringLiteral("sha256")).toString().toLatin1(), sha256(pdf));
    }
}

void TestSmtpDelivery::connectFailuresSayWhy_data()
{
    QTest::addColumn<QString>("host");
    // port and ca hold keys that connectFailuresSayWhy turns into real ports and paths.
    QTest::addColumn<QString>("port"); // starttls, smtps, plain, closed
    QTest::addColumn<int>("security");
    QTest::addColumn<QString>("ca");   // ours, other, missing, none
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("detail"); // a piece of the detail text
    QTest::addColumn<bool>("connected");
    const QString ip = QStringLiteral("127.0.0.1");
    const QString pw = SmtpTestServer::password();
    using K = MailFailure::Kind;
    const int starttls = int(SmtpSecurity::StartTls), ssl = int(SmtpSecurity::SslTls), none = int(SmtpSecurity::None);
    QTest::newRow("untrusted certificate, STARTTLS")
        << ip << "starttls" << starttls << "other" << pw << int(K::TlsUntrusted) << "certificate" << false;
    QTest::newRow("untrusted certificate, system CAs")
        << ip << "smtps" << ssl << "none" << pw << int(K::TlsUntrusted) << "certificate" << false;
    QTest::newRow("host name mismatch")
        << "localhost" << "smtps" << ssl << "ours" << pw << int(K::TlsHostMismatch) << "localhost" << false;
    QTest::newRow("no STARTTLS offered")
        << ip << "plain" << starttls << "ours" << pw << int(K::NoStartTls) << "STARTTLS" << false;
    QTest::newRow("SSL/TLS against a plain port")
        << ip << "plain" << ssl << "ours" << pw << int(K::TlsHandshake) << "" << false;
    QTest::newRow("nobody listening")
        << ip << "closed" << starttls << "ours" << pw << int(K::CannotConnect) << "" << false;
    QTest::newRow("trusted certificate file missing")
        << ip << "smtps" << ssl << "missing" << pw << int(K::CaFileUnreadable) << "" << false;
    // Choosing no encryption where the server offers STARTTLS and AUTH is refused before any
    // login.
    QTest::newRow("unencrypted where STARTTLS and AUTH are offered")
        << ip << "starttls" << none << "none" << pw << int(K::PlainRefused) << "STARTTLS" << false;
    // A refused login keeps the connection open, as the dialog has always done.
    QTest::newRow("login refused")
        << ip << "starttls" << starttls << "ours" << "wrong" << int(K::LoginRefused) << "535" << true;
}

// Every failure names its reason in words, with what the server or TLS said as detail; the
// password is never part of either.
void TestSmtpDelivery::connectFailuresSayWhy()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(int, security);
    QFETCH(QString, ca);
    QFETCH(QString, password);
    QFETCH(int, kind);
    QFETCH(QString, detail);
    QFETCH(bool, connected);
    Connection c;
    c.host = host;
    c.security = SmtpSecurity(security);
    c.password = password;
    if (port == u"closed") {
        // probe is destroyed at the end of this block, so the port it reserved has no listener
        // when the client connects.
        QTcpServer probe; // a port that was free a moment ago
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        c.port = probe.serverPort();
    } else {
        c.port = port == u"starttls" ? m_server->startTlsPort()
                 : port == u"smtps"  ? m_server->smtpsPort()
                                     : m_server->plainPort();
    }
    QTemporaryDir dir;
    // "missing" names a file in a new temporary directory that is never created; "none" passes an
    // empty path.
    c.caFile = ca == u"ours"    ? m_server->caFile()
               : ca == u"other" ? m_server->otherCaFile()
               : ca == u"missing" ? dir.filePath(QStringLiteral("gone.pem"))
                                  : QString();
    SmtpClient client;
    QStringList steps;
    // Only the refused login stays connected; every other row must leave the client disconnected.
    QCOMPARE(connectClient(client, c, &steps), connected);
    QCOMPARE(client.isConnected(), connected);
    const MailFailure &f = client.lastFailure();
    // The kind is compared as an int, and a mismatch prints the kind and the full text.
    QVERIFY2(int(f.kind) == kind, qPrintable(QStringLiteral("%1: %2").arg(int(f.kind)).arg(f.fullText())));
    QVERIFY2(f.detail.contains(detail, Qt::CaseInsensitive), qPrintable(f.detail));
    QVERIFY(!f.text().isEmpty());
    // The message the user sees carries the reason.
    QVERIFY2(steps.filter(QStringLiteral("M:")).join(u'|').contains(f.text()), qPrintable(steps.join(u'|')));
    // Neither the reason nor the detail may hold the server password.
    QVERIFY(!f.fullText().contains(SmtpTestServer::password()));
    // No failed connection may deliver anything.
    QCOMPARE(m_server->messages().size(), 0);
}

// "不加密（仅限内网）" reaches a relay that offers neither TLS nor a login, on loopback.
void TestSmtpDelivery::plainModeToAnInternalRelay()
{
    // Plain mode reaches the plain port, where no login is offered; the last status says so.
    SmtpClient client;
    Connection c;
    c.port = m_server->plainPort();
    c.security = SmtpSecurity::None;
    QStringList steps;
    QVERIFY2(connectClient(client, c, &steps), qPrintable(client.lastError()));
    QCOMPARE(steps.last(), QStringLiteral("S:服务器不需要验证"));
    QVERIFY(client.sendAll(sample(), {QStringLiteral("li@example.cn")}, {}).failed.isEmpty());
    const QList<QJsonObject> got = m_server->waitForMessages(1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.at(0).value(QStringLiteral("listener")).toString(), QStringLiteral("plain"));
    // The server reports the message arrived without TLS.
    QVERIFY(!got.at(0).value(QStringLiteral("tls")).toBool());
    QCOMPARE(got.at(0).value(QStringLiteral("message")).toObject().value(QStringLiteral("subject")).toString(),
             sample().subject);
}

// The server refuses one address of three: it is listed with the server's reply and the
// others are delivered, each on its own.
void TestSmtpDelivery::refusedRecipientIsListedOthersDelivered()
{
    SmtpClient client;
    Connection c;
    c.port = m_server->startTlsPort();
    c.caFile = m_server->caFile();
    QVERIFY2(connectClient(client, c), qPrintable(client.lastError()));
    QList<MailFailure> failures;
    QStringList reasons;
    SmtpClient::RunHooks hooks;
    // done fires once per address with its MailFailure, which is unset on success. failed fires
    // only for refused addresses, with the reason text.
    hooks.done = [&](int, const MailFailure &f) { failures << f; };
    hooks.failed = [&](const QString &, const QString &reason) { reasons << reason; };
    const SmtpClient::RunResult r = client.sendAll(
        sample(), {QStringLiteral("a@example.cn"), QStringLiteral("nobody@example.cn"), QStringLiteral("c@example.cn")},
        hooks);
    QCOMPARE(r.attempted, 3);
    // Only the refused address is listed; the other two count as delivered.
    QCOMPARE(r.failed, QStringList{QStringLiteral("nobody@example.cn")});
    QCOMPARE(failures.size(), 3);
    QVERIFY(!failures.at(0).isSet());
    QCOMPARE(failures.at(1).kind, MailFailure::Kind::RecipientRefused);
    QVERIFY2(failures.at(1).detail.contains(QStringLiteral("550 5.1.1 <nobody@example.cn>")),
             qPrintable(failures.at(1).detail));
    QVERIFY(!failures.at(2).isSet());
    QCOMPARE(reasons.size(), 1);
    // The reason starts with the generic text for RecipientRefused and carries the server's "User
    // unknown" reply.
    QVERIFY(reasons.first().startsWith(MailFailure{MailFailure::Kind::RecipientRefused, {}}.text()));
    QVERIFY(reasons.first().contains(QStringLiteral("User unknown")));
    const QList<QJsonObject> got = m_server->waitForMessages(2);
    QCOMPARE(got.size(), 2);
    // Each delivered message has one envelope recipient, so the addresses went out as separate
    // sends.
    QCOMPARE(strings(got.at(0).value(QStringLiteral("rcpt_tos"))), QStringList{QStringLiteral("a@example.cn")});
    QCOMPARE(strings(got.at(1).value(QStringLiteral("rcpt_tos"))), QStringList{QStringLiteral("c@example.cn")});
}

void TestSmtpDelivery::refusedSenderSaysSo()
{
    SmtpTestServer::Options o;
    // A server of its own refuses the sender address used by sample.
    o.rejectSender = {QStringLiteral("sales@example.cn")};
    SmtpTestServer server(o);
    QXR_REQUIRE_SMTP(server);
    SmtpClient client;
    Connection c;
    c.port = server.smtpsPort();
    c.security = SmtpSecurity::SslTls;
    c.caFile = server.caFile();
    QVERIFY2(connectClient(client, c), qPrintable(client.lastError()));
    MailFailure failure;
    SmtpClient::RunHooks hooks;
    hooks.done = [&](int, const MailFailure &f) { failure = f; };
    // A refused sender fails the one address with SenderRefused and the server's 553 reply, and
    // nothing is stored.
    QCOMPARE(client.sendAll(sample(), {QStringLiteral("a@example.cn")}, hooks).failed.size(), 1);
    QCOMPARE(failure.kind, MailFailure::Kind::SenderRefused);
    QVERIFY2(failure.detail.contains(QStringLiteral("553")), qPrintable(failure.detail));
    QCOMPARE(server.messages().size(), 0);
}

// Five messages, at most two per connection: three connections; the pause lies between
// messages, not before the first.
void TestSmtpDelivery::messagesPerConnectionAndPause()
{
    // With at most 2 per connection, 5 messages need connections of 2, 2 and 1, so 3 in all. The
    // four gaps between the messages take at least 4 × 150 = 600 ms.
    SmtpClient client;
    Connection c;
    c.port = m_server->startTlsPort();
    c.caFile = m_server->caFile();
    QVERIFY2(connectClient(client, c), qPrintable(client.lastError()));
    SmtpClient::RunOptions options;
    options.maxPerConnection = 2;
    options.pauseMs = 150;
    QStringList addresses;
    for (int i = 0; i < 5; ++i)
        addresses << QStringLiteral("p%1@example.cn").arg(i);
    QElapsedTimer t;
    t.start();
    QVERIFY(client.sendAll(sample(), addresses, {}, options).failed.isEmpty());
    QVERIFY2(t.elapsed() >= 4 * 150, qPrintable(QString::number(t.elapsed())));
    const QList<QJsonObject> got = m_server->waitForMessages(5);
    QCOMPARE(got.size(), 5);
    QList<int> ports;
    // peer_port is the client's source port, equal for messages sent on the same connection.
    for (const QJsonObject &e : got)
        ports << e.value(QStringLiteral("peer_port")).toInt();
    QCOMPARE(ports.at(0), ports.at(1));
    QCOMPARE(ports.at(2), ports.at(3));
    // The port changes after every second message.
    QVERIFY(ports.at(1) != ports.at(2));
    QVERIFY(ports.at(3) != ports.at(4));
    QCOMPARE(QSet<int>(ports.cbegin(), ports.cend()).size(), 3);
}

// The server's SIZE is read on connect; a message over it is refused before the run, one
// under it goes.
void TestSmtpDelivery::serverSizeLimit()
{
    // The server advertises a SIZE of 8000, which the client must read on connect into
    // features().maxSize.
    SmtpTestServer::Options o;
    o.sizeLimit = 8000;
    SmtpTestServer server(o);
    QXR_REQUIRE_SMTP(server);
    SmtpClient client;
    Connection c;
    c.port = server.startTlsPort();
    c.caFile = server.caFile();
    QVERIFY2(connectClient(client, c), qPrintable(client.lastError()));
    QCOMPARE(client.features().maxSize, qint64(8000));

    QTemporaryDir dir;
    MailMessage m = sample();
    const QString small = dir.filePath(QStringLiteral("small.txt")), big = dir.filePath(QStringLiteral("big.bin"));
    // small holds 1000 bytes and big 9000 bytes, so big alone is over the 8000 limit.
    for (const auto &[path, size] : {std::pair{small, 1000}, std::pair{big, 9000}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    m.attachments = {small};
    // With only the small file the message fits, and the refusal text is empty.
    QVERIFY(MailRun::sizeRefusal(m, client.features().maxSize).isEmpty());
    m.attachments = {small, big};
    const QString refusal = MailRun::sizeRefusal(m, client.features().maxSize);
    QVERIFY2(refusal.contains(QStringLiteral("超过服务器允许")), qPrintable(refusal));
    // A maxSize of 0 turns the check off, so even the oversized message gets no refusal.
    QVERIFY(MailRun::sizeRefusal(m, 0).isEmpty());
    // What the check lets through, the server takes.
    m.attachments = {small};
    // The message the check let through is accepted by the server.
    QVERIFY(client.sendAll(m, {QStringLiteral("a@example.cn")}, {}).failed.isEmpty());
    QCOMPARE(server.waitForMessages(1).size(), 1);
}

QTEST_GUILESS_MAIN(TestSmtpDelivery)
#include "tst_smtpdelivery.moc"
