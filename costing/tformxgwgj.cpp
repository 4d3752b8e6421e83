/*
 * Binds the form's widgets to the shared line editor in edit mode for purchased parts.
 */
#include "costing/tformxgwgj.h"
#include "ui_tformxgwgj.h"

TFormxgwgj::TFormxgwgj(QWidget *parent)
    : TProductLineEditor(ProductLineStore::Kind::PurchasedParts, parent), ui(new Ui::TFormxgwgj)
{
    ui->setupUi(this);
    setLineForm(lineForm(ui), Mode::EditRecord);
}

TFormxgwgj::~TFormxgwgj() { delete ui; }
