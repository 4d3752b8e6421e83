/*
 * Turns a template and the rows of its pipes into pages of positioned items, in millimetres, and
 * draws such pages with a painter. Preparer first compiles the bands, splitting texts into
 * segments and fetching pipes as they are named, then places the bands downwards, evaluating
 * segments against the current rows and breaking pages when a band doesn't fit. The page total is
 * filled in last. Painting reads just the finished report, at k device units per millimetre, so
 * the same pages serve screen, image and printer.
 */
#include "platform/reportprepared.h"
#include "core/data/appconst.h"
#include "core/data/numbertext.h"
#include "core/data/sqldialect.h"
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <array>

namespace Report {

namespace {

// A format string taken apart. Decimals up to minDec are printed even when zero; those between
// minDec and maxDec are dropped while they are trailing zeros.
struct Format {
    enum Kind { None, Date, Number } kind = None;
    QString date;
    int minDec = 0, maxDec = 0;
    bool group = false;
};

Format parseFormat(const QString &f)
{
    Format r;
    if (f.isEmpty())
        return r;
    // Without a 0 or # the string is a date pattern, such as "yyyy-MM-dd". "#,##0.0#" is a number
    // with grouping, minDec 1 and maxDec 2; the digits before the point have no effect.
    if (!f.contains(QLatin1Char('0')) && !f.contains(QLatin1Char('#'))) {
        r.kind = Format::Date;
        r.date = f;
        return r;
    }
    r.kind = Format::Number;
    r.group = f.contains(QLatin1Char(','));
    const int dot = f.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        for (int i = dot + 1; i < f.size(); ++i) {
            if (f[i] == QLatin1Char('0'))
                ++r.minDec, ++r.maxDec;
            else if (f[i] == QLatin1Char('#'))
                ++r.maxDec;
        }
    return r;
}

QString applyFormat(const QVariant &v, const Format &f)
{
    // A null database value prints as nothing, not as 0.
    if (v.isNull() || !v.isValid())
        return {};
    switch (f.kind) {
    case Format::None: {
        const int t = v.typeId();
        if (t == QMetaType::Double || t == QMetaType::Float)
            return NumberText(v.toDouble());
        if (t == QMetaType::QDate)
            return v.toDate().toString(AppConst::DateFormat);
        if (t == QMetaType::QDateTime) {
            // A date with the time 00:00 prints without its time.
            const QDateTime d = v.toDateTime();
            return d.time() == QTime(0, 0) ? d.date().toString(AppConst::DateFormat) : d.toString(AppConst::DateTimeFormat);
        }
        return v.toString();
    }
    case Format::Date: {
        const QDateTime d = SqlDialect::dateTimeFromDb(v);
        return d.isValid() ? d.toString(f.date) : v.toString();
    }
    case Format::Number: {
        // Text that isn't a number is printed unchanged rather than as 0.
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            return v.toString();
        QString s;
        if (f.group) {
            QLocale l(QLocale::C);
            // Qt's C locale leaves out group separators by default; resetting the options turns
            // them on, so 1234.5 with two decimals gives "1,234.50".
            l.setNumberOptions(QLocale::DefaultNumberOptions);
            s = l.toString(d, 'f', f.maxDec);
        } else {
            s = QString::number(d, 'f', f.maxDec);
        }
        // With "0.0#", 12.5 is first "12.50" and loses one zero. With "0.##", 12 goes from "12.00"
        // to "12." and then loses the point as well.
        if (f.maxDec > f.minDec) {
            int cut = 0;
            while (cut < f.maxDec - f.minDec && s.endsWith(QLatin1Char('0')))
                s.chop(1), ++cut;
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        if (s.startsWith(QLatin1Char('-')) && !s.contains(QRegularExpression(QStringLiteral("[1-9]"))))
            s.remove(0, 1);   // a tiny negative rounds to zero, not to "-0.00"

        return s;
    }
    }
    return {};
}

// One piece of a text. The fields pipe and col index Preparer::data and its columns, sum indexes
// Preparer::sums; they stay -1 where the kind doesn't use them.
struct Segment {
    enum Kind { Literal, Field, Page, Pages, Date, Line, Sum } kind = Literal;
    QString literal;
    int pipe = -1, col = -1, sum = -1;
    Format format;
};

// An object ready for placing. For a text, style indexes the report's styles, for a picture its
// pictures; for other kinds it stays -1. The obj pointer goes into the template, which must
// outlive it.
struct CompiledObject {
    const ReportObject *obj = nullptr;
    int style = -1;
    QVector<Segment> segs;
    bool constant = true;
    bool hasPages = false;
};

struct CompiledBand {
    const Band *band = nullptr;
    QVector<CompiledObject> objs;
};

// Control characters keep the mark apart from ordinary text. The letter after \x01 must not be a
// hex digit, or C++ would read it as part of the escape.
const QString PagesMark = QStringLiteral("\x01PAGES\x01");

// The state of one preparation, meant for a single run(). It keeps references to the template and
// the source, so both must live as long as it does.
class Preparer
{
public:
    Preparer(const Template &t, const QString &dir, DataSource &src, const QDate &today, PreparedReport *out)
        : t(t), dir(dir), src(src), today(today), out(out)
    {
    }
    bool run(DbError *error);

private:
    int pipeIndex(const QString &name, DbError *error);
    bool compile(const Band &b, CompiledBand *cb, DbError *error);
    QString evaluate(const CompiledObject &co) const;
    double textHeight(const CompiledObject &co, const QString &text) const;
    double growth(const CompiledBand &cb) const;
    double height(const CompiledBand &cb) const { return cb.band->height + growth(cb); }
    void place(const CompiledBand &cb);
    void startPage();
    void finishPage();
    void ensure(double h);
    void accumulate(int pipe, const QVector<QVariant> &row);
    // the steps of run()
    const CompiledBand *band(BandType type) const;
    bool compileBands(DbError *error);
    bool groupDetailRows(DbError *error);
    void placeMasterRecord(int mi);
    void placeDetailRows();

    const Template &t;
    QString dir;
    DataSource &src;
    QDate today;
    PreparedReport *out;

    // pipeNames, data and current run parallel, one entry per fetched pipe; pipeIndex() is the one
    // place that extends them.
    QStringList pipeNames;
    QVector<PipeData> data;
    // The row that field segments read, per pipe, or null when the pipe has no rows. The pointers
    // go into the row lists in data, so those lists must not change once placing has begun.
    QVector<const QVector<QVariant> *> current;
    struct SumSlot {
        int pipe, col;
        // master is cleared for every master record; grand runs through the whole report.
        double master = 0, grand = 0;
    };
    QVector<SumSlot> sums;
    bool inSummary = false;

    QHash<int, CompiledBand> bands;   // by band type
    // Positions in millimetres from the top of the page: y is where the next band goes, bodyTop is
    // where the body starts below header and title, limit is the lowest line a body band should
    // reach.
    double y = 0, bodyTop = 0, limit = 0;
    int line = 0;
    bool inDetail = false;
    QVector<QPair<int, int>> deferred;   // (page, item) holding the page count mark

    // the bands run() places, null when the template has none (or a data band no pipe)
    const CompiledBand *master = nullptr, *detail = nullptr, *colHeader = nullptr, *masterFooter = nullptr,
                       *summary = nullptr;
    int mp = -1, dp = -1;                   // their pipes
    // While these are -1 there is no link, and every master record gets all the detail rows.
    int masterLink = -1, detailLink = -1;   // the link column in each
    QHash<QString, QVector<int>> groups;    // detail rows by link value
};

int Preparer::pipeIndex(const QString &name, DbError *error)
{
    // A pipe is fetched when first named and shared afterwards, so bands, fields and sums work on
    // the same rows.
    int i = pipeNames.indexOf(name);
    if (i >= 0)
        return i;
    PipeData d;
    if (!src.fetch(name, &d, error))
        return -1;
    pipeNames << name;
    data << d;
    // The first row is the starting value: headers placed before any record read it, and so do
    // fields of a pipe that is neither master nor detail.
    current << (data.last().rows.isEmpty() ? nullptr : &data.last().rows.first());
    return pipeNames.size() - 1;
}

bool Preparer::compile(const Band &b, CompiledBand *cb, DbError *error)
{
    // Matches a bracket pair with no bracket inside.
    static const QRegularExpression ref(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    // Groups: 1 the opening "SUM(", 2 the pipe, 3 the column, 4 the closing bracket, 5 the format
    // after a colon.
    static const QRegularExpression field(
        QStringLiteral("^(SUM\\()?\\s*([A-Za-z_][A-Za-z0-9_]*)\\.([A-Za-z_][A-Za-z0-9_]*)\\s*(\\))?(?::(.*))?$"),
        QRegularExpression::CaseInsensitiveOption);
    cb->band = &b;
    // Fetched even if no text names it, because run() needs the number of its rows.
    if (!b.pipe.isEmpty() && pipeIndex(b.pipe, error) < 0)
        return false;
    for (const ReportObject &o : b.objects) {
        CompiledObject co;
        co.obj = &o;
        if (o.kind == ObjectKind::Text) {
            TextStyle st;
            st.font = QFont(o.fontFamily);
            st.font.setPointSizeF(o.fontSize > 0 ? o.fontSize : 9);
            st.font.setBold(o.bold);
            st.align = o.align;
            st.frame = o.frame;
            // A stretching text has to wrap, since textHeight() measures it wrapped.
            st.wrap = o.wrap || o.stretch;
            st.lineWidth = o.lineWidth;
            co.style = out->styles.size();
            out->styles << st;
            const Format objFormat = parseFormat(o.format);
            int pos = 0;
            auto it = ref.globalMatch(o.text);
            auto literal = [&co](const QString &s) {
                if (s.isEmpty())
                    return;
                Segment sg;
                sg.literal = s;
                co.segs << sg;
            };
            // "No. [page]/[pages]" becomes four segments: the literal "No. ", Page, the literal
            // "/" and Pages.
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                literal(o.text.mid(pos, m.capturedStart() - pos));
                pos = m.capturedEnd();
                const QString inner = m.captured(1).trimmed();
                QString name = inner, fmt;
                // A name without a dot can only be a built-in one, and its format is split off
                // here. With a dot, as in [p.c:0.00], the field pattern captures the format as
                // group 5.
                if (!inner.contains(QLatin1Char('.'))) {
                    const int colon = inner.indexOf(QLatin1Char(':'));
                    if (colon >= 0)
                        name = inner.left(colon).trimmed(), fmt = inner.mid(colon + 1);
                }
                Segment sg;
                // A format inside the brackets goes before the object's own.
                sg.format = fmt.isEmpty() ? objFormat : parseFormat(fmt);
                const QString key = name.toLower();
                if (key == QLatin1String("page"))
                    sg.kind = Segment::Page;
                else if (key == QLatin1String("pages"))
                    sg.kind = Segment::Pages, co.hasPages = true;
                else if (key == QLatin1String("date"))
                    sg.kind = Segment::Date;
                else if (key == QLatin1String("line"))
                    sg.kind = Segment::Line;
                else {
                    const QRegularExpressionMatch fm = field.match(inner);
                    // "SUM(" and its closing bracket must come together; with one of them missing
                    // the brackets stay plain text.
                    if (!fm.hasMatch() || fm.captured(1).isEmpty() != fm.captured(4).isEmpty()) {
                        literal(m.captured(0));   // brackets that are just text
                        continue;
                    }
                    const int p = pipeIndex(fm.captured(2), error);
                    if (p < 0)
                        return false;
                    // Checked while compiling, so a wrong column name fails the run before any
                    // page is built.
                    const int c = data[p].column(fm.captured(3));
                    if (c < 0) {
                        if (error)
                            *error = DbError::file(
                                QStringLiteral("报表数据管道“%1”没有字段“%2”").arg(fm.captured(2), fm.captured(3)));
                        return false;
                    }
                    if (!fm.captured(5).isEmpty())
                        sg.format = parseFormat(fm.captured(5));
                    sg.pipe = p;
                    sg.col = c;
                    if (!fm.captured(1).isEmpty()) {
                        sg.kind = Segment::Sum;
                        // Each SUM in the template gets its own slot, even when two add up the
                        // same column.
                        sg.sum = sums.size();
                        sums << SumSlot{p, c};
                    } else {
                        sg.kind = Segment::Field;
                    }
                }
                co.constant = false;
                co.segs << sg;
            }
            literal(o.text.mid(pos));
        } else if (o.kind == ObjectKind::Picture) {
            // A relative picture path counts from the template's folder. An image that can't be
            // loaded still takes its slot, which keeps the indexes right, and painting skips it.
            const QString path = QFileInfo(o.picture).isAbsolute() ? o.picture : dir + QLatin1Char('/') + o.picture;
            co.style = out->pictures.size();
            out->pictures << QImage(path);
        }
        cb->objs << co;
    }
    return true;
}

QString Preparer::evaluate(const CompiledObject &co) const
{
    // A constant text may still have several segments, as "a[b c]d" has three literals, and an
    // empty text has none; both go through the loop.
    if (co.constant && co.segs.size() == 1)
        return co.segs.first().literal;
    QString s;
    for (const Segment &sg : co.segs) {
        switch (sg.kind) {
        case Segment::Literal:
            s += sg.literal;
            break;
        case Segment::Field:
            if (const QVector<QVariant> *row = current[sg.pipe])
                s += applyFormat(row->at(sg.col), sg.format);
            break;
        case Segment::Sum: {
            const SumSlot &slot = sums[sg.sum];
            // The summary shows the grand total, other bands the total of the current master
            // record so far. In a detail band that is a running total, because the row is added
            // before it is placed.
            s += applyFormat(inSummary ? slot.grand : slot.master, sg.format);
            break;
        }
        case Segment::Page:
            // startPage() appends the page before placing its bands, so the size is the current
            // page's number.
            s += QString::number(out->pages.size());
            break;
        case Segment::Pages:
            // The total isn't known until the last band is placed; run() replaces the mark then.
            s += PagesMark;
            break;
        case Segment::Date:
            s += today.toString(sg.format.kind == Format::Date ? sg.format.date : AppConst::DateFormat);
            break;
        case Segment::Line:
            s += QString::number(line);
            break;
        }
    }
    return s;
}

// The height a stretching text needs, wrapped at its width as the painter wraps it.
double Preparer::textHeight(const CompiledObject &co, const QString &text) const
{
    if (text.isEmpty())
        return 0;
    // A fixed resolution makes the measured height, and with it the page breaks, independent of
    // the device that prints later.
    static const double Dpi = 600, PxPerMm = Dpi / 25.4;
    // Nothing is drawn on this one-pixel image; it lends the font metrics its resolution. 600 /
    // 0.0254 is cut to 23622 dots a metre, which rounds back to 600 dpi.
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(int(Dpi / 0.0254));
        img.setDotsPerMeterY(int(Dpi / 0.0254));
        return img;
    }();
    const QFontMetricsF fm(out->styles[co.style].font, &device);
    const double width = std::max(1.0, co.obj->w - 1.0) * PxPerMm;   // the painter's 0.5 mm padding each side
    // The height of 1e7 stands for no limit, so the result is what the wrapped text really takes.
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e7), int(co.obj->align) | Qt::TextWordWrap, text);
    return r.height() / PxPerMm + 0.5;
}

