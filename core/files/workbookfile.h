#pragma once
#include "core/files/sheetindex.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>

class QIODevice;

// Limits on what one workbook may hold: above a workshop's longest list (a million rows of
// twenty columns), below what the reader's memory allows, so a crafted file is refused
// instead of filling memory or the stack. A sheet is streamed from its part, so its
// unpacked size is bounded only to keep a bomb short.
struct WorkbookLimits {
    qint64 fileBytes = qint64(512) << 20;   // the file on disk
    qint64 partBytes = qint64(512) << 20;   // the shared strings of an .xlsx, unpacked
    qint64 sheetBytes = qint64(4) << 30;    // the sheet of an .xlsx, unpacked
    int depth = 32;                         // runs nested inside a string item
    qsizetype sharedStrings = 25000000;
    qsizetype cells = 25000000;                   // cells with a text
    qsizetype textBytes = qsizetype(512) << 20;   // all cell texts together in UTF-8, shared ones expanded
};

// Which limit a workbook passed, and by how much, for the message that refuses it.
struct WorkbookExcess {
    enum class What : quint8 { None, FileBytes, PartBytes, SheetBytes, Depth, SharedStrings, Cells, TextBytes, Memory };
    What what = What::None;
    qint64 found = 0;   // what the file holds; 0 when reading stopped at the limit
    qint64 limit = 0;
    int rows = 0, columns = 0;   // the sheet's extent as far as it was read
};

// Where a reading puts its cells, in the order the file gives them (texts in UTF-8).
class CellSink
{
public:
    virtual ~CellSink() = default;
    // false from a sink that takes cells only by row and column, given one out of order;
    // the reading then starts again in memory and hands the sink the cells in order
    virtual bool put(int row, int col, QByteArrayView text) = 0;
    virtual void clear() = 0;
};

// The texts of a sheet's cells kept in memory, in one buffer (a string per cell would cost
// an allocation each), in any order; finish() sorts them.
class WorkbookCells : public CellSink
{
public:
    struct Cell {
        int row, col;
        quint32 at, size;   // in the buffer
    };
    bool put(int row, int col, QByteArrayView text) override;
    void clear() override;
    void reserve(qsizetype cells, qsizetype bytes);
    void finish() { m_index.finish(); }
    int rowCount() const { return m_index.rowCount(); }
    int columnCount() const { return m_index.columnCount(); }
    QString text(int row, int col) const;
    const QVector<Cell> &cells() const { return m_index.cells(); }
    QByteArrayView bytesOf(const Cell &c) const { return QByteArrayView(m_texts).sliced(c.at, c.size); }

private:
    QByteArray m_texts;
    SheetIndex<Cell> m_index;
};

// The first sheet of a workbook read in this process: what the workbook reader's child
// process runs (and the fuzz targets and the benchmark). Three kinds, told apart by their
// first bytes: .xls of Excel 97 and later (FreeXL), the program's own .xls exports (a bare
// BIFF2 stream) and .xlsx (minizip and Qt's XML stream reader, the parts streamed). Every
// cell is read at open, into cells() or into the sink given.
class WorkbookFile
{
public:
    enum class Kind { None, Excel97, OwnXls, Xlsx };
    enum class Failure { None, NotFound, CannotOpen, Unreadable, Encrypted, NoSheet, TooLarge };

    explicit WorkbookFile(const WorkbookLimits &limits = {});
    ~WorkbookFile();

    bool open(const QString &fileName);
    // The cells go to `sink` instead of cells().
    bool open(const QString &fileName, CellSink *sink);
    // The sheet of an .xlsx from its parts (the shared strings may be missing).
    bool openXlsxParts(QIODevice *sharedStrings, QIODevice *sheet);
    // The program's own BIFF2 stream from its bytes.
    bool openOwnXls(const QByteArray &bytes);

    Kind kind() const { return m_kind; }
    Failure failure() const { return m_failure; }
    // With TooLarge: which limit, and what the file holds against it.
    WorkbookExcess excess() const { return m_excess; }
    const WorkbookLimits &limits() const { return m_limits; }
    // The sheet's size as its reader reports it (an Excel 97 sheet's dimensions may hold
    // empty rows and columns at its end).
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    const WorkbookCells &cells() const { return m_cells; }

