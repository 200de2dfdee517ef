#pragma once
#include <QString>
#include <QStringList>
#include <memory>

// A file of rows to import, read one row at a time so that a large file never sits in memory as
// cells: CSV (UTF-8 with or without BOM, UTF-16 with BOM, else GB18030; comma, semicolon or tab)
// and XLSX (one sheet). Cells come as the text a user sees; XLSX date cells as yyyy-MM-dd.
class TableReader
{
public:
    virtual ~TableReader() = default;

    // The next row that holds any text; false at the end of the table or on an error (error()
    // then says what). Rows keep their empty cells; trailing ones may be missing.
    virtual bool next(QStringList *cells) = 0;
    // The 1-based line (CSV) or row number (XLSX) of the row next() returned last.
    virtual qint64 lineNumber() const = 0;
    // How far the reading has come, 0..1000.
    virtual int permille() const = 0;
    virtual QString error() const { return m_error; }
    // What the reader found out about the file, for the window: "UTF-8, 逗号分隔" or "工作表 Sheet1".
    virtual QString description() const = 0;

    enum class Format { Unknown, Csv, Xlsx };
    static Format formatOf(const QString &path); // by content (ZIP signature), then by suffix
    // The names of the workbook's sheets in order; empty for a CSV file. False with *error when
    // the workbook cannot be read.
    static bool sheetNames(const QString &path, QStringList *names, QString *error);
    // Opens the file; sheet is the 0-based sheet of a workbook (ignored for CSV). Null with *error
    // when the file cannot be opened or read.
    static std::unique_ptr<TableReader> open(const QString &path, int sheet, QString *error);

protected:
    QString m_error;
};
