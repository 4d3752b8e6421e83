// An .xls of Excel 97 through FreeXL, as the reader's child process reads it. Crashes found
// here are in the library: the child process is what keeps them from the program.
#include "core/files/workbookfile.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (size < 8 || QByteArray::fromRawData(reinterpret_cast<const char *>(data), 8) != magic)
        return -1;   // the reader takes only compound files this way
    MemoryFile file(data, size);
    WorkbookFile book;
    book.open(file.name());
    WorkbookFrame::encode(book);
    return 0;
}
