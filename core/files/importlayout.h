#pragma once
#include "core/data/dberror.h"
#include <QList>
#include <QString>

// The sheet layouts of the workbook imports: for each import its columns A, B … in order,
// with the heading its template shows and the field the import reads from the column (none:
// a column the import skips). The imports find their cells here and the build writes the
// templates of the folder "导入模板" from the same table, so a template always has the
// columns its import reads.
namespace ImportLayout {

enum class Import {
    Customers,               // customers window, "导入客户资料"
    ProcessTerms,            // process terms window, "导入工艺术语"
    Materials,               // reference list import: raw materials and prices
    Processes,               // processes and unit prices
    PurchasedParts,          // purchased-part list
    SpecialSteel,            // special-steel prices
    TermsList,               // process terms, from the reference list import
    ProductPurchasedParts,   // a product's purchased parts, "导入外购件"
    Count                    // not an import: how many there are; a new one goes above
};

struct Column {
    QString field;   // empty: not read
    QString heading;
};

struct Layout {
    QString templateName;    // the template's file name, without its extension
    QList<Column> columns;   // A, B, …
};

QList<Import> all();   // every import, in the enum's order
const Layout &of(Import import);
// The sheet column (from 0) the import reads `field` from. A field its layout lacks is a
// fault of the program (a misspelt name would leave that field empty in every row): it stops
// there with both names, in every build.
int column(Import import, const QString &field);
// The template's file name in the folder "导入模板".
QString templateFile(Import import);
// Writes every import's template into `folder` (made when missing): one workbook each, the
// headings in its first row. False with *error when one cannot be written.
bool writeTemplates(const QString &folder, DbError *error);

inline const QString TemplateFolder = QStringLiteral("导入模板");
inline const QString NotRead = QStringLiteral("(不导入)");

}
