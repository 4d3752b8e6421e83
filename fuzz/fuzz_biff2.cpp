// The program's own BIFF2 stream: the record walk and every cell's decoding.
#include "core/files/workbookfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WorkbookFile book;
    book.openOwnXls(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    WorkbookFrame::encode(book);
    return 0;
}
