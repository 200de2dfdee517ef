/*
 * Streams one worksheet of an XLSX workbook as rows of display text. open() must run before
 * next(): it reads the workbook directory to map sheet names to entry paths, the shared strings,
 * and the cell styles into m_dateStyles, then leaves the sheet entry open. next() pulls XML tokens
 * from m_xml, and fill() feeds it the next uncompressed chunk whenever the reader runs out of
 * data. Each cell's raw value goes through cellText(), which uses the shared strings, the date
 * styles and the 1904 flag to produce text. permille() compares the uncompressed bytes read with
 * the entry's stated size.
 */
#include "XlsxReader.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <zip.h>

namespace {

// Built-in number formats that show a date (ECMA-376 18.8.30).
bool builtinDateFormat(int id)
{
    // Ids outside these ranges, including 0, count as non-date unless styles.xml defines them as
    // custom formats.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A custom format shows a date when it has a day, month or year outside quotes and brackets.
bool customDateFormat(const QString &code)
{
    // Quoted text toggles on each quote and a backslash skips the escaped character. In
    // "[Red]0.00" the d inside the brackets is ignored, so the result is false.
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('['))
            ++bracket;
        else if (c == QLatin1Char(']'))
            --bracket;
        else if (bracket == 0 && QStringLiteral("dDyYmM").contains(c))
            return true;
    }
    return false;
}

// "AB12" -> 27 (0-based column 27); -1 when the reference has no letters.
int columnOf(QStringView ref)
{
    // Letters are read as base-26 digits with A as 1: "C5" gives 3, returned as 2. Digits stop the
    // scan.
    int col = 0;
    int i = 0;
    for (; i < ref.size() && ref.at(i).isLetter(); ++i)
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
    return i == 0 ? -1 : col - 1;
}

QString numberText(const QString &value)
{
    // Integers keep their digits (telephone numbers stored as numbers); others as Excel shows them.
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return value;
    // "13800000000" stays as those digits, and "1.5" as "1.5". A value of 1e15 or more goes
    // through the 15-digit general form instead.
    if (d == double(qint64(d)) && qAbs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

} // namespace

XlsxReader::~XlsxReader()
{
    // The archive is only read, so it is discarded rather than closed.
    if (m_sheet)
        zip_fclose(m_sheet);
    if (m_zip)
        zip_discard(m_zip);
}

bool XlsxReader::readEntry(const QString &name, QByteArray *out, bool required)
{
    zip_stat_t st;
    zip_stat_init(&st);
    const QByteArray n = name.toUtf8();
    // When an entry is optional and missing, no message is set, which lets callers tell absence
    // from damage by m_error.
    if (zip_stat(m_zip, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        if (required)
            m_error = QStringLiteral("文件不是有效的 Excel 工作簿（缺少 %1）").arg(name);
        return false;
    }
    zip_file *f = zip_fopen(m_zip, n.constData(), 0);
    if (!f) {
        m_error = QStringLiteral("无法读取工作簿中的 %1").arg(name);
        return false;
    }
    // The whole entry is read into memory at the size the archive states; a short read counts as
    // damage.
    out->resize(qsizetype(st.size));
    const zip_int64_t got = zip_fread(f, out->data(), st.size);
    zip_fclose(f);
    if (got < 0 || zip_uint64_t(got) != st.size) {
        m_error = QStringLiteral("工作簿中的 %1 已损坏").arg(name);
        return false;
    }
    return true;
}

bool XlsxReader::readWorkbook(QStringList *targets)
{
    QByteArray wb, rels;
    if (!readEntry(QStringLiteral("xl/workbook.xml"), &wb, true))
        return false;
    // The relationships are optional; without them each sheet falls back to the default path
    // below.
    readEntry(QStringLiteral("xl/_rels/workbook.xml.rels"), &rels, false);
    QHash<QString, QString> targetOf;
    QXmlStreamReader r(rels);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship"))
            targetOf.insert(r.attributes().value(QLatin1String("Id")).toString(),
                            r.attributes().value(QLatin1String("Target")).toString());
    }
    QXmlStreamReader w(wb);
    while (!w.atEnd()) {
        w.readNext();
        if (!w.isStartElement())
            continue;
        if (w.name() == QLatin1String("workbookPr")) {
            const QStringView v = w.attributes().value(QLatin1String("date1904"));
            m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (w.name() == QLatin1String("sheet")) {
            m_sheetNames << w.attributes().value(QLatin1String("name")).toString();
            QString id;
            // The id attribute is matched by local name only, so its namespace prefix does not
            // matter.
            for (const QXmlStreamAttribute &a : w.attributes())
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
            QString target = targetOf.value(id);
            // The fallback uses the sheet's 1-based position: the third sheet maps to
            // worksheets/sheet3.xml.
            if (target.isEmpty())
                target = QStringLiteral("worksheets/sheet%1.xml").arg(m_sheetNames.size());
            // An absolute target is rooted at the archive; a relative one is resolved under xl/.
            if (target.startsWith(QLatin1Char('/')))
                target = target.mid(1);
            else
                target = QStringLiteral("xl/") + target;
            *targets << target;
        }
    }
    if (w.hasError()) {
        m_error = QStringLiteral("工作簿目录无法读取：%1").arg(w.errorString());
        return false;
    }
    return true;
}

bool XlsxReader::readSharedStrings()
{
    QByteArray data;
    // A missing entry is accepted, but an entry that exists and cannot be read fails.
    if (!readEntry(QStringLiteral("xl/sharedStrings.xml"), &data, false))
        return m_error.isEmpty();
    QXmlStreamReader r(data);
    QString current;
    int phonetic = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("si"))
                current.clear();
            else if (r.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (r.name() == QLatin1String("t") && phonetic == 0)
                current += r.readElementText();
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("si"))
                m_shared << current;
            else if (r.name() == QLatin1String("rPh"))
                --phonetic;
        }
    }
    if (r.hasError()) {
        m_error = QStringLiteral("工作簿的共享字符串无法读取：%1").arg(r.errorString());
        return false;
    }
    return true;
}

