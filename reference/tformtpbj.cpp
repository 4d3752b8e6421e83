/*
 * Shows one material's stored pictures in a maximized window and steps through them by a list of
 * ids. setPictures() reads the ids once and picks the start; previous() and next() move m_index,
 * and showCurrent() loads that one picture from the database. The zoom slider and the fit box
 * drive the same view, so their handlers depend on each other's state.
 */
#include "reference/tformtpbj.h"
#include "ui_tformtpbj.h"
#include "core/files/picturestore.h"
#include "app/helpers/services.h"
#include <QtMath>

namespace {
const QString SaveFilter = QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG (*.jpg *.jpeg);;Bitmap (*.bmp)");
}

TFormtpbj::TFormtpbj(QWidget *parent) : QDialog(parent), ui(new Ui::TFormtpbj)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    setWindowState(Qt::WindowMaximized);
    // While fit is on, the slider just reports the percentage in the caption; setting the zoom
    // here would work against the fit.
    connect(ui->TrackBar_ImageEn_Zoom, &QSlider::valueChanged, this, [this](int position) {
        if (!ui->CheckBox_fit->isChecked())
            ui->ImageEnView1->setZoom(position);
        ui->CheckBox_fit->setText(QStringLiteral("自动比例(%1%)").arg(position));
    });
    // setFit() comes first so that fitZoom() can be read for the slider. The box is already
    // checked at that point, so the slider's handler changes the caption and leaves the zoom
    // alone.
    connect(ui->CheckBox_fit, &QCheckBox::toggled, this, [this](bool on) {
        ui->ImageEnView1->setFit(on);
        if (on) {
            ui->TrackBar_ImageEn_Zoom->setValue(qRound(ui->ImageEnView1->fitZoom()));
            ui->TrackBar_ImageEn_Zoom->setEnabled(false);
        } else {
            ui->TrackBar_ImageEn_Zoom->setEnabled(true);
            // Set directly, because the slider's value has not changed and so emits no signal.
            ui->ImageEnView1->setZoom(ui->TrackBar_ImageEn_Zoom->value());
        }
    });
    connect(ui->BitBtn3, &QToolButton::clicked, this, &TFormtpbj::previous);
    connect(ui->BitBtn4, &QToolButton::clicked, this, &TFormtpbj::next);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TFormtpbj::download);
    connect(ui->BitBtn10, &QPushButton::clicked, this, &QDialog::reject);
}

TFormtpbj::~TFormtpbj() { delete ui; }

void TFormtpbj::setPictures(QSqlDatabase db, const QString &clbh, int startIid)
{
    m_db = db;
    m_iids.clear();
    const auto rows = PictureStore(db).list(clbh);
    for (const auto &r : rows)
        m_iids << r.iid;
    // indexOf() gives -1 for an unknown id, which qMax turns into the first picture: with ids 4,
    // 7, 9 a start of 7 gives index 1 and a start of 5 gives 0. An index of -1 means that there
    // are no pictures.
    m_index = m_iids.isEmpty() ? -1 : qMax(0, m_iids.indexOf(startIid));
    showCurrent();
}

int TFormtpbj::currentIid() const { return m_index >= 0 ? m_iids.at(m_index) : 0; }

void TFormtpbj::showEvent(QShowEvent *event)
{
    // Zoom and caption are set by hand as well, since a slider already at 50 emits no
    // valueChanged.
    QDialog::showEvent(event);
    ui->CheckBox_fit->setChecked(false);
    ui->TrackBar_ImageEn_Zoom->setValue(50);
    ui->ImageEnView1->setZoom(50);
    ui->CheckBox_fit->setText(QStringLiteral("自动比例(50%)"));
}

void TFormtpbj::showCurrent()
{
    // m_data keeps the stored bytes beside the decoded image, because download() writes from them.
    m_data = m_index >= 0 ? PictureStore(m_db).data(m_iids.at(m_index)) : QByteArray();
    // data that is no picture leaves the view clear
    ui->ImageEnView1->setImage(QImage::fromData(m_data));
}

void TFormtpbj::previous()
{
    if (m_iids.isEmpty())
        return;
    if (m_index == 0) {
        Services::info(QStringLiteral("已经是第一张了"), this);
        return;
    }
    --m_index;
    showCurrent();
}

void TFormtpbj::next()
{
    if (m_iids.isEmpty())
        return;
    if (m_index + 1 >= m_iids.size()) {
        Services::info(QStringLiteral("最后一张了"), this);
        return;
    }
    ++m_index;
    showCurrent();
}

void TFormtpbj::download()
{
    // The view is also empty when the data could not be decoded, so such data is not saved to a
    // file.
    if (ui->ImageEnView1->isEmpty())
        return;
    const QString path = Services::saveFileName(this, QString(), QString(), SaveFilter);
    if (path.isEmpty())
        return;
    DbError error;
    if (!PictureStore::writeFile(m_data, path, &error))
        Services::error(error.message(), this);
}
