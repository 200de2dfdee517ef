#pragma once
#include "ImportMapping.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

// The checks of one imported row: the editors' required fields in their order, reference lists
// by code or exact name, a contact's customer by code or exact name, lengths from the schema,
// dates in the forms the date input accepts, and the code against the stored rows and the rows
// of the file already accepted. Reads the lists and codes once when made (throws DbError).
class RowChecker
{
public:
    explicit RowChecker(const ImportMapping &mapping);

    // The table columns the values of check() fill, in order.
    const QStringList &columns() const { return m_columns; }
    // The row's values in the order of columns(), ready to bind, or the reason it is refused
    // ("字段：原因"); empty when it passes. A passing row's code counts as taken from then on.
    QString check(const QStringList &cells, qint64 line, QVariantList *values);

    // A further check of a row that passed the ones above (a likely duplicate, say): it gets the
    // row as column -> value and returns the refusal reason, or an empty string.
    using ExtraCheck = std::function<QString(const QVariantMap &row)>;
    void addCheck(ExtraCheck check) { m_extra << std::move(check); }

    // The customer code a passing row names (a contact's customer), for the record folders.
    QString customerOf(const QVariantList &values) const;

private:
    struct Lookup {
        QSet<QString> codes;
        QHash<QString, QString> codeOfName; // name -> code; empty code when the name is not unique
    };
    Lookup load(const QString &table, const QString &code, const QString &name) const;
    QString resolve(const Lookup &lookup, const QString &text, const QString &what, QString *code) const;

    ImportMapping m_mapping;
    QList<int> m_fieldIndex;  // per column of m_columns: index into the kind's fields
    QList<int> m_cellIndex;   // per column: the file column it is read from
    QStringList m_columns;
    QList<Lookup> m_lookups;
    QList<int> m_lookupIndex; // per column: into m_lookups, -1 for columns without one
    QSet<QString> m_storedCodes;
    QHash<QString, qint64> m_fileCodes; // code -> line of the file that took it
    int m_codeColumn = -1;
    int m_customerColumn = -1;
    QList<ExtraCheck> m_extra;
};
