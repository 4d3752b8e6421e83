/*
 * Turns a report template into JSON and back, and keeps its bands unique by type and in print
 * order. Writing nests from template to band to object; reading goes the same way down into a
 * local Template, and replaces the current one only after every check has passed, so a failed load
 * leaves it as it was. Lookups return the first band of a type, which is why reading refuses
 * duplicates and ensureBand reuses a band that exists.
 */
#include "platform/reporttemplate.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace Report {

namespace {
struct BandName {
    BandType type;
    const char *name;
    const char *caption;
};
// A new band type needs a row here: without one its stored name is empty, and a file saved with it
// is refused on reading. The rows follow the enum's order, because allBandTypes returns them as
// they stand while sortBands goes by the enum value.
const BandName bandNames[] = {
    {BandType::Title, "title", "标题"},
    {BandType::PageHeader, "pageHeader", "页眉"},
    {BandType::ColumnHeader, "columnHeader", "栏头"},
    {BandType::MasterHeader, "masterHeader", "主项数据"},
    {BandType::Detail, "detail", "明细数据"},
    {BandType::MasterFooter, "masterFooter", "主项页脚"},
    {BandType::Summary, "summary", "汇总"},
    {BandType::PageFooter, "pageFooter", "页脚"},
};

// Only the horizontal part is stored; reading back gives vertical centring whatever the object
// had.
QString alignName(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

Qt::Alignment alignFromName(const QString &s)
{
    if (s == QLatin1String("right"))
        return Qt::AlignRight | Qt::AlignVCenter;
    if (s == QLatin1String("center"))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}
}

QList<BandType> allBandTypes()
{
    QList<BandType> l;
    for (const BandName &b : bandNames)
        l << b.type;
    return l;
}

QString bandTypeName(BandType t)
{
    for (const BandName &b : bandNames)
        if (b.type == t)
            return QLatin1String(b.name);
    return {};
}

QString bandTypeCaption(BandType t)
{
    for (const BandName &b : bandNames)
        if (b.type == t)
            return QString::fromUtf8(b.caption);
    return {};
}

// An unknown name leaves *t unchanged.
bool bandTypeFromName(const QString &name, BandType *t)
{
    for (const BandName &b : bandNames)
        if (name == QLatin1String(b.name)) {
            *t = b.type;
            return true;
        }
    return false;
}

QString objectKindName(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Text:
        return QStringLiteral("text");
    case ObjectKind::Line:
        return QStringLiteral("line");
    case ObjectKind::Rect:
        return QStringLiteral("rect");
    case ObjectKind::Picture:
        return QStringLiteral("picture");
    }
    return {};
}

// Compares against objectKindName, so each stored name is spelled in one place; a new kind must
// join this list to be readable.
bool objectKindFromName(const QString &name, ObjectKind *k)
{
    for (ObjectKind c : {ObjectKind::Text, ObjectKind::Line, ObjectKind::Rect, ObjectKind::Picture})
        if (objectKindName(c) == name) {
            *k = c;
            return true;
        }
    return false;
}

QJsonObject ReportObject::toJson() const
{
    QJsonObject o{{"kind", objectKindName(kind)}, {"x", x}, {"y", y}, {"w", w}, {"h", h}};
    if (kind == ObjectKind::Text) {
        o["text"] = text;
        if (!format.isEmpty())
            o["format"] = format;
        o["font"] = QJsonObject{{"family", fontFamily}, {"size", fontSize}, {"bold", bold}};
        o["align"] = alignName(align);
        o["frame"] = frame;
        o["wrap"] = wrap;
        if (stretch)
            o["stretch"] = true;   // left out otherwise: files without memos stay as they were
    }
    // Text has a pen width too, for its frame.
    if (kind != ObjectKind::Picture)
        o["lineWidth"] = lineWidth;
    if (kind == ObjectKind::Picture)
        o["picture"] = picture;
    return o;
}

