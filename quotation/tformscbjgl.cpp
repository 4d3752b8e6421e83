/*
 * Runs the window of one part quotation, either fresh, where prices are computed and stored, or
 * history, where a saved record is only shown. The static openers fill the product fields before
 * the dialog is shown, because the product code in Edit2 is the key of nearly every query. The
 * first show event runs loadStep, which fills the summary and starts a short timer; its handler
 * loads the purchased parts and, for a fresh quotation, calls ComputeQuotation. A successful
 * computation leaves a snapshot of its inputs in m_computedWith, and printing, saving and closing
 * compare the fields with it and recompute first when they differ.
 */
#include "quotation/tformscbjgl.h"
#include "ui_tformscbjgl.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "app/helpers/tdatebutton.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/appconst.h"
#include "core/data/datetext.h"
#include "core/data/numbertext.h"
#include "core/quotation/partfigures.h"
#include "core/quotation/partquote.h"
#include "core/quotation/partquotestore.h"
#include "core/data/rounding.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include "quotation/partquotehistoryui.h"
#include "quotation/partquoteprintui.h"
#include "quotation/tformhjgscx.h"
#include "quotation/tformzztj.h"
#include "costing/tformplgl.h"
#include "costing/tformwgjcx.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

namespace {
// Every call builds a new store on the shared connection. An error text has to be read from the
// same object whose call failed, so functions that report errors keep one in a local variable.
PartQuoteStore store() { return PartQuoteStore(dbhouse->adoacccon()); }

const int PriceColumn = 13;   // hjdj, then hjje
// Counted in QString units, so a common Chinese character counts as one, not as its encoded bytes.
const int MemoLength = 250;

// The tax flag changes only the captions of hjdj and hjje; fields, order and widths stay the same,
// so the columns can be set again over loaded data just to retitle them.
QList<TGridColumn> detailColumns(bool taxed)
{
    const auto n = [](const char *field, const char *caption, int width = 0) {
        return TGridColumn{
            .field = QLatin1String(field), .caption = QString::fromUtf8(caption), .width = width, .kind = TGridKind::Number};
    };
    return {
        {.field = QStringLiteral("ljbh"), .caption = QStringLiteral("零件图号"), .width = 112, .kind = TGridKind::Text},
        {.field = QStringLiteral("ljmc"), .caption = QStringLiteral("零件名称"), .width = 84, .kind = TGridKind::Text},
        {.field = QStringLiteral("clmc"), .caption = QStringLiteral("材料名称"), .width = 90, .kind = TGridKind::Text},
        n("sl", "数量", 45),
        n("zzl", "单重(Kg)", 62),
        n("zs", "工时(分钟)", 66),
        n("clje", "材料金额", 62),
        n("jgje", "加工费", 58),
        n("rclje", "热处理", 52),
        n("bmclje", "表面处理费", 70),
        n("tlje", "退废料", 52),
        n("gljez", "管理费", 55),
        n("lljez", "利润", 52),
        {.field = QStringLiteral("hjdj"),
         .caption = taxed ? QStringLiteral("含税单价") : QStringLiteral("不含税单价"),
         .width = 72,
         .kind = TGridKind::Number},
        {.field = QStringLiteral("hjje"),
         .caption = taxed ? QStringLiteral("含税总价") : QStringLiteral("不含税总价"),
         .width = 80,
         .kind = TGridKind::Number},
    };
}

void setNumber(QLineEdit *field, double value) { field->setText(NumberText(value)); }
// A NULL or absent column reads as 0, so a header without a value shows 0 rather than an empty
// field.
double num(const QVariantMap &row, const char *column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? 0.0 : v.toDouble();
}
QString text(const QVariantMap &row, const char *column) { return row.value(QLatin1String(column)).toString(); }
QString dateTimeText(const QVariant &value) { return GridCellText(TGridKind::DateTime, value); }

// Read from the global settings at each call. prepareFresh instead takes the choice as an argument
// to pick the visible panel, so its caller has to pass the same choice that loadStep will read
// here.
bool profitOnAll() { return Global->strllbz == PartQuote::ProfitOnAll; }

const QString NoDocument = QStringLiteral("没有单据号，不能保存报价单表头！");
const QString HistoryRecord = QStringLiteral("历史报价按保存时的内容显示，不能在此修改。");
}

