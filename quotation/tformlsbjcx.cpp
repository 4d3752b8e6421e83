/*
 * Searches the saved part-level quotations and lets the user export, delete or reopen one. Search
 * results go into the grid, and the other actions work on its rows. Reopening reads the saved
 * header again by its iid, has PartQuoteHistory load the product's quotation, and only then passes
 * the header to the opener. Each action makes its own PartQuoteHistory on the server connection
 * and reads errors from that same object.
 */
#include "quotation/tformlsbjcx.h"
#include "ui_tformlsbjcx.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "core/quotation/partquote.h"
#include "core/quotation/partquotehistory.h"
#include "core/data/tdbhouse.h"
#include "quotation/tformscbjgl.h"

namespace {
QList<TGridColumn> listColumns()
{
    const auto n = TGridKind::Number;
    QList<TGridColumn> c{
        {.field = QStringLiteral("cpbh"), .caption = QStringLiteral("产品编号")},
        {.field = QStringLiteral("cpmc"), .caption = QStringLiteral("产品名称"), .width = 140},
        {.field = QStringLiteral("khmc"), .caption = QStringLiteral("客户名称"), .width = 140},
        {.field = QStringLiteral("ddh"), .caption = QStringLiteral("订单号")},
        {.field = QStringLiteral("bjrq"), .caption = QStringLiteral("报价日期"), .kind = TGridKind::Date},
        {.field = QStringLiteral("zt"), .caption = QStringLiteral("状态")},
        {.field = QStringLiteral("ywy"), .caption = QStringLiteral("销售员")},
    };
    const char *amounts[][2] = {{"hjje", "合计金额"},     {"llje", "利润金额"},       {"swll", "税率(%)"},
                                {"zgs", "工时(小时)"},    {"clje", "材料金额"},       {"jgje", "加工金额"},
                                {"rclje", "热处理金额"},  {"bmclje", "表面处理金额"}, {"tflje", "退废料金额"},
                                {"wgjhje", "外购件金额"}, {"glje", "管理费"},         {"bzje", "包装金额"},
                                {"ysje", "运输金额"},     {"sjje", "设计费"},         {"gzje", "工装费"}};
    // These entries are filled by position: field, caption, width 0, two flags, kind. The flags
    // must be spelled out because kind comes after them, and a change in the member order of
    // TGridColumn would break this line.
    for (const auto &a : amounts)
        c.append({QString::fromUtf8(a[0]), QString::fromUtf8(a[1]), 0, true, false, n});
    c.append({QStringLiteral("bzsm"), QStringLiteral("备注说明"), 200});
    return c;
}
}

TFormlsbjcx::TFormlsbjcx(QWidget *parent) : QDialog(parent), ui(new Ui::TFormlsbjcx)
{
    ui->setupUi(this);
    // The default opener, held per dialog; setQuotationOpener() can replace it after construction.
    m_opener = &TFormscbjgl::openHistory;
    // Replaces the whole set of window flags. With the customize hint and only a title requested,
    // the title bar has no close button, which leaves BitBtn6 as the visible way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Fixes the size that setupUi() has just applied, so it has to come after that call.
    setFixedSize(size());
    ui->dbgrid1->setColumns(listColumns());
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormlsbjcx::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormlsbjcx::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormlsbjcx::LoadHistoryQuotation);
    connect(ui->dbgrid1, &QAbstractItemView::doubleClicked, this, &TFormlsbjcx::LoadHistoryQuotation);
    connect(ui->BitBtn5, &QPushButton::clicked, this, [this] {
        if (hasRows())
            ExportGridToXls(ui->dbgrid1);
    });
    connect(ui->BitBtn6, &QPushButton::clicked, this, &QDialog::reject);
}

TFormlsbjcx::~TFormlsbjcx() { delete ui; }

void TFormlsbjcx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The fields are cleared and the search is run on the first show only; a later show keeps the
    // previous search and its result.
    if (m_shown)
        return;
    m_shown = true;
    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4})
        e->clear();
    BitBtn1Click();
}

bool TFormlsbjcx::hasRows() const { return ui->dbgrid1->isOpen() && ui->dbgrid1->rowCount() > 0; }

void TFormlsbjcx::BitBtn1Click()
{
    PartQuoteSearch s;
    s.text = ui->Edit1->text().trimmed();
    s.khmc = ui->Edit2->text().trimmed();
    s.ddh = ui->Edit3->text().trimmed();
    s.bjdh = ui->Edit4->text().trimmed();
    QSqlDatabase db = dbhouse->adoacccon();
    QVariantMap values;
    // searchSql() fills values along with the statement it returns, so the two have to reach
    // setQuery() as a pair.
    const QString sql = PartQuoteHistory::searchSql(db, s, &values);
    if (!ui->dbgrid1->setQuery(db, sql, values)) {
        DbFailure::show(QStringLiteral("查询"), ui->dbgrid1->lastDbError(), this);
        return;
    }
    if (hasRows())
        ui->dbgrid1->setCurrentRowIndex(0);
}

void TFormlsbjcx::BitBtn2Click()
{
    // The list can have rows while none is current, so the index is checked as well.
    if (!hasRows() || ui->dbgrid1->currentRowIndex() < 0)
        return;
    if (!Services::ask(PartQuoteText::DeleteQuestion, QStringLiteral("询问"), this))
        return;
    PartQuoteHistory history(dbhouse->adoacccon());
    // The row is identified by product number and iid together, both read from the current row
    // after the user has agreed.
    if (!history.remove(ui->dbgrid1->currentValue(QStringLiteral("cpbh")).toString(),
                        ui->dbgrid1->currentValue(QStringLiteral("iid")).toInt())) {
        DbFailure::show(QStringLiteral("删除"), history.lastDbError(), this);
        return;
    }
    // The deletion has already gone through at this point, so a failure here is reported as a
    // failed query and not as a failed deletion.
    if (!ui->dbgrid1->refresh())
        DbFailure::show(QStringLiteral("查询"), ui->dbgrid1->lastDbError(), this);
}

void TFormlsbjcx::LoadHistoryQuotation()
{
    if (!hasRows() || ui->dbgrid1->currentRowIndex() < 0)
        return;
    PartQuoteHistory history(dbhouse->adoacccon());
    bool ok = false;
    // read afresh: the row shown may have been deleted at another desk
    const QVariantMap saved = history.savedHeader(ui->dbgrid1->currentValue(QStringLiteral("iid")).toInt(), &ok);
    // ok separates a failed read from a successful one that found nothing. Both can come with an
    // empty map, so this test must come before the isEmpty() test.
    if (!ok) {
        DbFailure::show(QStringLiteral("读取报价单"), history.lastDbError(), this);
        return;
    }
    // The row no longer exists in the database. Refreshing the list takes it off the screen too,
    // and nothing is opened.
    if (saved.isEmpty()) {
        Services::info(PartQuoteText::Gone, this);
        ui->dbgrid1->refresh();
        return;
    }
    // Uses the product number from the header just read, not the one in the grid. The opener runs
    // only after this has succeeded, so the quotation window does not open on details that failed
    // to load.
    if (!history.load(saved.value(QStringLiteral("cpbh")).toString())) {
        DbFailure::show(QStringLiteral("读取报价单"), history.lastDbError(), this);
        return;
    }
    // An empty opener is allowed and means that loading is the last step.
    if (m_opener)
        m_opener(this, saved);
}
