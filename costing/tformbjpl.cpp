#include "costing/tformbjpl.h"
#include "ui_tformbjpl.h"
#include "app/helpers/tbrdateform.h"

TFormbjpl::TFormbjpl(QWidget *parent) : TProductLineEditor(ProductLineStore::Kind::AuxiliaryMaterials, parent), ui(new Ui::TFormbjpl)
{
    ui->setupUi(this);
    using K = Kind;
    setFields({
        {.column = QStringLiteral("wlbh"), .widget = ui->Edit1, .kind = K::Text,
         .required = QStringLiteral("辅料编号不能为空！")},
        {.column = QStringLiteral("wlmc"), .widget = ui->Edit2, .kind = K::Text,
         .required = QStringLiteral("辅料名称不能为空！")},
        {.column = QStringLiteral("gg"), .widget = ui->Edit4, .kind = K::Text},
        {.column = QStringLiteral("sl"), .widget = ui->Edit5, .kind = K::Number, .flags = AnyKeys,
         .required = QStringLiteral("数量不能为空！")},
        {.column = QStringLiteral("dw"), .widget = ui->Edit6, .kind = K::Text},
        {.column = QStringLiteral("dj"), .widget = ui->Edit7, .kind = K::Number, .flags = AnyKeys},
        {.column = QStringLiteral("je"), .widget = ui->Edit8, .kind = K::Number, .flags = AnyKeys},
        {.column = QStringLiteral("xh"), .widget = ui->Edit3, .kind = K::Text},
        {.column = QStringLiteral("bzsm"), .widget = ui->Edit9, .kind = K::Text},
        {.column = QStringLiteral("drq"), .widget = ui->Edit10, .kind = K::Date},
    }, ui->BitBtn3);
    setSaveRules({&ProductLineStore::tableOf(ProductLineStore::Kind::AuxiliaryMaterials), {}, QStringLiteral("保存成功！"),
                  QStringLiteral("修改成功！")});
    setLineControls(ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit7, ui->Edit8, ui->edjh);
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { TBrDateForm::pickInto(this, ui->Edit10, ui->BitBtn3); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormbjpl::findByCode);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

TFormbjpl::~TFormbjpl() { delete ui; }