// Only builds and wires the widgets and reads nothing from the database; the view given here
// decides later what is loaded, computed and stored.
TFormscbjgl::TFormscbjgl(View view, QWidget *parent) : QDialog(parent), m_view(view), ui(new Ui::TFormscbjgl)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(1103, 676);

    ui->DBGrid1->setColumns(detailColumns(false));
    ui->DBGrid1->setSortingEnabled(false);
    // the row-number column: its title sits in the grid's corner, above the row numbers
    m_corner = ui->DBGrid1->findChild<QAbstractButton *>();
    // The corner button is the grid's own child, found by type and not by name, so the result is
    // checked for null. The text set here becomes visible only through the painting in
    // eventFilter.
    if (m_corner)
        m_corner->setText(QStringLiteral("序号"));
    ui->DBGrid1->verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("序号")) + 12);
    ui->dbgrid2->setColumns(TFormwgjcx::lineColumns());

    // A single shot of 300 ms separates the two loading steps: the summary can appear before the
    // purchased lines are read and the prices computed.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(300);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TFormscbjgl::Timer1Timer);

    // print and design entries: three detailed forms and the brief one
    m_pop1 = new QMenu(this);
    m_pop1->setObjectName(QStringLiteral("pop1"));
    m_pop2 = new QMenu(this);
    m_pop2->setObjectName(QStringLiteral("pop2"));
    const auto item = [](QMenu *menu, const char *name, const char *caption) {
        QAction *a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
    };
    item(m_pop1, "N1", "打印报价明细表(包括单重和工时)");
    item(m_pop1, "N2", "打印报价明细表(包括单重)");
    item(m_pop1, "N3", "打印报价明细表(包括工时)");
    item(m_pop2, "MenuItem1", "设计报价明细表(包括单重和工时)");
    item(m_pop2, "MenuItem2", "设计报价明细表(包括单重)");
    item(m_pop2, "MenuItem3", "设计报价明细表(包括工时)");
    m_pop2->addSeparator();
    item(m_pop2, "N5", "简约报价表设计");
    // Each row ties a print entry and a design entry to one template, so both always work on the
    // same file. The last row has no print entry in the menu, because the brief form is printed by
    // BitBtn16.
    const struct {
        const char *print, *design, *file;
    } forms[] = {{"N1", "MenuItem1", "report/sdg.rmf"},
                 {"N2", "MenuItem2", "report/sdg_2.rmf"},
                 {"N3", "MenuItem3", "report/sdg_3.rmf"},
                 {nullptr, "N5", "report/sdg_4.rmf"}};
    for (const auto &f : forms) {
        const QString file = QLatin1String(f.file);
        if (f.print)
            connect(m_pop1->findChild<QAction *>(QLatin1String(f.print)), &QAction::triggered, this,
                    [this, file] { PrintQuotationDetail(file); });
        connect(m_pop2->findChild<QAction *>(QLatin1String(f.design)), &QAction::triggered, this,
                [this, file] { PartQuotePrintUi::DesignQuotationTemplate(this, file); });
    }
    connect(ui->BitBtn16, &QPushButton::clicked, this, &TFormscbjgl::PrintQuotationBrief);
    connect(ui->BitBtn11, &QPushButton::clicked, this, [this] { m_pop1->popup(QCursor::pos()); });
    connect(ui->BitBtn12, &QPushButton::clicked, this, [this] { m_pop2->popup(QCursor::pos()); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormscbjgl::SaveQuotationHistory);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TFormscbjgl::SummarizeHoursByProcess);
    connect(ui->BitBtn8, &QPushButton::clicked, this, &TFormscbjgl::SummarizeSameMaterials);

    // Push buttons in a QDialog are auto-default, so Enter in a fee field would otherwise click
    // one of them.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    m_date = new TDateButton(ui->Edit37, ui->BitBtn13, ui->ebz);

    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormscbjgl::ComputeQuotation);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormscbjgl::ComputeQuotation);
    connect(ui->BitBtn15, &QPushButton::clicked, this, &TFormscbjgl::ComputeQuotation);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TFormscbjgl::BitBtn5Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TFormscbjgl::BitBtn6Click);
    connect(ui->BitBtn9, &QPushButton::clicked, this, &TFormscbjgl::BitBtn9Click);
    connect(ui->BitBtn10, &QPushButton::clicked, this, &TFormscbjgl::BitBtn10Click);
    connect(ui->BitBtn14, &QPushButton::clicked, this, &TFormscbjgl::BitBtn14Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The copy runs one way: a final price typed into Edit31 stays until the text of Edit28
    // changes again.
    connect(ui->Edit28, &QLineEdit::textChanged, ui->Edit31, &QLineEdit::setText);
    // Text over the limit loses its tail: 260 characters become the first 250. setPlainText emits
    // textChanged again, and the nested call returns at the length test. It also puts the cursor
    // at the start, hence the move to the end.
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = ui->Memo1->toPlainText();
        if (t.size() <= MemoLength)
            return;
        ui->Memo1->setPlainText(t.left(MemoLength));
        ui->Memo1->moveCursor(QTextCursor::End);
    });
    // the wheel moves the detail grid's current row while the grid has the focus
    qApp->installEventFilter(this);
}

TFormscbjgl::~TFormscbjgl()
{
    // eventFilter reads ui, so the filter goes before ui is deleted. Deleting ui frees only the
    // struct of pointers; the widgets belong to the dialog and go with it.
    qApp->removeEventFilter(this);
    delete ui;
}

// The dialog lives on the stack, so it must have finished when execDialog returns. The fields are
// filled first because showing the window starts the loading.
void TFormscbjgl::openFresh(QWidget *parent, const QVariantMap &listRow, bool profitOnAll)
{
    TFormscbjgl w(View::Fresh, parent);
    w.prepareFresh(listRow, profitOnAll);
    Services::execDialog(&w);
}

void TFormscbjgl::openHistory(QWidget *parent, const QVariantMap &savedRow)
{
    TFormscbjgl w(View::History, parent);
    w.prepareHistory(savedRow);
    Services::execDialog(&w);
}

// Only the product fields come from the list row; the fees follow in loadStep from the stored
// header. One of the two panels is shown, depending on the base the profit is taken on.
void TFormscbjgl::prepareFresh(const QVariantMap &listRow, bool profitOnAll)
{
    fillProduct(listRow);
    ui->Panel2->setVisible(profitOnAll);
    ui->Panel1->setVisible(!profitOnAll);
}

