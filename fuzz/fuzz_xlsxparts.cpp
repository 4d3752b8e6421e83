// The two XML parts of an .xlsx the reader parses: the shared strings, then after a NUL
// byte the sheet (no NUL: the whole input is the sheet).
#include "core/files/workbookfile.h"
#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray all(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = all.indexOf('\0');
    QByteArray shared = nul < 0 ? QByteArray() : all.left(nul);
    QByteArray sheet = nul < 0 ? all : all.mid(nul + 1);
    QBuffer a(&shared), b(&sheet);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    WorkbookLimits small;   // low limits, so the fuzzer reaches them
    small.cells = 1000;
    small.sharedStrings = 1000;
    small.textBytes = 100000;
    WorkbookFile book(small);
    book.openXlsxParts(nul < 0 ? nullptr : &a, &b);
    WorkbookFrame::encode(book);
    return 0;
}
