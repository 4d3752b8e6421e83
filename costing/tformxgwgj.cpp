#include "costing/tformxgwgj.h"
#include "ui_tformxgwgj.h"
#include "app/helpers/tbrdateform.h"

TFormxgwgj::TFormxgwgj(QWidget *parent) : TProductLineEditor(ProductLineStore::Kind::PurchasedParts, parent), ui(new Ui::TFormxgwgj)
{
    ui->setupUi(this);
    using K = Kind;
    setFields({
        {.column = QStringLiteral("wlbh"), .widget = ui->Edit1, .kind = K::Text, .flags = KeptOnUpdate,
         .required = QStringLiteral("物料编号不能为空！")},
        {.column = QStringLiteral("wlmc"), .widget = ui->Edit2, .kind = K::Text, .flags = KeptOnUpdate,
         .required = QStringLiteral("物料名称不能为空！")},
        {.column = QStringLiteral("gg"), .widget = ui->Edit4, .kind = K::Text, .flags = KeptOnUpdate},
        {.column = QStringLiteral("sl"), .widget = ui->Edit5, .kind = K::Number,
         .required = QStringLiteral("数量不能为空！")},
        {.column = QStringLiteral("dw"), .widget = ui->Edit6, .kind = K::Text, .flags = KeptOnUpdate},
        {.column = QStringLiteral("dj"), .widget = ui->Edit7, .kind = K::Number},
        {.column = QStringLiteral("je"), .widget = ui->Edit8, .kind = K::Number},
        {.column = QStringLiteral("xh"), .widget = ui->Edit3, .kind = K::Text, .flags = KeptOnUpdate},
        {.column = QStringLiteral("bzsm"), .widget = ui->Edit9, .kind = K::Text},
        {.column = QStringLiteral("gysmc"), .widget = ui->Edit11, .kind = K::Text},
        {.column = QStringLiteral("drq"), .widget = ui->Edit10, .kind = K::Date},
    }, ui->BitBtn3);
    setSaveRules({&ProductLineStore::tableOf(ProductLineStore::Kind::PurchasedParts), {}, QStringLiteral("保存成功！"),
                  QStringLiteral("修改成功！")});
    setLineControls(ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit7, ui->Edit8, ui->edjh, ui->ecpbh, ui->ecpmc);
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { TBrDateForm::pickInto(this, ui->Edit10, ui->BitBtn3); });
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxgwgj::~TFormxgwgj() { delete ui; }
