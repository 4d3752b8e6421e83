/*
 * Offers the customers beside their category tree and hands one back. TCategoryBrowser handles the
 * tree, the search and the new and edit commands through the options built in the constructor,
 * while this class handles the choice itself. Button, double-click and Enter on the list all end
 * in choose(), which stores the customer, emits customerChosen and accepts the dialog, so an
 * opener can either connect to the signal or read chosen() afterwards.
 */
#include "reference/tformdckhkqw.h"
#include "ui_tformdckhkqw.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "app/helpers/tcategorybrowser.h"
#include "core/reference/customerstore.h"
#include "reference/customergrid.h"
#include "core/data/tdbhouse.h"
#include "reference/tformxzddkh.h"
#include <QKeyEvent>

TFormdckhkqw::TFormdckhkqw(QWidget *parent) : QDialog(parent), ui(new Ui::TFormdckhkqw)
{
    ui->setupUi(this);
    ui->Panel2->hide();
    ui->splitter->setStretchFactor(1, 1);
    setCustomerGridColumns(ui->dbgrid3, CustomerGrid::Pick);
    ui->dbgrid3->setWheelMovesRow(true);
    setEditButtonsVisible(false);

    TCategoryBrowser::Options o;
    o.categoryTable = CustomerStore::CategoryTable;
    o.list = CustomerStore::pickSource();
    o.tree = ui->tree1;
    o.grid = ui->dbgrid3;
    o.nodeLabels = {ui->lblNodeCaption, ui->lblNodeIndex, ui->lblParentCaption, ui->lblParentIndex};
    o.searchField = ui->Edit1;
    o.buttons.search = ui->BitBtn3;
    o.buttons.newRecord = ui->BitBtn4;
    o.buttons.edit = ui->BitBtn5;
    o.buttons.close = ui->BitBtn6;
    // m_browser is reached through the captured this when the command runs, by which time the
    // assignment below has been made. The null pointer marks a new customer; the edit callback
    // passes the row instead.
    o.openNew = [this](const TCategorySelection &s) { TFormxzddkh::run(this, m_browser, s, nullptr, true); };
    o.openEdit = [this](const TCategorySelection &s, const QSqlRecord &row) {
        TFormxzddkh::run(this, m_browser, s, &row, true);
    };
    m_browser = new TCategoryBrowser(this, o);

    // Enter runs what the operator is on: the search in the text, the choice in the list;
    // no button takes it by default
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    connect(ui->Edit1, &QLineEdit::returnPressed, m_browser, &TCategoryBrowser::search);
    ui->dbgrid3->installEventFilter(this);
    connect(ui->dbgrid3, &QAbstractItemView::doubleClicked, this, &TFormdckhkqw::choose);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormdckhkqw::choose);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormdckhkqw::~TFormdckhkqw() { delete ui; }

void TFormdckhkqw::offerAll()
{
    // Sets the query on the grid directly, bypassing the browser's search, but builds it from the
    // browser's own list source so that the columns stay the same.
    if (!ui->dbgrid3->setQuery(dbhouse->adoacccon(), CustomerStore::allByName(m_browser->options().list)))
        DbFailure::show(QStringLiteral("查询"), ui->dbgrid3->lastDbError(), this);
}

void TFormdckhkqw::setEditButtonsVisible(bool visible)
{
    for (QPushButton *b : {ui->BitBtn4, ui->BitBtn5, ui->BitBtn6})
        b->setVisible(visible);
}

void TFormdckhkqw::choose()
{
    // no current row: nothing is chosen, and the dialog stays
    if (!ui->dbgrid3->isOpen() || ui->dbgrid3->currentRowIndex() < 0)
        return;
    const auto value = [this](const char *field) { return ui->dbgrid3->currentValue(QLatin1String(field)); };
    // The order follows the members of TCustomerChoice. The iid is not a visible column, so the
    // list's query has to select it.
    m_chosen = {value("iid").toInt(),     value("khbh").toString(), value("khmc").toString(),
                value("khdz").toString(), value("lxr").toString(),  value("lxdh").toString()};
    // m_chosen is already filled here, and the dialog is still open while directly connected slots
    // run.
    emit customerChosen(m_chosen);
    accept();
}

void TFormdckhkqw::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // With the list focused from the start, Enter chooses the current row without a click first.
    ui->dbgrid3->setFocus();
}

bool TFormdckhkqw::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->dbgrid3 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad. Returning true keeps the
        // key from the grid and the dialog, so one press makes one choice.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