// How much taller the band prints than designed: its stretching texts grow to hold their
// whole text, no further than one page's body.
double Preparer::growth(const CompiledBand &cb) const
{
    // Starting at 0 means a text shorter than its object never makes the band shrink.
    double grow = 0;
    for (const CompiledObject &co : cb.objs)
        if (co.obj->kind == ObjectKind::Text && co.obj->stretch)
            grow = std::max(grow, textHeight(co, evaluate(co)) - co.obj->h);
    // With a body from 20 to 280 mm, a band designed 8 mm high may grow by at most 252 mm.
    const double room = limit - bodyTop - cb.band->height;
    return std::max(0.0, std::min(grow, room));
}

void Preparer::place(const CompiledBand &cb)
{
    // The reference holds because placing a band never adds a page; a caller that may need a new
    // page calls ensure() first.
    PreparedPage &page = out->pages.last();
    const double x0 = t.page.left;
    const double grow = growth(cb);
    // objects below a stretching text move down with its growth
    double stretchBottom = cb.band->height;
    // The highest lower edge among the stretching texts decides what counts as below them.
    if (grow > 0)
        for (const CompiledObject &co : cb.objs)
            if (co.obj->kind == ObjectKind::Text && co.obj->stretch)
                stretchBottom = std::min(stretchBottom, co.obj->y + co.obj->h);
    for (const CompiledObject &co : cb.objs) {
        const ReportObject &o = *co.obj;
        PreparedItem it;
        it.kind = o.kind;
        it.rect = QRectF(x0 + o.x, y + o.y, o.w, o.h);
        // Example: a band 8 mm high grows by 4, its stretching text spans 0 to 5. That text
        // becomes 9 high, an object at 5 moves to 9, one spanning 0 to 8 becomes 12 high, and one
        // spanning 1 to 4 stays as it is.
        if (grow > 0 && o.kind == ObjectKind::Text && o.stretch)
            it.rect.setHeight(o.h + grow);
        else if (grow > 0 && o.y >= stretchBottom - 1e-6)
            it.rect.translate(0, grow);
        else if (grow > 0 && o.kind != ObjectKind::Picture && o.y + o.h >= cb.band->height - 1e-6)
            it.rect.setHeight(o.h + grow);   // the cells of a row keep one height, their frames meet
        it.lineWidth = o.lineWidth;
        it.style = co.style;
        if (o.kind == ObjectKind::Text) {
            it.text = evaluate(co);
            // Noted before the item is appended, so the current size is the index it will get.
            if (co.hasPages)
                deferred << qMakePair(out->pages.size() - 1, page.items.size());
        }
        page.items << it;
    }
    y += cb.band->height + grow;
}

