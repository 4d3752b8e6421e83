/*
 * Imports customers into a category that the opener sets with setCategory() beforehand.
 * importCustomers() checks that category, has the workbook's cells turned into rows by
 * CustomerStore::readSheet(), and then lets importRows() store them under a progress display.
 */
#include "reference/tformdrkh2.h"
#include "ui_tformdrkh2.h"
#include "app/helpers/importprogress.h"
#include "app/helpers/importworkbook.h"
#include "app/helpers/services.h"
#include "core/reference/customerstore.h"
#include "core/data/tdbhouse.h"
#include "core/files/workbookreader.h"

TFormdrkh2::TFormdrkh2(QWidget *parent) : QDialog(parent), ui(new Ui::TFormdrkh2)
{
    ui->setupUi(this);
    ui->hiddenLabels->hide();
    ui->BitBtn1->setAutoDefault(false);
    // Takes the larger value in each direction: a hint of 300x200 and a form of 400x150 give a
    // fixed 400x200.
    setFixedSize(sizeHint().expandedTo(size()));
    connect(ui->Label2, &QLabel::linkActivated, this, &TFormdrkh2::openTemplates);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormdrkh2::importCustomers);
}

TFormdrkh2::~TFormdrkh2() { delete ui; }

void TFormdrkh2::setCategory(const TCategorySelection &category)
{
    m_category = category;
    ui->lblNodeCaption->setText(category.nodeCaption);
    ui->lblNodeIndex->setText(category.nodeIndex);
    ui->lblParentCaption->setText(category.parentCaption);
    ui->lblParentIndex->setText(category.parentIndex);
}

void TFormdrkh2::openTemplates() { OpenImportTemplates(ImportLayout::Import::Customers, this); }

void TFormdrkh2::importCustomers()
{
    bool isNumber = false;
    // An empty or non-numeric index also converts to 0, so isNumber, not the value, tells whether
    // there is a category.
    const int node = m_category.nodeIndex.toInt(&isNumber);
    if (!isNumber) {   // the customers window hands a category over; without one nothing is filed
        Services::info(QStringLiteral("请先点击窗体左边类别树型表，选择好类别"), this);
        return;
    }
    WorkbookReader book;
    if (!ChooseImportWorkbook(this, &book))
        return;
    CustomerStore store(dbhouse->adoacccon());
    // All rows are read before the progress run starts; the progress still counts against the
    // sheet's rows, not rows.size().
    const QList<CustomerStore::ImportRow> rows =
        CustomerStore::readSheet({book.rowCount(), [&book](int r, int c) { return book.cellText(r, c); }});
    RunImport(this, ui->pg1, book.rowCount(), [&](const ImportFeedback &feedback) {
        return store.importRows(rows, m_category.nodeCaption, node, feedback, book.rowCount());
    });
    accept();
}
