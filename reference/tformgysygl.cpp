/*
 * Lists process terms by process name and lets the operator add, delete, export and import them.
 * The name box is filled on the first show, which also runs the first search(). That method builds
 * the statement from the box, while refreshList() repeats the statement the grid already has and
 * serves as the slot for saves and imports.
 */
#include "reference/tformgysygl.h"
#include "ui_tformgysygl.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "app/helpers/tlistgrid.h"
#include "app/helpers/tnamelookup.h"
#include "core/reference/processstore.h"
#include "core/reference/processtermstore.h"
#include "core/data/tdbhouse.h"
#include "reference/tformdrgys8.h"
#include "reference/tformxzgysy.h"
#include <QLabel>
#include <QStatusBar>

namespace {
// Serves both as the entry offered in the name box and as the word search() recognises, so the two
// stay equal.
const QString All = QStringLiteral("所有");
}

TFormgysygl::TFormgysygl(QWidget *parent) : QWidget(parent), ui(new Ui::TFormgysygl)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns({
        {.field = QStringLiteral("gxmc"), .caption = QStringLiteral("工序名称"), .width = 180},
        {.field = QStringLiteral("gysy"), .caption = QStringLiteral("工艺术语"), .width = 360},
        {.field = QStringLiteral("pyzjh"), .caption = QStringLiteral("拼音助记符"), .width = 160},
    });
    ui->sb1->addWidget(new QLabel(QStringLiteral("总记录数："), ui->sb1));
    m_count = new QLabel(ui->sb1);
    m_count->setObjectName(QStringLiteral("sb1Count"));
    // The stretch of 1 gives the number the rest of the status bar; the label belongs to the bar
    // and is destroyed with it.
    ui->sb1->addWidget(m_count, 1);

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormgysygl::search);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormgysygl::newTerm);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormgysygl::deleteTerm);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TFormgysygl::exportList);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormgysygl::importTerms);
}

TFormgysygl::~TFormgysygl() { delete ui; }

void TFormgysygl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events also come when a minimised window is restored; without the flag each would
    // attach another lookup to the box and search again.
    if (m_shown)
        return;
    // Set before the queries, so a show event that arrives while an error message is open does not
    // repeat the setup.
    m_shown = true;
    // the names the typed text leads to, read as it changes: never every process
    auto *names =
        new TNameLookup(ui->ComboBox1,
                        [](const QString &typed,
                           int limit) { return ProcessStore(dbhouse->adoacccon()).namesStartingWith(typed, limit); },
                        {All});
    names->refill(QString());
    ui->ComboBox1->setCurrentIndex(0);
    search();
}

void TFormgysygl::closeEvent(QCloseEvent *event)
{
    ui->DBGrid1->clear();
    QWidget::closeEvent(event);
}

void TFormgysygl::search()
{
    const QString name = ui->ComboBox1->currentText();
    QString sql;
    QVariantMap values;
    // "所有" becomes an empty name, so the store is asked for no particular process; other text, say
    // "车", is passed as it is.
    ProcessTermStore::listStatement(dbhouse->adoacccon(), name == All ? QString() : name, &sql, &values);
    if (!ui->DBGrid1->setQuery(dbhouse->adoacccon(), sql, values))
        DbFailure::show(QStringLiteral("查询"), ui->DBGrid1->lastDbError(), this);
    // Also runs after a failed query, and then counts whatever rows the grid holds.
    m_count->setText(QString::number(ui->DBGrid1->rowCount()));
}

void TFormgysygl::refreshList()
{
    if (ui->DBGrid1->isOpen())
        ui->DBGrid1->refresh();
}

void TFormgysygl::newTerm()
{
    TFormxzgysy dialog(this);
    // The dialog gets the full list of names, read once here, unlike the name box with its limited
    // lookup.
    dialog.prepareNew(ProcessStore(dbhouse->adoacccon()).names());
    connect(&dialog, &TFormxzgysy::saved, this, &TFormgysygl::refreshList);
    Services::execDialog(&dialog);
}

void TFormgysygl::deleteTerm()
{
    TListGrid *g = ui->DBGrid1;
    // Checked before the question, so the operator is never asked about a row that is not there.
    if (!g->isOpen() || g->rowCount() == 0 || g->currentRowIndex() < 0)
        return;
    if (!Services::ask(QStringLiteral("您确定要删除选择的这条记录吗？"), QStringLiteral("询问"), this))
        return;
    ProcessTermStore store(dbhouse->adoacccon());
    // iid is not a grid column, so the list statement has to deliver it along with the visible
    // fields.
    if (!store.remove(g->currentValue(QStringLiteral("iid")).toInt())) {
        DbFailure::show(QStringLiteral("删除记录"), store.lastDbError(), this);
        return;
    }
    // Builds the statement anew, so a name entered since the last query takes effect now;
    // refreshList() would keep the old one.
    search();
}

void TFormgysygl::exportList()
{
    if (ui->DBGrid1->isOpen() && ui->DBGrid1->rowCount() > 0)
        ExportGridToExcel(ui->DBGrid1);
}

void TFormgysygl::importTerms()
{
    TFormdrgys8 dialog(this);
    // The list is refreshed while the import dialog is still running, and only when rows were
    // written.
    connect(&dialog, &TFormdrgys8::imported, this, &TFormgysygl::refreshList);
    Services::execDialog(&dialog);
}
