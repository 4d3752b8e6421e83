#pragma once
#include "core/data/dberror.h"
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

// A report template: page, ordered bands, and the objects on each band. Stored as JSON
// under a format name and version, so that any other file is recognised and refused.
// All lengths are millimetres; object positions are relative to their band's top-left
// corner inside the page margins.
namespace Report {

inline const QString FormatName = QStringLiteral("qm-report-template");
inline const int FormatVersion = 1;
inline const QString DefaultFont = QStringLiteral("WenQuanYi Micro Hei");

enum class BandType { Title, PageHeader, ColumnHeader, MasterHeader, Detail, MasterFooter, Summary, PageFooter };
QString bandTypeName(BandType t);      // the name stored in the file
QString bandTypeCaption(BandType t);   // what the designer shows
bool bandTypeFromName(const QString &name, BandType *t);
QList<BandType> allBandTypes();   // in print order

enum class ObjectKind { Text, Line, Rect, Picture };
QString objectKindName(ObjectKind k);
bool objectKindFromName(const QString &name, ObjectKind *k);

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    double x = 0, y = 0, w = 30, h = 5;
    // text: fixed text mixed with [pipe.field], [Page], [Pages], [Date], [Line],
    // [SUM(pipe.field)]; a reference may carry its own format after a colon: [pipe.je:0.00]
    QString text;
    QString format;   // numbers "0.00", "#,##0.00"; dates "yyyy-MM-dd"
    QString fontFamily = DefaultFont;
    double fontSize = 9;   // points
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool frame = false;
    bool wrap = false;
    bool stretch = false;     // memo: the band grows so the whole text prints
    double lineWidth = 0.2;   // line, rectangle and frame pen, mm
    QString picture;          // picture file, relative to the template

    QJsonObject toJson() const;
    static ReportObject fromJson(const QJsonObject &o);
};

struct Band {
    BandType type = BandType::Detail;
    double height = 6;
    QString pipe;           // data bands: master header, detail
    bool newPage = false;   // master header: every record on a new page
    QList<ReportObject> objects;

    QJsonObject toJson() const;
    static Band fromJson(const QJsonObject &o, DbError *error);
};

struct PageSetup {
    double width = 210, height = 297;   // as printed (portrait or landscape)
    bool landscape = false;
    double left = 15, top = 12, right = 15, bottom = 12;
    double contentWidth() const { return width - left - right; }
};

class Template
{
public:
    PageSetup page;
    QList<Band> bands;   // kept in print order

    // Loads the file; false with a message that names the file when it is missing, not
    // readable, or not a template of this format.
    bool load(const QString &path, DbError *error);
    bool save(const QString &path, DbError *error) const;
    QByteArray toJson() const;
    bool fromJson(const QByteArray &data, DbError *error);

    Band *band(BandType t);
    const Band *band(BandType t) const;
    Band &ensureBand(BandType t);   // adds it at its place in print order
    QStringList pipes() const;      // every pipe the template names
    void sortBands();
};

// The template file name as the prints pass it: ".rmf" added to a name without suffix.
QString templateFileName(const QString &path);

}