// Cannot fail: a missing or mistyped value falls back to a default, and an unknown kind stays
// Text. Width and height pass their own initial values as that default, giving 30 by 5 mm.
ReportObject ReportObject::fromJson(const QJsonObject &o)
{
    ReportObject r;
    objectKindFromName(o.value("kind").toString(), &r.kind);
    r.x = o.value("x").toDouble();
    r.y = o.value("y").toDouble();
    r.w = o.value("w").toDouble(r.w);
    r.h = o.value("h").toDouble(r.h);
    r.text = o.value("text").toString();
    r.format = o.value("format").toString();
    const QJsonObject f = o.value("font").toObject();
    r.fontFamily = f.value("family").toString(DefaultFont);
    r.fontSize = f.value("size").toDouble(9);
    r.bold = f.value("bold").toBool();
    r.align = alignFromName(o.value("align").toString());
    r.frame = o.value("frame").toBool();
    r.wrap = o.value("wrap").toBool();
    r.stretch = o.value("stretch").toBool();
    r.lineWidth = o.value("lineWidth").toDouble(0.2);
    r.picture = o.value("picture").toString();
    return r;
}

QJsonObject Band::toJson() const
{
    QJsonArray objs;
    for (const ReportObject &ob : objects)
        objs.append(ob.toJson());
    // The pipe and the new-page flag are written only when set; an absent key reads back as empty
    // or false.
    QJsonObject o{{"type", bandTypeName(type)}, {"height", height}, {"objects", objs}};
    if (!pipe.isEmpty())
        o["pipe"] = pipe;
    if (newPage)
        o["newPage"] = true;
    return o;
}

// Returns a band even when the type is unknown and reports that through error alone, so the caller
// has to check error before using the band. It does not clear an earlier error.
Band Band::fromJson(const QJsonObject &o, DbError *error)
{
    Band b;
    if (!bandTypeFromName(o.value("type").toString(), &b.type) && error)
        *error = DbError::file(QStringLiteral("未知的带区类型“%1”").arg(o.value("type").toString()));
    b.height = o.value("height").toDouble(b.height);
    b.pipe = o.value("pipe").toString();
    b.newPage = o.value("newPage").toBool();
    for (const QJsonValue &v : o.value("objects").toArray())
        b.objects << ReportObject::fromJson(v.toObject());
    return b;
}

QByteArray Template::toJson() const
{
    QJsonArray bs;
    for (const Band &b : bands)
        bs.append(b.toJson());
    // The margins are stored by position: left, top, right, bottom. Reading depends on the same
    // order.
    QJsonObject root{{"format", FormatName},
                     {"version", FormatVersion},
                     {"page", QJsonObject{{"width", page.width},
                                          {"height", page.height},
                                          {"landscape", page.landscape},
                                          {"margins", QJsonArray{page.left, page.top, page.right, page.bottom}}}},
                     {"bands", bs}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool Template::fromJson(const QByteArray &data, DbError *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &pe);
    const QJsonObject root = doc.object();
    // A document that is an array or failed to parse gives an empty root, so reading the format
    // name from it is harmless.
    if (pe.error != QJsonParseError::NoError || !doc.isObject() || root.value("format").toString() != FormatName) {
        if (error)
            *error = DbError::file(QStringLiteral("不是报表模板文件"));
        return false;
    }
    // Only newer versions are refused; a missing version reads as 0 and passes.
    if (root.value("version").toInt() > FormatVersion) {
        if (error)
            *error = DbError::file(
                QStringLiteral("报表模板版本 %1 过新，本程序只能读取版本 %2").arg(root.value("version").toInt()).arg(FormatVersion));
        return false;
    }
    Template t;
    const QJsonObject p = root.value("page").toObject();
    t.page.width = p.value("width").toDouble(210);
    t.page.height = p.value("height").toDouble(297);
    t.page.landscape = p.value("landscape").toBool();
    const QJsonArray m = p.value("margins").toArray();
    // Any other number of margins is ignored as a whole and the PageSetup defaults stay.
    if (m.size() == 4) {
        t.page.left = m[0].toDouble();
        t.page.top = m[1].toDouble();
        t.page.right = m[2].toDouble();
        t.page.bottom = m[3].toDouble();
    }
    // Some content area must remain: a 210 mm wide page with margins of 105 and 105 is refused,
    // since contentWidth would be 0.
    if (t.page.width <= t.page.left + t.page.right || t.page.height <= t.page.top + t.page.bottom) {
        if (error)
            *error = DbError::file(QStringLiteral("报表模板的页面设置无效"));
        return false;
    }
    DbError bandError;
    for (const QJsonValue &v : root.value("bands").toArray()) {
        Band b = Band::fromJson(v.toObject(), &bandError);
        if (bandError.isError()) {
            if (error)
                *error = bandError;
            return false;
        }
        b.height = std::max(0.0, b.height);
        if (t.band(b.type)) {
            if (error)
                *error = DbError::file(QStringLiteral("带区“%1”重复").arg(bandTypeCaption(b.type)));
            return false;
        }
        t.bands << b;
    }
    // The file may list its bands in any order. Sorting comes before the assignment that first
    // touches this object.
    t.sortBands();
    *this = t;
    return true;
}

bool Template::load(const QString &path, DbError *error)
{
    const QString name = QDir::toNativeSeparators(path);
    QFile f(path);
    // isFile is also false for a directory, which is therefore reported as missing.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = DbError::file(QStringLiteral("报表模板文件“%1”不存在").arg(name));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = DbError::file(QStringLiteral("无法读取报表模板文件“%1”：%2").arg(name, f.errorString()));
        return false;
    }
    DbError why;
    if (!fromJson(f.readAll(), &why)) {
        // A reason starting with “不是” reads straight on after the file name, others follow a
        // colon. Rewording the format message in fromJson changes which form is used here.
        if (error)
            *error = DbError::file(QStringLiteral("文件“%1”%2")
                                       .arg(name, why.message().startsWith(QStringLiteral("不是"))
                                                      ? why.message()
                                                      : QStringLiteral("：") + why.message()));
        return false;
    }
    return true;
}

