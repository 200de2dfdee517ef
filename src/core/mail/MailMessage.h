#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The one message of the mass-mail window: filled by its content and server dialogs and kept
// (not cleared after sending) for the whole run of the program.
struct MailMessage {
    QString sender;
    QString subject;
    QStringList body;        // lines
    QStringList cc;
    QStringList bcc;
    QStringList attachments; // full paths of files
};

namespace MailAddress {

// A plain address (local@domain, ASCII, no blanks, quotes, angle brackets or line breaks).
// Anything else is refused, so no address can carry a header or an SMTP command.
bool isValid(const QString &address);
// A comma-separated address text, each part trimmed, empty parts dropped.
QStringList parseList(const QString &text);
// The first entry of the list that is not a valid address; empty when all are.
QString firstInvalid(const QStringList &addresses);

} // namespace MailAddress

namespace Mime {

// Line breaks and other control characters become blanks: a header value stays one line.
QString oneLine(const QString &text);
// A header value as RFC 2047 "B" words in UTF-8 (folded, each word at most 75 characters);
// printable ASCII up to 60 characters stays as it is.
QByteArray encodeHeaderText(const QString &text);
// Base64 in lines of 76 characters, each ended by CR LF.
QByteArray base64Lines(const QByteArray &data);

// The part of a message that is the same for every recipient: the body and the attachments,
// read once per send run. error is set when an attachment is not a readable file.
struct Content {
    QByteArray headers; // Content-Type and, for a single part, its transfer encoding
    QByteArray body;
    QString error;
    QByteArray boundary;        // empty for a message without attachments
    QByteArray attachmentParts; // the encoded attachments, read once per run
    bool ok() const { return error.isEmpty(); }
};
// boundary: empty = a fresh one (tests pass a fixed one).
Content prepareContent(const MailMessage &message, const QByteArray &boundary = {});
// The same attachments around another body (a personal message per recipient).
Content withBody(const Content &prepared, const QStringList &body);

struct Options {
    QDateTime date;      // invalid = now
    QByteArray messageId; // empty = a fresh one
};

// The whole message to one recipient (To), with From, Cc (never Bcc), Subject, Date and
// Message-ID. Empty with error set when the sender, the recipient or a copy address is not valid.
QByteArray compose(const MailMessage &message, const Content &content, const QString &recipient, QString *error,
                   const Options &options = {});
// prepareContent and compose in one.
QByteArray build(const MailMessage &message, const QString &recipient, QString *error, const Options &options = {});

// Who receives the copy sent to one pending address: it, the copy and the blind-copy lists.
QStringList envelopeRecipients(const MailMessage &message, const QString &recipient);

} // namespace Mime
