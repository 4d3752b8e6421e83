/*
 * Shows the quotation sheets stored on the server, with the lines and subtotals of the current
 * one, and lets the user delete, print or export them and edit the print template. A search fills
 * the header grid, selects its first row and calls showLines(); later row changes call it again
 * through dbgrid1CellClick(). Deleting and printing take the sheet number, djh, from the current
 * header row. Printing first stages the sheet's data through QuotationStore and then previews the
 * template that BitBtn4Click() opens for design.
 */
#include "quotation/tformlsbjgl.h"
#include "ui_tformlsbjgl.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "app/helpers/startdates.h"
#include "app/helpers/tdatebutton.h"
#include "core/data/datetext.h"
#include "core/quotation/quotationstore.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include "platform/reportengine.h"
#include "quotation/sheetgrids.h"
#include <QFileInfo>

namespace {
// Each caller keeps the returned store in a local variable, since lastDbError() has to be asked of
// the object that failed.
QuotationStore store() { return QuotationStore(dbhouse->adoacccon(), dbhouse->bdado()); }
}

Tformlsbjgl::Tformlsbjgl(QWidget *parent) : QWidget(parent), ui(new Ui::Tformlsbjgl)
{
    ui->setupUi(this);
    ui->dbgrid1->setColumns(SheetGrids::headerColumns(QStringLiteral("出厂价")));
    ui->dbgrid2->setColumns(SheetGrids::lineColumns());
    m_panels = std::make_unique<SheetGrids::Panels>(ui->sb1);
    m_from = new TDateButton(ui->Edit1, ui->BitBtn6, ui->Edit2);
    m_to = new TDateButton(ui->Edit2, ui->BitBtn7);
    ui->BitBtn6->setAccessibleName(QStringLiteral("选择开始日期"));
    ui->BitBtn7->setAccessibleName(QStringLiteral("选择结束日期"));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tformlsbjgl::BitBtn1Click);
    // Follows the current row and not just mouse clicks, so moving through the list with the
    // keyboard updates the lines too.
    connect(ui->dbgrid1, &TListGrid::currentRowChanged, this, &Tformlsbjgl::dbgrid1CellClick);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &Tformlsbjgl::BitBtn2Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &Tformlsbjgl::BitBtn4Click);
    connect(ui->BitBtn8, &QPushButton::clicked, this, &Tformlsbjgl::BitBtn8Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] {
        if (hasSheet())
            ExportGridToXls(ui->dbgrid1);
    });
    connect(ui->BitBtn9, &QPushButton::clicked, this, [this] {
        if (ui->dbgrid2->isOpen() && ui->dbgrid2->rowCount() > 0)
            ExportGridToXls(ui->dbgrid2);
    });
    connect(ui->BitBtn5, &QPushButton::clicked, this, &QWidget::close);
}

Tformlsbjgl::~Tformlsbjgl()
{
    // Both helpers hold pointers to widgets of this window. Those widgets are destroyed later, by
    // the QWidget base destructor, so the pointers are still valid here.
    delete m_from;
    delete m_to;
    delete ui;
}

QString Tformlsbjgl::templatePath() { return ReportEngine::programTemplate(QStringLiteral("report/sdg4.rmf")); }

void Tformlsbjgl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A false result leaves the fields and the list as the user last had them. Only when it
    // returns true are the other fields cleared and the search run.
    if (!FirstShowDates(&m_shown, ui->Edit1, ui->Edit2, 365, 365))
        return;
    ui->Edit3->clear();
    ui->Edit4->clear();
    BitBtn1Click();
}

bool Tformlsbjgl::hasSheet() const { return ui->dbgrid1->isOpen() && ui->dbgrid1->rowCount() > 0; }

QString Tformlsbjgl::current(const char *field) const
{
    return ui->dbgrid1->currentValue(QLatin1String(field)).toString();
}

