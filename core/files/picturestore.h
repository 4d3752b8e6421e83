#pragma once
#include "core/data/recordstore.h"
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// The material pictures of g_ycltpb: JPEG data linked to a material by its code.
class PictureStore : public RecordStore
{
public:
    struct Row {
        int iid = 0;
        QString clbh;
        QString tpmc;
    };

    static const TableDesc &table();

    explicit PictureStore(QSqlDatabase db);

    // The pictures of one material code, in insertion (iid) order; no data. Codes are
    // compared and stored without surrounding blanks, so "M1 " finds the pictures of "M1".
    QList<Row> list(const QString &clbh) const;
    QByteArray data(int iid) const;
    // Appends one row; iid of the new row, 0 on failure.
    int add(const QString &clbh, const QString &clmc, const QString &tpmc, const QByteArray &jpeg);
    bool rename(int iid, const QString &tpmc);

    // A picture file as JPEG data: a JPEG file keeps its bytes, any other picture Qt can
    // read is compressed to JPEG. False with the reason when the file is no picture.
    static bool fileToJpeg(const QString &path, QByteArray *jpeg, DbError *error);
    // Writes picture data to a file: stored bytes for .jpg/.jpeg, otherwise encoded to the
    // format the extension names. False with the reason on any failure.
    static bool writeFile(const QByteArray &jpeg, const QString &path, DbError *error);
    static bool writeImage(const QImage &image, const QString &path, DbError *error);
};
