/*
 * Lists the products' part-level quotations and rolls up the part costs of the chosen one before
 * opening its quotation window. A search fills the grid; the generate button or a double click
 * then takes the current row, the radio button choices and the rates in Global, stores the choices
 * and rates as settings, and runs PartRollUp under a progress bar. The quotation and history
 * windows are reached through two replaceable openers shared by all instances. When an opener
 * returns, the list is refreshed.
 */
#include "quotation/tformbjhzb.h"
#include "ui_tformbjhzb.h"
#include "app/helpers/busyguard.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "core/quotation/partquote.h"
#include "core/quotation/partrollup.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include "quotation/tformlsbjcx.h"
#include "quotation/tformscbjgl.h"

namespace {
// the real windows unless a test puts its own in
TFormbjhzb::QuotationOpener quotationOpener = &TFormscbjgl::openFresh;
// The dialog lives on the stack, so it is destroyed as soon as execDialog() returns, before the
// caller refreshes its list.
TFormbjhzb::HistoryOpener historyOpener = [](QWidget *parent) {
    TFormlsbjcx history(parent);
    Services::execDialog(&history);
};

// Converts from UTF-8 explicitly because the captions are Chinese literals. The defaults give a
// text column with width 0, as in col("ddh", "订单号").
TGridColumn col(const char *field, const char *caption, TGridKind kind = TGridKind::Text, int width = 0)
{
    return {.field = QString::fromUtf8(field), .caption = QString::fromUtf8(caption), .width = width, .kind = kind};
}
}

// Takes effect for every window of this class, existing ones too. An empty function turns the step
// off, since both callers test the opener before calling it.
void TFormbjhzb::setQuotationOpener(QuotationOpener opener) { quotationOpener = std::move(opener); }
void TFormbjhzb::setHistoryOpener(HistoryOpener opener) { historyOpener = std::move(opener); }

TFormbjhzb::TFormbjhzb(QWidget *parent) : QWidget(parent), ui(new Ui::TFormbjhzb)
{
    ui->setupUi(this);
    const TGridKind N = TGridKind::Number;
    ui->dbgrid1->setColumns({col("cpbh", "产品编号", TGridKind::Text, 90),
                             col("cpmc", "产品名称", TGridKind::Text, 140),
                             col("khmc", "客户名称", TGridKind::Text, 140),
                             col("ddh", "订单号"),
                             col("bjrq", "报价日期", TGridKind::Date, 90),
                             col("zt", "状态"),
                             col("ywy", "销售员"),
                             col("hjje", "合计金额", N),
                             col("llje", "利润金额", N),
                             col("swll", "税率(%)", N),
                             col("zgs", "工时(小时)", N),
                             col("clje", "材料金额", N),
                             col("jgje", "加工金额", N),
                             col("rclje", "热处理金额", N),
                             col("bmclje", "表面处理金额", N),
                             col("tflje", "退废料金额", N),
                             col("wgjje", "外购件金额", N),
                             col("glje", "管理费", N),
                             col("bzje", "包装金额", N),
                             col("ysje", "运输金额", N),
                             col("sjje", "设计费", N),
                             col("gzje", "工装费", N),
                             col("bzsm", "备注说明", TGridKind::Text, 160)});
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormbjhzb::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormbjhzb::RollUpProductCosts);
    connect(ui->dbgrid1, &QAbstractItemView::doubleClicked, this, &TFormbjhzb::RollUpProductCosts);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormbjhzb::BitBtn3Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TFormbjhzb::BitBtn5Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &QWidget::close);
}

TFormbjhzb::~TFormbjhzb() { delete ui; }

void TFormbjhzb::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show clears the fields, searches and sets the choices. Later shows keep the
    // list and the user's input as they were.
    if (m_shown)
        return;
    m_shown = true;
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit3->clear();
    // The radio buttons are set whether or not the search worked. In each pair a setting that
    // differs from the tested constant selects the second button: a strcljgbz other than
    // OutsidePrice checks rb4.
    BitBtn1Click();
    (Global->strljzlbz == PartQuote::PrintTotalWeight ? ui->rb1 : ui->rb2)->setChecked(true);
    (Global->strcljgbz == PartQuote::OutsidePrice ? ui->rb3 : ui->rb4)->setChecked(true);
    (Global->strjgjgbz == PartQuote::OutsidePrice ? ui->rb5 : ui->rb6)->setChecked(true);
    (Global->strllbz == PartQuote::ProfitOnAll ? ui->rb7 : ui->rb8)->setChecked(true);
}

bool TFormbjhzb::hasRow() const
{
    // Rows alone are not enough: the index is negative while no row is current, and currentValue()
    // would then have no row to read.
    return ui->dbgrid1->isOpen() && ui->dbgrid1->rowCount() > 0 && ui->dbgrid1->currentRowIndex() >= 0;
}

