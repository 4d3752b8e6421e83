/*
 * Shows a scaled copy of an image in a label inside a scroll area. Image and zoom changes end in
 * render(), which scales the kept original and not the last result, so repeated zooming adds no
 * blur. While fit is on, a resize works the zoom out again.
 */
#include "app/helpers/tpictureview.h"
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QtMath>

TPictureView::TPictureView(QWidget *parent) : QScrollArea(parent), m_label(new QLabel)
{
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAccessibleName(QStringLiteral("图片"));
    setWidget(m_label);
    setAlignment(Qt::AlignCenter);
    setWidgetResizable(false);
    setAccessibleName(QStringLiteral("图片预览"));
}

void TPictureView::setImage(const QImage &image)
{
    m_image = image;
    if (m_fit)
        m_zoom = fitZoom();
    render();
}

void TPictureView::clear() { setImage(QImage()); }

void TPictureView::setZoom(double percent)
{
    m_zoom = qBound(1.0, percent, 10000.0);
    render();
    emit zoomChanged(m_zoom);
}

void TPictureView::setFit(bool on)
{
    m_fit = on;
    if (on)
        setZoom(fitZoom());
}

double TPictureView::fitZoom() const
{
    if (m_image.isNull())
        return 100;
    const QSize area = viewport()->size();
    // The smaller ratio lets both sides fit: 800x600 in a 400x400 viewport gives min(50, 66.7), so
    // 50 percent.
    const double z = qMin(double(area.width()) / m_image.width(), double(area.height()) / m_image.height()) * 100;
    return z;
}

void TPictureView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (m_fit && !m_image.isNull())
        setZoom(fitZoom());
}

void TPictureView::render()
{
    if (m_image.isNull()) {
        m_label->clear();
        m_label->resize(0, 0);
        return;
    }
    // One pixel is the least: 20 pixels at 1 percent would round to 0.
    const QSize size(qMax(1, qRound(m_image.width() * m_zoom / 100)), qMax(1, qRound(m_image.height() * m_zoom / 100)));
    m_label->setPixmap(QPixmap::fromImage(m_image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_label->resize(size);
}
