// What the program takes from the reader's child process: a frame the child did not write
// well (cut short, or from a child gone wrong) must be refused, never read past.
#include "core/files/workbookfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WorkbookLimits small;
    small.cells = 1000;
    small.textBytes = 100000;
    WorkbookFrame::Sheet sheet;
    if (sheet.open(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), small))
        for (int row = 0; row < sheet.rows && row < 1024; ++row)
            for (int col = 0; col < sheet.columns && col < 64; ++col)
                sheet.text(row, col);
    return 0;
}
