/*
 * Shows products by date and status and, for the current one, four editable cost lists with their
 * totals and a parts panel. The filter or a customer row fills dbgrid1; its change of current row
 * runs loadCurrentProduct(), which reads each list by the product's djh. Adding, deleting and
 * editing go through CostStore or a dialog and then reread the list. Code shared by the lists
 * takes a CostList and finds its widgets through gridOf() and totalOf().
 */
#include "costing/tformgygl2.h"
#include "costing/tformkbts.h"
#include "ui_tformgygl2.h"
#include "app/helpers/accessiblenames.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "app/helpers/startdates.h"
#include "app/helpers/tbrdateform.h"
#include "app/helpers/trecordgrid.h"
#include "core/data/appconst.h"
#include "core/data/numbertext.h"
#include "core/data/tdbhouse.h"
#include "costing/tformxgcl.h"
#include "costing/tformxzclgl.h"
#include "costing/tformxzgxxx.h"
#include "costing/tformxzqtfy.h"
#include "costing/tpartspanel.h"
#include "costing/productgrid.h"
#include <QLabel>
#include <QSignalBlocker>
#include <QStatusBar>

namespace {
// Both are shared by all windows of this class and are tested before each call; as long as one is
// not set, its button does nothing.
TFormgygl2::ProductAction generateAction;
TFormgygl2::ProductAction showSavedAction;

// The enum value is the position in m_totals, so a new CostList value needs room there.
int indexOf(CostList list) { return static_cast<int>(list); }

TRecordColumn ro(const char *field, const char *caption, int width = 0, TGridKind kind = TGridKind::Text)
{
    return {.field = QString::fromUtf8(field), .caption = QString::fromUtf8(caption), .width = width, .kind = kind};
}
// Differs from ro() only in marking the column as editable.
TRecordColumn rw(const char *field, const char *caption, int width = 0, TGridKind kind = TGridKind::Text)
{
    return {.field = QString::fromUtf8(field),
            .caption = QString::fromUtf8(caption),
            .width = width,
            .editable = true,
            .kind = kind};
}
const TGridKind Num = TGridKind::Number;
const TGridKind Day = TGridKind::Date;
}

void TFormgygl2::setQuotationActions(ProductAction generate, ProductAction showSaved)
{
    generateAction = std::move(generate);
    showSavedAction = std::move(showSaved);
}

