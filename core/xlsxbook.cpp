/*
 * Writes one worksheet through libxlsxwriter: open() starts the workbook and its sheet, the write
 * calls do nothing without a sheet, and close() finishes the file and drops both pointers. The
 * destructor closes a book still open but loses the result, so a caller who needs it calls close()
 * first.
 */
#include "core/xlsxbook.h"
#include <QFile>
#include <xlsxwriter.h>

XlsxBook::~XlsxBook()
{
    if (m_book)
        close();
}

bool XlsxBook::open(const QString &fileName)
{
    lxw_workbook_options options = {};
    // In this mode cells must come in row order: a row already left cannot be written again.
    options.constant_memory = LXW_TRUE;   // rows go to disk as written
    const QByteArray path = QFile::encodeName(fileName);
    m_book = workbook_new_opt(path.constData(), &options);
    if (!m_book) {
        m_error = QStringLiteral("workbook_new failed");
        return false;
    }
    m_sheet = workbook_add_worksheet(m_book, nullptr);
    if (!m_sheet) {
        m_error = QStringLiteral("workbook_add_worksheet failed");
        close();
        return false;
    }
    return true;
}

void XlsxBook::writeString(int row, int col, const QString &text)
{
    if (m_sheet && !text.isEmpty())
        worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), nullptr);
}

void XlsxBook::writeNumber(int row, int col, double value)
{
    if (m_sheet)
        worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), value, nullptr);
}

bool XlsxBook::close()
{
    // With no book left, an error kept from an earlier step still makes this false.
    if (!m_book)
        return m_error.isEmpty();
    const lxw_error rc = workbook_close(m_book);
    m_book = nullptr;
    m_sheet = nullptr;
    if (rc != LXW_NO_ERROR && m_error.isEmpty())
        m_error = QString::fromUtf8(lxw_strerror(rc));
    return rc == LXW_NO_ERROR;
}
