#include "costing/tformxzgxxx.h"
#include "ui_tformxzgxxx.h"
#include "app/helpers/tlistgrid.h"
#include "core/reference/processlist.h"

namespace {
int lastNode = -1;
}

TFormxzgxxx::TFormxzgxxx(QWidget *parent) : TPricePicker(parent), ui(new Ui::TFormxzgxxx)
{
    ui->setupUi(this);
    Setup s{PriceList::Processes, ProcessList::CategoryTable, ProcessList::source(), {}, {}, &lastNode};
    s.columns = {
        {QStringLiteral("sfxz"), QStringLiteral("选择"), 50, true, true, TGridKind::Bool},
        {QStringLiteral("gxmc"), QStringLiteral("工序名称"), 160},
        {QStringLiteral("dj2"), QStringLiteral("加工单价"), 80, true, false, TGridKind::Number},
        {QStringLiteral("dw"), QStringLiteral("加工费计量单位"), 100},
        {QStringLiteral("bzsm"), QStringLiteral("备注说明"), 160},
        {QStringLiteral("pyzjh"), QStringLiteral("名称助记符"), 100},
    };
    s.picked = {QStringLiteral("gxmc"), QStringLiteral("dw"), QStringLiteral("dj2")};
    init(s, ui);
}

TFormxzgxxx::~TFormxzgxxx() { delete ui; }
