#pragma once
#include <QList>
#include <QVariant>
#include <vector>

// The stored values of a RecordSet, column by column. A column whose values repeat (codes,
// days, stamps, empty cells) keeps each distinct value once and a small number per row; other
// columns keep a value per row. Both give back the same QVariant a plain list would.
class RecordSetCells
{
public:
    struct Column {
        bool shared = false;     // values holds the distinct values, codes one per row
        QList<QVariant> values;  // per row, or the distinct values
        QList<quint32> codes;
    };

    RecordSetCells() = default;
    explicit RecordSetCells(std::vector<Column> columns, int rows) : m_columns(std::move(columns)), m_rows(rows) {}

    int columnCount() const { return int(m_columns.size()); }
    const Column &column(int c) const { return m_columns[size_t(c)]; }
    int rowCount() const { return m_rows; }

    const QVariant &ref(int row, int column) const
    {
        const Column &c = m_columns[size_t(column)];
        return c.shared ? c.values.at(c.codes.at(row)) : c.values.at(row);
    }
    QVariant at(int row, int column) const { return ref(row, column); }
    void set(int row, int column, const QVariant &value)
    {
        Column &c = m_columns[size_t(column)];
        if (!c.shared) {
            c.values[row] = value;
            return;
        }
        // An edited value joins the distinct ones; a few edits never make the column large.
        c.codes[row] = quint32(c.values.size());
        c.values.append(value);
    }
    // A row of empty values at the end (for a row about to be inserted).
    void appendRow()
    {
        for (Column &c : m_columns) {
            if (!c.shared) {
                c.values.append(QVariant());
                continue;
            }
            c.codes.append(quint32(c.values.size()));
            c.values.append(QVariant());
        }
        ++m_rows;
    }
    void removeRow(int row)
    {
        for (Column &c : m_columns) {
            if (c.shared)
                c.codes.remove(row);
            else
                c.values.remove(row);
        }
        --m_rows;
    }
    // No rows, and the number of columns rows will have.
    void reset(int columns)
    {
        m_columns.assign(size_t(qMax(columns, 0)), Column());
        m_rows = 0;
    }

private:
    std::vector<Column> m_columns;
    int m_rows = 0;
};