bool XlsxReader::readStyles()
{
    QByteArray data;
    if (!readEntry(QStringLiteral("xl/styles.xml"), &data, false))
        return m_error.isEmpty();
    QXmlStreamReader r(data);
    QHash<int, bool> customDate;
    bool inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("numFmt"))
                customDate.insert(r.attributes().value(QLatin1String("numFmtId")).toInt(),
                                  customDateFormat(r.attributes().value(QLatin1String("formatCode")).toString()));
            else if (r.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && r.name() == QLatin1String("xf")) {
                const int id = r.attributes().value(QLatin1String("numFmtId")).toInt();
                // Appended in cellXfs order, so a cell's s attribute indexes this list directly. A
                // format id defined in numFmt overrides the built-in ranges.
                m_dateStyles << (customDate.contains(id) ? customDate.value(id) : builtinDateFormat(id));
            }
        } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return true;
}

bool XlsxReader::open(const QString &path, int sheet, QString *error)
{
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        *error = QStringLiteral("无法打开 Excel 工作簿 %1：%2").arg(path, QString::fromLocal8Bit(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return false;
    }
    QStringList targets;
    // The order matters because the sheet's cells are decoded with the shared strings and styles
    // these calls fill.
    if (!readWorkbook(&targets) || !readSharedStrings() || !readStyles()) {
        *error = m_error;
        return false;
    }
    if (sheet < 0 || sheet >= targets.size()) {
        *error = QStringLiteral("工作簿中没有第 %1 个工作表（共 %2 个）").arg(sheet + 1).arg(targets.size());
        return false;
    }
    m_sheetName = m_sheetNames.at(sheet);
    const QByteArray name = targets.at(sheet).toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(m_zip, name.constData(), 0, &st) != 0 || !(m_sheet = zip_fopen(m_zip, name.constData(), 0))) {
        *error = QStringLiteral("工作表“%1”无法读取").arg(m_sheetName);
        return false;
    }
    // A size of 0 when unknown makes permille() report 0 throughout.
    m_sheetSize = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
    return true;
}

bool XlsxReader::fill()
{
    if (!m_sheet)
        return false;
    // Reads at most 256 KiB of uncompressed XML per call, so memory stays bounded whatever the
    // sheet's size.
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    const zip_int64_t got = zip_fread(m_sheet, chunk.data(), zip_uint64_t(chunk.size()));
    if (got <= 0) {
        if (got < 0)
            m_error = QStringLiteral("工作表“%1”已损坏").arg(m_sheetName);
        // At the end, or on an error, the entry is closed and cleared, so every later call returns
        // false at once.
        zip_fclose(m_sheet);
        m_sheet = nullptr;
        return false;
    }
    m_sheetRead += got;
    chunk.truncate(qsizetype(got));
    m_xml.addData(chunk);
    return true;
}

