#include "core/materialstore.h"
#include "core/picturestore.h"
#include <QSqlQuery>
#include <QVariant>

const TableDesc &MaterialStore::table()
{
    using T = TableDesc::Type;
    static const TableDesc desc(QStringLiteral("g_ycljgb"), {
        {QStringLiteral("clbh"), T::Text},     {QStringLiteral("zdclbh"), T::Text},
        {QStringLiteral("clmcgg"), T::Text},   {QStringLiteral("xhgg"), T::Text},
        {QStringLiteral("pyzjh"), T::Text},    {QStringLiteral("dj1"), T::Number},
        {QStringLiteral("dj2"), T::Number},    {QStringLiteral("tldj"), T::Number},
        {QStringLiteral("clbz"), T::Number},   {QStringLiteral("xcmmzl"), T::Number},
        {QStringLiteral("jffs"), T::Text},     {QStringLiteral("dw"), T::Text},
        {QStringLiteral("bzsm"), T::Text},     {QStringLiteral("drq"), T::DateTime},
        {QStringLiteral("cllb"), T::Text},     {QStringLiteral("jiid"), T::Integer},
        {QStringLiteral("fid"), T::Integer},   {QStringLiteral("fid2"), T::Integer},
        {QStringLiteral("fid3"), T::Integer},  {QStringLiteral("fid4"), T::Integer},
        {QStringLiteral("fid5"), T::Integer},  {QStringLiteral("fid6"), T::Integer},
        {QStringLiteral("fid7"), T::Integer},  {QStringLiteral("fid8"), T::Integer},
        {QStringLiteral("sfxz"), T::Bool},
    });
    return desc;
}

MaterialStore::MaterialStore(QSqlDatabase db, const Picture &picture)
    : RecordStore(db, table()), m_picture(picture)
{
}

QStringList MaterialStore::units() const
{
    QStringList out;
    QSqlQuery q(database());
    if (q.exec(QStringLiteral("SELECT DISTINCT dw FROM g_ycljgb WHERE dw IS NOT NULL AND dw <> '' ORDER BY dw")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

bool MaterialStore::writeExtras()
{
    if (m_picture.jpeg.isEmpty())
        return true;
    PictureStore pictures(database());
    if (pictures.add(m_picture.clbh, m_picture.clmc, m_picture.tpmc, m_picture.jpeg) == 0) {
        fail(pictures.lastError(), pictures.sqlError());
        return false;
    }
    return true;
}
