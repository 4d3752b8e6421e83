// What the program takes from the reader's child process: a frame the child did not write
// well (cut short, or from a child gone wrong) must be refused, never read past.
#include "core/files/workbookfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WorkbookLimits small;
    small.cells = 1000;
    small.textChars = 100000;
    WorkbookFrame::Sheet sheet;
    if (WorkbookFrame::decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), small, &sheet))
        for (const WorkbookCells::Cell &c : sheet.cells.cells())
            sheet.cells.text(c.row, c.col);
    return 0;
}
