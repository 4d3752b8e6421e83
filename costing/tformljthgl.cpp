/*
 * Shows the parts of one product and, for the current part, its drawing files, which can be added,
 * deleted and opened. prepare must run before the dialog is shown, because it fills the product
 * fields that later queries and new rows read. Selecting a part goes through showPart, which fills
 * the part fields and then reloads the drawings from them. Adding and deleting keep the database
 * row and the stored file in step, and both finish by reloading the list.
 */
#include "costing/tformljthgl.h"
#include "ui_tformljthgl.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "core/files/attachments.h"
#include "core/costing/partstore.h"
#include "core/data/tdbhouse.h"
#include "costing/tformxzddwj.h"
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>

TFormljthgl::TFormljthgl(QWidget *parent) : QDialog(parent), ui(new Ui::TFormljthgl)
{
    ui->setupUi(this);
    ui->DBGridEh1->setColumns({{.field = QStringLiteral("ljbh"), .caption = QStringLiteral("零件图号"), .width = 120},
                               {.field = QStringLiteral("ljmc"), .caption = QStringLiteral("零件名称"), .width = 140}});
    ui->DBGridEh2->setColumns({{.field = QStringLiteral("wjm"), .caption = QStringLiteral("图纸文件名"), .width = 160},
                               {.field = QStringLiteral("wjpath"), .caption = QStringLiteral("文件存储位置"), .width = 240},
                               {.field = QStringLiteral("bzsm"), .caption = QStringLiteral("备注说明"), .width = 160}});
    // the part shown follows the row the list stands on, however it got there
    connect(ui->DBGridEh1, &TListGrid::currentRowChanged, this, &TFormljthgl::DBGridEh1CellClick);
    // Clicking or activating the row that is already current does not change the row, so these
    // signals are connected as well. If two of them fire for one click, the same part is simply
    // shown again.
    connect(ui->DBGridEh1, &TListGrid::currentRowClicked, this, &TFormljthgl::DBGridEh1CellClick);
    connect(ui->DBGridEh1, &QAbstractItemView::activated, this, &TFormljthgl::DBGridEh1CellClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormljthgl::AddPartDrawing);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormljthgl::DeletePartDrawing);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormljthgl::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormljthgl::BitBtn4Click);
}

TFormljthgl::~TFormljthgl() { delete ui; }

void TFormljthgl::prepare(const QVariantMap &product, const QVariantMap &part)
{
    // Edit1 has to be set before the parts query below, which binds its text as :cpbh.
    ui->Edit1->setText(product.value(QStringLiteral("cpbh")).toString());
    ui->Edit3->setText(product.value(QStringLiteral("cpmc")).toString());
    ui->Edit2->setText(product.value(QStringLiteral("khmc")).toString());
    {
        // the part handed in is shown once, below, wherever the list lands on the way
        const QSignalBlocker quiet(ui->DBGridEh1);
        // A failed query is reported but does not stop the method: the part handed in is still
        // shown from its own values.
        if (!ui->DBGridEh1->setQuery(dbhouse->adoacccon(), PartStore::partsSql(),
                                     QVariantMap{{QStringLiteral(":cpbh"), ui->Edit1->text()}}))
            DbFailure::show(QStringLiteral("读取零件列表"), ui->DBGridEh1->lastDbError(), this);
        // Puts the list on the part handed in, matched by iid, so that the current row and the
        // part fields agree when the dialog opens.
        ui->DBGridEh1->locate(QStringLiteral("iid"), part.value(QStringLiteral("iid")));
    }
    showPart(part);
}

// The document number must be in eljbh_djh before loadDrawings runs, since the query takes it from
// there. A key missing from the map gives an empty text, which clears what the previous part left
// in that field.
void TFormljthgl::showPart(const QVariantMap &part)
{
    ui->Edit4->setText(part.value(QStringLiteral("ljbh")).toString());
    ui->Edit5->setText(part.value(QStringLiteral("ljmc")).toString());
    ui->eljbh_djh->setText(part.value(QStringLiteral("djh")).toString());
    ui->Edit6->setText(part.value(QStringLiteral("gyr")).toString());
    loadDrawings();
}

void TFormljthgl::loadDrawings()
{
    if (!ui->DBGridEh2->setQuery(
            dbhouse->adoacccon(), PartStore::drawingsSql(),
            QVariantMap{{QStringLiteral(":cpbh"), ui->Edit1->text()}, {QStringLiteral(":djh"), ui->eljbh_djh->text()}}))
        DbFailure::show(QStringLiteral("读取关联图纸"), ui->DBGridEh2->lastDbError(), this);
}

