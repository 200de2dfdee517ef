/*
 * Validates plain addresses and builds a message as CRLF text with MIME parts. prepareContent
 * reads and base64-encodes the attachments once into a Content and assembles the text part around
 * them. withBody reuses those parts around another body, and compose puts the per-recipient
 * headers in front. Header values pass through oneLine and encodeHeaderText so no value breaks a
 * header line.
 */
#include "MailMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace MailAddress {

bool isValid(const QString &address)
{
    // RFC 5321 limits; the atom characters of RFC 5322 in the local part, dotted LDH labels after @.
    static const QRegularExpression re(QStringLiteral(
        "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
        "@[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    if (address.size() > 254)
        return false;
    const qsizetype at = address.lastIndexOf(u'@');
    // The index of the last '@' equals the local part's length, so this keeps that part between 1
    // and 64 characters. "@x.com" (index 0) fails.
    if (at < 1 || at > 64)
        return false;
    return re.match(address).hasMatch();
}

QStringList parseList(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(u','))
        if (const QString t = part.trimmed(); !t.isEmpty())
            out << t;
    return out;
}

QString firstInvalid(const QStringList &addresses)
{
    for (const QString &a : addresses)
        if (!isValid(a))
            return a.isEmpty() ? QStringLiteral("\"\"") : a;
    return {};
}

} // namespace MailAddress

namespace Mime {

namespace {

const QByteArray kCrLf("\r\n");

bool isPlainAscii(const QString &text)
{
    // Printable ASCII only, 0x20 to 0x7e. Any control or non-ASCII character sends the text to
    // encoded words.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// UTF-8 pieces of at most `limit` bytes, never splitting a character.
QList<QByteArray> utf8Pieces(const QString &text, int limit)
{
    QList<QByteArray> pieces;
    QByteArray current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch(text.at(i));
        // A high surrogate is joined with the next unit, so a character outside the BMP (four
        // UTF-8 bytes) never spans two pieces.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ch += text.at(++i);
        const QByteArray bytes = ch.toUtf8();
        // The piece closes before the character that would overflow it. With limit 42, fourteen
        // 3-byte Chinese characters fill a piece exactly and the fifteenth starts the next.
        if (current.size() + bytes.size() > limit) {
            pieces << current;
            current.clear();
        }
        current += bytes;
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

QByteArray freshBoundary()
{
    // "=_" cannot occur in base64 text, so no part can contain the boundary line.
    return "=_qxr_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + "_" +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

QByteArray header(const char *name, const QByteArray &value) { return QByteArray(name) + ": " + value + kCrLf; }

// Each further address goes on a folded continuation line that starts with a space.
QByteArray addressList(const QStringList &addresses) { return addresses.join(QStringLiteral(",\r\n ")).toLatin1(); }

// filename*=UTF-8''..., split into numbered sections when long (never inside a %XX).
QByteArray rfc2231FileName(const QString &name)
{
    // Every byte except unreserved ASCII becomes %XX, so one Chinese character takes nine
    // characters here.
    const QByteArray encoded = QUrl::toPercentEncoding(name);
    QByteArrayList chunks;
    qsizetype pos = 0;
    while (pos < encoded.size()) {
        qsizetype len = std::min<qsizetype>(56, encoded.size() - pos);
        // Except in the last chunk, a cut must not fall inside an escape. If the chunk's last or
        // second-to-last character is '%', the chunk shrinks by 1 or 2 and the whole %XX moves to
        // the next chunk.
        if (pos + len < encoded.size()) {
            if (encoded.at(pos + len - 1) == '%')
                len -= 1;
            else if (len > 1 && encoded.at(pos + len - 2) == '%')
                len -= 2;
        }
        chunks << encoded.mid(pos, len);
        pos += len;
    }
    // A name within 56 encoded characters stays one filename* parameter. Longer names become
    // filename*0*, filename*1* and so on, with the charset prefix only on section 0.
    if (chunks.size() <= 1)
        return "filename*=UTF-8''" + encoded;
    QByteArrayList sections;
    for (int i = 0; i < chunks.size(); ++i)
        sections << "filename*" + QByteArray::number(i) + "*=" + (i == 0 ? "UTF-8''" : "") + chunks.at(i);
    return sections.join(";\r\n ");
}

} // namespace

QString oneLine(const QString &text)
{
    QString out = text;
    // Characters are replaced, not removed, so the length stays the same.
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return out;
}

QByteArray encodeHeaderText(const QString &text)
{
    const QString line = oneLine(text);
    // ASCII longer than 60 characters is encoded too.
    if (isPlainAscii(line) && line.size() <= 60)
        return line.toLatin1();
    // 42 bytes give 56 base64 characters; a word with its frame is 68, so "Subject: " and a
    // word, or a quoted parameter's opening and a word, fit into a line of 78.
    QByteArrayList words;
    for (const QByteArray &piece : utf8Pieces(line, 42))
        words << "=?UTF-8?B?" + piece.toBase64() + "?=";
    return words.join("\r\n ");
}

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Leaves room for a CR LF after every full 76-character line, plus one after a final partial
    // line.
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + kCrLf;
    return out;
}

namespace {

// The text part and, for a message with attachments, the frame around the parts read before.
void assemble(Content &c, const QStringList &body)
{
    // Body lines are joined with CR LF and the whole text is base64-encoded, whatever characters
    // it holds.
    const QByteArray text = base64Lines(body.join(QStringLiteral("\r\n")).toUtf8());
    const QByteArray textHeaders = header("Content-Type", "text/plain; charset=UTF-8") +
                                   header("Content-Transfer-Encoding", "base64");
    // No boundary means no attachments, so the text part alone forms the message with its headers
    // at top level.
    if (c.boundary.isEmpty()) {
        c.headers = textHeaders;
        c.body = text;
        return;
    }
    const QByteArray &b = c.boundary;
    c.headers = header("Content-Type", "multipart/mixed; boundary=\"" + b + "\"");
    c.body = "This is a multi-part message in MIME format." + kCrLf + kCrLf;
    // The text part comes first, then the attachment parts encoded earlier, then the closing
    // boundary with its trailing "--".
    c.body += "--" + b + kCrLf + textHeaders + kCrLf + text;
    c.body += c.attachmentParts;
    c.body += "--" + b + "--" + kCrLf;
}

} // namespace

Content prepareContent(const MailMessage &message, const QByteArray &boundary)
{
    Content c;
    // A boundary is made only when there are attachments; assemble relies on this to choose single
    // or multipart.
    if (!message.attachments.isEmpty())
        c.boundary = boundary.isEmpty() ? freshBoundary() : boundary;
    static const QMimeDatabase mimeTypes;
    for (const QString &path : message.attachments) {
        const QFileInfo info(path);
        // Regular files only: no folders, devices or pipes.
        if (!info.exists() || !info.isFile()) {
            c.error = QStringLiteral("附件不是文件：%1").arg(path);
            return c;
        }
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            c.error = QStringLiteral("无法读取附件：%1").arg(path);
            return c;
        }
        const QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            c.error = QStringLiteral("无法读取附件：%1").arg(path);
            return c;
        }
        const QString name = oneLine(info.fileName());
        // The type is guessed from the extension only. A type that is empty or holds a quote or
        // line break becomes application/octet-stream.
        QByteArray type = mimeTypes.mimeTypeForFile(info, QMimeDatabase::MatchExtension).name().toLatin1();
        if (type.isEmpty() || type.contains('"') || type.contains('\r') || type.contains('\n'))
            type = "application/octet-stream";
        // The encoded-word name for older readers, the RFC 2231 file name for the rest.
        QByteArray encodedName = encodeHeaderText(name);
        // A short ASCII name is kept as it is, so its quotes become apostrophes to keep name="..."
        // closed.
        encodedName.replace('"', "'");
        c.attachmentParts += "--" + c.boundary + kCrLf;
        c.attachmentParts += header("Content-Type", type + ";\r\n name=\"" + encodedName + "\"");
        c.attachmentParts += header("Content-Transfer-Encoding", "base64");
        c.attachmentParts += header("Content-Disposition", "attachment;\r\n " + rfc2231FileName(name));
        c.attachmentParts += kCrLf + base64Lines(data);
    }
    assemble(c, message.body);
    return c;
}

Content withBody(const Content &prepared, const QStringList &body)
{
    Content c = prepared;
    // A Content with an error is returned unchanged, so compose reports that error. Otherwise the
    // attachments are not read again.
    if (c.ok())
        assemble(c, body);
    return c;
}

QByteArray compose(const MailMessage &message, const Content &content, const QString &recipient, QString *error,
                   const Options &options)
{
    // Every failure returns an empty array and sets error when one is given; an empty result marks
    // failure.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return QByteArray();
    };
    if (!content.ok())
        return fail(content.error);
    // Sender, recipient, then cc and bcc together are checked, and the first failure decides the
    // message. Once checked, the addresses are plain ASCII, so the toLatin1 calls below lose
    // nothing.
    if (!MailAddress::isValid(message.sender))
        return fail(QStringLiteral("发件人地址不合法"));
    if (!MailAddress::isValid(recipient))
        return fail(QStringLiteral("收件人地址不合法：%1").arg(oneLine(recipient)));
    if (const QString bad = MailAddress::firstInvalid(message.cc + message.bcc); !bad.isEmpty())
        return fail(QStringLiteral("抄送地址不合法：%1").arg(oneLine(bad)));

