/*
 * Sets up the auxiliary-materials line dialog by handing its widgets to TProductLineEditor, which
 * supplies findByCode for the code button.
 */
#include "costing/tformbjpl.h"
#include "ui_tformbjpl.h"

TFormbjpl::TFormbjpl(QWidget *parent)
    : TProductLineEditor(ProductLineStore::Kind::AuxiliaryMaterials, parent), ui(new Ui::TFormbjpl)
{
    ui->setupUi(this);
    setLineForm(lineForm(ui), Mode::NewRecord);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormbjpl::findByCode);
}

TFormbjpl::~TFormbjpl() { delete ui; }
