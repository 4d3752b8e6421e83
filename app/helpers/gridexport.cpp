/*
 * Writes a list grid to an .xls or .xlsx file. The two Export functions handle file names,
 * questions and messages, and hand the work to WriteGridXls() and WriteGridXlsx(), which report
 * through *error instead. Both writers take their columns from exportColumns() and stream the rows
 * from the grid's model straight into the file, so the rows are not gathered in memory here first.
 * Each finishes its file even when reading failed, then reports a reading error ahead of a writing
 * error.
 */
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/numbertext.h"
#include "core/files/xlsxbook.h"
#include "core/files/xlswriter.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// One exported column: gridColumn finds the caption and, in .xls, the sheet column; field is the
// index into a streamed row, negative for a column without a field; kind decides how the cell is
// written.
struct Col {
    int gridColumn;
    int field;
    TGridKind kind;
};

QList<Col> exportColumns(TListGrid *grid)
{
    QList<Col> cols;
    TListGridModel *m = grid->gridModel();
    for (int c : grid->visibleColumns())
        cols << Col{c, m->columnField(c), m->columnKind(c)};
    return cols;
}

// Pairs the override cursor with a scope, so every way out of the block restores it.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

constexpr int kXlsMaxRows = 65535;   // data rows below the header; row numbers are 16-bit

}