TFormgygl2::TFormgygl2(QWidget *parent) : QWidget(parent), ui(new Ui::TFormgygl2)
{
    ui->setupUi(this);
    NameComboTexts(this);
    ui->dbgrid3->setColumns(productCustomerColumns());
    ui->dbgrid1->setColumns(productGridColumns(ProductGrid::Short));
    ui->DBGridEh2->setTable(CostStore::materials());
    // What identifies a line (code, name, specification, unit) is read-only; price, quantity,
    // amount and the notes can be typed over and go through the hooks set in setUpGrid().
    ui->DBGridEh2->setColumns({ro("clbh", "材料编号", 90), ro("clmc", "材料名称", 160), ro("clxhgg", "规格", 100),
                               ro("dw", "单位", 50), rw("dj", "材料单价", 80, Num), rw("sl", "数量", 70, Num),
                               rw("je", "金额", 80, Num), rw("bzsm", "备注", 140), rw("drq", "日期", 90, Day),
                               rw("czy", "业务员", 70)});
    ui->DBGridEh3->setTable(CostStore::processing());
    ui->DBGridEh3->setColumns({ro("gxmc", "工序名称", 160), ro("dw", "单位", 50), rw("dj", "加工单价", 80, Num),
                               rw("sl", "数量", 70, Num), rw("je", "金额", 80, Num), rw("drq", "日期", 90, Day),
                               rw("bzsm", "备注说明", 160)});
    ui->DBGridEh4->setTable(CostStore::others());
    ui->DBGridEh4->setColumns({ro("xmmc", "费用名称", 160), rw("je", "金额", 80, Num), rw("drq", "日期", 90, Day),
                               rw("bzsm", "备注说明", 200)});
    ui->DBGridEh5->setTable(CostStore::outsourced());
    ui->DBGridEh5->setColumns({ro("gxmc", "委外工序名称", 160), ro("dw", "单位", 50), rw("dj", "委外加工单价", 90, Num),
                               rw("sl", "数量", 70, Num), rw("je", "委外金额", 80, Num), rw("drq", "日期", 90, Day),
                               rw("bzsm", "备注说明", 160)});
    setUpGrid(CostList::Materials, QStringLiteral("保存材料"));
    setUpGrid(CostList::Processing, QStringLiteral("保存工序"));
    setUpGrid(CostList::Other, QStringLiteral("保存其它费用"));
    setUpGrid(CostList::Outsourced, QStringLiteral("保存委外工序"));
    // status bars: the caption, then the total
    const QList<QPair<QStatusBar *, QString>> bars{{ui->sbcl, QStringLiteral("合计金额")},
                                                   {ui->sbjg, QStringLiteral("合计金额")},
                                                   {ui->sbjgww, QStringLiteral("合计委外金额")},
                                                   {ui->sbqt, QStringLiteral("合计金额")}};
    // Runs parallel to bars, entry by entry: at i = 2 the bar sbjgww gets the total of Outsourced.
    // Reordering only one of the two would show a list's sum under another list.
    const CostList order[] = {CostList::Materials, CostList::Processing, CostList::Outsourced, CostList::Other};
    for (int i = 0; i < 4; ++i) {
        QStatusBar *bar = bars[i].first;
        auto *caption = new QLabel(bars[i].second, bar);
        caption->setObjectName(bar->objectName() + QStringLiteral("Caption"));
        auto *total = new QLabel(QStringLiteral("0"), bar);
        total->setObjectName(bar->objectName() + QStringLiteral("Total"));
        // read as its figure; the caption beside it says what the figure is
        total->setAccessibleDescription(bars[i].second);
        bar->addWidget(caption);
        bar->addWidget(total, 1);
        m_totals[indexOf(order[i])] = total;
    }

    TBrDateForm::attachButton(ui->Edit1, ui->BitBtn6, ui->Edit2);
    TBrDateForm::attachButton(ui->Edit2, ui->BitBtn7);

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormgygl2::BitBtn1Click);
    // the lists follow the row the grid stands on, however it got there
    connect(ui->dbgrid3, &TListGrid::currentRowChanged, this, &TFormgygl2::dbgrid3CellClick);
    connect(ui->dbgrid3, &TListGrid::currentRowClicked, this, &TFormgygl2::dbgrid3CellClick);
    connect(ui->dbgrid3, &QAbstractItemView::activated, this, &TFormgygl2::dbgrid3CellClick);
    // Goes straight to loadCurrentProduct(), without the row check of dbgrid1CellClick(), so that
    // a product list that becomes empty also empties the cost lists.
    connect(ui->dbgrid1, &TListGrid::currentRowChanged, this, &TFormgygl2::loadCurrentProduct);
    connect(ui->dbgrid1, &TListGrid::currentRowClicked, this, &TFormgygl2::dbgrid1CellClick);
    connect(ui->dbgrid1, &QAbstractItemView::activated, this, &TFormgygl2::dbgrid1CellClick);
    connect(ui->pg1, &QTabWidget::currentChanged, this, &TFormgygl2::pg1Change);
    connect(ui->BitBtn17, &QPushButton::clicked, this, &TFormgygl2::BitBtn17Click);
    connect(ui->BitBtn18, &QPushButton::clicked, this, &TFormgygl2::ShowGeneratedQuotation);
    connect(ui->BitBtn23, &QPushButton::clicked, this, [this] { TFormkbts::CopyCostListsFromSimilarProduct(this); });
    connect(ui->BitBtn5, &QPushButton::clicked, this, [this] { addLines(CostList::Materials); });
    connect(ui->BitBtn13, &QPushButton::clicked, this, [this] { addLines(CostList::Processing); });
    connect(ui->BitBtn20, &QPushButton::clicked, this, [this] { addLines(CostList::Outsourced); });
    connect(ui->BitBtn14, &QPushButton::clicked, this, &TFormgygl2::BitBtn14Click);
    connect(ui->BitBtn9, &QPushButton::clicked, this, [this] { deleteLine(CostList::Materials); });
    connect(ui->BitBtn15, &QPushButton::clicked, this, [this] { deleteLine(CostList::Processing); });
    connect(ui->BitBtn21, &QPushButton::clicked, this, [this] { deleteLine(CostList::Outsourced); });
    connect(ui->BitBtn16, &QPushButton::clicked, this, [this] { deleteLine(CostList::Other); });
    connect(ui->BitBtn8, &QPushButton::clicked, this, [this] { editLine(CostList::Materials); });
    connect(ui->BitBtn19, &QPushButton::clicked, this, [this] { editLine(CostList::Processing); });
    connect(ui->BitBtn22, &QPushButton::clicked, this, [this] { editLine(CostList::Outsourced); });

    // The panel gets a function, not a row: it asks for the current product whenever it needs it.
    // loadCurrentProduct() uses m_parts, so no product may be loaded before this line.
    m_parts = new TPartsPanel(TPartsPanel::Controls::of(ui), [this] { return currentProduct(); });
}

