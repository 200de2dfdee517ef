#pragma once
#include "ImportFields.h"

#include <QList>
#include <QString>
#include <QStringList>

// Which field each column of the file fills. Proposed from the header, changed by the user,
// remembered per file layout (the settings key is a hash of the kind and the normalised header),
// and readable from a mapping file of "表头=字段" lines for the command line.
class ImportMapping
{
public:
    ImportMapping() = default;
    ImportMapping(ImportFields::Kind kind, const QStringList &header);

    ImportFields::Kind kind() const { return m_kind; }
    const QStringList &header() const { return m_header; }
    int columnCount() const { return int(m_header.size()); }

    // Field index (into ImportFields::fields) of a file column; -1 = not imported.
    int fieldOf(int column) const { return column >= 0 && column < m_fieldOf.size() ? m_fieldOf.at(column) : -1; }
    // Sets the field of a column; a field is filled from one column only, so another column that
    // had it loses it.
    void setField(int column, int field);
    int columnOf(int field) const; // -1 when no column fills the field

    // The header's own proposal: each field from the first column whose caption names it.
    void propose();
    // The remembered mapping of this layout, when there is one; false otherwise (nothing changes).
    bool restore();
    void remember() const;
    QString layoutKey() const; // "Import/<kind>/<hash>"

    // "表头=字段" lines (UTF-8; '#' starts a comment; "表头=" leaves the column out) that change
    // the present mapping. Fields by column name or caption. False with *error naming the first
    // line it cannot use; nothing changes then.
    bool readFile(const QString &path, QString *error);
    QString toText() const; // the same format, for saving a mapping

    // Captions of the required fields that no column fills, in the editors' order.
    QStringList missingRequired() const;

private:
    ImportFields::Kind m_kind = ImportFields::Kind::Customers;
    QStringList m_header;
    QList<int> m_fieldOf;
};
