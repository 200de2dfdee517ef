#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// Writing a list as shown on screen to a CSV or XLSX file, independent of any widget: the
// caller gives the header captions and one row at a time.
namespace GridExport {

// One cell: value is a double for numbers, a QDate for dates and the text otherwise; text is
// the cell as displayed (what CSV writes and what fixes the number format in XLSX).
struct Cell {
    QVariant value;
    QString text;
};

using RowProvider = std::function<QList<Cell>(int row)>;
using Progress = std::function<bool(int rowsDone)>; // false cancels

enum class Format { Csv, Xlsx };
enum class Result { Written, Cancelled, Failed };

// .csv gives CSV, anything else XLSX.
Format formatForPath(const QString &path);

// CSV: UTF-8 with BOM, CRLF line ends, RFC 4180 quoting. A text cell that a spreadsheet would
// take for a formula (=, +, -, @, tab, CR) gets a leading apostrophe; numbers and dates never.
Result writeCsv(const QString &path, const QStringList &captions, int rowCount, const RowProvider &rows,
                const Progress &progress = {}, QString *error = nullptr);
// XLSX: one sheet, bold header row, numbers as numbers with the decimals shown, dates as dates;
// a number whose text ends in "%" is a fraction shown as a percentage.
Result writeXlsx(const QString &path, const QStringList &captions, int rowCount, const RowProvider &rows,
                 const Progress &progress = {}, QString *error = nullptr);
Result write(const QString &path, const QStringList &captions, int rowCount, const RowProvider &rows,
             const Progress &progress = {}, QString *error = nullptr);

// One CSV field, guarded and quoted as writeCsv writes it.
QString csvField(const Cell &cell);

} // namespace GridExport
