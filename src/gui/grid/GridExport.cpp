/*
 * Writes grid rows to CSV or XLSX through one Sink interface. CsvSink streams UTF-8 bytes into a
 * QSaveFile. XlsxSink builds a workbook with libxlsxwriter in a temporary file beside the target,
 * then renames it over the target on commit. A sink is opened with the header captions, fed cells
 * with add() or addText(), given endRow() after each row, and finished by commit() or cancel().
 * writeRows runs that sequence for the one-shot write functions and polls a progress callback that
 * can cancel; Sink::open hands the same sinks to callers that push rows themselves.
 */
#include "GridExport.h"
#include "text/InputText.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <xlsxwriter.h>

namespace GridExport {

namespace {

// Progress is reported, and a cancel checked, only at rows 0, 500, 1000 and so on, so a cancel
// takes effect at the next multiple of 500.
constexpr int ProgressStep = 500;

// Anything that is neither a number nor a date counts as text, and only text gets the leading
// apostrophe in csvField; a negative number such as -3 is written as it is.
bool isText(const Cell &cell)
{
    return cell.value.typeId() != QMetaType::Double && cell.value.typeId() != QMetaType::QDate;
}

// With no callback the export always goes on; otherwise the callback's false means cancel.
bool report(const Progress &progress, int done)
{
    return !progress || progress(done);
}

// Decimals shown in a number's text fix its cell format, so the sheet shows what the grid shows.
QByteArray numberFormat(const QString &text)
{
    // A share shown as "12.50%" is written as the fraction 0.125 with a percent format.
    if (text.endsWith(QLatin1Char('%'))) {
        // Zeros after the dot are counted without the trailing '%': "12.50%" has its dot at 2 and
        // size 6, giving 6 - 2 - 2 = 2 zeros and "0.00%"; "15%" has no dot and gives "0%".
        const int dot = text.indexOf(QLatin1Char('.'));
        return dot < 0 ? QByteArrayLiteral("0%") : QByteArrayLiteral("0.") + QByteArray(text.size() - dot - 2, '0') + '%';
    }
    // Plain numbers: "3.14" has its dot at 1 and size 4, so 4 - 1 - 1 = 2 zeros and "0.00"; "42"
    // gives "0".
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QByteArrayLiteral("0");
    return QByteArrayLiteral("0.") + QByteArray(text.size() - dot - 1, '0');
}

} // namespace

Format formatForPath(const QString &path)
{
    // Only the suffix decides, case-insensitively: "report.CSV" gives Csv, while "data.txt" or a
    // name with no suffix gives Xlsx.
    return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? Format::Csv
                                                                                            : Format::Xlsx;
}

// The guard comes before quoting, so the apostrophe lands inside the quotes: the text -5,3 becomes
// '-5,3 and is then wrapped in double quotes because of its comma.
QString csvField(const Cell &cell)
{
    QString text = cell.text;
    if (isText(cell) && !text.isEmpty()) {
        const QChar c = text.at(0);
        if (c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@') ||
            c == QLatin1Char('\t') || c == QLatin1Char('\r'))
            text.prepend(QLatin1Char('\''));
    }
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r'))) {
        // Each embedded double quote is doubled before the whole field is wrapped, so a"b is
        // written as "a""b".
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

namespace {

// Rows gathered in memory up to this size before they go to the file.
constexpr qsizetype BufferBytes = 1 << 20;

// Rows gather in m_buffer and go to the QSaveFile only once it passes BufferBytes, so memory stays
// near one megabyte however many rows are written; the target is replaced only by commit().
class CsvSink final : public Sink
{
public:
    explicit CsvSink(const QString &path) : m_file(path) {}

    bool open(const QStringList &captions, QString *error)
    {
        if (!m_file.open(QIODevice::WriteOnly)) {
            if (error)
                *error = m_file.errorString();
            return false;
        }
        // Room for a full buffer plus 64 KB of slack for the row that pushes it over, since endRow
        // checks the size only after a whole row.
        m_buffer.reserve(BufferBytes + 64 * 1024);
        // UTF-8 byte order mark, so spreadsheet programs read the file as UTF-8.
        m_buffer.append("\xEF\xBB\xBF");
        // Captions go through add as text cells, so a caption starting with '=' or '-' is guarded
        // like any other text.
        for (const QString &c : captions)
            add({c, c});
        endRow();
        return true;
    }
    void add(const Cell &cell) override
    {
        // Produces exactly what csvField returns, converted to UTF-8 cell by cell.
        separate();
        m_buffer.append(csvField(cell).toUtf8());
    }
    // csvField() of a text cell, on its UTF-8 bytes: the characters it looks at are all ASCII.
    void addText(QByteArrayView text) override
    {
        separate();
        const qsizetype n = text.size();
        const char *p = text.data();
        bool guard = false;
        if (n > 0) {
            const char c = p[0];
            guard = c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
        }
        bool quote = false;
        // One scan decides quoting; it stops at the first comma, double quote, LF or CR.
        for (qsizetype i = 0; i < n && !quote; ++i) {
            const char c = p[i];
            quote = c == ',' || c == '"' || c == '\n' || c == '\r';
        }
        if (!quote) {
            if (guard)
                m_buffer.append('\'');
            m_buffer.append(p, n);
            return;
        }
        // Quoted form: opening quote, then the guard apostrophe if any, then the text with every
        // '"' written twice, then the closing quote.
        m_buffer.append('"');
        if (guard)
            m_buffer.append('\'');
        qsizetype from = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] != '"')
                continue;
            // Copies the run up to and including this quote, adds the second quote, and moves from
            // past it.
            m_buffer.append(p + from, i - from + 1);
            m_buffer.append('"');
            from = i + 1;
        }
        m_buffer.append(p + from, n - from);
        m_buffer.append('"');
    }
    void endRow() override
    {
        // Rows end in CRLF, and the size check sits here so the buffer is only written out at row
        // boundaries.
        m_buffer.append("\r\n", 2);
        m_first = true;
        if (m_buffer.size() >= BufferBytes)
            flush();
    }
    bool commit(QString *error) override
    {
        // Buffered rows must reach the file before commit puts it in place of the target.
        flush();
        if (!m_file.commit()) {
            if (error)
                *error = m_file.errorString();
            return false;
        }
        return true;
    }
    // QSaveFile drops its temporary file, leaving any existing target as it was.
    void cancel() override { m_file.cancelWriting(); }

private:
    // A comma goes before every cell but the first of a row; endRow sets m_first back.
    void separate()
    {
        if (!m_first)
            m_buffer.append(',');
        m_first = false;
    }
    void flush()
    {
        if (!m_buffer.isEmpty())
            m_file.write(m_buffer); // a failed write fails the commit
        // resize(0) empties the buffer while keeping its reserved capacity for the next rows.
        m_buffer.resize(0);
    }
    QSaveFile m_file;
    QByteArray m_buffer;
    bool m_first = true;
};