void Preparer::startPage()
{
    out->pages << PreparedPage{};
    y = t.page.top;
    if (bands.contains(int(BandType::PageFooter))) {
        // the page footer sits at the bottom of the content area; placed now so that a
        // page always has it, whatever ends the page
        const CompiledBand &f = bands[int(BandType::PageFooter)];
        // place() works at y, so y is moved down to the footer's top and afterwards back to the
        // top margin.
        y = t.page.height - t.page.bottom - f.band->height;
        place(f);
        y = t.page.top;
    }
    if (bands.contains(int(BandType::PageHeader)))
        place(bands[int(BandType::PageHeader)]);
    // The title comes once, below the first page's header.
    if (out->pages.size() == 1 && bands.contains(int(BandType::Title)))
        place(bands[int(BandType::Title)]);
    // Taken before the column header, so a repeated header counts as part of the body.
    bodyTop = y;
    // Repeats the column header only when the page was broken between detail rows.
    if (inDetail && bands.contains(int(BandType::ColumnHeader)))
        place(bands[int(BandType::ColumnHeader)]);
}

void Preparer::finishPage() {}

void Preparer::ensure(double h)
{
    // With limit 277 and y at 270, a band of 7 mm still fits and one of 8 starts a page. The
    // second test keeps a band too tall for any page from leaving an empty one behind it.
    if (y + h > limit + 1e-9 && y > bodyTop + 1e-9) {
        finishPage();
        startPage();
    }
}

