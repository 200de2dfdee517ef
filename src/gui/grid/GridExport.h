#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <QByteArrayView>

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

// A file written row by row as the rows are read, for lists too large to hold: the same file
// write() makes of the same cells. Cancelled or failed, it leaves no file and keeps an older
// one of that name.
class Sink
{
public:
    virtual ~Sink() = default;
    // By the path's suffix; null with error set when the file cannot be made. An XLSX of more
    // than largeRows() rows is written row by row (its texts inline in the sheet) instead of
    // being held whole until the end.
    static std::unique_ptr<Sink> open(const QString &path, const QStringList &captions, int rows,
                                      QString *error = nullptr);
    static int largeRows();
    static void setLargeRows(int rows); // for tests; negative: the default (10,000)
    virtual void add(const Cell &cell) = 0;      // the next cell of the row
    virtual void addText(QByteArrayView utf8) = 0; // a text cell shown as it is: add({text, text})
    virtual void endRow() = 0;
    virtual bool commit(QString *error) = 0;     // false: failed, nothing left
    virtual void cancel() = 0;                   // nothing left
};

} // namespace GridExport