// The fees come from the saved row and not from the current header, which is why loadStep leaves
// them alone in this view.
void TFormscbjgl::prepareHistory(const QVariantMap &saved)
{
    fillProduct(saved);
    fillFees(saved);
    // a saved quotation is a record: nothing that would need a computation can change here
    for (const NumberField &f : feeFields())
        f.field->setReadOnly(true);
    // Besides the three compute buttons this disables the purchased-part and auxiliary-material
    // editors, since both would change what the record is made of.
    for (QPushButton *b : {ui->BitBtn3, ui->BitBtn4, ui->BitBtn15, ui->BitBtn10, ui->BitBtn14}) {
        b->setEnabled(false);
        b->setToolTip(HistoryRecord);
    }
    // This stored subtotal stands only if no purchased lines were saved; otherwise showSavedTotals
    // replaces it with the one the lines make.
    setNumber(ui->ewgz, num(saved, "wgjhje"));
    ui->lts2->setText(QStringLiteral("材料费:") + text(saved, "yclfbz") + QStringLiteral(";")
                      + QStringLiteral("加工费:") + text(saved, "jgfbz"));
}

// Sets both lookup keys: Edit2 for the product's parts and header, edjh for the auxiliary
// materials filed under the document number.
void TFormscbjgl::fillProduct(const QVariantMap &row)
{
    ui->Edit1->setText(text(row, "khmc"));
    ui->Edit2->setText(text(row, "cpbh"));
    ui->Edit3->setText(text(row, "cpmc"));
    ui->Edit4->setText(text(row, "ddh"));
    ui->Edit5->setText(text(row, "bjdh"));
    ui->edjh->setText(text(row, "djh"));
    ui->Edit37->setText(dateTimeText(row.value(QStringLiteral("bjrq"))));
}

// Writes the fees by column name for both views. The rate put into esl is also what setPriceTitles
// reads, so the titles have to be set after this.
void TFormscbjgl::fillFees(const QVariantMap &header)
{
    const struct {
        QLineEdit *field;
        const char *column;
    } fields[] = {{ui->ebz, "bzje"},    {ui->eys, "ysje"},      {ui->esj, "sjje"},      {ui->egz, "gzje"},
                  {ui->egll, "glbl"},   {ui->ell, "llbl"},      {ui->esl, "swll"},      {ui->ewg, "wgjje"},
                  {ui->Edit42, "wgll"}, {ui->Edit29, "clfdll"}, {ui->Edit30, "jgfdll"}, {ui->ehj, "hjje"}};
    for (const auto &f : fields)
        setNumber(f.field, num(header, f.column));
    ui->Memo1->setPlainText(text(header, "bzsm"));
}

QString TFormscbjgl::cpbh() const { return ui->Edit2->text(); }

// The flag is set before loading, so a further show event, even one arriving while loadStep has an
// error box open, does not load again. done also uses it to tell a window that was never shown,
// which has nothing to store.
void TFormscbjgl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        loadStep();
    }
}

// Runs the detail query again for the current product code and selects the first row if there is
// one. A failure is reported here, so callers need only stop or go on.
bool TFormscbjgl::reloadDetail()
{
    if (ui->DBGrid1->setQuery(dbhouse->adoacccon(), PartQuoteStore::detailSql(),
                              QVariantMap{{QStringLiteral(":cpbh"), cpbh()}})) {
        if (ui->DBGrid1->rowCount() > 0)
            ui->DBGrid1->setCurrentRowIndex(0);
        return true;
    }
    DbFailure::show(QStringLiteral("读取报价明细"), ui->DBGrid1->lastDbError(), this);
    return false;
}

// Shows the purchased parts, from the saved lines in the history view and from the current ones
// otherwise. For a fresh quotation ewg then takes their database total; as ewg is one of the
// computed inputs, a changed total makes the next print or save recompute.
bool TFormscbjgl::reloadPurchased()
{
    const bool history = isHistoryView();
    if (!ui->dbgrid2->setQuery(dbhouse->adoacccon(),
                               history ? PartQuoteStore::savedPurchasedSql() : PartQuoteStore::purchasedSql(),
                               QVariantMap{{QStringLiteral(":owner"), cpbh()}})) {
        DbFailure::show(QStringLiteral("读取外购件明细"), ui->dbgrid2->lastDbError(), this);
        return false;
    }
    PartQuoteStore s = store();
    if (history)
        return showSavedTotals(s);
    double sum = 0;
    if (!s.purchasedTotal(cpbh(), &sum)) {
        DbFailure::show(QStringLiteral("读取外购件明细"), s.lastDbError(), this);
        return false;
    }
    setNumber(ui->ewg, sum);
    return true;
}

// A saved quotation shows its own purchased lines and the total its saved rows, fees and
// lines make, as its prints do; one saved before its lines were kept keeps its subtotal.
bool TFormscbjgl::showSavedTotals(PartQuoteStore &s)
{
    QList<PartFigures::PurchasedLine> lines;
    double parts = 0;
    // The flag true selects the saved purchased lines; ComputeQuotation passes false for the
    // current ones. The second call runs only if the first succeeded, so the error shown belongs
    // to the call that failed.
    if (!s.purchasedLines(cpbh(), true, &lines) || !s.partsPrice(cpbh(), &parts)) {
        DbFailure::show(QStringLiteral("读取历史报价"), s.lastDbError(), this);
        return false;
    }
    double markUp = 0, subtotal = 0;
    ParseNumberText(ui->Edit42->text(), &markUp);
    ParseNumberText(ui->ewgz->text(), &subtotal);
    // With lines present, amount and subtotal are worked out from them and the mark-up. Without
    // lines, ewg and ewgz keep what the saved row gave, and that stored subtotal enters the total
    // below.
    if (!lines.isEmpty()) {
        const PartFigures::Purchased p = PartFigures::purchased(lines, markUp);
        setNumber(ui->ewg, p.amount);
        setNumber(ui->ewgz, p.subtotal);
        subtotal = p.subtotal;
    }
    PartFigures::Fees fees;
    ParseNumberText(ui->ebz->text(), &fees.packaging);
    ParseNumberText(ui->eys->text(), &fees.transport);
    ParseNumberText(ui->esj->text(), &fees.design);
    ParseNumberText(ui->egz->text(), &fees.tooling);
    // Replaces the stored total that fillFees had put into ehj.
    setNumber(ui->ehj, PartFigures::grandTotal(parts, fees, subtotal));
    return true;
}

