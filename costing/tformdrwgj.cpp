#include "costing/tformdrwgj.h"
#include "ui_tformdrwgj.h"
#include "app/helpers/importworkbook.h"
#include "app/helpers/services.h"
#include "core/costing/productlinestore.h"
#include "core/data/tdbhouse.h"
#include "core/files/workbookreader.h"

TFormdrwgj::TFormdrwgj(QWidget *parent) : QDialog(parent), ui(new Ui::TFormdrwgj)
{
    ui->setupUi(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormdrwgj::ImportProductPurchasedParts);
}

TFormdrwgj::~TFormdrwgj() { delete ui; }

void TFormdrwgj::ImportProductPurchasedParts()
{
    WorkbookReader book;
    if (!ChooseImportWorkbook(this, &book))
        return;
    ui->pg1->setRange(0, book.rowCount());
    ui->pg1->setValue(0);
    const ReferenceImport::Sheet sheet{book.rowCount(), [&book](int r, int c) { return book.cellText(r, c); }};
    const ReferenceImport::Result r = ProductLineStore::importPurchasedParts(
        dbhouse->adoacccon(), sheet, Services::today(), [this](int row) { ui->pg1->setValue(row); });
    ui->pg1->setValue(0);
    Services::info(ReferenceImport::summary(r), this);
    accept();
}
