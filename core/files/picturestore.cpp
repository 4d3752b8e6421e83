/*
 * Keeps material pictures as rows of one table and carries picture data between files and JPEG
 * bytes. One static table description supplies the SQL of the reads, while insertRow and updateRow
 * of RecordStore do the writes. fileToJpeg turns a picture file into bytes fit for add, and data
 * gives them back for writeFile. The file functions are static and need no database; they report a
 * failure through an optional DbError.
 */
#include "core/files/picturestore.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

const TableDesc &PictureStore::table()
{
    using T = TableDesc::Type;
    static const TableDesc desc(QStringLiteral("g_ycltpb"),
                                {
                                    {QStringLiteral("clbh"), T::Text, QStringLiteral("材料编号")},
                                    {QStringLiteral("clmc"), T::Text, QStringLiteral("材料名称")},
                                    {QStringLiteral("tpmc"), T::Text, QStringLiteral("图片名称")},
                                    {QStringLiteral("tp"), T::Bytes},
                                });
    return desc;
}

PictureStore::PictureStore(QSqlDatabase db) : RecordStore(db, table()) {}

QList<PictureStore::Row> PictureStore::list(const QString &clbh) const
{
    // A failed query gives the same empty list as a material without pictures. The tp column is
    // not selected, so a long list does not load the picture data; data fetches that for one row.
    QList<Row> rows;
    QSqlQuery q(database());
    if (run(database(), q,
            table().selectSql({QStringLiteral("iid"), QStringLiteral("clbh"), QStringLiteral("tpmc")},
                              QStringLiteral("clbh = :clbh"), QStringLiteral("iid")),
            table().params(database(), {{QStringLiteral("clbh"), clbh.trimmed()}})))
        while (q.next())
            rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

QByteArray PictureStore::data(int iid) const
{
    // Empty bytes stand alike for a missing row, a failed query and a row whose picture is empty.
    QSqlQuery q(database());
    if (run(database(), q, table().selectSql({QStringLiteral("tp")}, QStringLiteral("iid = :iid")),
            {{QStringLiteral(":iid"), iid}})
        && q.next())
        return q.value(0).toByteArray();
    return {};
}

int PictureStore::add(const QString &clbh, const QString &clmc, const QString &tpmc, const QByteArray &jpeg)
{
    return insertRow({{QStringLiteral("clbh"), clbh.trimmed()},
                      {QStringLiteral("clmc"), clmc},
                      {QStringLiteral("tpmc"), tpmc},
                      {QStringLiteral("tp"), jpeg}});
}

bool PictureStore::rename(int iid, const QString &tpmc) { return updateRow(iid, {{QStringLiteral("tpmc"), tpmc}}); }

bool PictureStore::fileToJpeg(const QString &path, QByteArray *jpeg, DbError *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = DbError::file(QStringLiteral("无法读取图片文件：%1").arg(path));
        return false;
    }
    const QByteArray bytes = f.readAll();
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    // The format is read from the content, not from the file's extension. Passing JPEG bytes on
    // unchanged spares them a second lossy compression.
    const QByteArray format = reader.format();
    if (format == "jpeg" || format == "jpg") {
        *jpeg = bytes;
        return true;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = DbError::file(QStringLiteral("不能转换为JPEG图片：%1").arg(path));
        return false;
    }
    QByteArray out;
    QBuffer ob(&out);
    ob.open(QIODevice::WriteOnly);
    if (!image.save(&ob, "JPG")) {
        if (error)
            *error = DbError::file(QStringLiteral("不能转换为JPEG图片：%1").arg(path));
        return false;
    }
    *jpeg = out;
    return true;
}

bool PictureStore::writeFile(const QByteArray &jpeg, const QString &path, DbError *error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix.isEmpty()) {
        // QSaveFile writes to a temporary file that commit renames into place, so a failed save
        // leaves a file already at that path as it was. A path without an extension gets the
        // stored bytes too.
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size() && f.commit())
            return true;
        if (error)
            *error = DbError::file(QStringLiteral("图片保存失败：%1").arg(f.errorString()));
        return false;
    }
    // Bytes that do not decode give a null image, which writeImage turns into its own error.
    return writeImage(QImage::fromData(jpeg), path, error);
}

bool PictureStore::writeImage(const QImage &image, const QString &path, DbError *error)
{
    if (image.isNull()) {
        if (error)
            *error = DbError::file(QStringLiteral("没有可保存的图片"));
        return false;
    }
    QImageWriter w(path);   // format from the extension
    if (w.write(image))
        return true;
    if (error)
        *error = DbError::file(QStringLiteral("图片保存失败：%1").arg(w.errorString()));
    return false;
}
