#include "reference/tformycljgdy.h"
#include "ui_tformycljgdy.h"
#include "app/helpers/services.h"
#include "core/sqldialect.h"
#include "core/textsearch.h"
#include "core/tdbhouse.h"
#include "reference/tformqttp.h"
#include "reference/tformxzclgg.h"
#include "app/helpers/tlistgrid.h"
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

TFormycljgdy::TFormycljgdy(QWidget *parent) : TCategoryListWindow(parent), ui(new Ui::TFormycljgdy)
{
    ui->setupUi(this);
    ui->Panel2->hide();
    ui->BitBtn10->hide();
    ui->splitter->setStretchFactor(1, 1);
    ui->dbgrid1->setColumns({
        {QStringLiteral("clbh"), QStringLiteral("材料编号")},
        {QStringLiteral("clmcgg"), QStringLiteral("材料名称"), 200},
        {QStringLiteral("xhgg"), QStringLiteral("规格"), 120},
        {QStringLiteral("dw"), QStringLiteral("单位")},
        {QStringLiteral("dj2"), QStringLiteral("单价")},
        {QStringLiteral("bzsm"), QStringLiteral("备注说明"), 160},
        {QStringLiteral("pyzjh"), QStringLiteral("材料名称助记符")},
    });
    bindControls({QStringLiteral("jf_qybcl"), QStringLiteral("g_ycljgb"), QStringLiteral("cllb"), 500, ListColumns});
    connect(ui->BitBtn11, &QPushButton::clicked, this, &TFormycljgdy::pictures);
    connect(ui->BitBtn10, &QPushButton::clicked, this, &TFormycljgdy::setWeightMode);
}

TFormycljgdy::~TFormycljgdy() { delete ui; }

TGridQuery TFormycljgdy::searchQuery() const
{
    const TTextCondition c = TextSearch::contains(dbhouse->adoacccon(), QStringLiteral("g_ycljgb"),
                                                  {QStringLiteral("clmcgg"), QStringLiteral("pyzjh"), QStringLiteral("xhgg")},
                                                  ui->Edit1->text());
    TGridQuery q;
    q.columns = ListColumns;
    q.from = QStringLiteral("g_ycljgb");
    q.where = c.where;
    q.indexedWhere = c.indexedWhere;
    q.countSql = c.countSql;
    q.values = c.values;
    q.orderBy = QStringLiteral("clmcgg");
    q.textTable = QStringLiteral("g_ycljgb");
    return q;
}

void TFormycljgdy::openNewEditor(const TCategorySelection &s)
{
    TFormxzclgg editor(this);
    editor.prepareNew();
    editor.setCategory(s.nodeCaption, s.nodeIndex, s.parentCaption, s.parentIndex);
    connect(&editor, &TFormxzclgg::saved, this, &TFormycljgdy::refreshList);
    Services::execDialog(&editor);
}

void TFormycljgdy::openEditEditor(const TCategorySelection &s)
{
    TFormxzclgg editor(this);
    QSqlQuery q(dbhouse->adoacccon());
    q.prepare(QStringLiteral("SELECT * FROM g_ycljgb WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":iid"), grid()->currentValue(QStringLiteral("iid")));
    if (!q.exec() || !q.next()) {
        Services::error(q.lastError().text(), this);
        return;
    }
    const QSqlRecord row = q.record();
    editor.prepareEdit([&row](const QString &field) { return row.value(field); });
    editor.setCategory(s.nodeCaption, s.nodeIndex, s.parentCaption, s.parentIndex);
    connect(&editor, &TFormxzclgg::saved, this, &TFormycljgdy::refreshList);
    Services::execDialog(&editor);
}

void TFormycljgdy::pictures()
{
    if (!grid()->isOpen() || grid()->rowCount() == 0)
        return;
    TFormqttp form(this);
    form.findChild<QLineEdit *>(QStringLiteral("editcp"))->setText(grid()->currentValue(QStringLiteral("clbh")).toString());
    Services::execDialog(&form);
}

void TFormycljgdy::setWeightMode()
{
    QSqlQuery q(dbhouse->adoacccon());
    if (!q.exec(QStringLiteral("UPDATE g_ycljgb SET jffs = '重量'"))) {
        Services::error(q.lastError().text(), this);
        return;
    }
    Services::info(QStringLiteral("成功！"), this);
}
