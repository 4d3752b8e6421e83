/*
 * Runs the process term import from a small dialog: the operator picks a workbook,
 * ProcessTermStore reads its cells through a callback and writes the terms, and the dialog closes.
 */
#include "reference/tformdrgys8.h"
#include "ui_tformdrgys8.h"
#include "app/helpers/importprogress.h"
#include "app/helpers/importworkbook.h"
#include "app/helpers/services.h"
#include "core/reference/processtermstore.h"
#include "core/data/tdbhouse.h"
#include "core/files/workbookreader.h"

TFormdrgys8::TFormdrgys8(QWidget *parent) : QDialog(parent), ui(new Ui::TFormdrgys8)
{
    ui->setupUi(this);
    ui->Panel2->hide();
    connect(ui->Label2, &QLabel::linkActivated, this, &TFormdrgys8::openTemplates);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormdrgys8::ImportProcessTerms);
}

TFormdrgys8::~TFormdrgys8() { delete ui; }

void TFormdrgys8::openTemplates() { OpenImportTemplates(ImportLayout::Import::ProcessTerms, this); }

void TFormdrgys8::ImportProcessTerms()
{
    WorkbookReader book;
    // Without a workbook the dialog stays open for another try.
    if (!ChooseImportWorkbook(this, &book))
        return;
    ProcessTermStore store(dbhouse->adoacccon());
    // The callback holds the workbook by reference, so `book` must outlive `sheet`.
    const ImportSheet sheet{book.rowCount(), [&book](int r, int c) { return book.cellText(r, c); }};
    const ImportResult r = RunImport(this, ui->pg1, book.rowCount(), [&](const ImportFeedback &feedback) {
        return store.importSheet(sheet, Services::today(), feedback);
    });
    // An import that wrote nothing closes the dialog without the signal.
    if (r.imported > 0)
        emit imported();
    accept();
}