// m_book is non-null from a successful open until commit or cancel; the destructor cancels if
// neither ran, so an abandoned sink leaves no temporary file behind.
class XlsxSink final : public Sink
{
public:
    explicit XlsxSink(const QString &path) : m_path(path) {}
    ~XlsxSink() override
    {
        if (m_book)
            cancel();
    }

    // Written beside the target and renamed at the end, so a cancelled or failed export leaves
    // an existing file untouched.
    bool open(const QStringList &captions, bool large, QString *error)
    {
        {
            // The probe only reserves a unique name in the target's directory and checks that a
            // file can be made there; QTemporaryFile removes its file when it leaves this scope,
            // and the library then creates the workbook at that path.
            QTemporaryFile probe(QFileInfo(m_path).absoluteDir().filePath(QStringLiteral(".export-XXXXXX.xlsx")));
            if (!probe.open()) {
                if (error)
                    *error = probe.errorString();
                return false;
            }
            m_tempPath = probe.fileName();
        }
        // Row by row: the library keeps one row in memory and its texts inline in the sheet.
        lxw_workbook_options options{};
        options.constant_memory = large ? LXW_TRUE : LXW_FALSE;
        m_book = workbook_new_opt(QFile::encodeName(m_tempPath).constData(), &options);
        if (!m_book) {
            if (error)
                *error = QStringLiteral("cannot create %1").arg(m_path);
            return false;
        }
        // One unnamed worksheet; the bold header format and the shared date format are made once
        // per workbook.
        m_sheet = workbook_add_worksheet(m_book, nullptr);
        lxw_format *bold = workbook_add_format(m_book);
        format_set_bold(bold);
        m_dateFormat = workbook_add_format(m_book);
        format_set_num_format(m_dateFormat, "yyyy-mm-dd");
        for (int c = 0; c < captions.size(); ++c) {
            worksheet_write_string(m_sheet, 0, lxw_col_t(c), captions[c].toUtf8().constData(), bold);
            // Width comes from caption length, clamped to 10..40: "Name" gives 4 * 2 + 4 = 12, and
            // a 20-character caption gives 44, which is cut to 40.
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), qBound(10, int(captions[c].size()) * 2 + 4, 40),
                                 nullptr);
        }
        // Data starts under the header, which is row 0.
        m_row = 1;
        return true;
    }
    void add(const Cell &cell) override
    {
        // The column advances even for a cell left blank, so later cells keep their place.
        const lxw_col_t col = lxw_col_t(m_col++);
        if (cell.value.typeId() == QMetaType::Double) {
            // Each distinct format string becomes one library format, cached by its key: "1.50"
            // and "2.25" share the "0.00" format.
            const QByteArray key = numberFormat(cell.text);
            lxw_format *&fmt = m_numberFormats[key];
            if (!fmt) {
                fmt = workbook_add_format(m_book);
                format_set_num_format(fmt, key.constData());
            }
            worksheet_write_number(m_sheet, m_row, col, cell.value.toDouble(), fmt);
        } else if (cell.value.typeId() == QMetaType::QDate && cell.value.toDate().isValid()) {
            // An invalid QDate skips this branch and falls through to the text branch.
            const QDate d = cell.value.toDate();
            // Date only; the time part stays at midnight.
            lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
            worksheet_write_datetime(m_sheet, m_row, col, &dt, m_dateFormat);
        } else if (!cell.text.isEmpty()) {
            // A NUL would end the C string and cut the cell; other control characters are
            // not allowed in the sheet's XML. Line breaks and tabs stay.
            worksheet_write_string(m_sheet, m_row, col, InputText::cleanMemo(cell.text).toUtf8().constData(), nullptr);
        }
    }
    void addText(QByteArrayView text) override
    {
        // Decoded back to a QString so it takes the same path as add.
        const QString s = QString::fromUtf8(text);
        add({s, s});
    }
    void endRow() override
    {
        // Only the counters move: next row index, and the column starts again at 0.
        ++m_row;
        m_col = 0;
    }
    bool commit(QString *error) override
    {
        // The book is freed whatever the result, so m_book is cleared before any failure returns.
        const lxw_error closed = workbook_close(m_book);
        m_book = nullptr;
        if (closed != LXW_NO_ERROR) {
            QFile::remove(m_tempPath);
            if (error)
                *error = QString::fromUtf8(lxw_strerror(closed));
            return false;
        }
        // The old target is removed first because QFile::rename does not overwrite an existing
        // file.
        QFile::remove(m_path);
        if (!QFile::rename(m_tempPath, m_path)) {
            QFile::remove(m_tempPath);
            if (error)
                *error = QStringLiteral("cannot write %1").arg(m_path);
            return false;
        }
        return true;
    }
    void cancel() override
    {
        // Closing still writes the temporary file, which is then deleted.
        if (m_book)
            workbook_close(m_book);
        m_book = nullptr;
        QFile::remove(m_tempPath);
    }

