#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// An .xlsx workbook written with libxlsxwriter: the stand-in for filling and saving a
// workbook through a spreadsheet program. Rows and columns count from 0. A list is one
// streamed sheet; a laid-out document (a report page a sheet) opens unstreamed and adds
// sheets, framed and merged cells, sizes and pictures.
class XlsxBook
{
public:
    enum class Align { General, Left, Center, Right };
    struct Cell {
        bool frame = false;
        Align align = Align::General;
        QString numberFormat;   // "0.000" and the like; empty: general
    };

    XlsxBook() = default;
    ~XlsxBook();
    XlsxBook(const XlsxBook &) = delete;
    XlsxBook &operator=(const XlsxBook &) = delete;

    // false when the library cannot start a workbook. Streamed: rows go to disk as written,
    // in order, one sheet only.
    bool open(const QString &fileName, bool streamed = true);
    // Unstreamed books: a further sheet, which the writes go to from then on.
    bool addSheet(const QString &name);
    void writeString(int row, int col, const QString &text);
    void writeNumber(int row, int col, double value);
    void writeString(int row, int col, const QString &text, const Cell &cell);
    void writeNumber(int row, int col, double value, const Cell &cell);
    // Merges the range (unstreamed books); its first cell is then written as usual.
    void mergeRange(int firstRow, int firstCol, int lastRow, int lastCol, const Cell &cell);
    void setColumnWidth(int col, double characters);
    void setRowHeight(int row, double points);
    // A PNG placed at the cell's corner plus an offset in pixels, scaled.
    void insertPicture(int row, int col, const QByteArray &png, int xOffset, int yOffset, double xScale, double yScale);
    bool close();   // writes the file; false with errorString()
    QString errorString() const { return m_error; }

private:
    lxw_format *format(const Cell &cell);
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    bool m_streamed = true;
    QHash<QString, lxw_format *> m_formats;
    QList<QByteArray> m_pictures;   // the library reads them when the book is written
    QString m_error;
};
