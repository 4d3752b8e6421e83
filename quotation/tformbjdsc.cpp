/*
 * Runs the dialog that generates a product's quotation sheet, or shows a stored one, with the
 * local working copy always between the database and the screen. generate() opens it filled in for
 * a product; showSaved() first loads the stored sheet into the working copy and then opens it with
 * generating and saving hidden. Showing the dialog calls reload(), which reads both grids and the
 * subtotals from the working copy. The generate and save buttons go through QuotationStore and
 * call reload() again when they succeed.
 */
#include "quotation/tformbjdsc.h"
#include "ui_tformbjdsc.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "core/data/appconst.h"
#include "core/data/datetext.h"
#include "core/data/numbertext.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include "quotation/sheetgrids.h"

namespace {
// Makes a new store over the server and the local connection on each call. An error has to be read
// from the same object that failed, which is why callers keep the store in a local variable.
QuotationStore store() { return QuotationStore(dbhouse->adoacccon(), dbhouse->bdado()); }
}

TFormbjdsc::TFormbjdsc(QWidget *parent) : QDialog(parent), ui(new Ui::TFormbjdsc)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->dbgrid1->setColumns(SheetGrids::headerColumns(QStringLiteral("出厂价(报价)元")));
    ui->dbgrid2->setColumns(SheetGrids::lineColumns());
    // Has to follow setupUi(), which creates sb1.
    m_panels = std::make_unique<SheetGrids::Panels>(ui->sb1);
    ui->BitBtn4->hide();   // the date is typed here
    ui->BitBtn4->setAccessibleName(QStringLiteral("选择报价日期"));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormbjdsc::BitBtn1Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TFormbjdsc::BitBtn6Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] {
        if (ui->dbgrid1->isOpen() && ui->dbgrid1->rowCount() > 0)
            ExportGridToXls(ui->dbgrid1);
    });
    connect(ui->BitBtn5, &QPushButton::clicked, this, [this] {
        if (ui->dbgrid2->isOpen() && ui->dbgrid2->rowCount() > 0)
            ExportGridToXls(ui->dbgrid2);
    });
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

TFormbjdsc::~TFormbjdsc() { delete ui; }

void TFormbjdsc::prepareGenerate(const QVariantMap &product)
{
    // Generating and saving use this copy and not the edits, so typing over the customer, order or
    // product name does not change what is handed to the store.
    m_product = SheetProduct::fromRow(product);
    ui->Edit1->setText(m_product.khmc);
    ui->Edit3->setText(m_product.ddbh);
    ui->Edit2->setText(m_product.cpmc);
    ui->Edit4->setText(Global->s_llz);
    ui->Edit5->setText(Global->s_hl);
    ui->Edit6->setText(Services::today().toString(AppConst::DateFormat));
}

void TFormbjdsc::prepareView()
{
    ui->BitBtn1->hide();
    ui->BitBtn6->hide();
}

void TFormbjdsc::generate(QWidget *owner, const QVariantMap &product)
{
    TFormbjdsc w(owner);
    w.prepareGenerate(product);
    Services::execDialog(&w);
}

void TFormbjdsc::showSaved(QWidget *owner, const QVariantMap &product)
{
    QuotationStore s = store();
    bool found = false;
    // A failed read and a sheet that does not exist are told apart by the return value and by
    // found. Each has its own message, and in both cases the dialog is not opened.
    if (!s.loadWorkingCopy(product.value(QStringLiteral("djh")).toString(), &found)) {
        DbFailure::show(QStringLiteral("读取报价单"), s.lastDbError(), owner);
        return;
    }
    if (!found) {
        Services::info(SheetText::NoStoredSheet, owner);
        return;
    }
    TFormbjdsc w(owner);
    // m_product stays at its defaults in this mode. The two buttons that would use it are the ones
    // hidden here.
    w.prepareView();
    Services::execDialog(&w);
}

void TFormbjdsc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs each time the dialog is shown. In generate mode the grids therefore start with whatever
    // the working copy still holds from before.
    reload();
}

bool TFormbjdsc::reload()
{
    QSqlDatabase local = dbhouse->bdado();
    QuotationStore s = store();
    bool ok = false;
    const SheetSubtotals sub = s.workingSubtotals(&ok);
    // The reads run in turn and stop at the first failure. The panels are written after all three
    // have succeeded, so a failure leaves the old subtotals standing.
    if (!ok || !ui->dbgrid1->setQuery(local, QuotationStore::workingHeaderSql())
        || !ui->dbgrid2->setQuery(local, QuotationStore::workingLinesSql())) {
        DbFailure::show(QStringLiteral("读取报价单"), ok ? ui->dbgrid1->lastDbError() : s.lastDbError(), this);
        return false;
    }
    m_panels->show(sub);
    return true;
}

bool TFormbjdsc::readNumber(const QString &text, double *value)
{
    // Only the parsed text is trimmed; the message quotes the input as typed. The user has already
    // been told when this returns false, so callers just return.
    if (ParseNumberText(text.trimmed(), value))
        return true;
    Services::error(QStringLiteral("“%1”不是有效的数字！").arg(text), this);
    return false;
}

bool TFormbjdsc::readDate(QDateTime *value)
{
    if (ParseDateText(ui->Edit6->text().trimmed(), value))
        return true;
    Services::error(QStringLiteral("“%1”不是有效的日期！").arg(ui->Edit6->text()), this);
    return false;
}

void TFormbjdsc::BitBtn1Click()
{
    // An empty exchange rate counts as 1 and is written back to the field, so the user sees the
    // rate used and readNumber() does not get an empty text.
    if (ui->Edit5->text().trimmed().isEmpty())
        ui->Edit5->setText(QStringLiteral("1"));
    double rate = 0, profit = 0;
    QDateTime date;
    // every value is read before the working copy is touched
    if (!readNumber(ui->Edit5->text(), &rate))
        return;
    // Zero is replaced by 1 in the field and in the variable alike, so "0" generates the same
    // sheet as "1".
    if (rate == 0) {
        ui->Edit5->setText(QStringLiteral("1"));
        rate = 1;
    }
    // The || stops at the first bad value: with both profit and date wrong, only the profit is
    // reported.
    if (!readNumber(ui->Edit4->text(), &profit) || !readDate(&date))
        return;
    QuotationStore s = store();
    ui->pgg1->setValue(0);
    if (!s.generate(m_product, profit, rate, date)) {
        DbFailure::show(QStringLiteral("生成报价单"), s.lastDbError(), this);
        return;
    }
    // reload() reports its own failure, so the success message is held back when the new sheet
    // could not be read.
    if (reload())
        Services::info(SheetText::Generated, this);
    ui->pgg1->setValue(0);
}

void TFormbjdsc::BitBtn6Click()
{
    QDateTime date;
    if (!readDate(&date))
        return;
    QuotationStore s = store();
    // Only Saved gets past the switch. The other two results leave the grids as they are.
    switch (s.save(date, m_product.djh)) {
    case QuotationStore::SaveResult::NoSheet:
        Services::info(SheetText::GenerateFirst, this);
        return;
    case QuotationStore::SaveResult::Failed:
        DbFailure::show(QStringLiteral("保存报价单"), s.lastDbError(), this);
        return;
    case QuotationStore::SaveResult::Saved:
        break;
    }
    reload();
    ui->dbgrid2->setCurrentRowIndex(0);
    Services::info(SheetText::Saved, this);
}
