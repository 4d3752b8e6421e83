#include "costing/tformbjwgj.h"
#include "ui_tformbjwgj.h"
#include "app/helpers/tbrdateform.h"
#include "app/helpers/services.h"
#include "core/data/numbertext.h"
#include "reference/tformdcwgxx.h"

TFormbjwgj::TFormbjwgj(QWidget *parent) : TProductLineEditor(ProductLineStore::Kind::PurchasedParts, parent), ui(new Ui::TFormbjwgj)
{
    ui->setupUi(this);
    using K = Kind;
    setFields({
        {.column = QStringLiteral("wlbh"), .widget = ui->Edit1, .kind = K::Text,
         .required = QStringLiteral("编号不能为空！"), .enter = 1},
        {.column = QStringLiteral("wlmc"), .widget = ui->Edit2, .kind = K::Text,
         .required = QStringLiteral("物料名称不能为空！"), .enter = 2},
        {.column = QStringLiteral("gg"), .widget = ui->Edit4, .kind = K::Text, .enter = 3},
        {.column = QStringLiteral("sl"), .widget = ui->Edit5, .kind = K::Number,
         .required = QStringLiteral("数量不能为空！"), .enter = 4},
        {.column = QStringLiteral("dw"), .widget = ui->Edit6, .kind = K::Text, .enter = 5},
        {.column = QStringLiteral("dj"), .widget = ui->Edit7, .kind = K::Number, .enter = 6},
        {.column = QStringLiteral("je"), .widget = ui->Edit8, .kind = K::Number, .enter = 7},
        {.column = QStringLiteral("xh"), .widget = ui->Edit3, .kind = K::Text},
        {.column = QStringLiteral("bzsm"), .widget = ui->Edit9, .kind = K::Text},
        {.column = QStringLiteral("gysmc"), .widget = ui->Edit11, .kind = K::Text},
        {.column = QStringLiteral("drq"), .widget = ui->Edit10, .kind = K::Date},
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
