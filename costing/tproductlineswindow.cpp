/*
 * Keeps a dialog over one product's lines in step with the database: the grid and the total are
 * two separate queries on the same owner key, and line editors are opened on top of it. A derived
 * window has to call setControls() first, because the other methods work through m_c and m_total.
 * setProduct() only fills the fields until the first show, which does the first load; after that
 * each call reloads.
 */
#include "costing/tproductlineswindow.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/numbertext.h"
#include "core/data/tdbhouse.h"
#include "costing/tproductlineeditor.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QStatusBar>

TProductLinesWindow::TProductLinesWindow(ProductLineStore::Kind kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
}

void TProductLinesWindow::setControls(const Controls &c)
{
    m_c = c;
    m_c.status->addWidget(new QLabel(QStringLiteral("合计金额"), m_c.status));
    m_total = new QLabel(m_c.status);
    m_total->setObjectName(m_c.status->objectName() + QStringLiteral("Total1"));
    m_c.status->addWidget(m_total, 1);
    // A QPushButton inside a QDialog is auto-default, so Enter in a field could press one.
    // findChildren() sees only the buttons that exist by now, so the form must be set up before
    // this runs.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(m_c.grid, &QAbstractItemView::doubleClicked, this, &TProductLinesWindow::editLine);
}

void TProductLinesWindow::setProduct(const QString &customer, const QString &cpbh, const QString &cpmc, const QString &djh)
{
    m_c.customer->setText(customer);
    m_c.cpbh->setText(cpbh);
    m_c.cpmc->setText(cpmc);
    m_c.djh->setText(djh);
    if (m_shown)
        reload();
}

void TProductLinesWindow::openOn(TProductLinesWindow &window, const QString &customer, const QString &cpbh,
                                 const QString &cpmc, const QString &djh, const QString &refusal)
{
    window.setProduct(customer, cpbh, cpmc, djh);
    // Tested after setProduct() because owner() reads the key back from the fields. A key of
    // blanks counts as missing. The window is not on screen yet, so the message goes to its
    // parent.
    if (window.owner().trimmed().isEmpty()) {
        Services::info(refusal, window.parentWidget());
        return;
    }
    Services::execDialog(&window);
}

QString TProductLinesWindow::owner() const
{
    // Purchased parts are keyed by the cpbh field, any other kind by djh. The list and the total
    // both use this key and so cover the same lines.
    return m_kind == ProductLineStore::Kind::PurchasedParts ? m_c.cpbh->text() : m_c.djh->text();
}

QString TProductLinesWindow::totalText() const { return m_total->text(); }

void TProductLinesWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        // Set before the load, so that later show events skip it and setProduct() knows it may
        // reload.
        m_shown = true;
        reload();
    }
}

void TProductLinesWindow::reload()
{
    if (!m_c.grid->setQuery(dbhouse->adoacccon(), ProductLineStore::listSql(m_kind),
                            QVariantMap{{QStringLiteral(":owner"), owner()}}))
        DbFailure::show(QStringLiteral("读取明细"), m_c.grid->lastDbError(), this);
    showTotal();
}

void TProductLinesWindow::showTotal()
{
    ProductLineStore store(dbhouse->adoacccon(), m_kind);
    double sum = 0;
    if (!store.total(owner(), &sum)) {
        // Emptied so that the previous sum does not stay beside lines it no longer belongs to.
        m_total->clear();
        DbFailure::show(QStringLiteral("计算合计金额"), store.lastDbError(), this);
        return;
    }
    m_total->setText(GeneralNumberText(sum));
}

void TProductLinesWindow::newLines()
{
    std::unique_ptr<TProductLineEditor> editor = makeEditor(true);
    editor->prepareNew();
    editor->setOwner(m_c.djh->text(), m_c.cpbh->text(), m_c.cpmc->text());
    // Runs on every save while the editor is still open, and puts the selection on the line just
    // written.
    connect(editor.get(), &TProductLineEditor::saved, this, [this](int iid) {
        reload();
        m_c.grid->locate(QStringLiteral("iid"), iid);
    });
    Services::execDialog(editor.get());
    showTotal();
}

void TProductLinesWindow::editLine()
{
    if (!m_c.grid->isOpen() || m_c.grid->currentRowIndex() < 0)
        return;
    // Kept before the dialog opens, since the reload afterwards replaces the rows the selection
    // pointed into.
    const int iid = m_c.grid->currentValue(QStringLiteral("iid")).toInt();
    // read afresh: another desk may have changed or removed the line
    ProductLineStore store(dbhouse->adoacccon(), m_kind);
    const QSqlRecord row = store.record(iid);
    // An empty record means either a failed read or a deleted line, and only the store's error
    // tells them apart. Both end in a reload.
    if (row.isEmpty()) {
        if (store.lastDbError().isError())
            DbFailure::show(QStringLiteral("读取明细"), store.lastDbError(), this);
        else
            Services::info(QStringLiteral("这条记录已被删除。"), this);
        reload();
        return;
    }
    std::unique_ptr<TProductLineEditor> editor = makeEditor(false);
    editor->prepareEdit(row);
    editor->setOwner(m_c.djh->text(), m_c.cpbh->text(), m_c.cpmc->text());
    Services::execDialog(editor.get());
    reload();
    // back to the line that was opened, however many lines share its code
    m_c.grid->locate(QStringLiteral("iid"), iid);
}

void TProductLinesWindow::deleteLine()
{
    if (!m_c.grid->isOpen() || m_c.grid->currentRowIndex() < 0)
        return;
    if (!Services::ask(QStringLiteral("您确定要删除您选择的这条记录吗？"), QStringLiteral("询问"), this))
        return;
    ProductLineStore store(dbhouse->adoacccon(), m_kind);
    if (!store.remove(m_c.grid->currentValue(QStringLiteral("iid")).toInt()))
        DbFailure::show(QStringLiteral("删除"), store.lastDbError(), this);
    // Also runs after a failed delete, so the grid shows what the table really holds.
    reload();
}

void TProductLinesWindow::exportLines()
{
    if (m_c.grid->isOpen() && m_c.grid->rowCount() > 0)
        exportGrid(m_c.grid);
}
