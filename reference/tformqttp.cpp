/*
 * Keeps the pictures of one material: lists, shows, adds, renames, deletes and saves them to disk.
 * The material code sits in the hidden field editcp and must be set before the dialog is shown, as
 * showing it loads the list. The first model column carries each picture's iid, by which the other
 * methods address the database. m_shown holds the bytes of the displayed picture, and each change
 * to the stored pictures ends in reload().
 */
#include "reference/tformqttp.h"
#include "ui_tformqttp.h"
#include "core/files/picturestore.h"
#include "app/helpers/services.h"
#include "core/data/tdbhouse.h"
#include "reference/tformtpbj.h"
#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QPixmap>
#include <QStandardItemModel>

namespace {
// Icons and metafiles can be picked for adding but are not offered for saving: pictures are
// converted to JPEG on the way in.
const QString OpenFilter = QStringLiteral("All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;JPEG (*.jpg *.jpeg);;"
                                          "Bitmap (*.bmp);;Icon (*.ico);;Metafile (*.emf *.wmf)");
const QString SaveFilter = QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG (*.jpg *.jpeg);;Bitmap (*.bmp)");
}

TFormqttp::TFormqttp(QWidget *parent) : QDialog(parent), ui(new Ui::TFormqttp), m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    ui->editcp->hide();
    ui->BitBtn2->hide();
    m_model->setHorizontalHeaderLabels({QStringLiteral("材料编号"), QStringLiteral("图片名称")});
    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->horizontalHeader()->setStretchLastSection(true);
    auto *n1 = new QAction(QStringLiteral("修改图片名称"), ui->DBGrid1);
    n1->setObjectName(QStringLiteral("N1"));
    ui->DBGrid1->addAction(n1);
    connect(n1, &QAction::triggered, this, &TFormqttp::renamePicture);
    // Picture data is read on a click only, so reload() can set the current row without fetching a
    // picture.
    connect(ui->DBGrid1, &QTableView::clicked, this, [this](const QModelIndex &i) { showRow(i.row()); });
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TFormqttp::preview);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormqttp::choosePicture);
    connect(ui->spSkinButton4, &QPushButton::clicked, this, &TFormqttp::addPicture);
    connect(ui->spSkinButton3, &QPushButton::clicked, this, &TFormqttp::deletePicture);
    connect(ui->spSkinButton2, &QPushButton::clicked, this, &TFormqttp::preview);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormqttp::preview);
    connect(ui->spSkinButton1, &QPushButton::clicked, this, &TFormqttp::download);
}

TFormqttp::~TFormqttp() { delete ui; }

void TFormqttp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    reload();
}

void TFormqttp::setMaterialCode(const QString &clbh) { ui->editcp->setText(clbh); }

void TFormqttp::reload()
{
    // Read before the rows go, since removing them also removes the current index.
    const int keep = currentIid();
    m_model->removeRows(0, m_model->rowCount());
    const auto rows = PictureStore(dbhouse->adoacccon()).list(ui->editcp->text());
    // Falls back to the first row: with iids 7, 9 and 12 and 9 kept, row 1 becomes current; if 9
    // has been deleted, row 0 does.
    int current = 0;
    for (const auto &r : rows) {
        auto *code = new QStandardItem(r.clbh);
        code->setData(r.iid, Qt::UserRole);
        // The model takes ownership of both items, and the new row is then its last, hence
        // rowCount() - 1 below.
        m_model->appendRow({code, new QStandardItem(r.tpmc)});
        if (r.iid == keep)
            current = m_model->rowCount() - 1;
    }
    // An empty list gets no current index, so currentIid() returns 0.
    if (m_model->rowCount() > 0)
        ui->DBGrid1->setCurrentIndex(m_model->index(current, 0));
}

int TFormqttp::currentIid() const
{
    const QModelIndex i = ui->DBGrid1->currentIndex();
    // The iid is read from column 0 whichever cell is current. 0 means no row, and the callers
    // stop on it.
    return i.isValid() ? m_model->index(i.row(), 0).data(Qt::UserRole).toInt() : 0;
}