// the price columns say whether the quotation's own rate taxes them
void TFormscbjgl::setPriceTitles()
{
    // A rate text of 13 gives the taxed captions; 0, a negative rate or a text that is no number
    // gives the untaxed ones. The rate is taken from esl, so callers fill that field first.
    double rate = 0;
    ui->DBGrid1->setColumns(detailColumns(ParseNumberText(ui->esl->text(), &rate) && rate > 0));
}

// First loading step. Any failed read leaves before the timer is started, so the second step, with
// its computation, never runs on a half-loaded window.
void TFormscbjgl::loadStep()
{
    const bool history = isHistoryView();
    const bool onAll = profitOnAll();
    if (!reloadDetail())
        return;
    PartQuoteStore s = store();
    PartQuoteStore::Sums sums;
    // From here ok chains the reads: after a failure nothing more is asked of the store, and the
    // one message below reports the error of the read that failed.
    bool ok = s.sums(cpbh(), &sums);
    const QVariantMap header = ok ? s.header(cpbh(), &ok) : QVariantMap();
    double purchased = 0, auxiliary = 0;
    // Purchased parts are summed by product code, auxiliary materials by document number.
    if (ok)
        ok = s.purchasedTotal(cpbh(), &purchased) && s.auxiliaryTotal(ui->edjh->text(), &auxiliary);
    if (!ok) {
        DbFailure::show(QStringLiteral("读取报价"), s.lastDbError(), this);
        return;
    }
    const PartQuoteStore::Summary m = PartQuoteStore::summary(sums, header, purchased, auxiliary, onAll);

    setNumber(ui->Edit6, m.quantity);
    setNumber(ui->Edit7, m.weight);
    setNumber(ui->Edit8, m.material);
    setNumber(ui->Edit9, m.processing);
    setNumber(ui->Edit10, m.heat);
    setNumber(ui->Edit11, m.minutes);
    setNumber(ui->Edit12, m.surface);
    setNumber(ui->Edit13, m.scrap);
    setNumber(ui->Edit39, m.labour);
    setNumber(ui->Edit40, m.power);
    setNumber(ui->Edit41, m.machine);
    // These three belong to the panel for the other profit base. They are cleared first and filled
    // below only when profit is not taken on everything, so no figure from the wrong base remains.
    ui->Edit33->clear();
    ui->Edit34->clear();
    ui->Edit36->clear();
    setNumber(ui->Edit15, m.outsourced);
    setNumber(ui->Edit17, m.packaging);
    setNumber(ui->Edit18, m.transport);
    // Each rate goes to the panel that matches the profit base; BitBtn5Click picks the same fields
    // when it stores them.
    setNumber(onAll ? ui->Edit20 : ui->Edit32, m.feeRate);
    setNumber(onAll ? ui->Edit23 : ui->Edit35, m.profitRate);
    setNumber(ui->Edit26, m.taxRate);
    // In the history view the date of the saved row, set by fillProduct, has to stay.
    if (!history)
        ui->Edit37->setText(dateTimeText(header.value(QStringLiteral("bjrq"))));
    setNumber(ui->Edit14, m.purchased);
    setNumber(ui->Edit38, m.auxiliary);
    setNumber(ui->Edit16, m.direct);
    setNumber(ui->Edit19, m.subtotal);
    if (onAll) {
        setNumber(ui->Edit21, m.fee);
        setNumber(ui->Edit22, m.profitBase);
        setNumber(ui->Edit24, m.profit);
    } else {
        setNumber(ui->Edit33, m.fee);
        setNumber(ui->Edit34, m.profitBase);
        setNumber(ui->Edit36, m.profit);
    }
    setNumber(ui->Edit25, m.beforeTax);
    setNumber(ui->Edit27, m.tax);
    setNumber(ui->Edit28, m.total);
    // Needed beside the signal connection, because textChanged is not emitted when Edit28 is given
    // the text it already has.
    ui->Edit31->setText(ui->Edit28->text());
    // Runs before fillFees, so the zeros it puts into empty Edit29 and Edit30 are overwritten by
    // the stored values of a fresh quotation.
    BitBtn6Click();
    if (!history)
        fillFees(header);
    setPriceTitles();
    m_timer->start();
}

// Second loading step. If the purchased parts cannot be read, it ends before computing, so no
// prices are stored from incomplete figures.
void TFormscbjgl::Timer1Timer()
{
    m_timer->stop();
    if (!reloadPurchased())
        return;
    if (!isHistoryView()) {
        ui->lts2->hide();
        ui->lts->show();
        // One outside basis is enough: outside prices for material with inside prices for
        // processing still show the label 厂外报价.
        const bool outside = Global->strcljgbz == PartQuote::OutsidePrice || Global->strjgjgbz == PartQuote::OutsidePrice;
        ui->lts->setText(outside ? QStringLiteral("厂外报价") : QStringLiteral("厂内报价"));
        ComputeQuotation();
    } else {
        ui->lts->hide();
        ui->lts2->show();
    }
}