void Preparer::accumulate(int pipe, const QVector<QVariant> &row)
{
    // Values that are null or not numeric count as 0. This is called for the master's and the
    // detail's rows as they are placed, so a sum over another pipe stays 0.
    for (SumSlot &s : sums)
        if (s.pipe == pipe) {
            const double v = row.at(s.col).toDouble();
            s.master += v;
            s.grand += v;
        }
}

bool Preparer::run(DbError *error)
{
    out->page = t.page;
    // Bands must be compiled and detail rows grouped before the first page starts, as startPage()
    // already places header, footer and title.
    if (!compileBands(error) || !groupDetailRows(error))
        return false;
    startPage();
    // Without a master band one pass is made, so that detail rows and footer print once; a master
    // pipe without rows makes no pass.
    const int masterCount = master ? int(data[mp].rows.size()) : 1;
    for (int mi = 0; mi < masterCount; ++mi)
        placeMasterRecord(mi);
    if (summary) {
        // Set before height() is asked, so the summary is measured with the grand totals it will
        // print.
        inSummary = true;
        ensure(height(*summary));
        place(*summary);
    }
    finishPage();
    // In a report of 3 pages, a text of "1/" and the mark becomes "1/3".
    const QString count = QString::number(out->pages.size());
    for (const auto &d : deferred)
        out->pages[d.first].items[d.second].text.replace(PagesMark, count);
    return true;
}

