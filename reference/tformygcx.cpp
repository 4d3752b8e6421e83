/*
 * Lists the staff in a grid that search fills from the two search fields, first when the window is
 * shown and then on request. Adding and changing go through a TFormxzyg dialog whose saved signal
 * leads to reloadAt, which rereads the list and places the cursor; deleting rereads it through
 * reopen. Every reread also rewrites the record count in the status bar.
 */
#include "reference/tformygcx.h"
#include "ui_tformygcx.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "app/helpers/tcategorybrowser.h"
#include "core/reference/staffstore.h"
#include "core/data/tdbhouse.h"
#include "reference/tformxzyg.h"
#include <QLabel>

TFormygcx::TFormygcx(QWidget *parent) : QWidget(parent), ui(new Ui::TFormygcx)
{
    ui->setupUi(this);
    // Closing destroys the window, so a pointer kept elsewhere must be guarded or dropped.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->DBGrid1->setColumns(StaffStore::table(), {{.field = QStringLiteral("ygxm")},
                                                  {.field = QStringLiteral("pyzjh"), .caption = QStringLiteral("助记符")},
                                                  {.field = QStringLiteral("gz")},
                                                  {.field = QStringLiteral("cjmc")},
                                                  {.field = QStringLiteral("lxdh")},
                                                  {.field = QStringLiteral("bzsm")}});
    ui->sb1->addWidget(new QLabel(QStringLiteral("总记录数："), ui->sb1));
    m_count = new QLabel(ui->sb1);
    m_count->setObjectName(QStringLiteral("sb1Count"));
    ui->sb1->addWidget(m_count, 1);

    // This button only clicks BitBtn1, so both share one path, and disabling BitBtn1 stops both.
    connect(ui->spSkinButton4, &QPushButton::clicked, ui->BitBtn1, &QPushButton::click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormygcx::search);
    connect(ui->spSkinButton1, &QPushButton::clicked, this, &TFormygcx::newStaff);
    connect(ui->spSkinButton2, &QPushButton::clicked, this, &TFormygcx::editStaff);
    connect(ui->spSkinButton3, &QPushButton::clicked, this, &TFormygcx::deleteStaff);
    connect(ui->spSkinButton7, &QPushButton::clicked, this, &TFormygcx::exportList);
    connect(ui->spSkinButton6, &QPushButton::clicked, this, &QWidget::close);
}

TFormygcx::~TFormygcx() { delete ui; }

void TFormygcx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the window is shown again, for instance after hide().
    // Without the flag each one would repeat the search and lose the current row.
    if (m_shown)
        return;
    m_shown = true;
    search();
}

void TFormygcx::closeEvent(QCloseEvent *event)
{
    ui->DBGrid1->clear();
    QWidget::closeEvent(event);
}

// The open check comes first, so a closed grid is not asked for its rows.
bool TFormygcx::hasRows() const { return ui->DBGrid1->isOpen() && ui->DBGrid1->rowCount() > 0; }

void TFormygcx::search()
{
    const TListStatement st =
        StaffStore::search(dbhouse->adoacccon(), ui->Edit1->text().trimmed(), ui->Edit2->text().trimmed());
    const bool ok = ui->DBGrid1->setQuery(dbhouse->adoacccon(), st.sql, st.values);
    // Written before the result is looked at, so the count matches the grid even when reading
    // failed.
    m_count->setText(QString::number(ui->DBGrid1->rowCount()));
    if (!ok)
        Services::error(QStringLiteral("员工列表读取失败：不能从数据库读取。"), this);
}

// Unlike search, this does not read the search fields: text typed since the last search has no
// effect here.
void TFormygcx::reopen()
{
    const bool ok = ui->DBGrid1->refresh();
    m_count->setText(QString::number(ui->DBGrid1->rowCount()));
    if (!ok)
        Services::error(QStringLiteral("员工列表读取失败：不能从数据库读取。"), this);
}

void TFormygcx::reloadAt(int iid)
{
    reopen();
    // The row can be absent, for example when a new employee does not fit the current search. With
    // 12 rows the cursor then goes to index 11; with an empty list the index is -1.
    if (iid == 0 || !ui->DBGrid1->locate(QStringLiteral("iid"), iid))
        ui->DBGrid1->setCurrentRowIndex(ui->DBGrid1->rowCount() - 1);
}

void TFormygcx::newStaff()
{
    TFormxzyg editor(this);
    editor.prepareNew();
    connect(&editor, &TRecordEditor::saved, this, &TFormygcx::reloadAt);
    Services::execDialog(&editor);
}

void TFormygcx::editStaff()
{
    // A filled list may still have no current row, so both are checked.
    if (!hasRows() || ui->DBGrid1->currentRowIndex() < 0)
        return;
    DbError error;
    // The row is read from the database by its iid and not taken from the grid, which may be older
    // than the last change made elsewhere.
    const QSqlRecord row = ListQuery::row(dbhouse->adoacccon(), StaffStore::listSource(),
                                          ui->DBGrid1->currentValue(QStringLiteral("iid")), &error);
    // An empty row has two causes: the read failed, or the employee is no longer there. Only error
    // tells them apart.
    if (row.isEmpty()) {
        if (error.isError())
            DbFailure::show(QStringLiteral("读取员工资料"), error, this);
        else
            Services::info(TCategoryBrowser::RowGone, this);
        return;
    }
    TFormxzyg editor(this);
    editor.prepareEdit(row);
    connect(&editor, &TRecordEditor::saved, this, &TFormygcx::reloadAt);
    Services::execDialog(&editor);
}

void TFormygcx::deleteStaff()
{
    if (!hasRows() || ui->DBGrid1->currentRowIndex() < 0)
        return;
    if (!Services::ask(QStringLiteral("您确定要删除选中的记录吗？"), QStringLiteral("询问"), this))
        return;
    const QString name = ui->DBGrid1->currentValue(QStringLiteral("ygxm")).toString();
    StaffStore store(dbhouse->adoacccon());
    // remove and lastDbError must be called on the same store object, as the message is built from
    // the error it holds.
    if (!store.remove(ui->DBGrid1->currentValue(QStringLiteral("iid")).toInt())) {
        DbFailure::show(QStringLiteral("删除员工“%1”").arg(name), store.lastDbError(), this);
        return;
    }
    reopen();   // the count follows
}

void TFormygcx::exportList()
{
    if (hasRows())
        ExportGridToExcel(ui->DBGrid1);
}