TFormgygl2::~TFormgygl2() { delete ui; }

// Gives one grid its way to the database: postedValues() turns what was typed into the values to
// store, the writer hands these to CostStore, and the total is read again afterwards. The lambdas
// hold list by value because they run long after this call has returned.
void TFormgygl2::setUpGrid(CostList list, const QString &writeCaption)
{
    TRecordGrid *grid = gridOf(list);
    grid->setWriteCaption(writeCaption);
    grid->setBeforePost([list](const QVariantMap &typed) { return CostStore::postedValues(list, typed); });
    grid->setWriter([list](int iid, const QVariantMap &read, const QVariantMap &values, DbError *error) {
        CostStore store(dbhouse->adoacccon());
        // The store gets the values as they were read as well as the new ones. Its error is handed
        // out in both cases, since the store itself ends with the writer.
        const bool ok = store.postEdits(list, iid, read, values);
        *error = store.lastDbError();
        return ok;
    });
    // The total comes from the database, so it is fetched again once a line is posted or reread.
    connect(grid, &TRecordGrid::linePosted, this, [this, list] { showTotal(list); });
    connect(grid, &TRecordGrid::lineReread, this, [this, list] { showTotal(list); });
    connect(grid, &TRecordGrid::cellClicked, this, [this, list] { showTotal(list); });
}

TRecordGrid *TFormgygl2::gridOf(CostList list) const
{
    switch (list) {
    case CostList::Materials:
        return ui->DBGridEh2;
    case CostList::Processing:
        return ui->DBGridEh3;
    case CostList::Outsourced:
        return ui->DBGridEh5;
    // Other leaves the switch and gets the grid below, so every path returns one. With no default
    // branch, compilers can warn about a new list that is not handled.
    case CostList::Other:
        break;
    }
    return ui->DBGridEh4;
}

QLabel *TFormgygl2::totalOf(CostList list) const { return m_totals[indexOf(list)]; }

void TFormgygl2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Gives a range on the first showing only; later ones return here and keep the lists and the
    // filter the user left.
    const std::optional<TDateRange> range = FirstShowDates(&m_shown, ui->Edit1, ui->Edit2, 365, 365);
    if (!range)
        return;
    ui->ComboBox1->setCurrentIndex(0);
    const CostProducts::Filter filter{range->from, range->to, CostProducts::AllStatuses};
    // Runs before the lists are read. A failure is reported but does not keep the products from
    // being shown.
    const DbError cleared = CostProducts::clearSelection(dbhouse->adoacccon(), filter.from, filter.to);
    if (cleared.isError())
        DbFailure::show(QStringLiteral("清除产品选择标记"), cleared, this);
    // The first list is sorted by delivery date, the one from BitBtn1 by product code.
    runFilter(filter, CostProducts::Order::DeliveryThenCode);
}