private:
    QString m_path;
    QString m_tempPath;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_dateFormat = nullptr;
    QHash<QByteArray, lxw_format *> m_numberFormats;
    lxw_row_t m_row = 0;
    int m_col = 0;
};

// Calls rows(r) once per row, in order. A cancel at a progress check discards the partial file and
// returns Cancelled; otherwise commit decides between Written and Failed. A null sink fails at
// once, and a rowCount of 0 writes only the header.
Result writeRows(std::unique_ptr<Sink> sink, int rowCount, const RowProvider &rows, const Progress &progress,
                 QString *error)
{
    if (!sink)
        return Result::Failed;
    for (int r = 0; r < rowCount; ++r) {
        if (r % ProgressStep == 0 && !report(progress, r)) {
            sink->cancel();
            return Result::Cancelled;
        }
        for (const Cell &cell : rows(r))
            sink->add(cell);
        sink->endRow();
    }
    // The last report gives the full count; its answer is ignored because every row is already
    // written.
    report(progress, rowCount);
    return sink->commit(error) ? Result::Written : Result::Failed;
}

} // namespace

// Negative means no override, so largeRows falls back to its default.
static int g_largeRows = -1;

int Sink::largeRows()
{
    // The library holds every cell of a workbook it writes whole: some 10 MB at this size.
    return g_largeRows < 0 ? 10000 : g_largeRows;
}

void Sink::setLargeRows(int rows)
{
    g_largeRows = rows;
}

std::unique_ptr<Sink> Sink::open(const QString &path, const QStringList &captions, int rows, QString *error)
{
    // Only XLSX uses this: with the default of 10000, 10001 rows selects constant-memory writing
    // and 10000 rows does not.
    const bool large = rows > largeRows();
    if (formatForPath(path) == Format::Csv) {
        auto csv = std::make_unique<CsvSink>(path);
        if (!csv->open(captions, error))
            return nullptr;
        return csv;
    }
    auto xlsx = std::make_unique<XlsxSink>(path);
    if (!xlsx->open(captions, large, error))
        return nullptr;
    return xlsx;
}

Result writeCsv(const QString &path, const QStringList &captions, int rowCount, const RowProvider &rows,
                const Progress &progress, QString *error)
{
    auto sink = std::make_unique<CsvSink>(path);
    if (!sink->open(captions, error))
        return Result::Failed;
    return writeRows(std::move(sink), rowCount, rows, progress, error);
}

Result writeXlsx(const QString &path, const QStringList &captions, int rowCount, const RowProvider &rows,
                 const Progress &progress, QString *error)
{
    auto sink = std::make_unique<XlsxSink>(path);
    // This one-shot path always keeps the whole workbook in memory, unlike Sink::open for large
    // row counts.
    if (!sink->open(captions, false, error))
        return Result::Failed;
    return writeRows(std::move(sink), rowCount, rows, progress, error);
}

Result write(const QString &path, const QStringList &captions, int rowCount, const RowProvider &rows,
             const Progress &progress, QString *error)
{
    // The choice rests on the suffix alone, as in formatForPath.
    return formatForPath(path) == Format::Csv ? writeCsv(path, captions, rowCount, rows, progress, error)
                                              : writeXlsx(path, captions, rowCount, rows, progress, error);
}

} // namespace GridExport