void Tformlsbjgl::BitBtn1Click()
{
    SheetSearch s;
    QDateTime from, to;
    // Pairs each edit with the variable it fills. The first date that does not parse ends the
    // search with a message quoting the raw text, before the grid is touched.
    for (auto [edit, out] : {std::pair{ui->Edit1, &from}, std::pair{ui->Edit2, &to}})
        if (!ParseDateText(edit->text().trimmed(), out)) {
            Services::error(QStringLiteral("“%1”不是有效的日期！").arg(edit->text()), this);
            return;
        }
    // Only the calendar day is kept; a time typed with the date has no effect on the search.
    s.from = from.date();
    s.to = to.date();
    s.ddbh = ui->Edit3->text().trimmed();
    s.khmc = ui->Edit4->text().trimmed();
    QSqlDatabase db = dbhouse->adoacccon();
    if (!ui->dbgrid1->setQuery(db, QuotationStore::searchQuery(db, s))) {
        DbFailure::show(QStringLiteral("查询"), ui->dbgrid1->lastDbError(), this);
        return;
    }
    if (hasSheet())
        ui->dbgrid1->setCurrentRowIndex(0);
    // Called directly because dbgrid1CellClick() does nothing when the list is empty. This way the
    // line grid and the subtotals are read again after a search without results too.
    showLines();
}

void Tformlsbjgl::dbgrid1CellClick()
{
    if (hasSheet())
        showLines();
}

void Tformlsbjgl::showLines()
{
    const QString djh = hasSheet() ? current("djh") : QString(QLatin1String(""));
    QuotationStore s = store();
    bool ok = false;
    const SheetSubtotals sub = s.storedSubtotals(djh, &ok);
    // ok tells which read failed: false points to the subtotals and the store's error, true to the
    // line grid's own. The panels change only when both reads have worked.
    if (!ok
        || !ui->dbgrid2->setQuery(dbhouse->adoacccon(), QuotationStore::storedLinesSql(),
                                  QVariantMap{{QStringLiteral(":djh"), djh}})) {
        DbFailure::show(QStringLiteral("查询"), ok ? ui->dbgrid2->lastDbError() : s.lastDbError(), this);
        return;
    }
    m_panels->show(sub);
}

void Tformlsbjgl::BitBtn8Click()
{
    if (!hasSheet())
        return;
    // The question names the customer, but the sheet is deleted by its number, so other sheets of
    // the same customer are not addressed by this call.
    if (!Services::ask(QStringLiteral("您确定要删除客户名称为：") + current("khmc") + QStringLiteral("记录吗"),
                       QStringLiteral("询问"), this))
        return;
    QuotationStore s = store();
    if (!s.remove(current("djh"))) {
        DbFailure::show(QStringLiteral("删除"), s.lastDbError(), this);
        return;
    }
    // Runs the whole search again with what the fields hold now. This also selects the first row
    // and brings the lines and subtotals into step with it.
    BitBtn1Click();
}

void Tformlsbjgl::BitBtn2Click()
{
    if (!hasSheet())
        return;
    if (!Services::ask(QStringLiteral("您确定要打印产品名称为：") + current("cpmc") + QStringLiteral("报价单吗？"),
                       QStringLiteral("询问"), this))
        return;
    QuotationStore s = store();
    // Must come before the preview, which prints the staged data. A negative result means failure;
    // zero and above go on to the template.
    if (s.stagePrint(current("djh"), {Global->s_gsmc, Global->s_gsdz, Global->s_lxdh}) < 0) {
        DbFailure::show(QStringLiteral("打印"), s.lastDbError(), this);
        return;
    }
    ReportEngine engine;
    // No preview is opened when the template does not load.
    if (engine.load(templatePath(), this))
        engine.preview(this);
}

void Tformlsbjgl::BitBtn4Click()
{
    ReportEngine engine;
    const QString path = templatePath();
    // Without a template file the designer starts from an empty template tied to the same path
    // that printing loads from.
    if (QFileInfo::exists(path))
        engine.load(path, this);
    else
        engine.setTemplate({}, path);
    engine.design(this);
}