// Converts the fields in list order and stops at the first that is no number, naming its caption
// and text in why. On success values has one entry per field at the same index, which the callers
// rely on when matching columns. bad may be null if the caller does not need the field.
bool TFormscbjgl::readNumbers(const QList<NumberField> &fields, QList<double> *values, QString *why, QLineEdit **bad) const
{
    values->clear();
    for (const NumberField &f : fields) {
        double v = 0;
        if (!ParseNumberText(f.field->text(), &v)) {
            *why = QStringLiteral("“%1”不是有效的数字：%2").arg(f.caption, f.field->text());
            if (bad)
                *bad = f.field;
            return false;
        }
        values->append(v);
    }
    return true;
}

// The order is a contract: ComputeQuotation uses the PartQuoteStore::FeeField value as an index
// into this list to name and focus the rejected field. Index 2, for instance, is esl with the
// caption 税率. A field inserted or moved here without the same change in the enum would blame the
// wrong input.
QList<TFormscbjgl::NumberField> TFormscbjgl::feeFields() const
{
    return {{ui->Edit29, QStringLiteral("材料费浮动")},  {ui->Edit30, QStringLiteral("加工费浮动")},
            {ui->esl, QStringLiteral("税率")},           {ui->egll, QStringLiteral("管理费率")},
            {ui->ell, QStringLiteral("利润率")},         {ui->ebz, QStringLiteral("包装费")},
            {ui->eys, QStringLiteral("运输费")},         {ui->esj, QStringLiteral("设计费")},
            {ui->egz, QStringLiteral("工装费")},         {ui->ewg, QStringLiteral("外购件费")},
            {ui->Edit42, QStringLiteral("外购件费上浮")}};
}

// Compares as raw text, so changing 5 to 5.0 counts as a change and costs one extra computation.
QStringList TFormscbjgl::computedInputs() const
{
    QStringList out;
    for (const NumberField &f : feeFields())
        out << f.field->text();
    return out;
}

void TFormscbjgl::SummarizeHoursByProcess() { TFormhjgscx::showFor(this, cpbh()); }

void TFormscbjgl::SummarizeSameMaterials() { TFormzztj::showFor(this, cpbh()); }

void TFormscbjgl::PrintQuotationDetail(const QString &templateRelative)
{
    printQuotation(templateRelative, PartQuotePrint::Form::Detailed);
}

void TFormscbjgl::PrintQuotationBrief()
{
    printQuotation(QStringLiteral("report/sdg_4.rmf"), PartQuotePrint::Form::Brief);
}

// A fee or rate typed since the last computation is computed first, so what is printed or
// stored, and the window, describe one quotation. False when the computation refused (it
// said why).
bool TFormscbjgl::computedAsShown()
{
    // Nothing is computed for a history record, before loading, or without a product code, so
    // these pass as they are.
    if (isHistoryView() || !m_loaded || cpbh().isEmpty() || computedInputs() == m_computedWith)
        return true;
    ComputeQuotation();
    // ComputeQuotation takes its snapshot only at its end, so equality here means it ran through.
    // After a refused field or a database error the old snapshot remains and the caller stops.
    return computedInputs() == m_computedWith;
}

void TFormscbjgl::printQuotation(const QString &templateRelative, PartQuotePrint::Form form)
{
    if (!computedAsShown())
        return;
    PartQuotePrintUi::print(this, printInput(), templateRelative, form);
    // the print took an empty mark-up as none
    if (!cpbh().isEmpty() && ui->Edit42->text().trimmed().isEmpty())
        ui->Edit42->setText(QStringLiteral("0"));
}

void TFormscbjgl::SaveQuotationHistory()
{
    QVariantMap header;
    // without a customer or product the save refuses before anything is read
    if (!ui->Edit1->text().isEmpty() && !cpbh().isEmpty()) {
        // never a total without the fees typed beside it
        if (!computedAsShown())
            return;
        // The date is filled in visibly before the header is built, so the window shows the date
        // that is stored.
        if (ui->Edit37->text().trimmed().isEmpty())
            ui->Edit37->setText(Services::today().toString(AppConst::DateFormat));
        QString why;
        if (!headerValues(&header, &why)) {
            // headerValues reports only a text, not the field at fault, so no field gets the
            // focus.
            refuse(why, nullptr);
            return;
        }
    }
    PartQuoteHistoryUi::saveFrom(this, ui->Edit1->text(), cpbh(), header, isHistoryView());
}

// Some fields sit on the panel hidden for the other profit base, so focus is given only to a
// visible one.
void TFormscbjgl::refuse(const QString &why, QLineEdit *field)
{
    Services::error(why, this);
    if (field && field->isVisible())
        field->setFocus();
}

