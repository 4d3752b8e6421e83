/*
 * Binds the form's widgets to the shared line editor in edit mode for auxiliary materials.
 */
#include "costing/tformxgpl.h"
#include "ui_tformxgpl.h"

TFormxgpl::TFormxgpl(QWidget *parent)
    : TProductLineEditor(ProductLineStore::Kind::AuxiliaryMaterials, parent), ui(new Ui::TFormxgpl)
{
    ui->setupUi(this);
    setLineForm(lineForm(ui), Mode::EditRecord);
}

TFormxgpl::~TFormxgpl() { delete ui; }
