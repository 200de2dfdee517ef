#pragma once
#include "form/RecordSetWatch.h"
#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include "db/RecordSet.h"

// The rows of a large code/name list (all customers, all contacts) narrowed to the first
// matches of what the user typed. The texts are copied out of the RecordSet once (and again when
// it reloads or stores a change), so each keystroke is one plain scan without touching QVariants.
class LookupModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { CodeRole = Qt::UserRole + 1, NameRole };
    static constexpr int DefaultLimit = 200;

    explicit LookupModel(QObject *parent = nullptr);

    void setSource(RecordSet *rs, const QString &codeField, const QString &nameField);
    void setLimit(int limit);
    int limit() const { return m_limit; }

    // Rows whose code or name contains text, case-insensitive, taken literally ('%' and '_'
    // are plain characters). Empty text = the first rows.
    void setFilter(const QString &text);
    QString filter() const { return m_filter; }

    int entryCount() const { return int(m_codes.size()); }
    int indexOfCode(const QString &code) const; // entry, -1 when unknown
    QString codeAt(int entry) const { return m_codes.value(entry); }
    QString nameAt(int entry) const { return m_names.value(entry); }
    QString codeOfRow(int row) const;           // row of the filtered model

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void reload();
    void scan();

    QPointer<RecordSet> m_rs;
    QString m_codeField, m_nameField;
    QStringList m_codes, m_names;
    QStringList m_folded;        // case-folded "code\nname" per entry
    QHash<QString, int> m_byCode;
    QVector<int> m_matches;
    QString m_filter;
    int m_limit = DefaultLimit;
    RecordSetWatch m_watch;
};