// Computes and stores the prices of a fresh quotation, in a fixed order: read all inputs, remember
// the rates as settings, let the store compute the parts, then write the totals back and take the
// snapshot. Every early return leaves the snapshot as it was.
void TFormscbjgl::ComputeQuotation()
{
    if (isHistoryView())
        return;
    // Done before the texts are captured below, so an empty mark-up is also remembered in the
    // settings as 0 and not as an empty string.
    for (QLineEdit *e : {ui->Edit29, ui->Edit30})
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
    // every value is read before anything changes: a field that is no number stops here
    const PartQuoteStore::FeeTexts typed{.materialMarkUp = ui->Edit29->text(),
                                         .processingMarkUp = ui->Edit30->text(),
                                         .tax = ui->esl->text(),
                                         .managementFee = ui->egll->text(),
                                         .profit = ui->ell->text(),
                                         .packaging = ui->ebz->text(),
                                         .transport = ui->eys->text(),
                                         .design = ui->esj->text(),
                                         .tooling = ui->egz->text(),
                                         .purchased = ui->ewg->text(),
                                         .purchasedMarkUp = ui->Edit42->text()};
    PartQuoteStore::Rates r;
    PartQuoteStore::Fees fees;
    // An engaged result names the first unusable field; an empty one means that rates and fees are
    // filled.
    if (const std::optional<PartQuoteStore::FeeField> bad = PartQuoteStore::readFees(typed, &r, &fees)) {
        const NumberField f = feeFields().at(int(*bad));
        refuse(QStringLiteral("“%1”不是有效的数字：%2").arg(f.caption, f.field->text()), f.field);
        return;
    }
    r.profitOnAll = profitOnAll();

    // The rates become the settings kept for later. An empty management fee or profit rate is
    // stored as the number readFees settled on, so the settings never hold a blank for these two.
    const QString fee = typed.managementFee.trimmed(), profit = typed.profit.trimmed();
    Global->s_clfd = typed.materialMarkUp.trimmed();
    Global->s_jgfd = typed.processingMarkUp.trimmed();
    Global->s_sl = typed.tax.trimmed();
    Global->s_gll = fee.isEmpty() ? NumberText(r.managementFee) : fee;
    Global->s_ll = profit.isEmpty() ? NumberText(r.profit) : profit;
    // Failing to write the settings is reported but does not stop the computation, which works
    // from the rates already read.
    if (!Global->SaveSettings())
        Services::error(QStringLiteral("设置没有保存：无法写入设置文件 %1").arg(Global->IniPath), this);

    PartQuoteStore s = store();
    double totalPrice = 0;
    QList<PartFigures::PurchasedLine> lines;
    // compute hands back the total price of the parts, and the current purchased lines are read
    // only if it succeeded.
    if (!s.compute(cpbh(), r, &totalPrice) || !s.purchasedLines(cpbh(), false, &lines)) {
        DbFailure::show(QStringLiteral("计算报价"), s.lastDbError(), this);
        return;
    }
    // an empty fee was taken as 0, and says so
    for (QLineEdit *e : {ui->ebz, ui->eys, ui->esj, ui->egz, ui->ewg, ui->Edit42})
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
    // the purchased parts are the lines the print marks up, one by one
    setNumber(ui->ewg, PartFigures::purchased(lines, fees.purchasedMarkUp).amount);
    // The grand total is made from the parts' price, the typed fees and the purchased lines with
    // their mark-up.
    const PartQuoteStore::Totals totals = PartQuoteStore::totals(totalPrice, fees, lines);
    setNumber(ui->ewgz, totals.markedUpPurchases);
    setNumber(ui->ehj, totals.total);
    // Taken after every field has been written back. An earlier snapshot would differ from the
    // zeros and the ewg amount set above, and each print or save would compute again.
    m_computedWith = computedInputs();
    // Shows the prices just stored. The result can be ignored, as a failed read has already been
    // reported.
    reloadDetail();
    setPriceTitles();
}

// Puts 0 into empty fields only, so they can later be read as numbers. It serves both its button
// and loadStep; filling Edit28 also passes the 0 on to Edit31.
void TFormscbjgl::BitBtn6Click()
{
    for (QLineEdit *e : {ui->Edit9,  ui->Edit10, ui->Edit11, ui->Edit12, ui->Edit13, ui->Edit14, ui->Edit15, ui->Edit16,
                         ui->Edit17, ui->Edit18, ui->Edit19, ui->Edit21, ui->Edit22, ui->Edit27, ui->Edit28, ui->Edit29,
                         ui->Edit30, ui->Edit32, ui->Edit34, ui->Edit35, ui->Edit36, ui->Edit38})
        if (e->text().isEmpty())
            e->setText(QStringLiteral("0"));
}

void TFormscbjgl::BitBtn9Click()
{
    // Without an open query or without rows the click does nothing.
    if (ui->DBGrid1->isOpen() && ui->DBGrid1->rowCount() > 0)
        ExportGridToXls(ui->DBGrid1, XlsGridKind::PlainGrid);
}

void TFormscbjgl::BitBtn10Click()
{
    TFormwgjcx::openFor(this, ui->Edit1->text(), cpbh(), ui->Edit3->text(), ui->edjh->text());
    // Reads the lines again after the editor closes. The total in ehj is not touched here; a
    // changed amount in ewg makes computedAsShown recompute before the next print or save.
    reloadPurchased();
}

// The auxiliary total is read again by document number once the editor returns. On failure Edit38
// keeps its previous value.
void TFormscbjgl::BitBtn14Click()
{
    TFormplgl::openFor(this, ui->Edit1->text(), cpbh(), ui->Edit3->text(), ui->edjh->text());
    PartQuoteStore s = store();
    double sum = 0;
    if (!s.auxiliaryTotal(ui->edjh->text(), &sum)) {
        DbFailure::show(QStringLiteral("读取辅料明细"), s.lastDbError(), this);
        return;
    }
    setNumber(ui->Edit38, sum);
}

QHash<QString, QString> TFormscbjgl::fieldTexts() const
{
    QHash<QString, QString> out;
    // The search also descends into child windows, so the window test keeps out line edits of
    // other dialogs parented to this one. Unnamed edits are skipped because the name is the key.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (!e->objectName().isEmpty() && e->window() == this)
            out.insert(e->objectName(), e->text());
    // Added by hand, as Memo1 is a plain text edit and the search finds line edits only.
    out.insert(QStringLiteral("Memo1"), ui->Memo1->toPlainText());
    return out;
}

