#pragma once
#include "core/files/workbookfile.h"
#include <QString>
#include <memory>

// The first sheet of a workbook chosen for an import, cell by cell as text. The file is read
// by a child process of ours (qmworkbookread, beside the program) with limits on its memory
// and time, since a damaged file can crash the .xls library: a crash, a limit or a malformed
// file fails to open with a message of ours naming the file, and nothing is read. Three
// kinds (WorkbookFile): .xls of Excel 97 and later, the program's own .xls exports and
// .xlsx. Numbers read in general format (GeneralNumberText); Booleans as TRUE/FALSE, except
// in an Excel 97 file, where FreeXL gives them as 1/0; dates of an Excel 97 file as FreeXL
// gives them ("yyyy-mm-dd").
class WorkbookReader
{
public:
    using Kind = WorkbookFile::Kind;

    // What the child may take: wall time and address space.
    struct ChildLimits {
        int timeoutMs = 60000;
        int memoryMiB = 1024;
    };
    static void setChildLimits(const ChildLimits &limits);
    static ChildLimits childLimits();
    // The child's executable: beside the running program, else in the build's program folder.
    static QString readerProgram();
    // Starts a reader ahead, to wait for the next open (call it before asking for the file):
    // the child's start then overlaps the user's choosing.
    static void prepare();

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
    bool fail(const QString &text, const QString &fileName);

    Kind m_kind = Kind::None;
    QString m_error;
    int m_rowCount = 0;
    int m_columnCount = 0;
    std::unique_ptr<WorkbookCells> m_cells;
};

namespace WorkbookText {
inline const QString NotFound = QStringLiteral("找不到文件“%1”。");
inline const QString CannotOpen = QStringLiteral("文件“%1”无法打开：没有读取权限或文件正被占用。");
inline const QString Unreadable = QStringLiteral("文件“%1”无法读取：它不是Excel工作簿(.xls或.xlsx)，或者已经损坏。");
inline const QString Encrypted = QStringLiteral("文件“%1”设有密码保护，无法读取。请在Excel中取消密码后再导入。");
inline const QString NoSheet = QStringLiteral("文件“%1”中没有工作表。");
inline const QString TooLarge = QStringLiteral("文件“%1”超出了导入的限度（数据过多或结构异常），没有导入任何数据。");
inline const QString TimedOut = QStringLiteral("读取文件“%1”用时过长，已停止读取，没有导入任何数据。");
inline const QString NoReader =
    QStringLiteral("文件“%1”无法读取：找不到本程序的工作簿读取程序qmworkbookread，请重新安装本程序。");
}
