/*
 * Reads an exported .xlsx back without a spreadsheet library: a Python script unzips it, parses
 * the first sheet's XML and prints the cells as JSON, which is parsed here.
 */
#include "workbookcheck.h"
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

namespace {
// Text is either inline or an index into the shared strings; other cells are read as numbers. One
// without a value raises an error, and the caller then gets an empty array.
const char *kXlsx = R"(
import sys, json, zipfile, re
import xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    shared = [''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])) for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns)]
rows = []
for row in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter('{%s}row' % ns['m']):
    cells = []
    for c in row.findall('m:c', ns):
        t = c.get('t'); ref = c.get('r')
        if t == 'inlineStr':
            v = ''.join(x.text or '' for x in c.iter('{%s}t' % ns['m'])); kind = 's'
        elif t == 's':
            v = shared[int(c.find('m:v', ns).text)]; kind = 's'
        else:
            v = float(c.find('m:v', ns).text); kind = 'n'
        cells.append([ref, kind, v])
    rows.append(cells)
print(json.dumps(rows, ensure_ascii=False))
)";
}

// The file name reaches the script as sys.argv[1]. A timeout of 30 s, a non-zero exit code or
// output that is not a JSON array all give an empty result.
QJsonArray runPython(const char *script, const QString &file)
{
    QProcess p;
    const QString py = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                         : QStringLiteral("python3");
    p.start(py, {QStringLiteral("-c"), QString::fromUtf8(script), file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

QJsonArray readXlsxCells(const QString &file) { return runPython(kXlsx, file); }
