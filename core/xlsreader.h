#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>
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
    int rowCount() const { return int(m_rowStart.size()) - 1; }
    int columnCount() const { return m_columns; }
    QString cellText(int row, int col) const;

private:
    struct Cell {
        quint16 row, col;
        qint32 offset;   // of the record's data
        quint16 type;
    };
    class Decoder;
    QByteArray m_bytes;
    QVector<Cell> m_cells;        // by row, then column
    QVector<qint32> m_rowStart;   // first cell of each row; one more at the end
    int m_columns = 0;
    std::unique_ptr<Decoder> m_decoder;
};
