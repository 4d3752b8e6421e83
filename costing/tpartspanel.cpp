/*
 * Drives the parts list of the cost window and its commands, with the material and process lines
 * of the current part in two further grids. The current product is not stored: the m_product
 * callback is asked each time it is needed, so reload has to be called when the product changes.
 * Moving to a part reruns both line queries, keyed by product code and djh. Adding, editing and
 * deleting go through dialogs and PartStore and then reload the list, while copying processes
 * between products runs in PartCopy under a busy guard.
 */
#include "costing/tpartspanel.h"
#include "app/helpers/busyguard.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "app/helpers/tlistgrid.h"
#include "core/costing/partcopy.h"
#include "core/costing/partstore.h"
#include "core/quotation/quotationstore.h"
#include "core/data/tdbhouse.h"
#include "costing/tformkbts.h"
#include "costing/tformljthgl.h"
#include "costing/tformxgljsl.h"
#include "costing/tformxgljxx.h"
#include "costing/tformxzljxx.h"
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>

// The group box is the QObject parent and so deletes the panel; the grids and the progress bar are
// only borrowed from the form.
TPartsPanel::TPartsPanel(const Controls &c, std::function<QVariantMap()> product)
    : QObject(c.group), m_group(c.group), m_product(std::move(product)), m_parts(c.parts), m_materials(c.materials),
      m_processes(c.processes), m_progress(c.progress)
{
    m_parts->setColumns(
        {{.field = QStringLiteral("ljbh"), .caption = QStringLiteral("零件图号"), .width = 120},
         {.field = QStringLiteral("ljmc"), .caption = QStringLiteral("零件名称"), .width = 140},
         {.field = QStringLiteral("zsl"), .caption = QStringLiteral("数量"), .width = 60, .kind = TGridKind::Number},
         {.field = QStringLiteral("gyr"), .caption = QStringLiteral("工艺制作"), .width = 80}});
    m_materials->setColumns(
        {{.field = QStringLiteral("clbh"), .caption = QStringLiteral("材料编号")},
         {.field = QStringLiteral("clmc"), .caption = QStringLiteral("材料名称"), .width = 140},
         {.field = QStringLiteral("ggr"), .caption = QStringLiteral("规格")},
         {.field = QStringLiteral("gg"), .caption = QStringLiteral("下料尺寸")},
         {.field = QStringLiteral("sl"), .caption = QStringLiteral("下料件数合计"), .kind = TGridKind::Number},
         {.field = QStringLiteral("zzl"), .caption = QStringLiteral("总重Kg"), .kind = TGridKind::Number},
         {.field = QStringLiteral("clje"), .caption = QStringLiteral("总材料费"), .kind = TGridKind::Number}});
    m_processes->setColumns(
        {{.field = QStringLiteral("pxxh"), .caption = QStringLiteral("序号"), .width = 50, .kind = TGridKind::Number},
         {.field = QStringLiteral("gxmc"), .caption = QStringLiteral("工序名称"), .width = 120},
         {.field = QStringLiteral("gxnr"), .caption = QStringLiteral("工序内容"), .width = 160},
         {.field = QStringLiteral("zbgs"), .caption = QStringLiteral("准备工时(分钟)"), .kind = TGridKind::Number},
         {.field = QStringLiteral("djgs"), .caption = QStringLiteral("单件工时(分钟)"), .kind = TGridKind::Number},
         {.field = QStringLiteral("jgje"), .caption = QStringLiteral("加工金额"), .kind = TGridKind::Number}});
    // the part's lines follow the row the list stands on, however it got there
    connect(m_parts, &TListGrid::currentRowChanged, this, &TPartsPanel::DBGridEh1CellClick);
    // Clicking or activating a row is connected too, so the lines of the row already current can
    // be read again without leaving it.
    connect(m_parts, &TListGrid::currentRowClicked, this, &TPartsPanel::DBGridEh1CellClick);
    connect(m_parts, &QAbstractItemView::activated, this, &TPartsPanel::DBGridEh1CellClick);
    const QList<QPair<QPushButton *, void (TPartsPanel::*)()>> buttons{
        {c.add, &TPartsPanel::BitBtn2Click},       {c.edit, &TPartsPanel::BitBtn3Click},
        {c.remove, &TPartsPanel::BitBtn4Click},    {c.quantity, &TPartsPanel::BitBtn10Click},
        {c.drawings, &TPartsPanel::BitBtn11Click}, {c.copyProcess, &TPartsPanel::CopyProcessFromSimilarProduct}};
    for (const auto &[button, slot] : buttons)
        connect(button, &QPushButton::clicked, this, slot);
}

// A field missing from the product map gives an empty string, so with no product reload looks for
// parts under an empty code.
QString TPartsPanel::productText(const char *field) const { return m_product().value(QLatin1String(field)).toString(); }

void TPartsPanel::reload()
{
    // Emptied first, because their rows belong to a part that may not be in the new list.
    // DBGridEh1CellClick fills them again.
    m_materials->clear();
    m_processes->clear();
    if (!m_parts->setQuery(dbhouse->adoacccon(), PartStore::partsSql(),
                           QVariantMap{{QStringLiteral(":cpbh"), productText("cpbh")}}))
        DbFailure::show(QStringLiteral("读取零件列表"), m_parts->lastDbError(), m_group->window());
}

