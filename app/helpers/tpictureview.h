#pragma once
#include <QImage>
#include <QScrollArea>

class QLabel;

// A picture view with zoom in percent and fit-to-window, scrolling when the picture is
// larger than the view.
class TPictureView : public QScrollArea
{
    Q_OBJECT
public:
    explicit TPictureView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    void clear();
    QImage image() const { return m_image; }
    bool isEmpty() const { return m_image.isNull(); }

    double zoom() const { return m_zoom; }   // percent
    void setZoom(double percent);
    bool fit() const { return m_fit; }
    // Fitting on: the whole picture fits into the view and follows its size.
    void setFit(bool on);
    // The zoom at which the picture fits into the view now.
    double fitZoom() const;

signals:
    void zoomChanged(double percent);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    QLabel *m_label;
    QImage m_image;
    double m_zoom = 100;
    bool m_fit = false;
};
