#pragma once
#include "platform/reportpipes.h"
#include "platform/reporttemplate.h"
#include <QDate>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QVector>

class QPainter;
class QPagedPaintDevice;

// Prepared pages: the template laid out over the pipes' rows as positioned texts, lines,
// rectangles and pictures, in millimetres from the page's top-left corner.
namespace Report {

struct TextStyle {
    QFont font;
    Qt::Alignment align;
    bool frame = false;
    bool wrap = false;
    double lineWidth = 0.2;
};

struct PreparedItem {
    ObjectKind kind = ObjectKind::Text;
    QRectF rect;
    QString text;
    int style = -1;   // text: index into styles; picture: index into pictures
    double lineWidth = 0.2;
};

struct PreparedPage {
    QVector<PreparedItem> items;
};

struct PreparedReport {
    PageSetup page;
    QVector<TextStyle> styles;
    QVector<QImage> pictures;
    QVector<PreparedPage> pages;

    int pageCount() const { return pages.size(); }
    QStringList pageTexts(int page) const;   // every text of the page, top to bottom
    QString pageText(int page) const;        // the same joined by new lines
};

// Lays the template out over the rows the source gives; false with the reason when a pipe
// cannot be read or a reference names a field the pipe lacks.
bool prepare(const Template &t, const QString &templateDir, DataSource &source, const QDate &today, PreparedReport *out,
             DbError *error);

// Draws one prepared page; the painter's origin is the page's top-left corner and
// pxPerMm converts millimetres to the painter's units.
void paintPage(QPainter *p, const PreparedReport &r, int page, double pxPerMm);

// Paints every page (or pages from..to, 0-based, inclusive) onto a printer or PDF writer
// whose page layout is set to the report's page.
void paintPages(QPagedPaintDevice *device, const PreparedReport &r, int from = 0, int to = -1);
void paintPages(QPainter *p, QPagedPaintDevice *device, const PreparedReport &r, double pxPerMm, int from = 0, int to = -1);
QPageLayout pageLayout(const PageSetup &page);

// A value as a template prints it: null as empty text, numbers and dates by the format.
QString formatValue(const QVariant &v, const QString &format);

}
