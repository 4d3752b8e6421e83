/*
 * Sets up the shared price picker for materials: which price list and category table it reads,
 * which columns it shows and which fields of a ticked row are handed on.
 */
#include "costing/tformxzclgl.h"
#include "ui_tformxzclgl.h"
#include "app/helpers/tlistgrid.h"
#include "core/reference/materiallist.h"

namespace {
// Passed to the picker by address, so one value is shared by every instance of this form and
// outlives each of them.
int lastNode = -1;
}

TFormxzclgl::TFormxzclgl(QWidget *parent) : TPricePicker(parent), ui(new Ui::TFormxzclgl)
{
    ui->setupUi(this);
    Setup s{PriceList::Materials, MaterialList::CategoryTable, MaterialList::source(), {}, {}, &lastNode};
    s.columns = {
        {.field = QStringLiteral("sfxz"), .caption = QStringLiteral("选择"), .width = 50, .check = true, .kind = TGridKind::Bool},
        {.field = QStringLiteral("clbh"), .caption = QStringLiteral("材料编号"), .width = 100},
        {.field = QStringLiteral("clmcgg"), .caption = QStringLiteral("材料名称"), .width = 200},
        {.field = QStringLiteral("xhgg"), .caption = QStringLiteral("规格"), .width = 120},
        {.field = QStringLiteral("dj2"), .caption = QStringLiteral("单价"), .width = 80, .kind = TGridKind::Number},
        {.field = QStringLiteral("pyzjh"), .caption = QStringLiteral("材料名称助记符"), .width = 120},
        // the unit goes into the cost line
        {.field = QStringLiteral("dw"), .caption = QStringLiteral("单位"), .visible = false},
    };
    // Each field named here also has a column above, which is why the hidden unit column must
    // stay.
    s.picked = {QStringLiteral("clbh"), QStringLiteral("clmcgg"), QStringLiteral("xhgg"), QStringLiteral("dw"),
                QStringLiteral("dj2")};
    init(s, ui);
}

TFormxzclgl::~TFormxzclgl() { delete ui; }