// Fills out from the fields, and out is usable only when this returns true: with a valid first
// date and a bad second one, from is already set, to is invalid and status is untouched.
bool TFormgygl2::readFilter(CostProducts::Filter *out)
{
    const QPair<QLineEdit *, QDate *> dates[] = {{ui->Edit1, &out->from}, {ui->Edit2, &out->to}};
    for (const auto &[edit, date] : dates) {
        *date = QDate::fromString(edit->text().trimmed(), AppConst::DateFormat);
        if (!date->isValid()) {
            Services::info(QStringLiteral("“%1”不是有效的日期！").arg(edit->text()), this);
            edit->setFocus();
            return false;
        }
    }
    out->status = ui->ComboBox1->currentText().trimmed();
    return true;
}

void TFormgygl2::runFilter(const CostProducts::Filter &filter, CostProducts::Order order)
{
    const QSqlDatabase db = dbhouse->adoacccon();
    // Both queries use the same filter, so each customer listed has at least one product in the
    // list read next. If the customers cannot be read, the products are still tried.
    const CostProducts::Statement customers = CostProducts::customers(db, filter);
    {
        // the filter lists every customer's products: its first customer is not chosen
        const QSignalBlocker quiet(ui->dbgrid3);
        if (!ui->dbgrid3->setQuery(db, customers.sql, customers.values))
            DbFailure::show(QStringLiteral("读取客户列表"), ui->dbgrid3->lastDbError(), this);
    }
    // the new list's first product (or none) is loaded as it becomes current
    const CostProducts::Statement products = CostProducts::products(db, filter, order);
    if (!ui->dbgrid1->setQuery(db, products.sql, products.values))
        DbFailure::show(QStringLiteral("读取产品列表"), ui->dbgrid1->lastDbError(), this);
}

void TFormgygl2::BitBtn1Click()
{
    if (!dbhouse->serverConnected())
        dbhouse->Reconnect();
    CostProducts::Filter filter;
    // A bad date has been reported by now; the old lists stay.
    if (!readFilter(&filter))
        return;
    runFilter(filter, CostProducts::Order::CodeThenDelivery);
}

void TFormgygl2::dbgrid3CellClick()
{
    if (!ui->dbgrid3->isOpen() || ui->dbgrid3->currentRowIndex() < 0)
        return;
    // The date range and the status do not apply here: the customer's products of all dates are
    // listed until the filter is run again.
    const CostProducts::Statement s =
        CostProducts::customerProducts(ui->dbgrid3->currentValue(QStringLiteral("khmc")).toString());
    // the customer's first product (or none) is loaded as it becomes current
    if (!ui->dbgrid1->setQuery(dbhouse->adoacccon(), s.sql, s.values))
        DbFailure::show(QStringLiteral("读取产品列表"), ui->dbgrid1->lastDbError(), this);
}

void TFormgygl2::dbgrid1CellClick()
{
    // Unlike a change of row, a click in an empty list reloads nothing.
    if (!ui->dbgrid1->isOpen() || ui->dbgrid1->rowCount() == 0)
        return;
    loadCurrentProduct();
}

// Returns the current row's columns by name, or an empty map when there is no row;
// currentCostProduct(), the parts panel and the quotation actions build on it.
QVariantMap TFormgygl2::currentProduct() const
{
    QVariantMap row;
    if (!ui->dbgrid1->isOpen() || ui->dbgrid1->currentRowIndex() < 0)
        return row;
    // The same columns as in the SELECT of costproducts.cpp; one added here has to be selected
    // there too.
    for (const char *c : {"iid", "djh", "cpbh", "cpmc", "cplb", "ddbh", "khmc", "bjrq", "jhrq", "zt", "ywy"})
        row.insert(QString::fromUtf8(c), ui->dbgrid1->currentValue(QString::fromUtf8(c)));
    return row;
}