const CompiledBand *Preparer::band(BandType type) const
{
    const auto it = bands.constFind(int(type));
    return it == bands.constEnd() ? nullptr : &*it;
}

bool Preparer::compileBands(DbError *error)
{
    for (const Band &b : t.bands) {
        CompiledBand cb;
        if (!compile(b, &cb, error))
            return false;
        // Keyed by type: of two bands of one type the later replaces the earlier.
        bands.insert(int(b.type), cb);
    }
    // The pointers go into the hash, so they are taken after the last insert; a later one could
    // move the bands.
    master = band(BandType::MasterHeader);
    detail = band(BandType::Detail);
    colHeader = band(BandType::ColumnHeader);
    masterFooter = band(BandType::MasterFooter);
    summary = band(BandType::Summary);
    if (master && master->band->pipe.isEmpty())
        master = nullptr;
    if (detail && detail->band->pipe.isEmpty())
        detail = nullptr;
    // A page 297 mm high with a bottom margin of 10 and a footer of 8 ends its body at 279.
    limit = t.page.height - t.page.bottom;
    if (const CompiledBand *footer = band(BandType::PageFooter))
        limit -= footer->band->height;
    mp = master ? int(pipeNames.indexOf(master->band->pipe)) : -1;
    dp = detail ? int(pipeNames.indexOf(detail->band->pipe)) : -1;
    return true;
}

