#include "costing/tformxzclgl.h"
#include "ui_tformxzclgl.h"
#include "app/helpers/tlistgrid.h"
#include "core/reference/materiallist.h"

namespace {
int lastNode = -1;
}

TFormxzclgl::TFormxzclgl(QWidget *parent) : TPricePicker(parent), ui(new Ui::TFormxzclgl)
{
    ui->setupUi(this);
    Setup s{PriceList::Materials, MaterialList::CategoryTable, MaterialList::source(), {}, {}, &lastNode};
    s.columns = {
        {QStringLiteral("sfxz"), QStringLiteral("选择"), 50, true, true, TGridKind::Bool},
        {QStringLiteral("clbh"), QStringLiteral("材料编号"), 100},
        {QStringLiteral("clmcgg"), QStringLiteral("材料名称"), 200},
        {QStringLiteral("xhgg"), QStringLiteral("规格"), 120},
        {QStringLiteral("dj2"), QStringLiteral("单价"), 80, true, false, TGridKind::Number},
        {QStringLiteral("pyzjh"), QStringLiteral("材料名称助记符"), 120},
        // the unit goes into the cost line
        {QStringLiteral("dw"), QStringLiteral("单位"), 0, false},
    };
    s.picked = {QStringLiteral("clbh"), QStringLiteral("clmcgg"), QStringLiteral("xhgg"), QStringLiteral("dw"),
                QStringLiteral("dj2")};
    init(s, ui);
}

TFormxzclgl::~TFormxzclgl() { delete ui; }
