/*
 * Imports purchased-part lines from a workbook the user chooses: the reader's cells are passed to
 * ProductLineStore through a small row-and-column function while RunImport handles the progress.
 */
#include "costing/tformdrwgj.h"
#include "ui_tformdrwgj.h"
#include "app/helpers/importprogress.h"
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
    // Without a workbook the dialog stays open for another try.
    if (!ChooseImportWorkbook(this, &book))
        return;
    // The function holds a reference to book, so book has to live until the import is over.
    const ReferenceImport::Sheet sheet{book.rowCount(), [&book](int r, int c) { return book.cellText(r, c); }};
    RunImport(this, ui->pg1, book.rowCount(), [&](const ImportFeedback &feedback) {
        return ProductLineStore::importPurchasedParts(dbhouse->adoacccon(), sheet, Services::today(), feedback);
    });
    accept();
}
