/*
 * Collects likely duplicates during an import. add() compares each row's keys with the first
 * earlier row of the file holding the same key and queues them for resolve(), which looks them up
 * among the stored customers. store() writes the stored rows' keys into the index, and notices()
 * turns the matches gathered per line in m_flagged into messages. The index is caught up once, in
 * the constructor, before any row is compared.
 */
#include "ImportDuplicates.h"

#include <QMap>
#include <algorithm>

ImportDuplicates::ImportDuplicates(QSqlDatabase db)
    : m_db(db)
{
    DuplicateIndex::catchUp(m_db);
}

void ImportDuplicates::note(qint64 line, const QStringList &cells, const Match &match)
{
    // There is one Row per line. A second match with the same code and line only adds its reasons,
    // so a row sharing both name and number with one earlier row is listed once, as "名称相同、电话相同：…".
    Row &row = m_flagged[line];
    row.line = line;
    if (row.cells.isEmpty())
        row.cells = cells;
    for (Match &m : row.matches)
        if (m.code == match.code && m.line == match.line) {
            for (const QString &r : match.reasons)
                if (!m.reasons.contains(r))
                    m.reasons << r;
            return;
        }
    row.matches << match;
}

void ImportDuplicates::add(qint64 line, const QString &code, const QString &name, const QStringList &phones,
                           const QStringList &cells, bool stored)
{
    const QList<DuplicateIndex::Key> keys = DuplicateIndex::keysOf(code, name, phones);
    m_codes.insert(code);
    for (const DuplicateIndex::Key &k : keys) {
        const QString id = k.kind + QLatin1Char('\x1f') + k.value;
        const auto first = m_firstOfKey.constFind(id);
        // Each later row is matched with the first row holding the key, not with every earlier
        // one: if rows 2, 5 and 9 share one number, rows 5 and 9 each list row 2.
        if (first == m_firstOfKey.cend()) {
            m_firstOfKey.insert(id, First{line, code, name});
            continue;
        }
        const QString reason = k.kind == QLatin1String("N") ? DuplicateIndex::nameReason() : DuplicateIndex::phoneReason(k.value);
        note(line, cells, Match{first->code, first->name, first->line, {reason}});
    }
    if (!keys.isEmpty())
        m_pending << Pending{line, cells, keys};
    if (stored) {
        m_toStore << keys;
        m_storedCodes << code;
    }
}

void ImportDuplicates::resolve()
{
    if (m_pending.isEmpty())
        return;
    QList<DuplicateIndex::Key> keys;
    QList<int> rowOfKey;
    for (int r = 0; r < m_pending.size(); ++r)
        for (const DuplicateIndex::Key &k : std::as_const(m_pending.at(r).keys)) {
            keys << k;
            rowOfKey << r;
        }
    if (!m_holders)
        m_holders = std::make_unique<DuplicateIndex::Holders>(m_db);
    // find() returns indices into keys, which rowOfKey maps back to the pending row that supplied
    // them.
    for (const auto &[k, c] : m_holders->find(keys)) {
        // Rows of this file stored earlier are found by the comparison within the file.
        if (m_codes.contains(c.custId))
            continue;
        const Pending &p = m_pending.at(rowOfKey.at(k));
        note(p.line, p.cells, Match{c.custId, c.custName, 0, c.reasons});
    }
    m_pending.clear();
}

void ImportDuplicates::store()
{
    if (m_storedCodes.isEmpty())
        return;
    DuplicateIndex::storeKeys(m_db, m_toStore, m_storedCodes);
    m_toStore.clear();
    m_storedCodes.clear();
}

QList<ImportDuplicates::Notice> ImportDuplicates::notices() const
{
    QMap<qint64, Notice> byLine;
    for (const Row &row : m_flagged) {
        QList<Match> matches = row.matches;
        // Stored customers first, then the file's rows in their order.
        std::stable_sort(matches.begin(), matches.end(), [](const Match &a, const Match &b) {
            return a.line != b.line ? a.line < b.line : a.code < b.code;
        });
        QStringList parts;
        for (const Match &m : matches) {
            QString why = m.reasons.join(QStringLiteral("、"));
            if (m.line > 0)
                why = QStringLiteral("第 %1 行，%2").arg(m.line).arg(why);
            parts << QStringLiteral("%1 %2（%3）").arg(m.code, m.name, why);
        }
        byLine.insert(row.line, Notice{row.line, QStringLiteral("可能重复：") + parts.join(QStringLiteral("；")), row.cells});
    }
    return byLine.values();
}
