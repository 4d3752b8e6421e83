/*
 * Writes a prepared report out as image files or as a workbook. Images come from drawing a page on
 * a white bitmap at the asked resolution. For a sheet, the edges of the page's texts and pictures,
 * sorted and thinned out, become the column and row lines; an object then takes the cells between
 * its own edges, and a set of used cells keeps merged ranges from overlapping. Both exports stop
 * at the first failure and report the path.
 */
#include "platform/reportexport.h"
#include "core/files/xlsxbook.h"
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace Report {

QStringList pictureFileNames(const QString &path, int pages)
{
    if (pages <= 1)
        return {path};
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    // Only the last suffix is split off: "a.b.jpg" with 12 pages has the base "a.b" and the width
    // 2, so its files run from "a.b_01.jpg" to "a.b_12.jpg".
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    const int width = int(QString::number(pages).size());
    QStringList l;
    for (int i = 1; i <= pages; ++i)
        l << base + QStringLiteral("_%1").arg(i, width, 10, QLatin1Char('0')) + suffix;
    return l;
}

QImage pageImage(const PreparedReport &r, int page, int dpi)
{
    // Pixels per millimetre: a 210 mm wide page at 96 dpi is 793.7, rounded to 794 pixels.
    const double k = dpi / 25.4;
    QImage img(std::max(1, int(std::lround(r.page.width * k))), std::max(1, int(std::lround(r.page.height * k))),
               QImage::Format_RGB32);
    // Set before the painter opens: fonts are sized in points, and Qt turns points into pixels by
    // the image's own resolution.
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintPage(&p, r, page, k);
    return img;
}

bool writePictures(const PreparedReport &r, const QString &path, const char *format, int dpi, QStringList *files,
                   DbError *error)
{
    const QStringList names = pictureFileNames(path, r.pageCount());
    for (int i = 0; i < r.pageCount(); ++i) {
        if (!pageImage(r, i, dpi).save(names[i], format, 90)) {
            if (error)
                *error = DbError::file(QStringLiteral("无法写入文件“%1”").arg(QDir::toNativeSeparators(names[i])));
            return false;
        }
        // Added after the save succeeded, so on failure the list names just the files that were
        // written.
        if (files)
            *files << names[i];
    }
    return true;
}

namespace {

// Edges of the page's objects, close ones taken as one: the sheet's column or row lines.
struct Grid {
    QVector<double> edges;
    void add(double v) { edges << v; }
    void finish()
    {
        std::sort(edges.begin(), edges.end());
        QVector<double> out;
        // Measured from the last edge kept, not from the previous one: 10.0, 10.5 and 11.0 mm
        // become 10.0 and 11.0.
        for (double e : edges)
            if (out.isEmpty() || e - out.last() > 0.8)
                out << e;
        edges = out;
    }
    int at(double v) const
    {
        // The nearest kept edge, since finish() may have dropped the exact one; on a tie the lower
        // index wins.
        int best = 0;
        for (int i = 1; i < edges.size(); ++i)
            if (std::abs(edges[i] - v) < std::abs(edges[best] - v))
                best = i;
        return best;
    }
};

XlsxBook::Align alignOf(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return XlsxBook::Align::Right;
    if (a & Qt::AlignHCenter)
        return XlsxBook::Align::Center;
    return XlsxBook::Align::Left;
}

void writePage(XlsxBook &book, const PreparedReport &r, int page)
{
    const auto &items = r.pages[page].items;
    Grid cols, rows;
    QVector<const PreparedItem *> cells;
    for (const PreparedItem &it : items) {
        // The kind is tested before the style is looked up, because a picture's style is an index
        // into pictures, not into styles. An empty text still counts when it has a frame to show.
        const bool text = it.kind == ObjectKind::Text && (!it.text.isEmpty() || r.styles[it.style].frame);
        if (!text && it.kind != ObjectKind::Picture)
            continue;
        cols.add(it.rect.left());
        cols.add(it.rect.right());
        rows.add(it.rect.top());
        rows.add(it.rect.bottom());
        cells << &it;
    }
    cols.finish();
    rows.finish();
    for (int c = 0; c + 1 < cols.edges.size(); ++c)
        book.setColumnWidth(c, (cols.edges[c + 1] - cols.edges[c]) / 2.0);   // about 2 mm a character
    for (int i = 0; i + 1 < rows.edges.size(); ++i)
        book.setRowHeight(i, (rows.edges[i + 1] - rows.edges[i]) * 72 / 25.4);

    // smaller objects first: where a wide text overlaps them it is written unmerged beside
    std::stable_sort(cells.begin(), cells.end(), [](const PreparedItem *a, const PreparedItem *b) {
        return a->rect.width() * a->rect.height() < b->rect.width() * b->rect.height();
    });
    QSet<qint64> used;
    // Row and column packed into one number: row 3, column 5 gives 3 * 1048576 + 5 = 3145733.
    // Columns must stay below 2^20 or keys would collide.
    const auto key = [](int row, int col) { return (qint64(row) << 20) | col; };
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.(\\d+))?$"));
    for (const PreparedItem *it : cells) {
        const int r0 = rows.at(it->rect.top()), c0 = cols.at(it->rect.left());
        // The far edge is the line after the last cell, hence the minus one: with edges 10, 30 and
        // 60, an object from 10 to 60 covers columns 0 and 1. The max keeps one cell when both
        // edges fell together.
        const int r1 = std::max(r0, rows.at(it->rect.bottom()) - 1), c1 = std::max(c0, cols.at(it->rect.right()) - 1);
        if (it->kind == ObjectKind::Picture) {
            if (it->style < 0 || it->style >= r.pictures.size() || r.pictures[it->style].isNull())
                continue;
            QImage img = r.pictures[it->style];
            img.setDotsPerMeterX(3780);   // 96 dpi: the scale below is in screen pixels
            img.setDotsPerMeterY(3780);
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            const double px = 96 / 25.4;
            // Scales the image to its size on the page: 50.8 mm are 192 screen pixels, so an image
            // 384 pixels wide gets 0.5.
            book.insertPicture(r0, c0, png, 0, 0, it->rect.width() * px / img.width(),
                               it->rect.height() * px / img.height());
            continue;
        }
        const TextStyle &st = r.styles[it->style];
        XlsxBook::Cell cell{st.frame, alignOf(st.align), {}};
        const QRegularExpressionMatch m = number.match(it->text);
        // As many zeros as the text has decimals: "12.50" captures "50" and gets the format
        // "0.00".
        if (m.hasMatch())
            cell.numberFormat = m.captured(2).isEmpty()
                                    ? QStringLiteral("0")
                                    : QStringLiteral("0.") + QString(m.captured(2).size(), QLatin1Char('0'));
        bool free = true;
        for (int rr = r0; free && rr <= r1; ++rr)
            for (int cc = c0; free && cc <= c1; ++cc)
                free = !used.contains(key(rr, cc));
        int row = r0, col = c0;
        if (free) {
            for (int rr = r0; rr <= r1; ++rr)
                for (int cc = c0; cc <= c1; ++cc)
                    used.insert(key(rr, cc));
            if (r1 > r0 || c1 > c0)
                book.mergeRange(r0, c0, r1, c1, cell);
        } else {
            // the first free cell of its place; nothing is dropped
            bool found = false;
            for (int rr = r0; !found && rr <= r1; ++rr)
                for (int cc = c0; !found && cc <= c1; ++cc)
                    if (!used.contains(key(rr, cc)))
                        row = rr, col = cc, found = true;
            if (!found)
                continue;
            used.insert(key(row, col));
        }
        if (m.hasMatch())
            book.writeNumber(row, col, it->text.toDouble(), cell);
        else
            book.writeString(row, col, it->text, cell);
    }
}
}

bool writeWorkbook(const PreparedReport &r, const QString &path, DbError *error)
{
    XlsxBook book;
    bool ok = book.open(path, false);
    for (int i = 0; ok && i < r.pageCount(); ++i) {
        ok = book.addSheet(QStringLiteral("第%1页").arg(i + 1));
        if (ok)
            writePage(book, r, i);
    }
    // close() stands first so that it also runs after a failed sheet; the other order would skip
    // it.
    ok = book.close() && ok;
    if (!ok && error)
        *error =
            DbError::file(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), book.errorString()));
    return ok;
}

}