void TFormqttp::setShown(const QByteArray &data)
{
    // The bytes are kept only if they decode as an image, so an empty m_shown means there is
    // nothing to display or download. Passing empty data clears both.
    m_shown = data;
    const QImage image = QImage::fromData(data);
    if (image.isNull()) {
        m_shown.clear();
        ui->Image1->clear();
    } else {
        ui->Image1->setPixmap(QPixmap::fromImage(image));
    }
}

void TFormqttp::choosePicture()
{
    const QString path = Services::openFileName(this, QString(), QString(), OpenFilter);
    if (path.isEmpty())
        return;
    ui->Edit1->setText(path);
    QByteArray jpeg;
    // No error is collected here: a file that cannot be converted just leaves the display empty,
    // and addPicture() converts it again and reports the reason.
    if (PictureStore::fileToJpeg(path, &jpeg, nullptr))
        setShown(jpeg);
    else
        setShown({});
}

void TFormqttp::showRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The iid of the clicked row is used, not currentIid(), so the picture matches the row passed
    // in.
    setShown(PictureStore(dbhouse->adoacccon()).data(m_model->index(row, 0).data(Qt::UserRole).toInt()));
}

void TFormqttp::addPicture()
{
    const QString path = ui->Edit1->text().trimmed();
    if (path.isEmpty()) {
        Services::info(QStringLiteral("请先选择图片位置！"), this);
        return;
    }
    // The path comes from the field and not from the earlier choice, so the file may be gone by
    // now.
    if (!QFileInfo(path).isFile()) {
        Services::info(QStringLiteral("图片文件不存在：%1").arg(path), this);
        return;
    }
    QByteArray jpeg;
    DbError error;
    if (!PictureStore::fileToJpeg(path, &jpeg, &error)) {
        Services::error(error.message(), this);
        return;
    }
    PictureStore store(dbhouse->adoacccon());
    // add() returns 0 on failure; the method then leaves both fields filled, so the operator can
    // try again without retyping.
    if (store.add(ui->editcp->text().trimmed(), path, ui->Edit2->text().trimmed(), jpeg) == 0) {
        Services::dbError(store.lastDbError(), this);
        return;
    }
    Services::info(QStringLiteral("图片保存成功！"), this);
    ui->Edit1->clear();
    ui->Edit2->clear();
    reload();
}

void TFormqttp::deletePicture()
{
    const int iid = currentIid();
    // The test for 0 comes first, so no question appears without a selected picture.
    if (iid == 0 || !Services::ask(QStringLiteral("您确定要删除选择的图片吗"), QStringLiteral("询问"), this))
        return;
    ui->Edit1->clear();
    ui->Edit2->clear();
    setShown({});
    PictureStore store(dbhouse->adoacccon());
    if (!store.remove(iid))
        Services::dbError(store.lastDbError(), this);
    // Also runs after a failed removal, so the list shows what the database still holds.
    reload();
}

void TFormqttp::renamePicture()
{
    const int iid = currentIid();
    if (iid == 0)
        return;
    QInputDialog box(this);
    box.setWindowTitle(QStringLiteral("提示"));
    box.setLabelText(QStringLiteral("输入图片名"));
    box.setTextValue(QString());
    // The box starts empty, not with the old name; confirming it empty counts as a cancel.
    if (Services::execDialog(&box) != QDialog::Accepted || box.textValue().isEmpty())
        return;
    PictureStore store(dbhouse->adoacccon());
    if (!store.rename(iid, box.textValue()))
        Services::dbError(store.lastDbError(), this);
    reload();
}

void TFormqttp::download()
{
    // Saves what is displayed, which can be a file just chosen and not yet added as well as a
    // stored picture.
    if (m_shown.isEmpty())
        return;
    const QString path = Services::saveFileName(this, QString(), QString(), SaveFilter);
    if (path.isEmpty())
        return;
    DbError error;
    if (!PictureStore::writeFile(m_shown, path, &error))
        Services::error(error.message(), this);
}

void TFormqttp::preview()
{
    const int iid = currentIid();
    if (iid == 0)
        return;
    TFormtpbj form(this);
    // The material code is taken from the current row's first column and trimmed, and the iid
    // tells the form which picture was current.
    form.setPictures(dbhouse->adoacccon(),
                     m_model->index(ui->DBGrid1->currentIndex().row(), 0).data().toString().trimmed(), iid);
    Services::execDialog(&form);
}