bool Template::save(const QString &path, DbError *error) const
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // keeps the old file. The chain stops at the first failure, which errorString then describes.
    if (!f.open(QIODevice::WriteOnly) || f.write(toJson()) < 0 || !f.commit()) {
        if (error)
            *error = DbError::file(
                QStringLiteral("无法保存报表模板文件“%1”：%2").arg(QDir::toNativeSeparators(path), f.errorString()));
        return false;
    }
    return true;
}

// The pointer leads into the bands list; adding, removing or sorting bands makes it invalid.
Band *Template::band(BandType t)
{
    for (Band &b : bands)
        if (b.type == t)
            return &b;
    return nullptr;
}

const Band *Template::band(BandType t) const
{
    for (const Band &b : bands)
        if (b.type == t)
            return &b;
    return nullptr;
}

Band &Template::ensureBand(BandType t)
{
    if (Band *b = band(t))
        return *b;
    Band b;
    b.type = t;
    bands << b;
    sortBands();
    // Looked up again because sorting may have moved the new band away from the end.
    return *band(t);
}

void Template::sortBands()
{
    std::stable_sort(bands.begin(), bands.end(), [](const Band &a, const Band &b) { return int(a.type) < int(b.type); });
}

// Names come in the order of first appearance, each once, with a band's own pipe ahead of those in
// its texts.
QStringList Template::pipes() const
{
    QStringList l;
    // Takes the name between the bracket and the dot: “[sales.je:0.00]” and “[SUM(sales.je)]” both
    // give “sales”, while “[Page]” has no dot and gives nothing.
    static const QRegularExpression ref(QStringLiteral("\\[(?:SUM\\()?([A-Za-z_][A-Za-z0-9_]*)\\."));
    for (const Band &b : bands) {
        if (!b.pipe.isEmpty() && !l.contains(b.pipe))
            l << b.pipe;
        for (const ReportObject &o : b.objects) {
            auto it = ref.globalMatch(o.text);
            while (it.hasNext()) {
                const QString p = it.next().captured(1);
                if (!l.contains(p))
                    l << p;
            }
        }
    }
    return l;
}

QString templateFileName(const QString &path)
{
    // Any suffix counts: “stock” becomes “stock.rmf”, but “stock.v2” stays as it is.
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".rmf") : path;
}

}
