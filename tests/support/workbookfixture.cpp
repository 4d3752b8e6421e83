#include "workbookfixture.h"
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QtDebug>

namespace {
const char *kWriter = R"(
import sys, json
rows = json.load(sys.stdin)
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
    wb.save(name)
else:
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet('工艺术语')
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is not None:
                ws.write(r, c, v)
    wb.save(name)
)";
}

bool WriteWorkbook(const QString &fileName, const QJsonArray &rows)
{
    QProcess p;
    // Debian's python, where the Debian modules live
    const QString py = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                          : QStringLiteral("python3");
    p.start(py, {QStringLiteral("-c"), QString::fromUtf8(kWriter), fileName});
    p.write(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << "workbook writer failed:" << p.readAllStandardError();
        return false;
    }
    return QFile::exists(fileName);
}
