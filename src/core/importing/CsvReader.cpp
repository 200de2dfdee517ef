/*
 * Reads a delimited text file for import: setData() decodes the bytes whole, picks the encoding
 * and then the delimiter from the first line, and resets the position and line counters. next()
 * then splits one row at a time from m_pos, keeping m_rowLine for messages, and permille() reports
 * how far it has read. load() or setData() must come before next().
 */
#include "CsvReader.h"

#include <QFile>
#include <QStringDecoder>

QString CsvReader::detectEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("UTF-8");
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16");
    // Every byte goes through the stateless decoder, so one invalid sequence anywhere sets
    // hasError() and sends the whole file to GB18030.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString probe = utf8(bytes);
    Q_UNUSED(probe);
    return utf8.hasError() ? QStringLiteral("GB18030") : QStringLiteral("UTF-8");
}

QChar CsvReader::detectDelimiter(const QString &text)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted && c == QLatin1Char(','))
            ++comma;
        else if (!quoted && c == QLatin1Char(';'))
            ++semicolon;
        else if (!quoted && c == QLatin1Char('\t'))
            ++tab;
    }
    // Ties go to the comma. "a;b,c" gives ',', and two tabs beside one semicolon give a tab.
    // Delimiters inside quoted header cells are not counted.
    if (tab > comma && tab >= semicolon)
        return QLatin1Char('\t');
    if (semicolon > comma)
        return QLatin1Char(';');
    return QLatin1Char(',');
}

bool CsvReader::load(const QString &path, QString *error)
{
    QFile f(path);
    // error is written without a check, so callers must pass a valid pointer.
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件 %1：%2").arg(path, f.errorString());
        return false;
    }
    setData(f.readAll());
    return true;
}

void CsvReader::setData(const QByteArray &bytes)
{
    m_encoding = detectEncoding(bytes);
    if (m_encoding == QLatin1String("UTF-16")) {
        QStringDecoder d(QStringDecoder::Utf16, QStringDecoder::Flag::ConvertInitialBom);
        m_text = d(bytes);
    } else if (m_encoding == QLatin1String("UTF-8")) {
        QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        m_text = d(bytes);
    } else {
        QStringDecoder d("GB18030");
        m_text = d(bytes);
    }
    // A leading U+FEFF left by the decoder would otherwise stick to the first header cell.
    if (m_text.startsWith(QChar(0xFEFF)))
        m_text.remove(0, 1);
    m_delimiter = detectDelimiter(m_text);
    m_pos = 0;
    m_line = 1;
    m_rowLine = 0;
}

bool CsvReader::next(QStringList *cells)
{
    const qsizetype n = m_text.size();
    const QChar *s = m_text.constData();
    // Blank rows, where every cell is empty or spaces, are skipped by this loop. m_rowLine is set
    // on each pass, so it names the line where the returned row began.
    while (m_pos < n) {
        cells->clear();
        m_rowLine = m_line;
        QString field;
        bool any = false;
        bool endOfRow = false;
        while (!endOfRow) {
            field.clear();
            bool quoted = false;
            // A field that starts with a quote (after blanks) is quoted to its closing quote.
            qsizetype p = m_pos;
            // Spaces are looked past only to find an opening quote. An unquoted field keeps them,
            // because m_pos is not moved.
            while (p < n && s[p] == QLatin1Char(' '))
                ++p;
            if (p < n && s[p] == QLatin1Char('"')) {
                quoted = true;
                m_pos = p + 1;
                while (m_pos < n) {
                    const QChar c = s[m_pos];
                    if (c == QLatin1Char('"')) {
                        // A doubled quote is one literal quote. An unclosed quote runs to the end
                        // of the text, line breaks included.
                        if (m_pos + 1 < n && s[m_pos + 1] == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            m_pos += 2;
                            continue;
                        }
                        ++m_pos;
                        break;
                    }
                    // Inside quotes only \n counts a line, so an embedded \r\n counts once and
                    // keeps its \r in the cell.
                    if (c == QLatin1Char('\n'))
                        ++m_line;
                    field += c;
                    ++m_pos;
                }
            }
            // Unquoted text, or what follows a closing quote, up to the delimiter or line end.
            while (m_pos < n) {
                const QChar c = s[m_pos];
                if (c == m_delimiter) {
                    ++m_pos;
                    break;
                }
                if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                    if (c == QLatin1Char('\r') && m_pos + 1 < n && s[m_pos + 1] == QLatin1Char('\n'))
                        ++m_pos;
                    ++m_pos;
                    ++m_line;
                    endOfRow = true;
                    break;
                }
                // After a closing quote, spaces are dropped and other text is appended: "ab" cd
                // gives abcd.
                if (!quoted || c != QLatin1Char(' '))
                    field += c;
                ++m_pos;
            }
            if (m_pos >= n)
                endOfRow = true;
            if (!field.trimmed().isEmpty())
                any = true;
            *cells << field;
        }
        if (any)
            return true;
    }
    cells->clear();
    return false;
}

int CsvReader::permille() const
{
    // The position is in characters of decoded text, not bytes: 2,500 of 10,000 gives 250. An
    // empty text counts as done.
    return m_text.isEmpty() ? 1000 : int(m_pos * 1000 / m_text.size());
}

QString CsvReader::description() const
{
    QString sep = QStringLiteral("逗号");
    if (m_delimiter == QLatin1Char(';'))
        sep = QStringLiteral("分号");
    else if (m_delimiter == QLatin1Char('\t'))
        sep = QStringLiteral("制表符");
    return QStringLiteral("%1，%2分隔").arg(m_encoding, sep);
}
