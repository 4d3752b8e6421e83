/*
 * Configures the shared picker for the process price list: its table, category tree, columns and
 * the fields handed back, while browsing, ticking and reading the picks are left to TPricePicker.
 */
#include "costing/tformxzgxxx.h"
#include "ui_tformxzgxxx.h"
#include "app/helpers/tlistgrid.h"
#include "core/reference/processlist.h"

namespace {
// At file scope rather than in the dialog, so the category last listed outlives each picker
// object; -1 means none has been clicked in this run.
int lastNode = -1;
}

TFormxzgxxx::TFormxzgxxx(QWidget *parent) : TPricePicker(parent), ui(new Ui::TFormxzgxxx)
{
    ui->setupUi(this);
    Setup s{PriceList::Processes, ProcessList::CategoryTable, ProcessList::source(), {}, {}, &lastNode};
    s.columns = {
        {.field = QStringLiteral("sfxz"), .caption = QStringLiteral("选择"), .width = 50, .check = true, .kind = TGridKind::Bool},
        {.field = QStringLiteral("gxmc"), .caption = QStringLiteral("工序名称"), .width = 160},
        {.field = QStringLiteral("dj2"), .caption = QStringLiteral("加工单价"), .width = 80, .kind = TGridKind::Number},
        {.field = QStringLiteral("dw"), .caption = QStringLiteral("加工费计量单位"), .width = 100},
        {.field = QStringLiteral("bzsm"), .caption = QStringLiteral("备注说明"), .width = 160},
        {.field = QStringLiteral("pyzjh"), .caption = QStringLiteral("名称助记符"), .width = 100},
    };
    s.picked = {QStringLiteral("gxmc"), QStringLiteral("dw"), QStringLiteral("dj2")};
    init(s, ui);
}

TFormxzgxxx::~TFormxzgxxx() { delete ui; }
