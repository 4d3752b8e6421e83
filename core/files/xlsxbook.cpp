/*
 * Wraps one libxlsxwriter workbook: open() starts it, the writes go to the current sheet, and
 * close() produces the file. A streamed book gets its single sheet in open(), an unstreamed one
 * has none until addSheet() is called. Without a sheet the write and layout calls do nothing.
 * Formats belong to the workbook and are shared through a cache, while picture bytes are held here
 * until the workbook is closed.
 */
#include "core/files/xlsxbook.h"
#include <QFile>
#include <xlsxwriter.h>

// Dropping an open book still writes the file, but the result is lost; call close() to learn of a
// failure.
XlsxBook::~XlsxBook()
{
    if (m_book)
        close();
}

// m_book is overwritten, so a book in use has to be closed before it is opened again.
bool XlsxBook::open(const QString &fileName, bool streamed)
{
    lxw_workbook_options options = {};
    options.constant_memory = streamed ? LXW_TRUE : LXW_FALSE;   // streamed: rows go to disk as written
    m_streamed = streamed;
    const QByteArray path = QFile::encodeName(fileName);
    m_book = workbook_new_opt(path.constData(), &options);
    if (!m_book) {
        m_error = QStringLiteral("workbook_new failed");
        return false;
    }
    if (!streamed)
        return true;   // the caller adds its sheets
    m_sheet = workbook_add_worksheet(m_book, nullptr);
    if (!m_sheet) {
        m_error = QStringLiteral("workbook_add_worksheet failed");
        // close() fills m_error only when it is empty, so the message set above survives.
        close();
        return false;
    }
    return true;
}

bool XlsxBook::addSheet(const QString &name)
{
    // A streamed book keeps to the sheet that open() gave it.
    if (!m_book || (m_streamed && m_sheet))
        return false;
    // A null name lets the library number the sheet itself. On failure, as with a name already
    // taken, m_sheet becomes null and later writes are ignored until a sheet is added.
    m_sheet = workbook_add_worksheet(m_book, name.isEmpty() ? nullptr : name.toUtf8().constData());
    if (!m_sheet)
        m_error = QStringLiteral("workbook_add_worksheet failed");
    return m_sheet;
}

void XlsxBook::writeString(int row, int col, const QString &text)
{
    // Empty text leaves the cell unwritten. The overload with a Cell passes it on, because the
    // library then writes a blank cell that still shows its frame.
    if (m_sheet && !text.isEmpty())
        worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), nullptr);
}

void XlsxBook::writeNumber(int row, int col, double value)
{
    if (m_sheet)
        worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), value, nullptr);
}

// Returns one shared format per distinct look, since a new one for each cell would swell the
// workbook. A plain cell gets null, the library's default, and so is not centred vertically like
// the others.
lxw_format *XlsxBook::format(const Cell &cell)
{
    if (!cell.frame && cell.align == Align::General && cell.numberFormat.isEmpty())
        return nullptr;
    // A framed, centred cell with "0.000" has the key "1|2|0.000". The number format is filled in
    // last, so a % in it cannot be taken for a place marker.
    const QString key = QStringLiteral("%1|%2|%3").arg(int(cell.frame)).arg(int(cell.align)).arg(cell.numberFormat);
    if (lxw_format *f = m_formats.value(key))
        return f;
    lxw_format *f = workbook_add_format(m_book);
    if (cell.frame)
        format_set_border(f, LXW_BORDER_THIN);
    // Indexed by Align, so the order must follow that enum.
    static const uint8_t aligns[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT};
    if (cell.align != Align::General)
        format_set_align(f, aligns[int(cell.align)]);
    // The library keeps vertical and horizontal alignment apart, so this does not undo the call
    // above.
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (!cell.numberFormat.isEmpty())
        format_set_num_format(f, cell.numberFormat.toUtf8().constData());
    m_formats.insert(key, f);
    return f;
}

void XlsxBook::writeString(int row, int col, const QString &text, const Cell &cell)
{
    if (m_sheet)
        worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), format(cell));
}

void XlsxBook::writeNumber(int row, int col, double value, const Cell &cell)
{
    if (m_sheet)
        worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), value, format(cell));
}

// The merge writes an empty first cell and formatted blanks over the rest, so the first cell's
// text has to be written afterwards or it is lost. Streamed books are left out, as rows already on
// disk cannot be revisited.
void XlsxBook::mergeRange(int firstRow, int firstCol, int lastRow, int lastCol, const Cell &cell)
{
    if (m_sheet && !m_streamed)
        worksheet_merge_range(m_sheet, lxw_row_t(firstRow), lxw_col_t(firstCol), lxw_row_t(lastRow), lxw_col_t(lastCol),
                              "", format(cell));
}

void XlsxBook::setColumnWidth(int col, double characters)
{
    if (m_sheet)
        worksheet_set_column(m_sheet, lxw_col_t(col), lxw_col_t(col), characters, nullptr);
}

void XlsxBook::setRowHeight(int row, double points)
{
    if (m_sheet)
        worksheet_set_row(m_sheet, lxw_row_t(row), points, nullptr);
}

void XlsxBook::insertPicture(int row, int col, const QByteArray &png, int xOffset, int yOffset, double xScale, double yScale)
{
    if (!m_sheet || png.isEmpty())
        return;
    // The list shares the PNG's bytes. When it grows, the QByteArray objects move but their data
    // does not, so pointers given to the library earlier stay valid.
    m_pictures << png;
    lxw_image_options o = {};
    o.x_offset = xOffset;
    o.y_offset = yOffset;
    o.x_scale = xScale;
    o.y_scale = yScale;
    worksheet_insert_image_buffer_opt(m_sheet, lxw_row_t(row), lxw_col_t(col),
                                      reinterpret_cast<const unsigned char *>(m_pictures.last().constData()),
                                      size_t(m_pictures.last().size()), &o);
}

bool XlsxBook::close()
{
    if (!m_book)
        return m_error.isEmpty();
    // This frees the workbook with its sheets and formats even on failure, so the pointers and the
    // format cache are dropped whatever rc says. The pictures may go only after it.
    const lxw_error rc = workbook_close(m_book);
    m_book = nullptr;
    m_sheet = nullptr;
    m_formats.clear();
    m_pictures.clear();
    if (rc != LXW_NO_ERROR && m_error.isEmpty())
        m_error = QString::fromUtf8(lxw_strerror(rc));
    return rc == LXW_NO_ERROR;
}