QVariantMap TFormbjhzb::listRow() const
{
    QVariantMap row;
    // Copies the fields that the quotation opener is promised. Being a copy, the row stays the
    // same through the roll-up, whatever happens to the grid's selection.
    for (const char *f : {"khmc", "cpbh", "cpmc", "ddh", "bjdh", "djh", "bjrq"})
        row.insert(QLatin1String(f), ui->dbgrid1->currentValue(QLatin1String(f)));
    return row;
}

void TFormbjhzb::BitBtn1Click()
{
    QSqlDatabase db = dbhouse->adoacccon();
    QVariantMap values;
    // The statement and the values filled in here belong together and must both go to setQuery().
    const QString sql = PartQuoteList::searchSql(db, ui->Edit1->text().trimmed(), ui->Edit2->text().trimmed(),
                                                 ui->Edit3->text().trimmed(), &values);
    if (!ui->dbgrid1->setQuery(db, sql, values)) {
        DbFailure::show(QStringLiteral("查询"), ui->dbgrid1->lastDbError(), this);
        return;
    }
    // Makes a row current at once, so the generate button works right after a search that found
    // something.
    if (ui->dbgrid1->rowCount() > 0)
        ui->dbgrid1->setCurrentRowIndex(0);
}

// Changes Global in memory only; the caller has to call SaveSettings() to keep the choices.
void TFormbjhzb::writeChoices()
{
    Global->strljzlbz = PartQuote::PrintUnitWeight;
    Global->strcljgbz = ui->rb3->isChecked() ? PartQuote::OutsidePrice : PartQuote::InsidePrice;
    Global->strjgjgbz = ui->rb5->isChecked() ? PartQuote::OutsidePrice : PartQuote::InsidePrice;
    Global->strllbz = ui->rb7->isChecked() ? PartQuote::ProfitOnAll : PartQuote::ProfitOnProcessing;
}

void TFormbjhzb::RollUpProductCosts()
{
    // A button click and a double click both lead here. A second start is dropped while a
    // BusyGuard is alive, so two roll-ups cannot overlap.
    if (!hasRow() || BusyGuard::active())
        return;
    const QVariantMap row = listRow();
    // the rates first: a rate that is no number changes nothing, settings included
    QString profit = Global->s_ll, fee = Global->s_gll;
    PartRollUp::Rates rates;
    QString why;
    // Works on local copies of both rate texts, which it can rewrite. Global gets them back below,
    // after they have been accepted.
    if (!PartRollUp::readRates(&profit, &fee, &rates, &why)) {
        Services::error(why, this);
        return;
    }
    writeChoices();
    Global->s_ll = profit;
    Global->s_gll = fee;
    // A failed save is reported but does not stop the roll-up. The rates and choices are already
    // in Global and hold for this session.
    if (!Global->SaveSettings())
        Services::detailed(Global->SaveFailure, Global->SaveFailureDetails, this);
    // Reads the same three buttons as writeChoices(), so the roll-up runs on the bases that were
    // just stored.
    const PartRollUp::Bases bases{ui->rb3->isChecked(), ui->rb5->isChecked(), ui->rb7->isChecked()};
    PartRollUp rollUp(dbhouse->adoacccon());
    bool ok = false;
    {
        // The inner block ends the guard before an error box or the quotation window opens;
        // otherwise active() would still be true behind them. The callback refers to busy, which
        // outlives run() here.
        BusyGuard busy(ui->pgg1);
        ok = rollUp.run(row.value(QStringLiteral("cpbh")).toString(), bases, rates,
                        [&busy](int done, int total) { busy.step(done, total); });
    }
    if (!ok) {
        DbFailure::show(QStringLiteral("生成报价单"), rollUp.lastDbError(), this);
        return;
    }
    // Passes on the row as it was read before the roll-up.
    openQuotation(row);
    // the quotation window stores the product's header when it closes
    ui->dbgrid1->refresh();
}

void TFormbjhzb::openQuotation(const QVariantMap &listRow)
{
    if (quotationOpener)
        quotationOpener(this, listRow, ui->rb7->isChecked());
}

void TFormbjhzb::BitBtn3Click() { openHistory(); }

void TFormbjhzb::openHistory()
{
    // Without an opener there is nothing to show and no reason to refresh.
    if (!historyOpener)
        return;
    historyOpener(this);
    ui->dbgrid1->refresh();
}

void TFormbjhzb::BitBtn5Click()
{
    if (ui->dbgrid1->isOpen() && ui->dbgrid1->rowCount() > 0)
        ExportGridToXls(ui->dbgrid1);
}