bool WriteGridXls(TListGrid *grid, XlsGridKind kind, const QString &fileName, DbError *error)
{
    TListGridModel *m = grid->gridModel();
    // a list whose count was left for later is counted now: its length decides
    if (!m->countRows()) {
        if (error)
            *error = m->lastDbError();
        return false;
    }
    // Tested before the file is begun, so a list that is too long leaves an existing file
    // untouched. It also keeps the 16-bit row number below from wrapping: 65535 rows end exactly
    // at row 65535.
    if (m->rowCount() > kXlsMaxRows) {
        if (error)
            *error = DbError::file(GridExportText::XlsTooManyRows);
        return false;
    }
    // For a plain grid, grid column 2 lands in sheet column 3 and sheet column 0 stays free.
    const int shift = kind == XlsGridKind::PlainGrid ? 1 : 0;
    const QList<Col> cols = exportColumns(grid);
    auto file = XlsBegin(fileName);
    if (!file->isOpen()) {
        if (error)
            *error =
                DbError::file(GridExportText::XlsCannotWrite.arg(QDir::toNativeSeparators(fileName), file->errorString()),
                              file->errorString());
        return false;
    }
    XlsWriteFormat(*file, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    // The sheet column follows the grid column, so a column left out of the export leaves a gap:
    // with columns 0 and 2 exported from a data grid, sheet column 1 is empty. The .xlsx writer
    // closes such gaps.
    for (const Col &c : cols)
        XlsWriteLabel(*file, 0, quint16(c.gridColumn + shift), grid->columnCaption(c.gridColumn));
    int r = 0;
    DbError readError;
    // each row is written as it is read from the database, in the grid's order
    const bool read = m->streamRows(
        [&](const QVector<QVariant> &values) {
        // Counts up before use because row 0 holds the captions; the first record goes to row 1.
        const quint16 row = quint16(++r);
        for (const Col &c : cols) {
            if (c.field < 0)
                continue;   // a column without a field
            const quint16 col = quint16(c.gridColumn + shift);
            const QVariant &v = values[c.field];
            switch (c.kind) {
            case TGridKind::Text:
                XlsWriteLabel(*file, row, col, v.toString());
                break;
            case TGridKind::Integer: {
                const qlonglong n = v.toLongLong();
                // The integer cell takes 16 unsigned bits. 65535 still fits, while -1 or 70000 is
                // written as a floating-point number.
                if (n >= 0 && n <= 65535)
                    XlsWriteInteger(*file, row, col, quint16(n));
                else
                    XlsWriteNumber(*file, row, col, double(n));
                break;
            }
            case TGridKind::Number:
                // the number the grid shows; an empty cell stays empty, as on the screen
                if (!v.isNull())
                    XlsWriteNumber(*file, row, col, NumberAsShown(v.toDouble()));
                break;
            default:   // dates and Booleans: their text
                XlsWriteLabel(*file, row, col, GridCellText(c.kind, v));
                break;
            }
        }
        // keep the window repainting without paying for it on every cell
        if ((r & 1023) == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
        },
        &readError);
    // Ends the file before the reading result is looked at, so it is finished on both paths. After
    // a failed read the incomplete file is not removed here.
    const bool written = XlsEnd(*file);
    if (!read) {
        if (error)
            *error = DbError::failure(GridExportText::XlsCannotRead, readError.details());
        return false;
    }
    if (!written) {
        if (error)
            *error =
                DbError::file(GridExportText::XlsCannotWrite.arg(QDir::toNativeSeparators(fileName), file->errorString()),
                              file->errorString());
        return false;
    }
    return true;
}

// The letter case of a matching extension is kept: "A.XLS" stays as it is for "xls".
QString WorkbookFileName(const QString &chosen, const QString &extension)
{
    const QString suffix = QFileInfo(chosen).suffix();
    if (suffix.compare(extension, Qt::CaseInsensitive) == 0)
        return chosen;
    const bool otherWorkbook = suffix.compare(QStringLiteral("xls"), Qt::CaseInsensitive) == 0
                               || suffix.compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0;
    // Cuts only the suffix and keeps the dot: "a.xlsx" loses four characters and becomes "a.xls".
    // "list." has an empty suffix, so nothing is cut and the result is "list.xls". Any other
    // suffix counts as part of the name: "v1.2" becomes "v1.2.xls".
    if (otherWorkbook || chosen.endsWith(QLatin1Char('.')))
        return chosen.left(chosen.size() - suffix.size()) + extension;
    return chosen + QLatin1Char('.') + extension;
}

bool ExportGridToXls(TListGrid *grid, XlsGridKind kind)
{
    // (a count that fails is shown by the list's window)
    if (!grid || !grid->isOpen() || !grid->gridModel()->countRows() || grid->rowCount() == 0)
        return false;
    // WriteGridXls() tests the same limit, but asking here spares the operator from choosing a
    // file name for a list that cannot be written.
    if (grid->rowCount() > kXlsMaxRows) {
        Services::notice(GridExportText::XlsTooManyRows, QStringLiteral("提示"), grid, QMessageBox::Warning);
        return false;
    }
    QString name = Services::saveFileName(grid, QString(), QString(), QStringLiteral("Excel files (*.xls)"));
    if (name.isEmpty())
        return false;
    // a chosen file is replaced without a question; one the name was changed to is asked for
    const QString chosen = name;
    name = WorkbookFileName(chosen, QStringLiteral("xls"));
    // Choosing "list" gives "list.xls", a file the operator did not pick by name, so replacing it
    // needs a yes.
    if (name != chosen && QFileInfo::exists(name)
        && !Services::ask(GridExportText::ExcelOverwrite, QStringLiteral("询问"), grid))
        return false;
    DbError error;
    bool ok;
    {
        // The inner block ends the wait cursor before a message box or the folder opens.
        WaitCursor wait;
        ok = WriteGridXls(grid, kind, name, &error);
    }
    if (!ok) {
        Services::error(error.message(), grid);
        return false;
    }
    Services::info(GridExportText::XlsDone, grid);
    Services::openFolder(QFileInfo(name).absolutePath());
    return true;
}

bool WriteGridXlsx(TListGrid *grid, const QString &fileName, DbError *error)
{
    TListGridModel *m = grid->gridModel();
    const QList<Col> cols = exportColumns(grid);
    XlsxBook book;
    if (!book.open(fileName)) {
        if (error)
            *error = DbError::file(book.errorString());
        return false;
    }
    // Columns are numbered by their place in the export list, so grid columns 0 and 2 become sheet
    // columns 0 and 1. The cells below must use the same i to stay under their captions.
    for (int i = 0; i < cols.size(); ++i)
        book.writeString(0, i, grid->columnCaption(cols[i].gridColumn));
    int r = 0;
    const bool read = m->streamRows(
        [&](const QVector<QVariant> &values) {
        ++r;
        for (int i = 0; i < cols.size(); ++i) {
            const Col &c = cols[i];
            if (c.field < 0 || values[c.field].isNull())
                continue;
            const QVariant &v = values[c.field];
            // Number cells pass through NumberAsShown(), integers are written unrounded, and kinds
            // without a branch of their own go in as the text from GridCellText().
            if (c.kind == TGridKind::Number)
                book.writeNumber(r, i, NumberAsShown(v.toDouble()));
            else if (c.kind == TGridKind::Integer)
                book.writeNumber(r, i, v.toDouble());
            else if (c.kind == TGridKind::Text)
                book.writeString(r, i, v.toString());
            else
                book.writeString(r, i, GridCellText(c.kind, v));
        }
        if ((r & 1023) == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
        },
        error);
    const bool written = book.close();
    // *error needs no filling here, because streamRows() was handed the pointer itself.
    if (!read)
        return false;
    if (!written) {
        if (error)
            *error = DbError::file(book.errorString());
        return false;
    }
    return true;
}

bool ExportGridToExcel(TListGrid *grid)
{
    if (!grid || !grid->isOpen())
        return false;
    QString name = Services::saveFileName(grid, QString(), QString(), QStringLiteral("Excel文件(*.xlsx)"));
    if (name.isEmpty())
        return false;
    name = WorkbookFileName(name, QStringLiteral("xlsx"));
    // Tested on the final name, after the extension was put right, so the question concerns the
    // file that will really be replaced.
    if (QFileInfo::exists(name)) {
        if (!Services::ask(GridExportText::ExcelOverwrite, QStringLiteral("询问"), grid))
            return false;
        QFile::remove(name);
    }
    DbError error;
    bool ok;
    {
        WaitCursor wait;
        ok = WriteGridXlsx(grid, name, &error);
    }
    if (!ok) {
        Services::info(GridExportText::ExcelFailed, grid);
        return false;
    }
    Services::openFile(name);
    return true;
}
