/*
 * Runs a tick list over one price table, browsed by category. init gives a TCategoryBrowser the
 * tree and the grid; a category click goes through clearTicks, a toggled tick is written straight
 * to the table, and pickedRows collects the ticked rows from the grid's model. init must come
 * before the dialog is shown or used, since the other methods rely on the pointers it sets. The
 * last category is kept outside the dialog, through Setup::lastNode, so a later dialog can list it
 * again.
 */
#include "costing/tpricepicker.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/tlistgrid.h"
#include "app/helpers/ttreeutils.h"
#include "core/data/session.h"
#include "core/data/tdbhouse.h"
#include <QLineEdit>
#include <QPushButton>

TPricePicker::TPricePicker(QWidget *parent) : QDialog(parent) {}

TPricePicker::~TPricePicker() = default;

void TPricePicker::init(const Setup &setup, const Controls &controls)
{
    m_setup = setup;
    m_controls = controls;
    m_grid = controls.grid;
    m_grid->setColumns(setup.columns);
    TCategoryBrowser::Options o;
    o.categoryTable = setup.categoryTable;
    o.list = setup.source;
    o.tree = controls.tree;
    o.grid = controls.grid;
    o.nodeLabels = controls.nodeLabels;
    o.initialList = TCategoryBrowser::InitialList::Nothing;
    o.beforeCategoryClick = [this] { return clearTicks(); };
    m_browser = new TCategoryBrowser(this, o);
    connect(m_grid, &TListGrid::checkToggled, this, &TPricePicker::tickToggled);
    connect(controls.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(controls.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPricePicker::setProduct(const QString &cpbh, const QString &cpmc)
{
    m_controls.productCode->setText(cpbh);
    m_controls.productName->setText(cpmc);
}

void TPricePicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing restores the list; a dialog shown again still has its grid.
    if (m_shown)
        return;
    m_shown = true;
    // the list of the last pick, as the table holds it now, until a category is clicked
    if (*m_setup.lastNode >= 0) {
        const QSqlDatabase db = dbhouse->adoacccon();
        const TGridQuery q = ListQuery::category(db, m_browser->options().list, m_setup.categoryTable, *m_setup.lastNode);
        if (!m_grid->setQuery(db, q))
            DbFailure::show(QStringLiteral("读取列表"), m_grid->lastDbError(), this);
    }
}

// On failure lastNode keeps the old category. Otherwise it becomes 0 for the root or the id of the
// selected node; with 12, the next dialog's showEvent finds 12 >= 0 and lists that category.
bool TPricePicker::clearTicks()
{
    CostStore store(dbhouse->adoacccon());
    if (!store.clearTicks(m_setup.priceList)) {
        DbFailure::show(QStringLiteral("清除选择标记"), store.lastDbError(), this);
        return false;
    }
    // the root lists everything, as the browser does
    *m_setup.lastNode =
        CurrentCategoryCaption == QStringLiteral("所有") ? 0 : m_browser->tree()->utils()->SelectedNodeId();
    return true;
}

void TPricePicker::tickToggled(int row, const QString &field, bool checked)
{
    CostStore store(dbhouse->adoacccon());
    if (store.setTick(m_setup.priceList, m_grid->value(row, QStringLiteral("iid")).toInt(), checked))
        return;
    DbFailure::show(QStringLiteral("保存选择标记"), store.lastDbError(), this);
    // what is shown is what the table holds
    TListGridModel *model = m_grid->gridModel();
    // The grid already shows the new state, so a failed write is undone by setting the opposite: a
    // tick just set goes back to unset.
    model->setFieldValue(row, model->fieldIndex(field), !checked);
}

QList<QVariantMap> TPricePicker::pickedRows(DbError *error) const
{
    *error = {};
    QList<QVariantMap> out;
    const TListGridModel *model = m_grid->gridModel();
    if (!model->isOpen())
        return out;
    const int tick = model->fieldIndex(QStringLiteral("sfxz"));
    QList<int> fields;
    for (const QString &c : m_setup.picked)
        fields << model->fieldIndex(c);
    // the list as it stands, its ticks included, streamed rather than held
    DbError why;
    const bool ok = model->streamRows(
        [&](const QVector<QVariant> &row) {
        if (!GridCellBool(row.value(tick)))
            return true;
        QVariantMap r;
        // fields was filled in the order of m_setup.picked, so one index gives both the name and
        // the position of a column.
        for (int i = 0; i < fields.size(); ++i)
            r.insert(m_setup.picked[i], row.value(fields[i]));
        out << r;
        return true;
        },
        &why);
    if (!ok) {
        *error = DbError::failure(QStringLiteral("没有读到选择的记录。"), why.message());
        // Rows gathered before the failure are dropped, so the caller does not get part of a pick.
        return {};
    }
    return out;
}
