#pragma once
#include "core/data/dberror.h"
#include "core/lists/listquery.h"
#include <QSqlDatabase>

// The material price list g_ycljgb as the list windows and pickers read it.
namespace MaterialList {
// Filed in jf_qybcl; the search looks for the text in name, mnemonic and model-and-size and
// lists by name; cllb keeps the caption of the material's category.
TListSource source();
inline const QString CategoryTable = QStringLiteral("jf_qybcl");
// Every material priced by weight (jffs "重量"); the error, no error on success.
DbError setAllByWeight(const QSqlDatabase &db);
}