    class SharedStrings;

private:
    bool openFile(const QString &fileName);
    bool openExcel97(const QString &fileName);
    bool openXlsx(const QString &fileName);
    bool readSharedStrings(QIODevice *part, SharedStrings *shared);
    bool readSheet(QIODevice *part, const SharedStrings &shared);
    // false: stop reading (the sink wants the cells in order)
    bool put(int row, int col, QByteArrayView text);
    void start(CellSink *sink);
    bool fail(Failure f);
    bool tooLarge(WorkbookExcess::What what, qint64 found, qint64 limit);
    bool done(Kind kind, int rows, int columns);   // -1: the cells' extent

    WorkbookLimits m_limits;
    WorkbookCells m_cells;
    CellSink *m_sink = &m_cells;
    Kind m_kind = Kind::None;
    Failure m_failure = Failure::None;
    WorkbookExcess m_excess;
    int m_rowCount = 0;
    int m_columnCount = 0;
    // what the sheet held as it was read: counted on past a limit, for the message
    qint64 m_seenCells = 0, m_seenBytes = 0;
    int m_lastRow = -1, m_lastCol = -1;
    WorkbookExcess::What m_over = WorkbookExcess::What::None;
    bool m_outOfOrder = false;
};

// The sheet as the reader's child process hands it to the program, written as it is read:
// a header ("QMWB", the failure, the kind, the limit passed, rows, columns, the cell count,
// the rows indexed, the texts' bytes, where the row index starts); then a block for each row
// with cells (their count and form, then each cell's column and the end of its text, in 32 or
// 16 bits or, for cells side by side, the first column and the ends, then the row's texts in
// UTF-8); then the index (each row's block, 0 for an empty row) and "END.". All
// little-endian; the program checks every field against the limits and reads the cells in
// place. A failure is the header and "END." only, with the limit passed, what the file held
// and the limit in place of the counts.
namespace WorkbookFrame {
inline constexpr qsizetype HeaderBytes = 32;

// Writes the frame as cells come, row by row; only the row being read is kept.
class Writer : public CellSink
{
public:
    // into a byte array
    explicit Writer(QByteArray *out);
    // into the memory file `fd` the program made `capacity` bytes long, mapped a window at a time
    Writer(int fd, qsizetype capacity);
    ~Writer() override;
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    bool put(int row, int col, QByteArrayView text) override;
    void clear() override;
    // The frame's end for the file as it was read; its size in bytes, -1 when it did not fit.
    qsizetype finish(const WorkbookFile &file);
    qsizetype finishFailure(WorkbookFile::Failure failure, const WorkbookExcess &excess = {});

private:
    struct RowCell {
        quint32 col, end;
    };
    bool flushRow();
    bool append(const char *p, qsizetype n);
    bool writeAt(qsizetype at, const char *p, qsizetype n);
    bool mapWindow(qsizetype at);
    qsizetype end(const QByteArray &header);

    QByteArray *m_bytes = nullptr;
    int m_fd = -1;
    qsizetype m_capacity = 0;
    char *m_window = nullptr;
    qsizetype m_windowAt = 0, m_windowSize = 0;
    qsizetype m_pos = HeaderBytes;
    bool m_full = false;
    int m_row = -1;
    QVector<RowCell> m_rowCells;
    QByteArray m_rowTexts;
    QVector<quint32> m_index;
    qint64 m_cells = 0, m_textBytes = 0;
};

QByteArray encode(const WorkbookFile &file);
QByteArray encodeFailure(WorkbookFile::Failure failure, const WorkbookExcess &excess = {});

// A frame checked whole, its cells read in place from the bytes (which must outlive it).
class Sheet
{
public:
    // false when the bytes are not a whole frame within the limits
    bool open(QByteArrayView bytes, const WorkbookLimits &limits);
    WorkbookFile::Kind kind = WorkbookFile::Kind::None;
    WorkbookFile::Failure failure = WorkbookFile::Failure::Unreadable;
    WorkbookExcess excess;
    int rows = 0, columns = 0;
    qint64 cellCount = 0;
    QString text(int row, int col) const;

private:
    QByteArrayView m_bytes;
    qsizetype m_indexAt = 0;
    int m_indexRows = 0;
};

// What the child says once it wrote the frame into the program's memory file: "QMSH" and the
// frame's size in bytes.
inline constexpr qsizetype NoticeBytes = 8;
QByteArray sharedNotice(qsizetype frameBytes);
// The size a notice gives; -1 when `notice` is none.
qsizetype sharedFrameSize(const QByteArray &notice);
// The largest frame a sheet within `limits` makes.
qsizetype maxSize(const WorkbookLimits &limits);
}