QString XlsxReader::cellText(const QString &type, int style, const QString &value) const
{
    if (type == QLatin1String("s")) {
        const int i = value.toInt();
        // An index outside the shared table yields an empty cell.
        return i >= 0 && i < m_shared.size() ? m_shared.at(i) : QString();
    }
    if (type == QLatin1String("b"))
        return value == QLatin1String("1") ? QStringLiteral("是") : QStringLiteral("否");
    if (type.isEmpty() || type == QLatin1String("n")) {
        if (value.isEmpty())
            return value;
        if (style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style)) {
            bool ok = false;
            const double serial = value.toDouble(&ok);
            if (ok) {
                // The serial's fractional time is dropped: 1.75 lands one day after the base. The
                // base depends on the workbook's 1904 flag.
                const QDate base = m_date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
                return base.addDays(qint64(serial)).toString(QStringLiteral("yyyy-MM-dd"));
            }
        }
        return numberText(value);
    }
    return value; // str, inlineStr, e
}

bool XlsxReader::next(QStringList *cells)
{
    cells->clear();
    bool inRow = false, any = false;
    int col = -1, style = -1;
    QString type, value;
    bool inValue = false, inInline = false;
    for (;;) {
        const QXmlStreamReader::TokenType t = m_xml.readNext();
        if (t == QXmlStreamReader::Invalid) {
            // Running out of data shows up as a premature end; feeding another chunk lets the same
            // reader resume where it stopped.
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && fill())
                continue;
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError && m_error.isEmpty())
                m_error = QStringLiteral("工作表“%1”无法读取：%2").arg(m_sheetName, m_xml.errorString());
            return false;
        }
        if (t == QXmlStreamReader::EndDocument)
            return false;
        if (t == QXmlStreamReader::StartElement) {
            const QStringView n = m_xml.name();
            if (n == QLatin1String("row")) {
                inRow = true;
                cells->clear();
                any = false;
                const qint64 r = m_xml.attributes().value(QLatin1String("r")).toLongLong();
                // A row without a valid r attribute takes the number after the previous row, blank
                // rows included.
                m_rowNumber = r > 0 ? r : m_lastRow + 1;
                m_lastRow = m_rowNumber;
            } else if (inRow && n == QLatin1String("c")) {
                const QXmlStreamAttributes a = m_xml.attributes();
                const int c = columnOf(a.value(QLatin1String("r")));
                // A cell without a reference goes at the next position of the row.
                col = c >= 0 ? c : int(cells->size());
                type = a.value(QLatin1String("t")).toString();
                style = a.hasAttribute(QLatin1String("s")) ? a.value(QLatin1String("s")).toInt() : -1;
                value.clear();
            } else if (inRow && n == QLatin1String("v")) {
                inValue = true;
            } else if (inRow && n == QLatin1String("is")) {
                inInline = true;
            } else if (inRow && inInline && n == QLatin1String("rPh")) {
                m_xml.skipCurrentElement();
            }
        } else if (t == QXmlStreamReader::Characters) {
            if (inValue || inInline)
                value += m_xml.text();
        } else if (t == QXmlStreamReader::EndElement) {
            const QStringView n = m_xml.name();
            if (n == QLatin1String("v")) {
                inValue = false;
            } else if (n == QLatin1String("is")) {
                inInline = false;
            } else if (inRow && n == QLatin1String("c")) {
                const QString text = cellText(type, style, value);
                // Cells beyond column 16383 are dropped; gaps before a cell are filled with empty
                // strings.
                if (col >= 0 && col < 16384) {
                    while (cells->size() <= col)
                        *cells << QString();
                    (*cells)[col] = text;
                    if (!text.trimmed().isEmpty())
                        any = true;
                }
            } else if (n == QLatin1String("row")) {
                inRow = false;
                // Rows whose cells are all blank are skipped, and the loop moves on to the next
                // row.
                if (any)
                    return true;
            }
        }
    }
}

int XlsxReader::permille() const
{
    // For example, 1,000,000 bytes read of a 4,000,000-byte sheet gives 250.
    return m_sheetSize > 0 ? int(qMin<qint64>(1000, m_sheetRead * 1000 / m_sheetSize)) : 0;
}

QString XlsxReader::description() const
{
    return QStringLiteral("Excel 工作表“%1”").arg(m_sheetName);
}
