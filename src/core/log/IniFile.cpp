/*
 * Keeps an INI document as a list of raw lines, each with its own line ending, so that load and
 * parse split bytes into lines and toBytes and save join them back unchanged. Every query rescans
 * those lines with classify, tracking the current header as it goes; nothing is indexed between
 * calls. setValues is the only editor: it rewrites matching entry lines in place, marks later
 * duplicates for removal, inserts new lines after the section's last non-blank line, then rebuilds
 * the list. Values pass through escape on the way in and unescape on the way out.
 */
#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

namespace {

// Only detected and stripped in parse and written back by toBytes when m_bom is set; line texts
// never contain these bytes.
const QByteArray utf8Bom("\xEF\xBB\xBF");

bool mustEscape(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

// State is cleared first, so a missing file or a failed read leaves an empty document rather than
// the previous one. Example: a nonexistent path returns true with no lines and no BOM, so a later
// save creates the file fresh.
bool IniFile::load(const QString &path, QString *error)
{
    m_lines.clear();
    m_bom = false;
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    QFile f(path);
    // A directory also passes exists(), so it is tested separately and reported with its own
    // reason text instead of QFile's message.
    if (info.isDir() || !f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件 %1：%2")
                         .arg(path, info.isDir() ? QStringLiteral("这是一个文件夹") : f.errorString());
        return false;
    }
    parse(f.readAll());
    return true;
}

bool IniFile::save(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file and only commit() replaces the target; the
    // short-circuit skips commit after a failed open or a short write, so the old file stays.
    QSaveFile f(path);
    const QByteArray data = toBytes();
    if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit())
        return true;
    if (error)
        *error = QStringLiteral("无法写入文件 %1：%2").arg(path, f.errorString());
    return false;
}

// Splits on '\n' only; a '\r' just before it moves into the line's eol. Example: "a\r\nb\nc" gives
// ("a","\r\n"), ("b","\n"), ("c",""). Empty input gives no lines, and input ending in '\n' gives
// no trailing empty line because the loop stops once start reaches the end.
void IniFile::parse(const QByteArray &input)
{
    m_lines.clear();
    m_bom = input.startsWith(utf8Bom);
    const QByteArray data = m_bom ? input.mid(utf8Bom.size()) : input;
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype nl = data.indexOf('\n', start);
        // The last piece keeps an empty eol, so toBytes adds no ending the file did not have.
        if (nl < 0) {
            m_lines.append({data.mid(start), {}});
            break;
        }
        QByteArray text = data.mid(start, nl - start);
        if (text.endsWith('\r')) {
            text.chop(1);
            m_lines.append({text, QByteArrayLiteral("\r\n")});
        } else {
            m_lines.append({text, QByteArrayLiteral("\n")});
        }
        start = nl + 1;
    }
}

// Exact inverse of parse: the BOM if it was present, then each line's text followed by its own
// stored ending.
QByteArray IniFile::toBytes() const
{
    QByteArray out;
    if (m_bom)
        out += utf8Bom;
    for (const Line &l : m_lines)
        out += l.text + l.eol;
    return out;
}

// Works on trimmed text, so indentation does not matter. name is written only for Section and
// Entry, value only for Entry; otherwise the caller's buffers keep earlier contents. Example: "
// Port = 25 " gives Entry "Port"/"25"; "=x" gives Other; "[A] note" gives Section "A", ignoring
// text after ']'.
IniFile::Kind IniFile::classify(const QByteArray &text, QByteArray *name, QByteArray *value)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return Kind::Blank;
    if (t.startsWith(';') || t.startsWith('#'))
        return Kind::Comment;
    if (t.startsWith('[')) {
        const qsizetype close = t.indexOf(']');
        if (close < 0)
            return Kind::Other;
        *name = t.mid(1, close - 1).trimmed();
        return Kind::Section;
    }
    const qsizetype eq = t.indexOf('=');
    // Covers both no '=' at all (-1) and an empty name (0).
    if (eq <= 0)
        return Kind::Other;
    *name = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return Kind::Entry;
}

