/*
 * Keeps material pictures as JPEG bytes in table g_ycltpb and moves them between the database and
 * image files. fileToJpeg() prepares bytes in the form add() stores, data() reads them back by
 * iid, and writeFile() or writeImage() puts a picture on disk. The row methods work on m_db and
 * leave write failures in m_error; the file methods use no database and report through an optional
 * `error` text.
 */
#include "core/picturestore.h"
#include "core/dbaccess.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

PictureStore::PictureStore(QSqlDatabase db) : m_db(db) {}

QList<PictureStore::Row> PictureStore::list(const QString &clbh) const
{
    QList<Row> rows;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT iid, clbh, tpmc FROM g_ycltpb WHERE clbh = :clbh ORDER BY iid"));
    // add() stores the code trimmed, so it is trimmed here too, or " A1" would miss its own
    // pictures.
    q.bindValue(QStringLiteral(":clbh"), clbh.trimmed());
    if (q.exec())
        while (q.next())
            rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

QByteArray PictureStore::data(int iid) const
{
    // No such row and a failed query both give an empty array.
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT tp FROM g_ycltpb WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":iid"), iid);
    if (q.exec() && q.next())
        return q.value(0).toByteArray();
    return {};
}

int PictureStore::add(const QString &clbhTyped, const QString &clmcTyped, const QString &tpmcTyped,
                      const QByteArray &jpeg)
{
    // fitTexts() works through pointers, so it gets copies and the caller's texts stay as typed.
    QString clbh = clbhTyped, clmc = clmcTyped, tpmc = tpmcTyped;
    m_error = DbAccess::fitTexts(m_db, QStringLiteral("g_ycltpb"),
                                 {{QStringLiteral("clbh"), QStringLiteral("材料编号"), &clbh},
                                  {QStringLiteral("clmc"), QStringLiteral("材料名称"), &clmc},
                                  {QStringLiteral("tpmc"), QStringLiteral("图片名称"), &tpmc}});
    if (m_error.isError())
        return 0;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO g_ycltpb (clbh, clmc, tpmc, tp) VALUES (:clbh, :clmc, :tpmc, :tp)"));
    q.bindValue(QStringLiteral(":clbh"), clbh.trimmed());
    q.bindValue(QStringLiteral(":clmc"), clmc);
    q.bindValue(QStringLiteral(":tpmc"), tpmc);
    q.bindValue(QStringLiteral(":tp"), jpeg);
    if (!q.exec()) {
        m_error = DbAccess::writeFailed(m_db, q.lastError());
        return 0;
    }
    const QVariant id = q.lastInsertId();
    if (id.isValid())
        return id.toInt();
    QSqlQuery m(m_db);
    return m.exec(QStringLiteral("SELECT max(iid) FROM g_ycltpb")) && m.next() ? m.value(0).toInt() : 0;
}

bool PictureStore::rename(int iid, const QString &tpmcTyped)
{
    QString tpmc = tpmcTyped;
    m_error = DbAccess::fitTexts(m_db, QStringLiteral("g_ycltpb"),
                                 {{QStringLiteral("tpmc"), QStringLiteral("图片名称"), &tpmc}});
    if (m_error.isError())
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE g_ycltpb SET tpmc = :tpmc WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":tpmc"), tpmc);
    q.bindValue(QStringLiteral(":iid"), iid);
    // An iid that matches no row is not an error here: only a statement that fails returns false.
    if (!q.exec()) {
        m_error = DbAccess::writeFailed(m_db, q.lastError());
        return false;
    }
    return true;
}

bool PictureStore::remove(int iid)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM g_ycltpb WHERE iid = :iid"));
    q.bindValue(QStringLiteral(":iid"), iid);
    if (!q.exec()) {
        m_error = DbAccess::writeFailed(m_db, q.lastError());
        return false;
    }
    return true;
}

bool PictureStore::fileToJpeg(const QString &path, QByteArray *jpeg, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取图片文件：%1").arg(path);
        return false;
    }
    const QByteArray bytes = f.readAll();
    QBuffer buf;
    // setData() has no effect on an open buffer, so it has to come before open().
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    // Detected from the content, not the file name: a JPEG named photo.png is recognised and kept
    // byte for byte, without a second lossy compression.
    const QByteArray format = reader.format();
    if (format == "jpeg" || format == "jpg") {
        *jpeg = bytes;
        return true;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("不能转换为JPEG图片：%1").arg(path);
        return false;
    }
    // Encoded into a local array so that `jpeg` changes only on success.
    QByteArray out;
    QBuffer ob(&out);
    ob.open(QIODevice::WriteOnly);
    if (!image.save(&ob, "JPG")) {
        if (error)
            *error = QStringLiteral("不能转换为JPEG图片：%1").arg(path);
        return false;
    }
    *jpeg = out;
    return true;
}

bool PictureStore::writeFile(const QByteArray &jpeg, const QString &path, QString *error)
{
    // Lower-cased, so "A.JPG" takes the direct path as well; so does a name without a suffix.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix.isEmpty()) {
        // QSaveFile replaces the target only on commit(), so a failed or short write leaves an
        // existing file as it was.
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size() && f.commit())
            return true;
        if (error)
            *error = QStringLiteral("图片保存失败：%1").arg(f.errorString());
        return false;
    }
    // Any other suffix needs decoding and encoding anew; bytes that cannot be decoded give a null
    // image, which writeImage() refuses.
    return writeImage(QImage::fromData(jpeg), path, error);
}

bool PictureStore::writeImage(const QImage &image, const QString &path, QString *error)
{
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("没有可保存的图片");
        return false;
    }
    QImageWriter w(path);   // format from the extension
    if (w.write(image))
        return true;
    if (error)
        *error = QStringLiteral("图片保存失败：%1").arg(w.errorString());
    return false;
}