// With no current row the part fields and the drawings stay as they are.
void TFormljthgl::DBGridEh1CellClick()
{
    if (!ui->DBGridEh1->isOpen() || ui->DBGridEh1->rowCount() == 0 || ui->DBGridEh1->currentRowIndex() < 0)
        return;
    QVariantMap part;
    // These are the keys showPart reads; one left out here would blank its field whenever the user
    // changes rows.
    for (const char *c : {"ljbh", "ljmc", "djh", "gyr"})
        part.insert(QLatin1String(c), ui->DBGridEh1->currentValue(QLatin1String(c)));
    showPart(part);
}

// Guards the handlers that read the current drawing row; an open list with rows can still have no
// current one, which is an index below zero.
bool TFormljthgl::hasDrawing() const
{
    return ui->DBGridEh2->isOpen() && ui->DBGridEh2->rowCount() > 0 && ui->DBGridEh2->currentRowIndex() >= 0;
}

// The file is copied first and the row written second, so a row is only added once its stored copy
// exists.
void TFormljthgl::AddPartDrawing()
{
    TFormxzddwj dialog(this);
    dialog.prepare(ui->Edit1->text(), ui->Edit5->text());
    if (Services::execDialog(&dialog) != QDialog::Accepted)
        return;
    // isFile is false for a folder as well as for a path that does not exist, so both are turned
    // away before anything is copied.
    if (dialog.path().isEmpty() || !QFileInfo(dialog.path()).isFile()) {
        Services::info(QStringLiteral("请选择文件"), this);
        return;
    }
    // the product's drawings folder; a copy never replaces another row's file
    DbError error;
    // An empty result means the copy failed, and the reason is then in error.
    const QString stored = Attachments::copyBeside(dialog.path(), ui->Edit1->text(), &error);
    if (stored.isEmpty()) {
        Services::info(error.message(), this);
        return;
    }
    PartStore store(dbhouse->adoacccon());
    // ljbh_djh takes the same field that loadDrawings binds as :djh, and wjpath holds the stored
    // copy rather than the path the user picked.
    const QVariantMap row{{QStringLiteral("cpbh"), ui->Edit1->text()},
                          {QStringLiteral("ljbh"), ui->Edit4->text()},
                          {QStringLiteral("ljbh_djh"), ui->eljbh_djh->text()},
                          {QStringLiteral("ljmc"), ui->Edit5->text()},
                          {QStringLiteral("wjpath"), stored},
                          {QStringLiteral("wjm"), dialog.title()},
                          {QStringLiteral("bzsm"), dialog.description()}};
    if (!store.addDrawing(row)) {
        // Without its row the new copy could not be reached from the list, so it is removed again.
        // Only the copy goes; the user's own file stays.
        QFile::remove(stored);
        DbFailure::show(QStringLiteral("添加关联图纸"), store.lastDbError(), this);
    }
    loadDrawings();
}

void TFormljthgl::DeletePartDrawing()
{
    if (!hasDrawing())
        return;
    if (!Services::ask(QStringLiteral("您确定要删除你选择的这条记录吗？"), QStringLiteral("询问"), this))
        return;
    PartStore store(dbhouse->adoacccon());
    QString orphan;
    // The row goes first, and the file is touched only if that succeeded and the store handed back
    // a path. The tests run left to right: a path that Attachments does not count as stored is
    // left alone, a file already gone passes silently, and the message appears only when an
    // existing stored file could not be removed.
    if (!store.deleteDrawing(ui->DBGridEh2->currentValue(QStringLiteral("iid")).toInt(), &orphan))
        DbFailure::show(QStringLiteral("删除关联图纸"), store.lastDbError(), this);
    else if (!orphan.isEmpty() && Attachments::isStored(orphan) && QFileInfo::exists(orphan) && !QFile::remove(orphan))
        Services::info(QStringLiteral("记录已删除，但无法删除文件 %1").arg(orphan), this);
    loadDrawings();
}

void TFormljthgl::BitBtn3Click()
{
    if (hasDrawing())
        Services::openFile(ui->DBGridEh2->currentValue(QStringLiteral("wjpath")).toString());
}

void TFormljthgl::BitBtn4Click()
{
    // The folder comes from the cpbh of the drawing's own row, not from the product field at the
    // top.
    if (hasDrawing())
        Services::openFolder(Attachments::folderPath(ui->DBGridEh2->currentValue(QStringLiteral("cpbh")).toString()));
}
