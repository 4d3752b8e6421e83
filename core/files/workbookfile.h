#pragma once
#include "core/files/sheetindex.h"
#include <QString>
#include <QStringList>

class QIODevice;

// Limits on what one workbook may hold: far above any real sheet, far below the machine's
// memory, so a crafted file is refused instead of filling memory or the stack.
struct WorkbookLimits {
    qint64 fileBytes = qint64(256) << 20;   // the file on disk
    qint64 partBytes = qint64(256) << 20;   // one unpacked part of an .xlsx
    int depth = 32;                         // runs nested inside a string item
    qsizetype sharedStrings = 2000000;
    qsizetype cells = 2000000;
    qsizetype textChars = qsizetype(64) << 20;   // all cell texts together, shared ones expanded
};

// The texts of a sheet's cells, in one buffer (a string per cell would cost an allocation
// each), with the limits on their count and total size.
class WorkbookCells
{
public:
    struct Cell {
        int row, col;
        qsizetype at, size;   // in the buffer
    };
    explicit WorkbookCells(const WorkbookLimits &limits = {}) : m_limits(limits) {}
    // false past a limit; the cell is then not kept
    bool put(int row, int col, QStringView text);
    void reserve(qsizetype cells, qsizetype chars);
    void finish() { m_index.finish(); }
    int rowCount() const { return m_index.rowCount(); }
    int columnCount() const { return m_index.columnCount(); }
    QString text(int row, int col) const;
    const QVector<Cell> &cells() const { return m_index.cells(); }
    QStringView textOf(const Cell &c) const { return QStringView(m_texts).mid(c.at, c.size); }
    // Every text the cells point into, for handing the sheet over whole.
    QStringView pool() const { return m_texts; }
    // Takes cells already in order, each once, pointing inside `pool` (checked by the caller).
    void adopt(QVector<Cell> &&cells, QString &&pool);

private:
    WorkbookLimits m_limits;
    QString m_texts;
    SheetIndex<Cell> m_index;
    qsizetype m_count = 0;
};

// The first sheet of a workbook read in this process: what the workbook reader's child
// process runs (and the fuzz targets and the benchmark). Three kinds, told apart by their
// first bytes: .xls of Excel 97 and later (FreeXL), the program's own .xls exports (a bare
// BIFF2 stream) and .xlsx (minizip and Qt's XML stream reader). Every cell is read at open.
class WorkbookFile
{
public:
    enum class Kind { None, Excel97, OwnXls, Xlsx };
    enum class Failure { None, NotFound, CannotOpen, Unreadable, Encrypted, NoSheet, TooLarge };

    explicit WorkbookFile(const WorkbookLimits &limits = {});
    ~WorkbookFile();

    bool open(const QString &fileName);
    // The sheet of an .xlsx from its parts (the shared strings may be missing).
    bool openXlsxParts(QIODevice *sharedStrings, QIODevice *sheet);
    // The program's own BIFF2 stream from its bytes.
    bool openOwnXls(const QByteArray &bytes);

    Kind kind() const { return m_kind; }
    Failure failure() const { return m_failure; }
    // The sheet's size as its reader reports it (an Excel 97 sheet's dimensions may hold
    // empty rows and columns at its end).
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    const WorkbookCells &cells() const { return m_cells; }

private:
    bool openExcel97(const QString &fileName);
    bool openXlsx(const QString &fileName);
    bool readSharedStrings(QIODevice *part, QStringList *shared);
    bool readSheet(QIODevice *part, const QStringList &shared);
    bool fail(Failure f);
    bool done(Kind kind, int rows, int columns);   // -1: the cells' extent

    WorkbookLimits m_limits;
    WorkbookCells m_cells;
    Kind m_kind = Kind::None;
    Failure m_failure = Failure::None;
    int m_rowCount = 0;
    int m_columnCount = 0;
};

// The sheet as the reader's child process hands it to the program on its standard output:
// "QMWB", the failure, the kind, rows, columns, the cell count and the texts' length in
// characters; then each cell's row, column, offset and length in the texts; then the texts
// as one block of UTF-16; all little-endian, and "END." last, so a stream cut short shows.
// The program checks every field against the limits before it takes a cell.
namespace WorkbookFrame {
QByteArray encode(const WorkbookFile &file);
QByteArray encodeFailure(WorkbookFile::Failure failure);
// The same frame written in place (into memory shared with the program): its size, then the
// frame itself into that many bytes at `out`.
qsizetype encodedSize(const WorkbookFile &file);
void encodeInto(const WorkbookFile &file, char *out);

struct Sheet {
    WorkbookFile::Kind kind = WorkbookFile::Kind::None;
    WorkbookFile::Failure failure = WorkbookFile::Failure::Unreadable;
    int rows = 0, columns = 0;
    WorkbookCells cells;
};
inline constexpr qsizetype HeaderBytes = 24;
// What the child says once it wrote the frame into the program's memory file: "QMSH" and the
// frame's size in bytes.
inline constexpr qsizetype NoticeBytes = 8;
QByteArray sharedNotice(qsizetype frameBytes);
// The size a notice gives; -1 when `notice` is none.
qsizetype sharedFrameSize(const QByteArray &notice);
// The largest frame a sheet within `limits` makes.
qsizetype maxSize(const WorkbookLimits &limits);
// The whole frame's size as its header gives it; -1 when `head` starts no frame.
qsizetype frameSize(const QByteArray &head);
// false when the bytes are not a whole frame within the limits
bool decode(const QByteArray &bytes, const WorkbookLimits &limits, Sheet *out);
}
