#pragma once
#include <QByteArray>
#include <QString>
#include "core/files/sheetindex.h"
#include <memory>

// Reader of the single-sheet BIFF2 stream that XlsBegin … XlsEnd write (the program's own
// .xls exports, which the Excel 97 reader does not take): integer, number, label and
// Boolean/error cells. Labels are GBK unless a code-page record says otherwise. The stream
// is indexed when it is parsed and a cell is decoded when it is asked for.
class XlsBiff2Sheet
{
public:
    XlsBiff2Sheet();
    ~XlsBiff2Sheet();

    // True when the bytes start with a BIFF2 BOF record.
    static bool looksLikeBiff2(const QByteArray &head);

    // False when the stream is cut short or a record is malformed.
    bool parse(const QByteArray &bytes);
    int rowCount() const { return m_index.rowCount(); }
    int columnCount() const { return m_index.columnCount(); }
    QString cellText(int row, int col) const;
    // The cells written, by row and column (a sheet may be sparse: walk these, not the grid).
    int cellCount() const { return int(m_index.cells().size()); }
    QString cellAt(int i, int *row, int *col) const;

private:
    struct Cell {
        quint16 row, col;
        qint32 offset;   // of the record's data
        quint16 type;
    };
    QString textOf(const Cell &c) const;
    class Decoder;
    QByteArray m_bytes;
    SheetIndex<Cell> m_index;
    std::unique_ptr<Decoder> m_decoder;
};
