/*
 * Keeps the sheet layouts in one table indexed by the import's enum value, from which look-ups and
 * templates are both served. The table is built and checked on first use, so a layout left out
 * stops the program there. A column's place in its list is its place in the sheet: reordering a
 * list moves both the cells an import looks for and the headings its template shows. Writing the
 * templates walks the same table, one workbook per import, and stops at the first that fails.
 */
#include "core/files/importlayout.h"
#include "core/files/xlsxbook.h"
#include <QDir>
#include <algorithm>

namespace {
using ImportLayout::Column;
using ImportLayout::Import;
using ImportLayout::Layout;

Column col(const char *field, const char *heading) { return {QLatin1String(field), QString::fromUtf8(heading)}; }
// Holds the place of a column that is not read, so those after it keep their index: in the
// customers sheet four of these put bzsm at 9, column J.
Column skipped() { return {QString(), ImportLayout::NotRead}; }

// in the order of ImportLayout::Import
QList<Layout> makeLayouts()
{
    // Starts with an empty layout for each import. The assignments go by enum value, so their
    // order is free, and one forgotten keeps no columns, which the loop at the end catches.
    QList<Layout> l(int(Import::Count));
    l[int(Import::Customers)] = {QStringLiteral("客户资料导入格式"),
                                 {col("khbh", "客户编号"), col("khmc", "客户名称"), col("khdz", "地址"),
                                  col("lxr", "联系人"), col("lxdh", "联系电话"), skipped(), skipped(), skipped(),
                                  skipped(), col("bzsm", "备注说明")}};
    l[int(Import::ProcessTerms)] = {QStringLiteral("工艺术语导入格式"), {col("gxmc", "工序名称"), col("gysy", "工艺术语")}};
    l[int(Import::Materials)] = {QStringLiteral("原材料及价格定义模板"),
                                 {col("clmcgg", "材料名称"), col("xhgg", "规格"), col("dj1", "厂外单价"),
                                  col("dj2", "厂内单价"), col("tldj", "退废料单价"), col("clbz", "材料比重")}};
    l[int(Import::Processes)] = {QStringLiteral("工序名称及加工单价设置模板"),
                                 {col("gxmc", "工序名称"), col("dj1", "厂外价格"), col("dj2", "加工单价"),
                                  col("sfzl", "工序按重量算加工费(TRUE/FALSE)"), col("sfrcl", "是否热处理工序(TRUE/FALSE)"),
                                  col("sfbmcl", "是否表面处理工序(TRUE/FALSE)"), col("bzsm", "备注说明")}};
    l[int(Import::PurchasedParts)] = {QStringLiteral("外购件信息库清单模板"),
                                      {col("wlbh", "物料编号"), col("wlmc", "物料名称"), col("xh", "型号规格"),
                                       col("gg", "规格"), col("dw", "计量单位"), col("dj", "单价"),
                                       col("gysmc", "供应商名称"), col("lxdh", "联系电话"), col("czhm", "传真号码")}};
    l[int(Import::SpecialSteel)] = {QStringLiteral("特殊钢信息表设置模板"),
                                    {col("gclx", "钢材类型"), col("gcxh", "钢材型号"), col("mmzl", "每米重量(公斤/米)"),
                                     col("dj", "单价(元/公斤)")}};
    l[int(Import::TermsList)] = {QStringLiteral("工艺工序术语表设置模板"),
                                 {col("gxmc", "工序名称"), col("gysy", "工艺术语")}};
    l[int(Import::ProductPurchasedParts)] = {QStringLiteral("外购件导入格式"),
                                             {col("wlbh", "物料编号"), col("wlmc", "物料名称"), col("gg", "规格"),
                                              col("sl", "数量"), col("dw", "单位"), col("dj", "单价"), skipped(),
                                              col("bzsm", "备注"), col("gysmc", "供货商名称"), skipped(),
                                              col("cpbh", "产品编号")}};
    for (int i = 0; i < l.size(); ++i)
        if (l[i].columns.isEmpty())
            qFatal("import %d has no sheet layout", i);
    return l;
}

const QList<Layout> &layouts()
{
    // Built once, on the first call, and kept until the program ends, so the references that of()
    // hands out stay valid.
    static const QList<Layout> l = makeLayouts();
    return l;
}
}

QList<Import> ImportLayout::all()
{
    QList<Import> out;
    for (int i = 0; i < int(Import::Count); ++i)
        out << Import(i);
    return out;
}

const Layout &ImportLayout::of(Import import) { return layouts()[int(import)]; }

int ImportLayout::column(Import import, const QString &field)
{
    const QList<Column> &columns = of(import).columns;
    // Skipped columns have an empty field, so an empty name would find the first of them; it is
    // kept from matching and ends in the fatal message.
    for (int i = 0; i < columns.size(); ++i)
        if (!field.isEmpty() && columns[i].field == field)
            return i;
    qFatal("the sheet layout %s has no field %s", qPrintable(of(import).templateName), qPrintable(field));
}

QString ImportLayout::templateFile(Import import) { return of(import).templateName + QStringLiteral(".xlsx"); }

bool ImportLayout::writeTemplates(const QString &folder, DbError *error)
{
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        *error = DbError::file(QStringLiteral("无法建立文件夹“%1”。").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    // Templates written before a failure stay in the folder.
    for (const Import import : all()) {
        const Layout &layout = of(import);
        XlsxBook book;
        if (!book.open(QDir(folder).filePath(templateFile(import)))) {
            *error = DbError::file(book.errorString());
            return false;
        }
        // widths first: a streamed sheet takes them only before its cells
        for (int c = 0; c < layout.columns.size(); ++c)
            book.setColumnWidth(c, std::max(10.0, layout.columns[c].heading.size() * 2.0 + 2));
        // Skipped columns get their NotRead heading too, so each heading stands over the column
        // the import counts.
        for (int c = 0; c < layout.columns.size(); ++c)
            book.writeString(0, c, layout.columns[c].heading);
        if (!book.close()) {
            *error = DbError::file(book.errorString());
            return false;
        }
    }
    return true;
}
