/*
 * Runs the Python SMTP test server as a child process, learns its ports and CA files from the
 * single JSON line it prints on standard output, and reads back the messages it writes into a
 * temporary folder. The constructor ends with either m_ok set or m_error filled, so callers check
 * ok() before asking for ports. Messages are read from disk on every call, and waitForMessages
 * just polls messages(). The destructor stops the server by closing its input, killing it if it
 * lingers.
 */
#include "SmtpTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

namespace {

QString script()
{
    // The environment variable overrides the build-time source folder, so the script is found when
    // tests run from elsewhere.
    const QString source = qEnvironmentVariable("QXR_SOURCE_DIR", QStringLiteral(QXR_TEST_SOURCE_DIR));
    return source + QStringLiteral("/tests/support/smtp_test_server.py");
}

// Debian's interpreter first: the server needs Debian's python3-aiosmtpd and python3-cryptography.
QString python()
{
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    // Falls back to a PATH search; if nothing is found the start below fails and sets m_error.
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

} // namespace

SmtpTestServer::SmtpTestServer() : SmtpTestServer(Options{}) {}

SmtpTestServer::SmtpTestServer(const Options &options)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // The server writes into the same "received" folder that messages() and clearMessages() use.
    QStringList args{script(), QStringLiteral("--out"), m_dir.filePath(QStringLiteral("received")),
                     QStringLiteral("--user"), user(), QStringLiteral("--password"), password(),
                     QStringLiteral("--lifetime"), QStringLiteral("600")};
    for (const QString &r : options.reject)
        args << QStringLiteral("--reject") << r;
    for (const QString &r : options.rejectSender)
        args << QStringLiteral("--reject-sender") << r;
    // Zero or a negative limit leaves --size off, so the server keeps its default.
    if (options.sizeLimit > 0)
        args << QStringLiteral("--size") << QString::number(options.sizeLimit);
    m_process.setProgram(python());
    m_process.setArguments(args);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("%1 did not start: %2").arg(python(), m_process.errorString());
        return;
    }
    QElapsedTimer t;
    t.start();
    // Polls in 200 ms steps for up to 20 s for the announcement line, giving up early if the
    // process has exited.
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running && t.elapsed() < 20000)
        m_process.waitForReadyRead(200);
    const QByteArray line = m_process.readLine();
    m_ready = QJsonDocument::fromJson(line).object();
    // An unparsable line yields an empty object; a missing or zero STARTTLS port also counts as
    // failure.
    if (m_ready.isEmpty() || startTlsPort() <= 0) {
        // A short wait lets a dying process finish writing standard error, which goes into the
        // message.
        m_process.waitForFinished(200);
        m_error = QStringLiteral("no ports announced: %1 %2")
                      .arg(QString::fromUtf8(line), QString::fromUtf8(m_process.readAllStandardError()));
        return;
    }
    m_ok = true;
}

SmtpTestServer::~SmtpTestServer()
{
    // Nothing to stop when the start failed or the server has already exited.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing its input stops the server; it never outlives the test.
    m_process.closeWriteChannel();
    // Allows 3 s to exit after its input closes, then kills it.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

QList<QJsonObject> SmtpTestServer::messages() const
{
    QList<QJsonObject> out;
    const QDir dir(m_dir.filePath(QStringLiteral("received")));
    // Sorted by file name, which sets the order messages() reports.
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        // An unreadable description is skipped silently.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        // The raw bytes sit beside each description with the same base name and .eml; Latin-1 maps
        // every byte to one character, so no byte is lost.
        QFile raw(dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".eml")));
        if (raw.open(QIODevice::ReadOnly))
            o.insert(QStringLiteral("raw"), QString::fromLatin1(raw.readAll()));
        out << o;
    }
    return out;
}

QList<QJsonObject> SmtpTestServer::waitForMessages(int n, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    QList<QJsonObject> got = messages();
    // Polls every 20 ms; on timeout it returns whatever is there, possibly fewer than n, so
    // callers must check the count.
    while (got.size() < n && t.elapsed() < timeoutMs) {
        QThread::msleep(20);
        got = messages();
    }
    return got;
}

void SmtpTestServer::clearMessages()
{
    QDir dir(m_dir.filePath(QStringLiteral("received")));
    // Removes only the files, leaving the folder for later messages.
    for (const QString &name : dir.entryList(QDir::Files))
        dir.remove(name);
}