CostProduct TFormgygl2::currentCostProduct() const
{
    const QVariantMap p = currentProduct();
    // The values go by position and are all strings, so the compiler would not notice two of them
    // swapped. Without a current row each is empty, which callers catch with isValid().
    return {p.value(QStringLiteral("djh")).toString(), p.value(QStringLiteral("cpbh")).toString(),
            p.value(QStringLiteral("cpmc")).toString(), p.value(QStringLiteral("cplb")).toString(),
            p.value(QStringLiteral("ywy")).toString()};
}

// Also runs when no product is current; reloadList() then clears each list instead of reading it.
void TFormgygl2::loadCurrentProduct()
{
    for (CostList list : {CostList::Materials, CostList::Processing, CostList::Other, CostList::Outsourced})
        reloadList(list);
    m_parts->reload();
}

void TFormgygl2::pg1Change(int index)
{
    // Tabs are compared by their page, not by a fixed number, so moving a tab does not break this.
    // Only these two lists are read again on a change of tab.
    if (index == ui->pg1->indexOf(ui->TabSheet2))
        reloadList(CostList::Processing);
    else if (index == ui->pg1->indexOf(ui->TabSheet4))
        reloadList(CostList::Outsourced);
}

// Brings one list and its total in line with the current product. A positive keepIid makes that
// line current again after the read, since the new rows would otherwise lose the user's place.
void TFormgygl2::reloadList(CostList list, int keepIid)
{
    TRecordGrid *grid = gridOf(list);
    const CostProduct product = currentCostProduct();
    if (!product.isValid()) {
        // A line still being typed is posted before the rows are taken away.
        grid->post();
        grid->clear();
    } else if (!grid->setQuery(dbhouse->adoacccon(), CostStore::linesSql(list), {{QStringLiteral(":djh"), product.djh}})) {
        DbFailure::show(QStringLiteral("读取费用明细"), grid->lastDbError(), this);
    }
    if (keepIid > 0)
        grid->locateIid(keepIid);
    showTotal(list);
}

// Asks the store for the sum instead of adding up the grid, so edits not yet posted are not
// counted. Without a product the total is 0 and nothing is queried.
void TFormgygl2::showTotal(CostList list)
{
    const CostProduct product = currentCostProduct();
    double total = 0;
    if (product.isValid()) {
        CostStore store(dbhouse->adoacccon());
        bool ok = false;
        total = store.total(list, product.djh, &ok);
        if (!ok) {
            DbFailure::show(QStringLiteral("计算合计金额"), store.lastDbError(), this);
            // The label keeps its previous figure when the sum cannot be read; a 0 here would look
            // like a real result.
            return;
        }
    }
    totalOf(list)->setText(GeneralNumberText(total));
}

// A list that was never opened gives false without a word, whatever sayWhenEmpty is; the message
// is for an open list with no current product.
bool TFormgygl2::hasProductList(bool sayWhenEmpty)
{
    if (!ui->dbgrid1->isOpen())
        return false;
    if (ui->dbgrid1->rowCount() > 0 && ui->dbgrid1->currentRowIndex() >= 0)
        return true;
    if (sayWhenEmpty)
        Services::info(CostText::NoProduct, this);
    return false;
}

