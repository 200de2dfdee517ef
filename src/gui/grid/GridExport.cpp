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

constexpr int ProgressStep = 500;

bool isText(const Cell &cell)
{
    return cell.value.typeId() != QMetaType::Double && cell.value.typeId() != QMetaType::QDate;
}

bool report(const Progress &progress, int done)
{
    return !progress || progress(done);
}

// Decimals shown in a number's text fix its cell format, so the sheet shows what the grid shows.
QByteArray numberFormat(const QString &text)
{
    // A share shown as "12.50%" is written as the fraction 0.125 with a percent format.
    if (text.endsWith(QLatin1Char('%'))) {
        const int dot = text.indexOf(QLatin1Char('.'));
        return dot < 0 ? QByteArrayLiteral("0%") : QByteArrayLiteral("0.") + QByteArray(text.size() - dot - 2, '0') + '%';
    }
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QByteArrayLiteral("0");
    return QByteArrayLiteral("0.") + QByteArray(text.size() - dot - 1, '0');
}

} // namespace

Format formatForPath(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? Format::Csv
                                                                                            : Format::Xlsx;
}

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
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

Result writeCsv(const QString &path, const QStringList &captions, int rowCount, const RowProvider &rows,
                const Progress &progress, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return Result::Failed;
    }
    auto line = [&file](const QStringList &fields) {
        file.write(fields.join(QLatin1Char(',')).toUtf8());
        file.write("\r\n");
    };
    file.write("\xEF\xBB\xBF");
    QStringList header;
    for (const QString &c : captions)
        header << csvField({c, c});
    line(header);
    for (int r = 0; r < rowCount; ++r) {
        if (r % ProgressStep == 0 && !report(progress, r)) {
            file.cancelWriting();
            return Result::Cancelled;
        }
        QStringList fields;
        for (const Cell &cell : rows(r))
            fields << csvField(cell);
        line(fields);
    }
    report(progress, rowCount);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return Result::Failed;
    }
    return Result::Written;
}

Result writeXlsx(const QString &path, const QStringList &captions, int rowCount, const RowProvider &rows,
                 const Progress &progress, QString *error)
{
    // Written beside the target and renamed at the end, so a cancelled or failed export leaves
    // an existing file untouched.
    QString tempPath;
    {
        QTemporaryFile probe(QFileInfo(path).absoluteDir().filePath(QStringLiteral(".export-XXXXXX.xlsx")));
        if (!probe.open()) {
            if (error)
                *error = probe.errorString();
            return Result::Failed;
        }
        tempPath = probe.fileName();
    }
    lxw_workbook *book = workbook_new(QFile::encodeName(tempPath).constData());
    if (!book) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(path);
        return Result::Failed;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    QHash<QByteArray, lxw_format *> numberFormats;

    for (int c = 0; c < captions.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), captions[c].toUtf8().constData(), bold);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qBound(10, int(captions[c].size()) * 2 + 4, 40), nullptr);
    }
    Result result = Result::Written;
    for (int r = 0; r < rowCount && result == Result::Written; ++r) {
        if (r % ProgressStep == 0 && !report(progress, r)) {
            result = Result::Cancelled;
            break;
        }
        const QList<Cell> cells = rows(r);
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < cells.size(); ++c) {
            const Cell &cell = cells[c];
            const lxw_col_t col = lxw_col_t(c);
            if (cell.value.typeId() == QMetaType::Double) {
                const QByteArray key = numberFormat(cell.text);
                lxw_format *&fmt = numberFormats[key];
                if (!fmt) {
                    fmt = workbook_add_format(book);
                    format_set_num_format(fmt, key.constData());
                }
                worksheet_write_number(sheet, row, col, cell.value.toDouble(), fmt);
            } else if (cell.value.typeId() == QMetaType::QDate && cell.value.toDate().isValid()) {
                const QDate d = cell.value.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
                worksheet_write_datetime(sheet, row, col, &dt, dateFormat);
            } else if (!cell.text.isEmpty()) {
                // A NUL would end the C string and cut the cell; other control characters are
                // not allowed in the sheet's XML. Line breaks and tabs stay.
                worksheet_write_string(sheet, row, col, InputText::cleanMemo(cell.text).toUtf8().constData(), nullptr);
            }
        }
    }
    if (result == Result::Written)
        report(progress, rowCount);
    const lxw_error closed = workbook_close(book);
    if (result == Result::Cancelled) {
        QFile::remove(tempPath);
        return result;
    }
    if (closed != LXW_NO_ERROR) {
        QFile::remove(tempPath);
        if (error)
            *error = QString::fromUtf8(lxw_strerror(closed));
        return Result::Failed;
    }
    QFile::remove(path);
    if (!QFile::rename(tempPath, path)) {
        QFile::remove(tempPath);
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return Result::Failed;
    }
    return Result::Written;
}

Result write(const QString &path, const QStringList &captions, int rowCount, const RowProvider &rows,
             const Progress &progress, QString *error)
{
    return formatForPath(path) == Format::Csv ? writeCsv(path, captions, rowCount, rows, progress, error)
                                              : writeXlsx(path, captions, rowCount, rows, progress, error);
}

} // namespace GridExport
