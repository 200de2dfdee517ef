#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// An INI text file edited in place. Lines we do not change are written back byte for byte
// (comments, order, other sections, even text in another encoding), so writing a few keys into a
// file that other tools also use never disturbs their part of it. QSettings is not used because it
// rewrites the whole file, reorders it and percent-encodes non-ASCII text.
//
// Syntax read and written: "[Section]" header lines; "key=value" lines; lines whose first non-blank
// character is ';' or '#' are comments. Section and key names match without regard to (ASCII) case.
// Lines before the first header belong to the section "". Spaces around names and values are
// not part of them.
//
// Text is UTF-8. A file's line ending style (CRLF or LF, taken from its first line) is kept; a new
// file gets CRLF, like the program's other text files. A leading UTF-8 byte-order mark is kept.
//
// Values are escaped so that every key stays on exactly one line and reads back unchanged:
//   backslash        -> \\          line feed        -> \n
//   carriage return  -> \r          tab              -> \t
//   other control characters (U+0000-U+001F, U+007F-U+009F), U+2028, U+2029, and a space at the
//   very start or end of the value (readers trim it) -> \uXXXX (four hex digits).
// Everything else, including '[', ';', '=' and '"', is written as it is. Reading undoes exactly
// these escapes; a backslash followed by anything else is kept as a plain backslash.
class IniFile
{
public:
    // Reads a file. A missing file gives an empty document; false (and *error) when the file
    // exists but cannot be read, so a caller never overwrites what it could not see.
    bool load(const QString &path, QString *error = nullptr);
    // Writes the whole document through a temporary file that replaces the target only when
    // complete: a failure leaves the old file as it was.
    bool save(const QString &path, QString *error = nullptr) const;

    void parse(const QByteArray &data);
    QByteArray toBytes() const;

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &defaultValue = {}) const;

    // Sets keys of a section: an existing key's line is replaced where it stands (later copies of
    // the same key in that section are dropped), new keys go after the section's last line, and a
    // missing section is appended at the end. False, changing nothing, when a name cannot be
    // written as one line (see isValidName).
    bool setValues(const QString &section, const QList<std::pair<QString, QString>> &pairs);
    bool setValue(const QString &section, const QString &key, const QString &value);

    static QString escape(const QString &value);
    static QString unescape(const QString &text);
    // A section or key name we can write: no line breaks or control characters, no '=' or ']',
    // no leading '[', ';' or '#', no spaces at either end, not empty.
    static bool isValidName(const QString &name);

private:
    struct Line {
        QByteArray text; // without its line ending
        QByteArray eol;  // "\r\n", "\n", or empty for a last line without one
    };
    enum class Kind { Blank, Comment, Section, Entry, Other };
    static Kind classify(const QByteArray &text, QByteArray *name, QByteArray *value);
    static bool sameName(const QByteArray &a, const QByteArray &b);
    QByteArray defaultEol() const;

    QList<Line> m_lines;
    bool m_bom = false;
};