// the detail rows of each master record, in the pipe's order
bool Preparer::groupDetailRows(DbError *error)
{
    if (!detail || !master)
        return true;
    const PipeDef *def = PipeRegistry::instance().find(detail->band->pipe);
    // Without a declared link between these two pipes the link columns stay -1, which is no error.
    if (!def || def->master != master->band->pipe || def->link.isEmpty())
        return true;
    masterLink = data[mp].column(def->link);
    detailLink = data[dp].column(def->link);
    if (masterLink < 0 || detailLink < 0) {
        if (error)
            *error = DbError::file(
                QStringLiteral("报表数据管道“%1”与“%2”无法按“%3”关联").arg(detail->band->pipe, master->band->pipe, def->link));
        return false;
    }
    const auto &rows = data[dp].rows;
    // Keys are compared as text, so a number 7 in one table meets "7" in the other. Row numbers
    // are added in rising order, which keeps the order of the pipe.
    for (int i = 0; i < rows.size(); ++i)
        groups[rows[i].at(detailLink).toString()] << i;
    return true;
}

void Preparer::placeMasterRecord(int mi)
{
    // Cleared before the record's own row is added, so its values count towards its own total.
    for (SumSlot &s : sums)
        s.master = 0;
    if (master) {
        const QVector<QVariant> &row = data[mp].rows[mi];
        // The current row is set before height(), because measuring evaluates the texts.
        current[mp] = &row;
        accumulate(mp, row);
        // Nothing to break when the body is still empty; otherwise the first record would leave a
        // blank first page.
        if (master->band->newPage && y > bodyTop + 1e-9) {
            finishPage();
            startPage();
        }
        // The number [line] prints: the record's position here, then counted from 1 again by its
        // detail rows.
        line = mi + 1;
        ensure(height(*master));
        place(*master);
    }
    if (detail)
        placeDetailRows();
    // The footer comes after the detail rows, so its sums are complete, while its detail fields
    // and [line] still hold the values of the last row placed.
    if (masterFooter) {
        ensure(height(*masterFooter));
        place(*masterFooter);
    }
}

// the current master record's detail rows (every row without a link), under the column header
void Preparer::placeDetailRows()
{
    const auto &rows = data[dp].rows;
    QVector<int> all;
    const QVector<int> *idx = nullptr;
    if (masterLink >= 0) {
        // A record without detail rows points at the list that is still empty here, so the loop
        // below does nothing.
        auto g = groups.constFind(current[mp]->at(masterLink).toString());
        idx = g == groups.constEnd() ? &all : &*g;
    } else {
        all.resize(rows.size());
        std::iota(all.begin(), all.end(), 0);
        idx = &all;
    }
    if (colHeader) {
        // Room for the header and a detail band is asked for together, to keep the header from
        // standing alone at the foot of a page.
        ensure(height(*colHeader) + height(*detail));
        place(*colHeader);
    }
    // Set after the header is placed: if the page break above ran with it on, startPage() would
    // print the header and it would come twice. Cleared after the rows, so a break before the
    // footer doesn't repeat it.
    inDetail = true;
    for (int k = 0; k < idx->size(); ++k) {
        const QVector<QVariant> &row = rows[(*idx)[k]];
        current[dp] = &row;
        accumulate(dp, row);
        line = k + 1;
        ensure(height(*detail));
        place(*detail);
    }
    inDetail = false;
}
}

QStringList PreparedReport::pageTexts(int page) const
{
    QStringList l;
    if (page < 0 || page >= pages.size())
        return l;
    QVector<const PreparedItem *> items;
    for (const PreparedItem &it : pages[page].items)
        if (it.kind == ObjectKind::Text)
            items << &it;
    // Reading order: from top to bottom, and from left to right where the tops are equal within
    // 1e-6 mm.
    std::stable_sort(items.begin(), items.end(), [](const PreparedItem *a, const PreparedItem *b) {
        return a->rect.top() < b->rect.top() - 1e-6
               || (std::abs(a->rect.top() - b->rect.top()) <= 1e-6 && a->rect.left() < b->rect.left());
    });
    for (const PreparedItem *it : items)
        l << it->text;
    return l;
}

QString PreparedReport::pageText(int page) const { return pageTexts(page).join(QLatin1Char('\n')); }

