/*
 * Shows customers beside their products and opens the product editor for a new or an existing one.
 * The first showing fills both lists, with all products; after that a customer row narrows dbgrid1
 * to that customer, and BitBtn9 or any save brings all products back. The editor reports through
 * its saved signal, which leads to productsSaved while the dialog may still be open.
 */
#include "costing/tformcpgl.h"
#include "ui_tformcpgl.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "app/helpers/startdates.h"
#include "app/helpers/tcategorybrowser.h"
#include "core/costing/productstore.h"
#include "core/data/tdbhouse.h"
#include "costing/tformxzcp.h"
#include "costing/productgrid.h"
#include <QApplication>
#include <QFocusEvent>
#include <QSignalBlocker>
#include <QSqlRecord>

TFormcpgl::TFormcpgl(QWidget *parent) : QWidget(parent), ui(new Ui::TFormcpgl)
{
    ui->setupUi(this);
    ui->dbgrid3->setColumns(productCustomerColumns());
    ui->dbgrid1->setColumns(productGridColumns(ProductGrid::Window));
    // the date buttons show only while their field has the focus; they pick nothing
    ui->BitBtn6->hide();
    ui->BitBtn7->hide();
    // The events of both fields pass through eventFilter(), which shows and hides the buttons.
    ui->Edit1->installEventFilter(this);
    ui->Edit2->installEventFilter(this);

    // a customer's products follow the row the list stands on, however it got there
    connect(ui->dbgrid3, &TListGrid::currentRowChanged, this, &TFormcpgl::dbgrid3Click);
    // A click on the row that is already current changes no row, so it needs its own connection to
    // bring that customer's products back after all were listed.
    connect(ui->dbgrid3, &TListGrid::currentRowClicked, this, &TFormcpgl::dbgrid3Click);
    connect(ui->dbgrid3, &QAbstractItemView::activated, this, &TFormcpgl::dbgrid3Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormcpgl::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormcpgl::BitBtn2Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormcpgl::BitBtn4Click);
    connect(ui->BitBtn9, &QPushButton::clicked, this, &TFormcpgl::BitBtn9Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &QWidget::close);
}

TFormcpgl::~TFormcpgl() { delete ui; }

void TFormcpgl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_shown lets FirstShowDates tell the first showing from later ones; without a range from it
    // the lists stay as they are.
    if (!FirstShowDates(&m_shown, ui->Edit1, ui->Edit2, 365, 180))
        return;
    ui->ComboBox1->setCurrentIndex(0);
    {
        // every product is listed first: the first customer is not chosen
        const QSignalBlocker quiet(ui->dbgrid3);
        if (!ui->dbgrid3->setQuery(dbhouse->adoacccon(), ProductStore::customersSql()))
            DbFailure::show(QStringLiteral("读取客户列表"), ui->dbgrid3->lastDbError(), this);
    }
    listAllProducts();
}

bool TFormcpgl::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *button = watched == ui->Edit1 ? ui->BitBtn6 : watched == ui->Edit2 ? ui->BitBtn7 : nullptr;
    // When the focus moves from the field to its own button, the button stays; hiding it at that
    // moment would take it away under the click. The event is passed on in every case, so the
    // field still handles its focus.
    if (button && event->type() == QEvent::FocusIn)
        button->show();
    else if (button && event->type() == QEvent::FocusOut && QApplication::focusWidget() != button)
        button->hide();
    return QWidget::eventFilter(watched, event);
}

void TFormcpgl::listAllProducts()
{
    if (!ui->dbgrid1->setQuery(dbhouse->adoacccon(), ProductStore::allProductsSql()))
        DbFailure::show(QStringLiteral("读取产品列表"), ui->dbgrid1->lastDbError(), this);
}

void TFormcpgl::dbgrid3Click()
{
    // Without a current customer the product list keeps what it shows.
    if (!ui->dbgrid3->isOpen() || ui->dbgrid3->currentRowIndex() < 0)
        return;
    const QVariantMap values{{QStringLiteral(":khmc"), ui->dbgrid3->currentValue(QStringLiteral("khmc")).toString()}};
    if (!ui->dbgrid1->setQuery(dbhouse->adoacccon(), ProductStore::customerProductsSql(), values))
        DbFailure::show(QStringLiteral("读取产品列表"), ui->dbgrid1->lastDbError(), this);
}

void TFormcpgl::BitBtn9Click() { listAllProducts(); }

void TFormcpgl::BitBtn4Click()
{
    if (ui->dbgrid1->isOpen() && ui->dbgrid1->rowCount() > 0)
        ExportGridToXls(ui->dbgrid1);
}

void TFormcpgl::productsSaved(int iid)
{
    // every save shows all products, whichever customer was chosen
    listAllProducts();
    // Has to follow the new read, since a product just added is in the list only then.
    ui->dbgrid1->locate(QStringLiteral("iid"), iid);
}

void TFormcpgl::BitBtn1Click()
{
    if (!dbhouse->serverConnected())
        dbhouse->Reconnect();
    TFormxzcp editor(this);
    editor.prepareNew();
    // Connected before the dialog runs, so that each save inside it refreshes the list behind it.
    connect(&editor, &TFormxzcp::saved, this, &TFormcpgl::productsSaved);
    Services::execDialog(&editor);
}

void TFormcpgl::BitBtn2Click()
{
    if (!ui->dbgrid1->isOpen() || ui->dbgrid1->currentRowIndex() < 0)
        return;
    // read afresh: another desk may have changed it since the list was read
    DbError error;
    const QSqlRecord row = ListQuery::row(dbhouse->adoacccon(), ProductStore::listSource(),
                                          ui->dbgrid1->currentValue(QStringLiteral("iid")), &error);
    // An empty row has two meanings: with an error the read failed, without one the product is
    // gone. Either way the editor is not opened.
    if (row.isEmpty()) {
        if (error.isError())
            DbFailure::show(QStringLiteral("读取产品"), error, this);
        else
            Services::info(TCategoryBrowser::RowGone, this);
        return;
    }
    TFormxzcp editor(this);
    editor.prepareEdit(row);
    connect(&editor, &TFormxzcp::saved, this, &TFormcpgl::productsSaved);
    Services::execDialog(&editor);
}
