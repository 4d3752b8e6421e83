// A whole .xlsx: the zip package through minizip, the relationships and the parts.
#include "core/files/workbookfile.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || QByteArray::fromRawData(reinterpret_cast<const char *>(data), 4) != QByteArray("PK\x03\x04", 4))
        return -1;
    MemoryFile file(data, size);
    WorkbookLimits small;
    small.cells = 1000;
    small.sharedStrings = 1000;
    small.textBytes = 100000;
    small.partBytes = 1 << 20;
    small.sheetBytes = 1 << 20;
    WorkbookFile book(small);
    book.open(file.name());
    WorkbookFrame::encode(book);
    return 0;
}
