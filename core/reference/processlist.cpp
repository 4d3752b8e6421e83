/*
 * Builds the query source for the process list, searched and ordered by process name.
 */
#include "core/reference/processlist.h"

TListSource ProcessList::source()
{
    TListSource s;
    s.table = QStringLiteral("g_jgdjb");
    s.search = {{QStringLiteral("gxmc"), TMatch::StartsWith}};
    s.searchOrder = QStringLiteral("gxmc");
    s.captionCopy = QStringLiteral("mclb");
    return s;
}
