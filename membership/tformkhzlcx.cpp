/*
 * Lists members with their count, and opens an editor or deletes on the current row. load() builds
 * a new statement from the search fields, while reload() repeats the one the grid already holds,
 * so a save or delete does not pick up text typed since the last search. Changes work on iid, and
 * the stored row is read again before it is edited.
 */
#include "membership/tformkhzlcx.h"
#include "ui_tformkhzlcx.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "app/helpers/tcategorybrowser.h"
#include "core/lists/listquery.h"
#include "core/membership/memberstore.h"
#include "core/data/tdbhouse.h"
#include "membership/membergrid.h"
#include "membership/tformxzkhzl.h"
#include "membership/tsmsbuttons.h"
#include <QLabel>
#include <QSqlRecord>

TFormkhzlcx::TFormkhzlcx(QWidget *parent) : QWidget(parent), ui(new Ui::TFormkhzlcx)
{
    ui->setupUi(this);
    ui->DBGrid1->setColumns(MemberGridColumns());
    ui->sb1->addWidget(new QLabel(QStringLiteral("总记录数："), ui->sb1));
    // Kept as a member because load() and reload() both write the row count into it.
    m_count = new QLabel(ui->sb1);
    m_count->setObjectName(QStringLiteral("sb1Count"));
    ui->sb1->addWidget(m_count, 1);
    new TSmsButtons(this, TSmsButtons::Controls::of(ui));

    connect(ui->spSkinButton4, &QPushButton::clicked, this, &TFormkhzlcx::search);
    connect(ui->spSkinButton1, &QPushButton::clicked, this, &TFormkhzlcx::newMember);
    connect(ui->spSkinButton2, &QPushButton::clicked, this, &TFormkhzlcx::editMember);
    connect(ui->spSkinButton3, &QPushButton::clicked, this, &TFormkhzlcx::deleteMember);
    connect(ui->spSkinButton7, &QPushButton::clicked, this, &TFormkhzlcx::exportList);
    connect(ui->spSkinButton6, &QPushButton::clicked, this, &QWidget::close);
}

TFormkhzlcx::~TFormkhzlcx() { delete ui; }

void TFormkhzlcx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Never reset, so only the first show loads the list; after a close has cleared the grid, the
    // rows come back through a search.
    m_shown = true;
    // The first load passes false for withCard, the search button passes true.
    load(false);
}

void TFormkhzlcx::closeEvent(QCloseEvent *event)
{
    ui->DBGrid1->clear();
    QWidget::closeEvent(event);
}

bool TFormkhzlcx::hasRows() const { return ui->DBGrid1->isOpen() && ui->DBGrid1->rowCount() > 0; }

void TFormkhzlcx::load(bool withCard)
{
    const TListStatement st =
        MemberStore::search(dbhouse->adoacccon(), ui->Edit1->text().trimmed(), ui->Edit2->text().trimmed(), withCard);
    const bool ok = ui->DBGrid1->setQuery(dbhouse->adoacccon(), st.sql, st.values);
    // Written before the error is reported, so the count matches the grid on failure as well.
    m_count->setText(QString::number(ui->DBGrid1->rowCount()));
    if (!ok)
        DbFailure::show(QStringLiteral("查询客户资料"), ui->DBGrid1->lastDbError(), this);
}

void TFormkhzlcx::search() { load(true); }

void TFormkhzlcx::reload(int iid)
{
    const bool ok = ui->DBGrid1->refresh();
    m_count->setText(QString::number(ui->DBGrid1->rowCount()));
    if (!ok) {
        DbFailure::show(QStringLiteral("查询客户资料"), ui->DBGrid1->lastDbError(), this);
        return;
    }
    // 0 stands for no particular member: the selection is then left to the grid.
    if (iid != 0)
        ui->DBGrid1->locate(QStringLiteral("iid"), iid);
}

void TFormkhzlcx::newMember() { openEditor(nullptr); }

void TFormkhzlcx::editMember()
{
    if (!hasRows())
        return;
    // the row as stored now: another desk may have changed or deleted it
    DbError error;
    // Only the table is set in the source; the row is picked by the iid passed with it.
    TListSource source;
    source.table = MemberStore::Table;
    const QSqlRecord row =
        ListQuery::row(dbhouse->adoacccon(), source, ui->DBGrid1->currentValue(QStringLiteral("iid")), &error);
    // Checked before the empty test, because a failed read would otherwise be reported as a
    // deleted member.
    if (error.isError()) {
        DbFailure::show(QStringLiteral("读取客户资料"), error, this);
        return;
    }
    if (row.isEmpty()) {
        Services::info(TCategoryBrowser::RowGone, this);
        reload(0);
        return;
    }
    openEditor(&row);
}

// A null row opens the editor for a new member, otherwise it is filled from that row.
void TFormkhzlcx::openEditor(const QSqlRecord *row)
{
    TFormxzkhzl editor(this);
    if (row)
        editor.prepareEdit(*row);
    else
        editor.prepareNew();
    // each save runs the current search again, on the member just written
    connect(&editor, &TFormxzkhzl::saved, this, &TFormkhzlcx::reload);
    // The editor lives on the stack, so it and its connection to reload() end when this method
    // returns.
    Services::execDialog(&editor);
}

void TFormkhzlcx::deleteMember()
{
    if (!hasRows() || ui->DBGrid1->currentRowIndex() < 0)
        return;
    if (!Services::ask(DeleteQuestion, QStringLiteral("询问"), this))
        return;
    // Read before the delete, for use in the failure message.
    const QString name = ui->DBGrid1->currentValue(QStringLiteral("khxm")).toString();
    MemberStore store(dbhouse->adoacccon());
    // The store is given djh along with iid, both from the current grid row.
    if (!store.remove(ui->DBGrid1->currentValue(QStringLiteral("iid")).toInt(),
                      ui->DBGrid1->currentValue(QStringLiteral("djh")).toString())) {
        DbFailure::show(QStringLiteral("删除客户“%1”").arg(name), store.lastDbError(), this);
        return;
    }
    reload(0);   // the count follows
}

void TFormkhzlcx::exportList()
{
    // Does nothing while the grid is closed or empty.
    if (hasRows())
        ExportGridToExcel(ui->DBGrid1);
}
