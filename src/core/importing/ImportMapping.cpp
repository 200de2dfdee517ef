/*
 * Keeps m_fieldOf parallel to the header, holding each file column's field index or -1 when the
 * column is not imported. propose fills it from the header captions. restore and remember read and
 * write one settings entry per header layout, storing each column's field column name or an empty
 * string. readFile applies overrides from a text file only once every line is usable. setField
 * keeps each field on at most one column, and columnOf and missingRequired read the mapping back.
 */
#include "ImportMapping.h"

#include "session/Settings.h"

#include <QCryptographicHash>
#include <QFile>

using namespace ImportFields;

ImportMapping::ImportMapping(Kind kind, const QStringList &header)
    : m_kind(kind)
    , m_header(header)
    , m_fieldOf(header.size(), -1)
{
}

void ImportMapping::setField(int column, int field)
{
    if (column < 0 || column >= m_fieldOf.size())
        return;
    // The field is first taken from whichever column held it. For example, with field 3 on column
    // 0, setField(2, 3) leaves column 0 at -1. A negative field skips this step and only unmaps
    // the column.
    if (field >= 0)
        for (int &f : m_fieldOf)
            if (f == field)
                f = -1;
    // An index past the end of the field list also leaves the column unmapped.
    m_fieldOf[column] = field < fields(m_kind).size() ? field : -1;
}

int ImportMapping::columnOf(int field) const
{
    return field < 0 ? -1 : int(m_fieldOf.indexOf(field));
}

void ImportMapping::propose()
{
    m_fieldOf.fill(-1);
    for (int c = 0; c < m_header.size(); ++c) {
        const int f = indexOf(m_kind, m_header.at(c));
        // The check on columnOf lets the first column win. If headers "客户名称" and "CustName" both
        // name field 0, only column 0 gets it.
        if (f >= 0 && columnOf(f) < 0)
            m_fieldOf[c] = f;
    }
}

QString ImportMapping::layoutKey() const
{
    QStringList parts{table(m_kind)};
    for (const QString &h : m_header)
        parts << normalizedHeader(h);
    // The 0x1F separator keeps the cells apart, so headers ["ab","c"] and ["a","bc"] hash
    // differently. Only the first 16 hex digits go into the key.
    const QByteArray hash = QCryptographicHash::hash(parts.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("Import/%1/%2").arg(m_kind == Kind::Customers ? QStringLiteral("customers") : QStringLiteral("contacts"),
                                              QString::fromLatin1(hash.left(16)));
}

bool ImportMapping::restore()
{
    const QStringList stored = Settings::value(layoutKey()).toStringList();
    // A stored list of a different length belongs to another layout, so the mapping is left
    // untouched.
    if (stored.size() != m_header.size())
        return false;
    m_fieldOf.fill(-1);
    for (int c = 0; c < stored.size(); ++c)
        if (!stored.at(c).isEmpty())
            setField(c, indexOf(m_kind, stored.at(c)));
    return true;
}

void ImportMapping::remember() const
{
    QStringList stored;
    for (int c = 0; c < m_header.size(); ++c)
        stored << (fieldOf(c) >= 0 ? fields(m_kind).at(fieldOf(c)).column : QString());
    Settings::setValue(layoutKey(), stored);
}

bool ImportMapping::readFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("无法读取对应关系文件 %1：%2").arg(path, f.errorString());
        return false;
    }
    QList<QPair<int, int>> overrides; // column, field
    int lineNo = 0;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        ++lineNo;
        line = line.trimmed();
        // A UTF-8 BOM can only precede the first line.
        if (lineNo == 1 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // This rejects both a line without '=' and one with an empty header, such as "=CustName".
        if (eq <= 0) {
            *error = QStringLiteral("对应关系文件第 %1 行应为“表头=字段”：%2").arg(lineNo).arg(line);
            return false;
        }
        const QString head = normalizedHeader(line.left(eq));
        const QString target = line.mid(eq + 1).trimmed();
        int column = -1;
        // When headers repeat, the first column whose normalised header matches is chosen.
        for (int c = 0; c < m_header.size() && column < 0; ++c)
            if (normalizedHeader(m_header.at(c)) == head)
                column = c;
        if (column < 0) {
            *error = QStringLiteral("对应关系文件第 %1 行：文件中没有表头为“%2”的列").arg(lineNo).arg(line.left(eq).trimmed());
            return false;
        }
        int field = -1;
        if (!target.isEmpty() && (field = indexOf(m_kind, target)) < 0) {
            *error = QStringLiteral("对应关系文件第 %1 行：没有名为“%2”的%3字段").arg(lineNo).arg(target, kindName(m_kind));
            return false;
        }
        overrides << qMakePair(column, field);
    }
    // Overrides are applied only after every line has been checked, so a failing line changes
    // nothing. A later line for the same column overrides an earlier one.
    for (const auto &[column, field] : overrides)
        setField(column, field);
    return true;
}

QString ImportMapping::toText() const
{
    QString out;
    for (int c = 0; c < m_header.size(); ++c)
        out += m_header.at(c) + QLatin1Char('=') + (fieldOf(c) >= 0 ? fields(m_kind).at(fieldOf(c)).column : QString())
             + QLatin1Char('\n');
    return out;
}

QStringList ImportMapping::missingRequired() const
{
    QStringList out;
    const QList<Field> &all = fields(m_kind);
    for (int f = 0; f < all.size(); ++f)
        if (!all.at(f).required.isEmpty() && columnOf(f) < 0)
            out << all.at(f).caption;
    return out;
}
