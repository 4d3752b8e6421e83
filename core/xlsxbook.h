#pragma once
#include <QString>

struct lxw_workbook;
struct lxw_worksheet;

// A one-sheet .xlsx workbook written with libxlsxwriter: the stand-in for filling and saving
// a workbook through a spreadsheet program. Rows and columns count from 0.
class XlsxBook
{
public:
    XlsxBook() = default;
    ~XlsxBook();
    XlsxBook(const XlsxBook &) = delete;
    XlsxBook &operator=(const XlsxBook &) = delete;

    bool open(const QString &fileName);   // false when the library cannot start a workbook
    void writeString(int row, int col, const QString &text);
    void writeNumber(int row, int col, double value);
    bool close();                         // writes the file; false with errorString()
    QString errorString() const { return m_error; }

private:
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QString m_error;
};
