#include "costing/tformxgwgj.h"
#include "ui_tformxgwgj.h"
#include "app/helpers/tbrdateform.h"

TFormxgwgj::TFormxgwgj(QWidget *parent) : TProductLineEditor(ProductLineStore::Kind::PurchasedParts, parent), ui(new Ui::TFormxgwgj)
{
    ui->setupUi(this);
    // column, control, kind, flags, message when empty, Enter step
    using K = Kind;
    setFields({
        {QStringLiteral("wlbh"), ui->Edit1, K::Text, KeptOnUpdate, QStringLiteral("物料编号不能为空！"), 0},
        {QStringLiteral("wlmc"), ui->Edit2, K::Text, KeptOnUpdate, QStringLiteral("物料名称不能为空！"), 0},
        {QStringLiteral("gg"), ui->Edit4, K::Text, KeptOnUpdate, {}, 0},
        {QStringLiteral("sl"), ui->Edit5, K::Number, {}, QStringLiteral("数量不能为空！"), 0},
        {QStringLiteral("dw"), ui->Edit6, K::Text, KeptOnUpdate, {}, 0},
        {QStringLiteral("dj"), ui->Edit7, K::Number, {}, {}, 0},
        {QStringLiteral("je"), ui->Edit8, K::Number, {}, {}, 0},
        {QStringLiteral("xh"), ui->Edit3, K::Text, KeptOnUpdate, {}, 0},
        {QStringLiteral("bzsm"), ui->Edit9, K::Text, {}, {}, 0},
        {QStringLiteral("gysmc"), ui->Edit11, K::Text, {}, {}, 0},
        {QStringLiteral("drq"), ui->Edit10, K::Date, {}, {}, 0},
    }, ui->BitBtn3);
    setSaveRules({&ProductLineStore::tableOf(ProductLineStore::Kind::PurchasedParts), {}, QStringLiteral("保存成功！"),
                  QStringLiteral("修改成功！")});
    setLineControls(ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit7, ui->Edit8, ui->edjh, ui->ecpbh, ui->ecpmc);
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { TBrDateForm::pickInto(this, ui->Edit10, ui->BitBtn3); });
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxgwgj::~TFormxgwgj() { delete ui; }