// Passes the field texts unconverted, so the print works from exactly what the window shows.
// printQuotation therefore calls computedAsShown before this is built.
PartQuotePrint::Input TFormscbjgl::printInput() const
{
    PartQuotePrint::Input in;
    in.documentNo = ui->edjh->text();
    in.customer = ui->Edit1->text();
    in.productCode = ui->Edit2->text();
    in.productName = ui->Edit3->text();
    in.orderNo = ui->Edit4->text();
    in.quotationNo = ui->Edit5->text();
    in.remarks = ui->Memo1->toPlainText();
    in.materialFloat = ui->Edit29->text();
    in.processingFloat = ui->Edit30->text();
    in.packaging = ui->ebz->text();
    in.transport = ui->eys->text();
    in.design = ui->esj->text();
    in.tooling = ui->egz->text();
    in.feeRate = ui->egll->text();
    in.profitRate = ui->ell->text();
    in.taxRate = ui->esl->text();
    in.purchasedMarkUp = ui->Edit42->text();
    in.outsourced = ui->Edit15->text();
    in.auxiliary = ui->Edit38->text();
    in.labour = ui->Edit39->text();
    in.power = ui->Edit40->text();
    in.machine = ui->Edit41->text();
    // The same radio button decides the tjbz text that BitBtn5Click stores.
    in.softwareCounted = ui->rb1->isChecked();
    in.saved = isHistoryView();
    in.savedPurchasedSubtotal = ui->ewgz->text();
    return in;
}

// Builds the header row for both the history save and the save at close. out is assigned only when
// every number and the date converted; otherwise why holds the reason.
bool TFormscbjgl::headerValues(QVariantMap *out, QString *why) const
{
    const QList<NumberField> fields{{ui->ehj, QStringLiteral("合计金额")},
                                    {ui->ell, QStringLiteral("利润率")},
                                    {ui->esl, QStringLiteral("税率")},
                                    {ui->ewg, QStringLiteral("外购件费")},
                                    {ui->Edit42, QStringLiteral("外购件费上浮")},
                                    {ui->ewgz, QStringLiteral("外购件费(含上浮)")},
                                    {ui->egll, QStringLiteral("管理费率")},
                                    {ui->ebz, QStringLiteral("包装费")},
                                    {ui->eys, QStringLiteral("运输费")},
                                    {ui->esj, QStringLiteral("设计费")},
                                    {ui->egz, QStringLiteral("工装费")},
                                    {ui->Edit29, QStringLiteral("材料费浮动")},
                                    {ui->Edit30, QStringLiteral("加工费浮动")}};
    // Matched to the fields above by position, 13 of each: index 0 puts ehj into hjje, index 5
    // puts ewgz into wgjhje. An entry added to one list needs its partner at the same place in the
    // other.
    const char *columns[] = {"hjje", "llbl", "swll", "wgjje", "wgll",   "wgjhje", "glbl",
                             "bzje", "ysje", "sjje", "gzje",  "clfdll", "jgfdll"};
    QList<double> v;
    if (!readNumbers(fields, &v, why))
        return false;
    // an empty date is today's, as the other writers of the header take it
    QDateTime date(Services::today(), QTime(0, 0));
    if (!ui->Edit37->text().trimmed().isEmpty() && !ParseDateText(ui->Edit37->text().trimmed(), &date)) {
        *why = QStringLiteral("“报价日期”不是有效的日期：%1").arg(ui->Edit37->text());
        return false;
    }
    // the header keeps its document number: its auxiliary materials are filed under it
    QVariantMap h = documentFields(date);
    // These two columns are passed explicitly as null rather than left out of the row.
    h.insert(QStringLiteral("zt"), QVariant());
    h.insert(QStringLiteral("ywy"), QVariant());
    for (int i = 0; i < fields.size(); ++i)
        h.insert(QLatin1String(columns[i]), v[i]);
    *out = h;
    return true;
}

// What both writers of the header take from the document's own fields.
QVariantMap TFormscbjgl::documentFields(const QDateTime &date) const
{
    // The date comes from the caller, because the writers treat an empty one differently:
    // headerValues falls back to today, while BitBtn5Click fills the field first.
    return {
        {QStringLiteral("djh"), ui->edjh->text()},
        {QStringLiteral("cpbh"), cpbh()},
        {QStringLiteral("cpmc"), ui->Edit3->text()},
        {QStringLiteral("khmc"), ui->Edit1->text()},
        {QStringLiteral("ddh"), ui->Edit4->text()},
        {QStringLiteral("bjdh"), ui->Edit5->text()},
        {QStringLiteral("bjrq"), date},
        {QStringLiteral("bzsm"), ui->Memo1->toPlainText()},
    };
}

// Writes the header under the product code and reports its own errors. False makes done keep the
// window open.
bool TFormscbjgl::saveHeaderAtClose()
{
    QVariantMap header;
    QString why;
    if (!headerValues(&header, &why)) {
        Services::error(why, this);
        return false;
    }
    PartQuoteStore s = store();
    if (!s.saveHeader(cpbh(), header)) {
        DbFailure::show(QStringLiteral("保存报价单表头"), s.lastDbError(), this);
        return false;
    }
    return true;
}

void TFormscbjgl::done(int result)
{
    // Stopped first, so the second loading step cannot start while the window is closing or its
    // error boxes are open.
    m_timer->stop();
    // a fresh quotation keeps its header, computed with what was typed last; a field that
    // does not convert keeps the window open
    if (!isHistoryView() && m_loaded && !cpbh().isEmpty() && (!computedAsShown() || !saveHeaderAtClose()))
        return;
    // Reached only after the header is stored or when there is none to store. Returning earlier
    // skips QDialog::done, and that is what keeps the window open.
    ui->DBGrid1->clear();
    ui->dbgrid2->clear();
    QDialog::done(result);
}

