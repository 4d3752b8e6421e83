#pragma once
#include "core/files/workbookfile.h"
#include <QString>
#include <functional>
#include <memory>

class QEventLoop;

// The first sheet of a workbook chosen for an import, cell by cell as text. The file is read
// by a child process of ours (qmworkbookread, beside the program) with limits on its memory
// and time, since a damaged file can crash the .xls library: a crash, a limit or a malformed
// file fails to open with a message of ours naming the file, and nothing is read. Three
// kinds (WorkbookFile): .xls of Excel 97 and later, the program's own .xls exports and
// .xlsx. Numbers read in general format (GeneralNumberText); Booleans as TRUE/FALSE, except
// in an Excel 97 file, where FreeXL gives them as 1/0; dates of an Excel 97 file as FreeXL
// gives them ("yyyy-mm-dd"). The sheet stays in the memory file the child wrote it into and
// is read from there, cell by cell, without a copy.
class WorkbookReader
{
public:
    using Kind = WorkbookFile::Kind;

    // What the child may take: wall time (after which an open that waits in an event loop
    // asks whether to go on), address space and cells.
    struct ChildLimits {
        int timeoutMs = 60000;
        int memoryMiB = 1024;
        qsizetype cells = WorkbookLimits().cells;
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

    // Waits here for the child; at the time limit the reading stops (TimedOut).
    bool open(const QString &fileName);
    // Asked each time the reading has run another period of the time limit: true waits on.
    using GoOn = std::function<bool(qint64 elapsedMs)>;
    // Waits in an event loop, so the windows repaint and take input meanwhile; cancel()
    // from an event handler ends the reading and its child, as does "no" from `goOn`.
    bool open(const QString &fileName, const GoOn &goOn);
    void cancel();
    // The last open was ended by cancel() or by `goOn`, not by the file.
    bool wasStopped() const { return m_stopped; }
    void close();
    bool isOpen() const { return m_kind != Kind::None; }
    Kind kind() const { return m_kind; }
    QString errorString() const { return m_error; }

    // Rows and columns up to the last one used (a heading row counts); cells count from 0.
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    // The cell's text, untrimmed; empty for an empty cell or one outside the sheet.
    QString cellText(int row, int col) const;

    class SharedFrame;

private:
    bool read(const QString &fileName, const GoOn *goOn, bool inLoop);
    bool fail(const QString &text, const QString &fileName);

    Kind m_kind = Kind::None;
    QString m_error;
    int m_rowCount = 0;
    int m_columnCount = 0;
    std::unique_ptr<SharedFrame> m_frame;
    WorkbookFrame::Sheet m_sheet;
    QEventLoop *m_loop = nullptr;
    bool m_cancelled = false;
    bool m_stopped = false;
};

namespace WorkbookText {
inline const QString NotFound = QStringLiteral("找不到文件“%1”。");
inline const QString CannotOpen = QStringLiteral("文件“%1”无法打开：没有读取权限或文件正被占用。");
inline const QString Unreadable = QStringLiteral("文件“%1”无法读取：它不是Excel工作簿(.xls或.xlsx)，或者已经损坏。");
inline const QString Encrypted = QStringLiteral("文件“%1”设有密码保护，无法读取。请在Excel中取消密码后再导入。");
inline const QString NoSheet = QStringLiteral("文件“%1”中没有工作表。");
// %2: which limit, what the file holds against it and the limit (tooLarge())
inline const QString TooLarge = QStringLiteral("文件“%1”超出了导入的限度：%2，没有导入任何数据。");
inline const QString TimedOut = QStringLiteral("读取文件“%1”用时过长，已停止读取，没有导入任何数据。");
inline const QString Stopped = QStringLiteral("已停止读取文件“%1”，没有导入任何数据。");
inline const QString GoOnWaiting =
    QStringLiteral("读取文件“%1”已用了%2秒，还没有读完（文件很大或计算机很忙时会这样）。\n"
                   "要继续等待吗？选“否”将停止读取，不导入任何数据。");
// The refusal of a file over a limit, naming the limit and what the file holds.
QString tooLarge(const QString &fileName, const WorkbookExcess &excess);
inline const QString NoReader =
    QStringLiteral("文件“%1”无法读取：找不到本程序的工作簿读取程序qmworkbookread，请重新安装本程序。");
}