bool prepare(const Template &t, const QString &templateDir, DataSource &source, const QDate &today, PreparedReport *out,
             DbError *error)
{
    *out = PreparedReport{};
    Preparer p(t, templateDir, source, today, out);
    // On failure the output is emptied again, so the caller doesn't get half a report.
    if (!p.run(error)) {
        *out = PreparedReport{};
        return false;
    }
    return true;
}

QString formatValue(const QVariant &v, const QString &format) { return applyFormat(v, parseFormat(format)); }

namespace {

// Widths of single-line texts, kept across the pages of one paint run.
struct PaintCache {
    // What is known about one text style: its metrics, the advance of each ASCII character by
    // code, -1 until measured, and the widths of whole texts holding other characters.
    struct Style {
        std::optional<QFontMetricsF> fm;
        double ascii[128];
        QHash<QString, double> other;
    };
    QVector<Style> styles;
    int dpi = 0;

    Style &style(const PreparedReport &r, int i, QPainter *p)
    {
        // Widths measured at one resolution don't hold at another, so a change of device empties
        // the cache.
        if (dpi != p->device()->logicalDpiY()) {
            styles.clear();
            dpi = p->device()->logicalDpiY();
        }
        if (styles.size() != r.styles.size())
            styles.resize(r.styles.size());
        Style &s = styles[i];
        // ascii has no starting values of its own; it is filled together with the metrics, before
        // width() reads it.
        if (!s.fm) {
            s.fm.emplace(r.styles[i].font, p->device());
            std::fill(std::begin(s.ascii), std::end(s.ascii), -1.0);
        }
        return s;
    }

    static double width(Style &s, const QString &text)
    {
        // digits and the like are summed per character: amounts differ on every line
        double w = 0;
        // Kerning is left out of the sum. The first character beyond ASCII drops the sum so far
        // and looks up or measures the text as a whole.
        for (const QChar c : text) {
            const ushort u = c.unicode();
            if (u >= 128) {
                auto it = s.other.constFind(text);
                if (it != s.other.constEnd())
                    return *it;
                return *s.other.insert(text, s.fm->horizontalAdvance(text));
            }
            if (s.ascii[u] < 0)
                s.ascii[u] = s.fm->horizontalAdvance(c);
            w += s.ascii[u];
        }
        return w;
    }
};

// Frames of neighbouring cells share their edges: drawn as merged horizontal and vertical
// runs, a table page costs a few dozen lines instead of four per cell.
void mergeSegments(QVector<QLineF> &out, QVector<std::array<double, 3>> &segs, bool horizontal)
{
    // An entry is position, start, end, and sorting puts the pieces of one line next to each
    // other. {10,0,30}, {10,30,50} and {10,60,80} give two lines at 10, from 0 to 50 and from 60
    // to 80.
    std::sort(segs.begin(), segs.end());
    const double eps = 1e-3;
    for (int i = 0; i < segs.size();) {
        const double pos = segs[i][0];
        double a = segs[i][1], b = segs[i][2];
        int j = i + 1;
        while (j < segs.size() && std::abs(segs[j][0] - pos) < eps && segs[j][1] <= b + eps) {
            b = std::max(b, segs[j][2]);
            ++j;
        }
        out << (horizontal ? QLineF(a, pos, b, pos) : QLineF(pos, a, pos, b));
        i = j;
    }
}

void paint(QPainter *p, const PreparedReport &r, int page, double k, PaintCache &cache)
{
    if (page < 0 || page >= r.pages.size())
        return;
    const auto &items = r.pages[page].items;
    auto px = [k](const QRectF &m) { return QRectF(m.x() * k, m.y() * k, m.width() * k, m.height() * k); };

    // strokes first, grouped by pen width: every pen change costs a state change in PDF
    QHash<double, QVector<std::array<double, 3>>> hs, vs;
    QHash<double, QVector<QLineF>> lines;
    auto frame = [&](double width, const QRectF &rc) {
        auto &h = hs[width];
        auto &v = vs[width];
        // Horizontal entries are y, left, right, vertical ones x, top, bottom, as mergeSegments()
        // expects them.
        h.append({rc.top(), rc.left(), rc.right()});
        h.append({rc.bottom(), rc.left(), rc.right()});
        v.append({rc.left(), rc.top(), rc.bottom()});
        v.append({rc.right(), rc.top(), rc.bottom()});
    };
    for (const PreparedItem &it : items) {
        switch (it.kind) {
        case ObjectKind::Text:
            if (r.styles[it.style].frame)
                frame(r.styles[it.style].lineWidth, px(it.rect));
            break;
        case ObjectKind::Rect:
            frame(it.lineWidth, px(it.rect));
            break;
        case ObjectKind::Line: {
            // A line object is the diagonal of its rectangle; zero height makes it horizontal,
            // zero width vertical.
            const QRectF rc = px(it.rect);
            lines[it.lineWidth] << QLineF(rc.topLeft(), rc.bottomRight());
            break;
        }
        case ObjectKind::Picture:
            if (it.style >= 0 && it.style < r.pictures.size() && !r.pictures[it.style].isNull())
                p->drawImage(px(it.rect), r.pictures[it.style]);
            break;
        }
    }
    // frame() adds to hs and vs under the same width, so the keys of hs cover vs too.
    for (auto it = hs.begin(); it != hs.end(); ++it) {
        mergeSegments(lines[it.key()], it.value(), true);
        mergeSegments(lines[it.key()], vs[it.key()], false);
    }
    p->setBrush(Qt::NoBrush);
    QPen pen(Qt::black);
    // Square caps run half a pen width past the ends, which closes the corners where frame lines
    // meet.
    pen.setCapStyle(Qt::SquareCap);
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        pen.setWidthF(it.key() * k);
        p->setPen(pen);
        p->drawLines(it.value().constData(), int(it.value().size()));
    }