bool IniFile::sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first line that has an ending decides. Example: endings "", "\n", "\r\n" yield "\n"; an
// empty document, or one whose only line has no ending, gets CRLF.
QByteArray IniFile::defaultEol() const
{
    for (const Line &l : m_lines)
        if (!l.eol.isEmpty())
            return l.eol;
    return QByteArrayLiteral("\r\n");
}

// Distinct header names in first-seen order, compared lower-cased, so "[Net]" and "[NET]" appear
// once under the first spelling. The "" section is never listed because no header names it.
QStringList IniFile::sections() const
{
    QStringList out;
    QSet<QByteArray> seen;
    QByteArray name, value;
    for (const Line &l : m_lines)
        if (classify(l.text, &name, &value) == Kind::Section && !seen.contains(name.toLower())) {
            seen.insert(name.toLower());
            out << QString::fromUtf8(name);
        }
    return out;
}

// current starts empty, so keys("") lists the entries before the first header. A section split
// over several headers contributes keys from every block; case-insensitive duplicates are listed
// once, first spelling kept.
QStringList IniFile::keys(const QString &section) const
{
    const QByteArray sec = section.toUtf8();
    QStringList out;
    QSet<QByteArray> seen;
    QByteArray current, name, value;
    for (const Line &l : m_lines) {
        switch (classify(l.text, &name, &value)) {
        case Kind::Section:
            current = name;
            break;
        case Kind::Entry:
            if (sameName(current, sec) && !seen.contains(name.toLower())) {
                seen.insert(name.toLower());
                out << QString::fromUtf8(name);
            }
            break;
        default:
            break;
        }
    }
    return out;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    const QByteArray k = key.toUtf8();
    for (const QString &existing : keys(section))
        if (sameName(existing.toUtf8(), k))
            return true;
    return false;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QByteArray sec = section.toUtf8();
    const QByteArray k = key.toUtf8();
    QByteArray current, name, value;
    for (const Line &l : m_lines) {
        switch (classify(l.text, &name, &value)) {
        case Kind::Section:
            current = name;
            break;
        case Kind::Entry:
            if (sameName(current, sec) && sameName(name, k))
                return unescape(QString::fromUtf8(value));
            break;
        default:
            break;
        }
    }
    return defaultValue;
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    return setValues(section, {{key, value}});
}

