/*
 * Picks and opens the reader for an import file. The format is decided by the file's first bytes,
 * with the suffix used only when the file cannot be opened. A workbook goes to XlsxReader;
 * anything else goes to CsvReader.
 */
#include "TableReader.h"
#include "CsvReader.h"
#include "XlsxReader.h"

#include <QFile>
#include <QFileInfo>

TableReader::Format TableReader::formatOf(const QString &path)
{
    // Any readable file that does not start with the ZIP signature is treated as CSV, whatever its
    // suffix.
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        if (f.read(4) == QByteArray("PK\x03\x04", 4))
            return Format::Xlsx;
        return Format::Csv;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return Format::Xlsx;
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt") || suffix == QLatin1String("tsv"))
        return Format::Csv;
    return Format::Unknown;
}

bool TableReader::sheetNames(const QString &path, QStringList *names, QString *error)
{
    names->clear();
    // A CSV file has no sheets, so it succeeds with an empty list.
    if (formatOf(path) != Format::Xlsx)
        return true;
    XlsxReader x;
    // Opening sheet 0 reads the workbook directory, so a workbook with no sheets fails here.
    if (!x.open(path, 0, error))
        return false;
    *names = x.sheetNames();
    return true;
}

std::unique_ptr<TableReader> TableReader::open(const QString &path, int sheet, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("文件不存在：%1").arg(path);
        return nullptr;
    }
    QFile probe(path);
    // A file starting with these four bytes is refused with the .xls message before format
    // detection, which would otherwise send it to the CSV reader.
    if (probe.open(QIODevice::ReadOnly) && probe.read(4) == QByteArray("\xD0\xCF\x11\xE0", 4)) {
        *error = QStringLiteral("不支持旧的 Excel 格式（.xls）：请在 Excel 中另存为 .xlsx 或 CSV 文件再导入");
        return nullptr;
    }
    if (formatOf(path) == Format::Xlsx) {
        auto x = std::make_unique<XlsxReader>();
        if (!x->open(path, sheet, error))
            return nullptr;
        return x;
    }
    auto c = std::make_unique<CsvReader>();
    if (!c->load(path, error))
        return nullptr;
    return c;
}
