/*
 * Copies the code and name columns of a RecordSet into plain string lists and serves the first
 * entries that match a filter as a flat list model. reload rebuilds the copies. It runs from
 * setSource and again on the watched set's reset, row-removal, posted and destroyed signals. scan
 * rebuilds only the match list and serves setFilter and setLimit. Every change is wrapped in a
 * single model reset. Entries index the copied lists and rows index the matches: indexOfCode
 * returns an entry, while codeOfRow takes a row.
 */
#include "LookupModel.h"

#include "db/DbError.h"

#include "db/RecordSet.h"

LookupModel::LookupModel(QObject *parent) : QAbstractListModel(parent) {}

void LookupModel::setSource(RecordSet *rs, const QString &codeField, const QString &nameField)
{
    m_rs = rs;
    m_codeField = codeField;
    m_nameField = nameField;
    m_watch.watch(rs, this, [this] { reload(); }, &QAbstractItemModel::modelReset, &QAbstractItemModel::rowsRemoved,
                  &RecordSet::posted, &QObject::destroyed);
    reload();
}

void LookupModel::setLimit(int limit)
{
    // Kept at least 1, so setLimit(0) still allows one match.
    m_limit = qMax(1, limit);
    beginResetModel();
    scan();
    endResetModel();
}

void LookupModel::reload()
{
    // Everything is cleared first, so a missing set leaves the model empty.
    beginResetModel();
    m_codes.clear();
    m_names.clear();
    m_folded.clear();
    m_byCode.clear();
    if (m_rs) {
        const int codeCol = m_rs->fieldIndex(m_codeField);
        const int nameCol = m_rs->fieldIndex(m_nameField);
        // An unknown code field gives n = 0, and the row loop below then adds nothing.
        const int n = codeCol >= 0 ? m_rs->recordCount() : 0;
        // A large set gives the two columns by one statement rather than window by window.
        QList<QList<QVariant>> columns;
        // On a DbError the failure is only logged: columns stays empty and the loop reads the set
        // row by row instead.
        if (m_rs->isWindowed() && codeCol >= 0 && !m_rs->isLookupField(codeCol)
            && (nameCol < 0 || !m_rs->isLookupField(nameCol))) {
            try {
                columns = m_rs->columnValues(nameCol >= 0 ? QStringList{m_codeField, m_nameField} : QStringList{m_codeField});
            } catch (const DbError &e) {
                qWarning("lookup list: %s", qPrintable(e.message()));
            }
        }
        m_codes.reserve(n);
        m_names.reserve(n);
        m_folded.reserve(n);
        const int rows = columns.isEmpty() ? n : int(columns.first().size());
        for (int r = 0; r < rows; ++r) {
            // A pending new row without its code yet is not something to pick.
            if (columns.isEmpty() && m_rs->state() == RecordSet::State::Insert && r == m_rs->currentRow())
                continue;
            // columns[1] exists only when a name field was requested; without a name field every
            // name is empty.
            const QString code = columns.isEmpty() ? m_rs->value(r, codeCol).toString() : columns[0][r].toString();
            const QString name = !columns.isEmpty() ? (columns.size() > 1 ? columns[1][r].toString() : QString())
                                 : nameCol >= 0   ? m_rs->value(r, nameCol).toString()
                                                  : QString();
            // A repeated code overwrites its hash entry, so indexOfCode returns the last entry
            // with that code.
            m_byCode.insert(code, int(m_codes.size()));
            m_codes << code;
            m_names << name;
            // For example, code "C01" and name "North" fold to "c01\nnorth": "01" and "nor" both
            // match, while a needle spanning the newline is refused by scan.
            m_folded << (code + QLatin1Char('\n') + name).toCaseFolded();
        }
    }
    scan();
    endResetModel();
}

void LookupModel::setFilter(const QString &text)
{
    beginResetModel();
    m_filter = text;
    scan();
    endResetModel();
}

void LookupModel::scan()
{
    m_matches.clear();
    const QString needle = m_filter.toCaseFolded();
    // Code and name are searched separately: text across the separator matches nothing.
    if (needle.contains(QLatin1Char('\n')))
        return;
    const bool all = needle.isEmpty();
    // Stops at m_limit hits, so matches come in entry order and number at most 200 by default.
    for (int i = 0; i < m_folded.size() && m_matches.size() < m_limit; ++i)
        if (all || m_folded.at(i).contains(needle))
            m_matches << i;
}

int LookupModel::indexOfCode(const QString &code) const
{
    return m_byCode.value(code, -1);
}

QString LookupModel::codeOfRow(int row) const
{
    // An out-of-range row gives an empty code.
    return row >= 0 && row < m_matches.size() ? m_codes.at(m_matches.at(row)) : QString();
}

int LookupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_matches.size());
}

QVariant LookupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_matches.size())
        return {};
    const int e = m_matches.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return m_codes.at(e) + QLatin1String("  ") + m_names.at(e);
    case Qt::EditRole:
    case NameRole:
        return m_names.at(e);
    case CodeRole:
        return m_codes.at(e);
    default:
        return {};
    }
}