bool IniFile::setValues(const QString &section, const QList<std::pair<QString, QString>> &pairs)
{
    // Every name is checked before any line changes, so a single invalid key rejects the whole
    // call and leaves m_lines untouched.
    if (!isValidName(section))
        return false;
    // Later pairs for the same key win, as if set one after another.
    QHash<QByteArray, QByteArray> wanted; // lower-case key -> whole line text
    QList<QByteArray> order;              // lower-case keys in first-seen order
    for (const auto &[key, value] : pairs) {
        if (!isValidName(key))
            return false;
        const QByteArray k = key.toUtf8();
        const QByteArray lower = k.toLower();
        if (!wanted.contains(lower))
            order << lower;
        // Original key spelling, '=', escaped value, no spaces. Pairs differing only in case
        // collapse: (A,1),(a,2) give order ["a"] and the line "a=2", at A's position in order.
        wanted.insert(lower, k + '=' + escape(value).toUtf8());
    }

    const QByteArray sec = section.toUtf8();
    // placed holds keys already rewritten once, dropped the indices of later copies; firstHeader
    // and lastInFirst locate the first header of the section and where new keys go.
    QSet<QByteArray> placed;
    QSet<qsizetype> dropped;
    qsizetype firstHeader = -1;
    qsizetype lastInFirst = -1; // last non-blank line of the first section of that name
    bool inSection = false;
    bool inFirst = false;
    QByteArray name, value;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Kind kind = classify(m_lines[i].text, &name, &value);
        if (kind == Kind::Section) {
            inSection = sameName(name, sec);
            // Only the first matching header sets inFirst, so new keys go into that first block
            // even when the section appears again further down.
            inFirst = inSection && firstHeader < 0;
            if (inFirst)
                firstHeader = lastInFirst = i;
            continue;
        }
        if (!inSection)
            continue;
        // Blank lines do not move the insertion point, so new keys follow the last key or comment
        // rather than the blank lines before the next section.
        if (inFirst && kind != Kind::Blank)
            lastInFirst = i;
        if (kind != Kind::Entry)
            continue;
        const QByteArray lower = name.toLower();
        const auto it = wanted.constFind(lower);
        if (it == wanted.cend())
            continue;
        // The first occurrence anywhere in the section is rewritten; every later one is removed.
        if (placed.contains(lower)) {
            dropped.insert(i);
        } else {
            placed.insert(lower);
            m_lines[i].text = it.value();
        }
    }

    const QByteArray eol = defaultEol();
    QList<Line> added;
    // For a missing section a blank separator goes in only when the document's last line has text,
    // then the header, then all keys.
    if (firstHeader < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            added.append({{}, eol});
        added.append({'[' + sec + ']', eol});
    }
    for (const QByteArray &lower : std::as_const(order))
        if (!placed.contains(lower))
            added.append({wanted.value(lower), eol});
    if (added.isEmpty() && dropped.isEmpty())
        return true;

    // -1 only when the document is empty and the section missing; then the new lines are placed
    // before the loop.
    const qsizetype insertAfter = firstHeader < 0 ? m_lines.size() - 1 : lastInFirst;
    QList<Line> out;
    out.reserve(m_lines.size() + added.size());
    if (insertAfter < 0)
        out += added;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (!dropped.contains(i))
            out.append(m_lines[i]);
        if (i == insertAfter && !added.isEmpty()) {
            // A line without an ending, such as a final "1=a" in a file lacking a trailing
            // newline, first gets the default ending so the added lines do not join onto it.
            if (out.isEmpty() || !out.last().eol.isEmpty()) {
                out += added;
            } else {
                out.last().eol = eol;
                out += added;
            }
        }
    }
    m_lines = std::move(out);
    return true;
}

QString IniFile::escape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t u = value.at(i).unicode();
        switch (u) {
        case '\\':
            out += QLatin1String("\\\\");
            continue;
        case '\n':
            out += QLatin1String("\\n");
            continue;
        case '\r':
            out += QLatin1String("\\r");
            continue;
        case '\t':
            out += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        const bool edgeSpace = u == ' ' && (i == 0 || i == value.size() - 1);
        if (mustEscape(u) || edgeSpace)
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += QChar(u);
    }
    return out;
}

QString IniFile::unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(i + 1);
        if (next == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
        } else if (next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (next == QLatin1Char('r')) {
            out += QLatin1Char('\r');
        } else if (next == QLatin1Char('t')) {
            out += QLatin1Char('\t');
        } else if (next == QLatin1Char('u') && i + 5 < text.size()) {
            int code = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const int d = hexDigit(text.at(i + k));
                ok = d >= 0;
                code = code * 16 + d;
            }
            if (!ok) {
                out += c;
                continue;
            }
            out += QChar(char16_t(code));
            i += 5;
            continue;
        } else {
            out += c; // not one of ours: a plain backslash
            continue;
        }
        ++i;
    }
    return out;
}

// Each rule matches how classify would misread a name: a leading '[' looks like a header, ';' or
// '#' like a comment, '=' would split the key, ']' would end a header name, and edge spaces are
// trimmed away.
bool IniFile::isValidName(const QString &name)
{
    if (name.isEmpty() || name.front() == QLatin1Char(' ') || name.back() == QLatin1Char(' '))
        return false;
    const QChar first = name.front();
    if (first == QLatin1Char('[') || first == QLatin1Char(';') || first == QLatin1Char('#'))
        return false;
    for (const QChar c : name)
        if (mustEscape(c.unicode()) || c == QLatin1Char('=') || c == QLatin1Char(']'))
            return false;
    return true;
}