    p->setPen(Qt::black);
    int style = -1;
    PaintCache::Style *cs = nullptr;
    const double pad = 0.5 * k;   // keeps framed texts off their frame
    for (const PreparedItem &it : items) {
        if (it.kind != ObjectKind::Text || it.text.isEmpty())
            continue;
        const TextStyle &st = r.styles[it.style];
        // Font and metrics are switched only when the style changes, as neighbouring texts often
        // share one.
        if (it.style != style) {
            p->setFont(st.font);
            cs = &cache.style(r, it.style, p);
            style = it.style;
        }
        // The same 0.5 mm a side that textHeight() takes off the width; change both together or
        // stretched texts won't fit.
        const QRectF inner = px(it.rect).adjusted(pad, 0, -pad, 0);
        if (st.wrap || it.text.contains(QLatin1Char('\n'))) {
            p->drawText(inner, int(st.align) | Qt::TextWordWrap | Qt::TextDontClip, it.text);
            continue;
        }
        // single lines placed by hand: the layout of drawText(rect) costs more than drawing
        double x = inner.left();
        if (st.align & (Qt::AlignRight | Qt::AlignHCenter)) {
            // Only right and centred texts need their width; left ones start at the padding.
            const double w = PaintCache::width(*cs, it.text);
            x = st.align & Qt::AlignRight ? inner.right() - w : inner.left() + (inner.width() - w) / 2;
        }
        // The baseline that centres the line vertically: top 100, height 40, ascent 20 and descent
        // 5 give 127.5, so the text spans 107.5 to 132.5 with 7.5 free on either side.
        p->drawText(QPointF(x, inner.top() + (inner.height() + cs->fm->ascent() - cs->fm->descent()) / 2), it.text);
    }
}

}

void paintPage(QPainter *p, const PreparedReport &r, int page, double k)
{
    PaintCache cache;
    paint(p, r, page, k, cache);
}

void paintPages(QPainter *p, QPagedPaintDevice *device, const PreparedReport &r, double k, int from, int to)
{
    // Pages count from 0 and to is included; a negative or too large value means the last page.
    if (to < 0 || to >= r.pages.size())
        to = r.pages.size() - 1;
    from = std::max(0, from);
    PaintCache cache;
    for (int i = from; i <= to; ++i) {
        // The device already stands on its first page, so a new one is asked for just between
        // pages.
        if (i > from)
            device->newPage();
        paint(p, r, i, k, cache);
    }
}

QPageLayout pageLayout(const PageSetup &page)
{
    // Qt takes a portrait paper size and the orientation separately, so the sides are sorted: 297
    // x 210 in landscape becomes 210 x 297 turned. The margins are zero because item positions
    // already include the page's own.
    const QSizeF portrait(std::min(page.width, page.height), std::max(page.width, page.height));
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void paintPages(QPagedPaintDevice *device, const PreparedReport &r, int from, int to)
{
    QPainter p(device);
    // the device's resolution converts millimetres; its origin is the page corner
    paintPages(&p, device, r, device->logicalDpiX() / 25.4, from, to);
}

}
