/*
 * Makes real workbook files for reader tests and flattens what a reader found into text for
 * comparison. The rows travel as JSON through standard input to a Python script, which writes the
 * file in the format its name asks for.
 */
#include "workbookfixture.h"
#include "core/files/workbookreader.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtDebug>

namespace {
// A bare array means one sheet, an object means `rows` plus `second`. The second sheet is made the
// active one, so a test can tell whether a reader takes the first or the active sheet. Nulls are
// skipped and leave the cell absent, not empty text. openpyxl counts cells from 1 and xlwt from 0,
// hence the + 1 in one branch only.
const char *kWriter = R"(
import sys, json
data = json.load(sys.stdin)
rows, second = (data['rows'], data.get('second')) if isinstance(data, dict) else (data, None)
name = sys.argv[1]
if name.endswith('.xlsx'):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = '工艺术语'
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is not None:
                ws.cell(row=r + 1, column=c + 1, value=v)
    if second is not None:
        ws2 = wb.create_sheet('第二页')
        for r, row in enumerate(second):
            for c, v in enumerate(row):
                if v is not None:
                    ws2.cell(row=r + 1, column=c + 1, value=v)
        wb.active = 1
    wb.save(name)
else:
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('工艺术语')
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is not None:
                ws.write(r, c, v)
    if second is not None:
        ws2 = wb.add_sheet('第二页')
        for r, row in enumerate(second):
            for c, v in enumerate(row):
                if v is not None:
                    ws2.write(r, c, v)
        ws.set_selected(False)
        ws2.set_selected(True)
        wb.set_active_sheet(1)
    wb.save(name)
)";

bool runWriter(const QString &fileName, const QJsonDocument &input)
{
    QProcess p;
    // Debian's python, where the Debian modules live
    const QString py = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                         : QStringLiteral("python3");
    p.start(py, {QStringLiteral("-c"), QString::fromUtf8(kWriter), fileName});
    p.write(input.toJson(QJsonDocument::Compact));
    // json.load reads up to end of input, so without this the script would wait until the timeout.
    p.closeWriteChannel();
    // The exit status is checked too, because the exit code means nothing after a crash.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << "workbook writer failed:" << p.readAllStandardError();
        return false;
    }
    return QFile::exists(fileName);
}
}

bool WriteWorkbook(const QString &fileName, const QJsonArray &rows) { return runWriter(fileName, QJsonDocument(rows)); }

bool WriteWorkbook(const QString &fileName, const QJsonArray &rows, const QJsonArray &secondSheet)
{
    return runWriter(fileName, QJsonDocument(QJsonObject{{"rows", rows}, {"second", secondSheet}}));
}

// Each row is filled to columnCount(), so the inner lists are equally long and short rows end in
// whatever cellText gives for a missing cell.
QList<QStringList> ReadAllCells(const WorkbookReader &reader)
{
    QList<QStringList> out;
    for (int row = 0; row < reader.rowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < reader.columnCount(); ++col)
            cells << reader.cellText(row, col);
        out << cells;
    }
    return out;
}