    const QDateTime date = options.date.isValid() ? options.date : QDateTime::currentDateTime();
    // The Message-ID domain is whatever follows the sender's last '@'.
    const QString domain = message.sender.mid(message.sender.lastIndexOf(u'@') + 1);
    const QByteArray id = options.messageId.isEmpty()
                              ? QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + domain.toLatin1()
                              : options.messageId;
    QByteArray out;
    out += header("Date", date.toString(Qt::RFC2822Date).toLatin1());
    out += header("From", "<" + message.sender.toLatin1() + ">");
    out += header("To", "<" + recipient.toLatin1() + ">");
    // Bcc addresses are never written into the headers; they reach the server only through
    // envelopeRecipients.
    if (!message.cc.isEmpty())
        out += header("Cc", addressList(message.cc));
    out += header("Subject", encodeHeaderText(message.subject));
    out += header("Message-ID", "<" + id + ">");
    out += header("MIME-Version", "1.0");
    out += content.headers;
    out += kCrLf;
    out += content.body;
    if (error)
        error->clear();
    return out;
}

QByteArray build(const MailMessage &message, const QString &recipient, QString *error, const Options &options)
{
    // Reads and encodes the attachments on every call.
    return compose(message, prepareContent(message), recipient, error, options);
}

QStringList envelopeRecipients(const MailMessage &message, const QString &recipient)
{
    // The pending address comes first; duplicates across the lists are kept.
    return QStringList{recipient} + message.cc + message.bcc;
}

} // namespace Mime
