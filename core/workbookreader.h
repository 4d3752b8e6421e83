#pragma once
#include <QString>
#include <memory>

class XlsBiff2Sheet;

// The first sheet of a workbook chosen for an import, cell by cell as text. Three kinds are
// read, told apart by their first bytes, not by the file name: .xls of Excel 97 and later
// (FreeXL), the program's own .xls exports (a bare BIFF2 stream), and .xlsx (minizip, the
// zip library the .xlsx writer already loads, and Qt's XML stream reader). Numbers read in
// general format (GeneralNumberText); Booleans as TRUE/FALSE, except in an Excel 97 file,
// where FreeXL gives them as 1/0; dates of an Excel 97 file as FreeXL gives them
// ("yyyy-mm-dd"). A file none of them takes (damaged, encrypted, another
// format) fails to open with a message of ours naming it.
class WorkbookReader
{
public:
    enum class Kind { None, Excel97, OwnXls, Xlsx };

    WorkbookReader();
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader &) = delete;
    WorkbookReader &operator=(const WorkbookReader &) = delete;

    bool open(const QString &fileName);
    void close();
    bool isOpen() const { return m_kind != Kind::None; }
    Kind kind() const { return m_kind; }
    QString errorString() const { return m_error; }

    // Rows and columns up to the last one used (a heading row counts); cells count from 0.
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    // The cell's text, untrimmed; empty for an empty cell or one outside the sheet.
    QString cellText(int row, int col) const;

private:
    struct Excel97;
    struct Cells;
    bool openExcel97(const QString &fileName);
    bool openOwnXls(const QString &fileName);
    bool openXlsx(const QString &fileName);
    bool fail(const QString &text, const QString &fileName);

    Kind m_kind = Kind::None;
    QString m_error;
    int m_rowCount = 0;
    int m_columnCount = 0;
    std::unique_ptr<Excel97> m_xls;
    std::unique_ptr<XlsBiff2Sheet> m_own;
    std::unique_ptr<Cells> m_cells;
};

namespace WorkbookText {
inline const QString NotFound = QStringLiteral("找不到文件“%1”。");
inline const QString CannotOpen = QStringLiteral("文件“%1”无法打开：没有读取权限或文件正被占用。");
inline const QString Unreadable = QStringLiteral("文件“%1”无法读取：它不是Excel工作簿(.xls或.xlsx)，或者已经损坏。");
inline const QString Encrypted = QStringLiteral("文件“%1”设有密码保护，无法读取。请在Excel中取消密码后再导入。");
inline const QString NoSheet = QStringLiteral("文件“%1”中没有工作表。");
}
