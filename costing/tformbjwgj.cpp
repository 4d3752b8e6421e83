#include "costing/tformbjwgj.h"
#include "ui_tformbjwgj.h"
#include "app/helpers/tbrdateform.h"
#include "app/helpers/services.h"
#include "core/data/numbertext.h"
#include "reference/tformdcwgxx.h"

TFormbjwgj::TFormbjwgj(QWidget *parent) : TProductLineEditor(ProductLineStore::Kind::PurchasedParts, parent), ui(new Ui::TFormbjwgj)
{
    ui->setupUi(this);
    // column, control, kind, flags, message when empty, Enter step
    using K = Kind;
    setFields({
        {QStringLiteral("wlbh"), ui->Edit1, K::Text, {}, QStringLiteral("编号不能为空！"), 1},
        {QStringLiteral("wlmc"), ui->Edit2, K::Text, {}, QStringLiteral("物料名称不能为空！"), 2},
        {QStringLiteral("gg"), ui->Edit4, K::Text, {}, {}, 3},
        {QStringLiteral("sl"), ui->Edit5, K::Number, {}, QStringLiteral("数量不能为空！"), 4},
        {QStringLiteral("dw"), ui->Edit6, K::Text, {}, {}, 5},
        {QStringLiteral("dj"), ui->Edit7, K::Number, {}, {}, 6},
        {QStringLiteral("je"), ui->Edit8, K::Number, {}, {}, 7},
        {QStringLiteral("xh"), ui->Edit3, K::Text, {}, {}, 0},
        {QStringLiteral("bzsm"), ui->Edit9, K::Text, {}, {}, 0},
        {QStringLiteral("gysmc"), ui->Edit11, K::Text, {}, {}, 0},
        {QStringLiteral("drq"), ui->Edit10, K::Date, {}, {}, 0},
    }, ui->BitBtn3);
    setSaveRules({&ProductLineStore::tableOf(ProductLineStore::Kind::PurchasedParts), {}, QStringLiteral("保存成功！"),
                  QStringLiteral("修改成功！")});
    setLineControls(ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit7, ui->Edit8, ui->edjh, ui->ecpbh, ui->ecpmc);
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { TBrDateForm::pickInto(this, ui->Edit10, ui->BitBtn3); });
    connect(ui->BitBtn5, &QPushButton::clicked, this, [this] { lookUpPart(false); });
    connect(ui->BitBtn6, &QPushButton::clicked, this, [this] { lookUpPart(true); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormbjwgj::findByCode);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

TFormbjwgj::~TFormbjwgj() { delete ui; }

void TFormbjwgj::lookUpPart(bool mayAddParts)
{
    TFormdcwgxx lookup(this);
    lookup.setEditButtonsVisible(mayAddParts);
    if (Services::execDialog(&lookup) == QDialog::Accepted) {
        const TPurchasedPartChoice c = lookup.chosen();
        ui->Edit1->setText(c.wlbh);
        ui->Edit2->setText(c.wlmc);
        ui->Edit5->setText(QStringLiteral("1"));
        ui->Edit4->setText(c.xh);   // the list's model and size
        ui->Edit7->setText(NumberText(c.dj));
        ui->Edit11->setText(c.gysmc);
        ui->Edit6->setText(c.dw);
        computeAmount();
    }
    ui->Edit5->setFocus();
}
