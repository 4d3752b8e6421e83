#include "reference/tformdrgys8.h"
#include "ui_tformdrgys8.h"
#include "app/helpers/importworkbook.h"
#include "app/helpers/services.h"
#include "core/data/dberror.h"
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
    if (!ChooseImportWorkbook(this, &book))
        return;
    ui->pg1->setRange(0, book.rowCount());
    ui->pg1->setValue(0);
    ProcessTermStore store(dbhouse->adoacccon());
    const ProcessTermStore::ImportResult r =
        store.importSheet(book, Services::today(), [this] { ui->pg1->setValue(ui->pg1->value() + 1); });
    emit imported();
    ui->pg1->setValue(0);
    if (!r.failed.isEmpty()) {
        QList<std::pair<int, QString>> failed;
        for (const RowBatchWriter::Failure &f : r.failed)
            failed.append({f.row, f.error.message()});
        Services::error(ImportText::rowsFailed(r.written, failed), this);
    }
    accept();
}
