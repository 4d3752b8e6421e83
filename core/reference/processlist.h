#pragma once
#include "core/lists/listquery.h"

// The process price list g_jgdjb as the list window and the process picker read it.
namespace ProcessList {
// Filed in jf_qybgxmc; a search lists the processes whose names begin with the text, by
// name; mclb keeps the caption of the process's category.
TListSource source();
inline const QString CategoryTable = QStringLiteral("jf_qybgxmc");
}
