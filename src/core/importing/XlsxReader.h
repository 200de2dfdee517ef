#pragma once
#include "TableReader.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QXmlStreamReader>

struct zip;
struct zip_file;

// One sheet of an Office Open XML workbook. libzip opens the container; Qt's XML stream reader
// reads the workbook, the shared strings, the cell styles (to know which numbers are dates) and
// then the sheet itself in chunks straight from the compressed entry, so the sheet's XML is
// never held whole.
class XlsxReader : public TableReader
{
public:
    XlsxReader() = default;
    ~XlsxReader() override;

    // Opens the workbook and the sheet (0-based); false with *error.
    bool open(const QString &path, int sheet, QString *error);
    QStringList sheetNames() const { return m_sheetNames; }

    bool next(QStringList *cells) override;
    qint64 lineNumber() const override { return m_rowNumber; }
    int permille() const override;
    QString description() const override;

private:
    bool readEntry(const QString &name, QByteArray *out, bool required);
    bool readWorkbook(QStringList *targets);
    bool readSharedStrings();
    bool readStyles();
    bool fill(); // feeds the next chunk of the sheet to the XML reader; false at its end
    QString cellText(const QString &type, int style, const QString &value) const;

    zip *m_zip = nullptr;
    zip_file *m_sheet = nullptr;
    qint64 m_sheetSize = 0;
    qint64 m_sheetRead = 0;
    QXmlStreamReader m_xml;
    QStringList m_sheetNames;
    QString m_sheetName;
    QStringList m_shared;
    QList<bool> m_dateStyles; // per cellXfs index
    bool m_date1904 = false;
    qint64 m_rowNumber = 0;
    qint64 m_lastRow = 0;
};