// Adds lines picked from a price list: Materials uses its own picker, Processing and Outsourced
// share the other. Other costs do not come this way but through BitBtn14Click().
void TFormgygl2::addLines(CostList list)
{
    if (list == CostList::Materials && !dbhouse->serverConnected())
        dbhouse->Reconnect();
    if (!hasProductList(true))
        return;
    TRecordGrid *grid = gridOf(list);
    grid->post();
    // Taken before the picker opens, so the picker and the new lines belong to the same product.
    const CostProduct product = currentCostProduct();
    std::unique_ptr<TPricePicker> picker;
    if (list == CostList::Materials)
        picker = std::make_unique<TFormxzclgl>(this);
    else
        picker = std::make_unique<TFormxzgxxx>(this);
    picker->setProduct(product.cpbh, product.cpmc);
    if (Services::execDialog(picker.get()) == QDialog::Accepted) {
        DbError error;
        // Read while the picker still exists; if this fails, no rows are added at all.
        const QList<QVariantMap> rows = picker->pickedRows(&error);
        CostStore store(dbhouse->adoacccon());
        if (error.isError())
            DbFailure::show(QStringLiteral("新增费用明细"), error, this);
        else if (store.addFromPriceList(list, product, rows, QDateTime(Services::today(), QTime(0, 0))) < 0)
            DbFailure::show(QStringLiteral("新增费用明细"), store.lastDbError(), this);
    }
    picker.reset();
    // Runs after a cancel or a failure too, so the grid shows what is stored.
    reloadList(list);
}

void TFormgygl2::deleteLine(CostList list)
{
    TRecordGrid *grid = gridOf(list);
    if (!grid->isOpen() || grid->rowCount() == 0 || grid->currentRowIndex() < 0)
        return;
    // Processing and Outsourced share the last question.
    const QString question = list == CostList::Materials ? CostText::DeleteMaterial
                             : list == CostList::Other   ? CostText::DeleteRecord
                                                         : CostText::DeleteProcess;
    if (!Services::ask(question, QStringLiteral("询问"), this))
        return;
    // The pending edit is settled only after the user agreed, so answering no leaves it as it was.
    grid->post();
    CostStore store(dbhouse->adoacccon());
    if (!store.removeLine(list, grid->currentValue(QStringLiteral("iid")).toInt()))
        DbFailure::show(QStringLiteral("删除费用明细"), store.lastDbError(), this);
    reloadList(list);
}

void TFormgygl2::editLine(CostList list)
{
    TRecordGrid *grid = gridOf(list);
    if (!grid->isOpen() || grid->rowCount() == 0 || grid->currentRowIndex() < 0)
        return;
    // The editor is filled from the grid's row, so a line that could not be posted must not go on
    // to it.
    if (!grid->post())
        return;
    // A copy of the row, so iid still names the edited line after the dialog, whatever the grid
    // does meanwhile.
    const QVariantMap line = grid->recordModel()->row(grid->currentRowIndex());
    const int iid = line.value(QStringLiteral("iid")).toInt();
    bool reload = false;
    if (list == CostList::Materials) {
        TFormxgcl editor(this);
        editor.prepare(line);
        // The list is read again after a cancel as well if the editor reports a reread, because
        // the grid's row may then be out of date.
        reload = Services::execDialog(&editor) == QDialog::Accepted || editor.reread();
    } else {
        // One dialog class edits both kinds of process; the flag tells it which.
        TFormxggx editor(list == CostList::Outsourced, this);
        editor.prepare(line);
        reload = Services::execDialog(&editor) == QDialog::Accepted || editor.reread();
    }
    if (reload)
        reloadList(list, iid);
}

void TFormgygl2::BitBtn14Click()
{
    if (!hasProductList(true))
        return;
    ui->DBGridEh4->post();
    TFormxzqtfy dialog(this);
    dialog.setProduct(currentCostProduct());
    dialog.iniClick();
    // The dialog can save while it stays open, and each save shows up in the list behind it. The
    // reload after it closes covers the other ways out.
    connect(&dialog, &TFormxzqtfy::saved, this, [this] { reloadList(CostList::Other); });
    Services::execDialog(&dialog);
    reloadList(CostList::Other);
}

void TFormgygl2::BitBtn17Click()
{
    // No message here, unlike the buttons that add lines: without a product the click has no
    // effect.
    if (!hasProductList(false))
        return;
    if (generateAction)
        generateAction(this, currentProduct());
}

void TFormgygl2::ShowGeneratedQuotation()
{
    if (!hasProductList(false))
        return;
    // Gets the row as it stands in the list at the click, as BitBtn17Click() does for the other
    // action.
    if (showSavedAction)
        showSavedAction(this, currentProduct());
}