bool TPartsPanel::hasPart() const
{
    // All three tests are needed: an open query can have no rows, and a filled list can have no
    // current row. The slots that act on a part call this first and return without a message when
    // it fails.
    return m_parts->isOpen() && m_parts->rowCount() > 0 && m_parts->currentRowIndex() >= 0;
}

QVariantMap TPartsPanel::currentPart() const
{
    QVariantMap part;
    // iid and djh are not among the grid's columns, so partsSql has to go on selecting them for
    // deletePart and the line queries.
    for (const char *c : {"iid", "djh", "ljbh", "ljmc", "zsl", "gyr"})
        part.insert(QLatin1String(c), m_parts->currentValue(QLatin1String(c)));
    return part;
}

QStringList TPartsPanel::planners()
{
    PartStore store(dbhouse->adoacccon());
    const QStringList names = store.plannerNames();
    // A failed read is reported, but the names are still returned, so the calling dialog opens
    // anyway.
    if (store.lastDbError().isError())
        DbFailure::show(QStringLiteral("读取员工名单"), store.lastDbError(), m_group->window());
    return names;
}

void TPartsPanel::DBGridEh1CellClick()
{
    if (!hasPart())
        return;
    const QVariantMap key{{QStringLiteral(":cpbh"), productText("cpbh")},
                          {QStringLiteral(":djh"), m_parts->currentValue(QStringLiteral("djh"))}};
    // The two queries stand apart: if the materials cannot be read, that is reported and the
    // processes are still tried.
    if (!m_materials->setQuery(dbhouse->adoacccon(), PartStore::partMaterialsSql(), key))
        DbFailure::show(QStringLiteral("读取零件材料"), m_materials->lastDbError(), m_group->window());
    if (!m_processes->setQuery(dbhouse->adoacccon(), PartStore::partProcessesSql(), key))
        DbFailure::show(QStringLiteral("读取零件工序"), m_processes->lastDbError(), m_group->window());
}

void TPartsPanel::BitBtn2Click()
{
    TFormxzljxx editor(m_group->window());
    editor.prepareNew(productText("cpbh"), productText("cpmc"), planners());
    // saved comes once for each part stored, so the list behind the dialog keeps up while further
    // parts are entered.
    connect(&editor, &TFormxzljxx::saved, this, &TPartsPanel::reload);
    Services::execDialog(&editor);
}

void TPartsPanel::BitBtn3Click()
{
    if (!hasPart())
        return;
    TFormxgljxx dialog(m_group->window());
    dialog.prepare(productText("cpbh"), productText("cpmc"), currentPart(), planners());
    connect(&dialog, &TFormxgljxx::saved, this, &TPartsPanel::reload);
    Services::execDialog(&dialog);
}

void TPartsPanel::BitBtn4Click()
{
    if (!hasPart())
        return;
    if (!Services::ask(QStringLiteral("您确定要删除你选择的这条零件记录吗？"), QStringLiteral("询问"), m_group->window()))
        return;
    const QVariantMap part = currentPart();
    PartStore store(dbhouse->adoacccon());
    if (!store.deletePart(productText("cpbh"), part.value(QStringLiteral("djh")).toString(),
                          part.value(QStringLiteral("iid")).toInt()))
        DbFailure::show(QStringLiteral("删除零件"), store.lastDbError(), m_group->window());
    // Reloads after a failed delete as well, so the list shows what the table holds.
    reload();
}

void TPartsPanel::BitBtn10Click()
{
    if (!hasPart())
        return;
    TFormxgljsl dialog(m_group->window());
    dialog.prepare(productText("cpbh"), productText("cpmc"), currentPart());
    connect(&dialog, &TFormxgljsl::saved, this, &TPartsPanel::reload);
    Services::execDialog(&dialog);
}

void TPartsPanel::BitBtn11Click()
{
    if (!hasPart())
        return;
    TFormljthgl window(m_group->window());
    window.prepare(m_product(), currentPart());
    Services::execDialog(&window);
}

void TPartsPanel::CopyProcessFromSimilarProduct()
{
    // Refuses to start while another guarded job is running, before any dialog opens.
    if (BusyGuard::active())
        return;
    QWidget *owner = m_group->window();
    TFormkbts dialog(owner);
    if (Services::execDialog(&dialog) != QDialog::Accepted)
        return;
    const QString source = dialog.sourceCode().trimmed();
    // Both codes are trimmed ahead of the check, so refusal and run get the same text: " A1 "
    // reaches both as "A1".
    const PartCopy::Target target{dialog.targetCode().trimmed(), dialog.targetName(), dialog.targetCustomer()};
    const QString why = PartCopy::refusal(source, target.cpbh);
    if (!why.isEmpty()) {
        Services::info(why, owner);
        return;
    }
    PartCopy copy(dbhouse->adoacccon());
    bool ok = false;
    {
        // The guard lives only in this inner block, so it has ended before a message is shown; ok
        // is declared outside to outlast it.
        BusyGuard busy(m_progress);
        ok = copy.run(source, target, [&busy](int done, int total) { busy.step(done, total); });
    }
    if (!ok) {
        DbFailure::show(QStringLiteral("复制"), copy.lastDbError(), owner);
        return;
    }
    Services::info(SheetText::Copied, owner);
}
