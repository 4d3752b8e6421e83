#pragma once
#include <QVector>
#include <algorithm>

// The cells of a sheet kept in one list by row and column, found by binary search: one
// allocation for the whole sheet instead of one per row or cell. `Cell` has `row` and `col`.
template <class Cell>
class SheetIndex
{
public:
    void reserve(qsizetype cells) { m_cells.reserve(cells); }
    void add(const Cell &c)
    {
        if (!m_cells.isEmpty()) {
            const Cell &last = m_cells.constLast();
            m_sorted = m_sorted && (last.row < c.row || (last.row == c.row && last.col < c.col));
        }
        m_cells.append(c);
        m_columns = qMax(m_columns, int(c.col) + 1);
    }
    // Cells known to be in order, each once (finishes the index).
    void assign(QVector<Cell> &&cells)
    {
        m_cells = std::move(cells);
        m_columns = 0;
        for (const Cell &c : std::as_const(m_cells))
            m_columns = qMax(m_columns, int(c.col) + 1);
        m_sorted = true;
        finish();
    }
    // After the last add: sorts when the cells came out of order (a later one for the same
    // cell wins, as in a spreadsheet program) and indexes the rows.
    void finish()
    {
        if (!m_sorted) {
            std::stable_sort(m_cells.begin(), m_cells.end(),
                             [](const Cell &a, const Cell &b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
            QVector<Cell> unique;
            for (const Cell &c : std::as_const(m_cells)) {
                if (!unique.isEmpty() && unique.constLast().row == c.row && unique.constLast().col == c.col)
                    unique.last() = c;
                else
                    unique.append(c);
            }
            m_cells = unique;
            m_sorted = true;
        }
        const int rows = m_cells.isEmpty() ? 0 : int(m_cells.constLast().row) + 1;
        m_rowStart.resize(rows + 1);
        qsizetype i = 0;
        for (int r = 0; r <= rows; ++r) {
            while (i < m_cells.size() && int(m_cells[i].row) < r)
                ++i;
            m_rowStart[r] = qint32(i);
        }
    }
    int rowCount() const { return int(m_rowStart.size()) - 1; }
    // Every cell, by row and column once finished.
    const QVector<Cell> &cells() const { return m_cells; }
    int columnCount() const { return m_columns; }
    // The cell at (row, col); nullptr for an empty one.
    const Cell *find(int row, int col) const
    {
        if (row < 0 || row >= rowCount() || col < 0 || col >= m_columns)
            return nullptr;
        const auto begin = m_cells.cbegin() + m_rowStart[row], end = m_cells.cbegin() + m_rowStart[row + 1];
        const auto it = std::lower_bound(begin, end, col, [](const Cell &c, int col) { return int(c.col) < col; });
        return it != end && int(it->col) == col ? &*it : nullptr;
    }

private:
    QVector<Cell> m_cells;
    QVector<qint32> m_rowStart{0};   // first cell of each row; one more at the end
    int m_columns = 0;
    bool m_sorted = true;
};
