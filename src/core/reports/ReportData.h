#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QAbstractItemModel;
class QSqlQuery;

// The rows a report prints: column names, optional captions and values, frozen at the moment the
// print command runs. Rows keep the order they came in (the list's order and filter). Column
// names are looked up without regard to case, as everywhere in the database.
class ReportData
{
public:
    // A model may name its columns through this header role; otherwise the header's display
    // text is taken as the column name (what QSqlQueryModel shows by default).
    static constexpr int FieldNameRole = Qt::UserRole + 0x5f0;

    ReportData() = default;
    explicit ReportData(const QStringList &columns, const QStringList &captions = {});

    // Rows in model order, values from Qt::EditRole (raw values, not display texts).
    static ReportData fromModel(const QAbstractItemModel &model);
    // All remaining rows of an executed query. Values of columns that the schema knows (searched
    // in baseTable first) are converted to their type, so dates stored as text print as dates.
    static ReportData fromQuery(QSqlQuery &query, const QString &baseTable = {});
    // One row from a map (a master record, the company profile).
    static ReportData fromMap(const QVariantMap &row);

    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return int(m_rows.size()); }
    const QStringList &columns() const { return m_columns; }
    QString caption(int column) const;
    int columnIndex(const QString &name) const; // -1 when there is no such column
    bool hasColumn(const QString &name) const { return columnIndex(name) >= 0; }

    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &name) const;
    QVariantMap rowMap(int row) const;

    void appendRow(const QList<QVariant> &values); // padded or cut to the column count

    // Only the rows whose column equals the value (texts compared without surrounding blanks).
    ReportData filtered(const QString &column, const QVariant &value) const;

private:
    QStringList m_columns;
    QStringList m_captions;
    QHash<QString, int> m_index; // lower-case name -> column
    QList<QList<QVariant>> m_rows;
};
