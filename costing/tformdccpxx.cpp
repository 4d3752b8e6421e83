/*
 * Lets the user pick one product from a list that offer() fills, and keeps its fields for the
 * caller. Neither the constructor nor showEvent() reads anything, so the caller runs offer()
 * before showing the dialog and reads chosen() after it was accepted.
 */
#include "costing/tformdccpxx.h"
#include "ui_tformdccpxx.h"
#include "app/helpers/dbfailure.h"
#include "core/quotation/quotationstore.h"
#include "core/data/tdbhouse.h"
#include "costing/productgrid.h"

TFormdccpxx::TFormdccpxx(QWidget *parent) : QDialog(parent), ui(new Ui::TFormdccpxx)
{
    ui->setupUi(this);
    ui->dbgrid1->setColumns(productGridColumns(ProductGrid::Short));
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormdccpxx::BitBtn3Click);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TFormdccpxx::BitBtn3Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormdccpxx::choose);
    connect(ui->dbgrid1, &QAbstractItemView::doubleClicked, this, &TFormdccpxx::choose);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormdccpxx::~TFormdccpxx() { delete ui; }

bool TFormdccpxx::offer(const QString &text)
{
    QSqlDatabase db = dbhouse->adoacccon();
    QVariantMap values;
    // productPickSql fills the values along with the SQL, so it has to run before both go to
    // setQuery.
    const QString sql = QuotationStore::productPickSql(db, text.trimmed(), &values);
    if (ui->dbgrid1->setQuery(db, sql, values))
        return true;
    DbFailure::show(QStringLiteral("查询"), ui->dbgrid1->lastDbError(), this);
    return false;
}

void TFormdccpxx::BitBtn3Click() { offer(ui->Edit1->text()); }

void TFormdccpxx::choose()
{
    // no current row: nothing is chosen, and the dialog stays
    if (!ui->dbgrid1->isOpen() || ui->dbgrid1->currentRowIndex() < 0)
        return;
    // The texts are copied before accept(), so chosen() no longer depends on the grid's current
    // row.
    m_chosen.clear();
    for (const char *f : {"djh", "cpbh", "cpmc", "cplb", "ddbh", "khmc"})
        m_chosen.insert(QLatin1String(f), ui->dbgrid1->currentValue(QLatin1String(f)).toString());
    accept();
}

void TFormdccpxx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui->dbgrid1->setFocus();
}
