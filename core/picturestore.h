#pragma once
#include "core/dberror.h"
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The material pictures of g_ycltpb: JPEG data linked to a material by its code.
class PictureStore
{
public:
    struct Row {
        int iid = 0;
        QString clbh;
        QString tpmc;
    };

    explicit PictureStore(QSqlDatabase db);

    // The pictures of one material code, in insertion (iid) order; no data. Codes are
    // compared and stored without surrounding blanks, so "M1 " finds the pictures of "M1".
    QList<Row> list(const QString &clbh) const;
    QByteArray data(int iid) const;
    // Appends one row; iid of the new row, 0 on failure.
    int add(const QString &clbh, const QString &clmc, const QString &tpmc, const QByteArray &jpeg);
    bool rename(int iid, const QString &tpmc);
    bool remove(int iid);
    // Why the last write failed, in our words; lastDbError() has the driver's text too.
    QString lastError() const { return m_error.message(); }
    DbError lastDbError() const { return m_error; }

    // A picture file as JPEG data: a JPEG file keeps its bytes, any other picture Qt can
    // read is compressed to JPEG. False with the reason when the file is no picture.
    static bool fileToJpeg(const QString &path, QByteArray *jpeg, QString *error);
    // Writes picture data to a file: stored bytes for .jpg/.jpeg, otherwise encoded to the
    // format the extension names. False with the reason on any failure.
    static bool writeFile(const QByteArray &jpeg, const QString &path, QString *error);
    static bool writeImage(const QImage &image, const QString &path, QString *error);

private:
    QSqlDatabase m_db;
    DbError m_error;
};