// Stores the summary figures as the document's header, a different set from the fee fields used by
// headerValues. The figures are taken as shown, including a final price typed by hand into Edit31.
void TFormscbjgl::BitBtn5Click()
{
    if (ui->Edit37->text().trimmed().isEmpty())
        ui->Edit37->setText(Services::today().toString(AppConst::DateFormat));
    const bool onAll = profitOnAll();
    const QList<NumberField> fields{{ui->Edit28, QStringLiteral("报价合计")},
                                    {ui->Edit31, QStringLiteral("给客户的最终报价")},
                                    {ui->Edit26, QStringLiteral("税率")},
                                    {ui->Edit11, QStringLiteral("工时")},
                                    {ui->Edit8, QStringLiteral("材料费")},
                                    {ui->Edit9, QStringLiteral("小计加工费")},
                                    {ui->Edit10, QStringLiteral("热处理费")},
                                    {ui->Edit12, QStringLiteral("表面处理")},
                                    {ui->Edit13, QStringLiteral("退废料")},
                                    {ui->Edit14, QStringLiteral("外购件")},
                                    {ui->Edit15, QStringLiteral("外协")},
                                    {onAll ? ui->Edit23 : ui->Edit35, QStringLiteral("利润率")},
                                    {onAll ? ui->Edit24 : ui->Edit36, QStringLiteral("利润")},
                                    {onAll ? ui->Edit20 : ui->Edit32, QStringLiteral("管理费率")},
                                    {onAll ? ui->Edit21 : ui->Edit33, QStringLiteral("管理费")},
                                    {ui->Edit17, QStringLiteral("包装费")},
                                    {ui->Edit18, QStringLiteral("运输费")},
                                    {ui->Edit29, QStringLiteral("材料费浮动")},
                                    {ui->Edit30, QStringLiteral("加工费浮动")}};
    // Goes with the first 17 entries of the field list by position, for example index 1, Edit31,
    // into dwje. The last two fields, Edit29 and Edit30, have no name here.
    const char *columns[] = {"hjje",  "dwje",  "swll", "zgs",  "clje", "jgje", "rclje", "bmclje", "tflje",
                             "wgjje", "wwtje", "llbl", "llje", "glbl", "glje", "bzje",  "ysje"};
    QList<double> v;
    QString why;
    QLineEdit *bad = nullptr;
    if (!readNumbers(fields, &v, &why, &bad)) {
        refuse(why, bad);
        return;
    }
    QDateTime date;
    if (!ParseDateText(ui->Edit37->text().trimmed(), &date)) {
        refuse(QStringLiteral("“报价日期”不是有效的日期：%1").arg(ui->Edit37->text()), ui->Edit37);
        return;
    }
    QVariantMap row = documentFields(date);
    // The two mark-ups at indexes 17 and 18 are each stored in two columns.
    row.insert(QVariantMap{
        {QStringLiteral("clfdbl"), v[17]},
        {QStringLiteral("clfd"), v[17]},
        {QStringLiteral("jgjefdbl"), v[18]},
        {QStringLiteral("jgfd"), v[18]},
        {QStringLiteral("tjbz"), ui->rb1->isChecked() ? QStringLiteral("软件统计") : QStringLiteral("手工估价")},
        {QStringLiteral("cljebz"), QVariant()},
        {QStringLiteral("jgjebz"), QVariant()},
        {QStringLiteral("lljebz"), QVariant()},
        {QStringLiteral("xsws"), QVariant()},
        {QStringLiteral("drq"), QVariant()},
    });
    // The bound is the length of columns, not of v, which holds 19 values.
    for (int i = 0; i < 17; ++i)
        row.insert(QLatin1String(columns[i]), v[i]);
    PartQuoteStore s = store();
    // Success is silent. A missing document number is only a notice, while a database failure
    // shows the store's error.
    switch (s.writeDocumentHeader(row)) {
    case PartQuoteStore::DocumentWrite::Written:
        break;
    case PartQuoteStore::DocumentWrite::NoDocument:
        Services::info(NoDocument, this);
        break;
    case PartQuoteStore::DocumentWrite::Failed:
        DbFailure::show(QStringLiteral("保存报价单表头"), s.lastDbError(), this);
        break;
    }
}

// Installed on the application, so it sees the events of all its objects, not only this window's.
// Whatever is not handled here must go on to the base class.
bool TFormscbjgl::eventFilter(QObject *watched, QEvent *event)
{
    // sendEvent below passes through this same filter, so without the flag the paint event would
    // recurse without end. The button paints itself first and the title is drawn on top; returning
    // true keeps it from painting again over the text.
    if (event->type() == QEvent::Paint && watched == m_corner && !m_paintingCorner) {
        // the corner button paints no text of its own
        m_paintingCorner = true;
        QCoreApplication::sendEvent(m_corner, event);
        m_paintingCorner = false;
        QPainter p(m_corner);
        p.drawText(m_corner->rect(), Qt::AlignCenter, m_corner->text());
        return true;
    }
    // Qt delivers a wheel turn to the native window object as well as to the widget; the type test
    // lets only the widget delivery count.
    if (event->type() == QEvent::Wheel && ui->DBGrid1->hasFocus() && watched->isWidgetType()) {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        // A purely horizontal turn has no vertical part and is left to its receiver.
        if (delta == 0)
            return false;
        // Only the direction matters: a delta of 120 or 240 each sends one Up key and moves one
        // row. The event is then consumed, so the widget under the pointer does not scroll too.
        QKeyEvent key(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(ui->DBGrid1, &key);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
