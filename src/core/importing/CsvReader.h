#pragma once
#include "TableReader.h"

#include <QByteArray>

// Delimited text. The file is decoded as a whole (a 100,000-row file is a few tens of MB of
// text); rows are then split on demand, with quoted fields that may hold the delimiter, doubled
// quotes and line breaks.
class CsvReader : public TableReader
{
public:
    // Reads and decodes the file; false with *error when it cannot be read.
    bool load(const QString &path, QString *error);
    // The same from bytes already in memory (tests, the decoder's choice).
    void setData(const QByteArray &bytes);

    bool next(QStringList *cells) override;
    qint64 lineNumber() const override { return m_rowLine; }
    int permille() const override;
    QString description() const override;

    QString encoding() const { return m_encoding; } // "UTF-8", "UTF-16", "GB18030"
    QChar delimiter() const { return m_delimiter; }

    // The encoding chosen for bytes: a BOM decides; else UTF-8 when the bytes are valid UTF-8,
    // else GB18030 (which also reads GBK and GB2312).
    static QString detectEncoding(const QByteArray &bytes);
    // The delimiter of the first line outside quotes: the most frequent of ',', ';', tab;
    // ',' when none occurs.
    static QChar detectDelimiter(const QString &text);

private:
    QString m_text;
    qsizetype m_pos = 0;
    qint64 m_line = 1;    // line of m_pos
    qint64 m_rowLine = 0; // line where the last row began
    QString m_encoding;
    QChar m_delimiter = QLatin1Char(',');
};
