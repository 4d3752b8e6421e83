/*
 * Describes the material price table, lists its units and adds a chosen picture to the save of a
 * material. The picture is handed over at construction and waits in the store until RecordStore
 * calls writeExtras() from insert() or update(). It goes through PictureStore on the same
 * connection, so it belongs to the transaction that writes the material row.
 */
#include "core/reference/materialstore.h"
#include "core/files/picturestore.h"
#include "core/lists/categoryfiling.h"
#include <QSqlQuery>
#include <QVariant>

const TableDesc &MaterialStore::table()
{
    using T = TableDesc::Type;
    // Kept for the whole run, since the base class holds a reference to it.
    static const TableDesc desc(QStringLiteral("g_ycljgb"),
                                TCategoryFiling::tableColumns(
                                    {
                                        {QStringLiteral("clbh"), T::Text, QStringLiteral("材料编号")},
                                        {QStringLiteral("zdclbh"), T::Text, QStringLiteral("自动生成编号")},
                                        {QStringLiteral("clmcgg"), T::Text, QStringLiteral("材料名称"), 200},
                                        {QStringLiteral("xhgg"), T::Text, QStringLiteral("规格"), 120},
                                        {QStringLiteral("pyzjh"), T::Text, QStringLiteral("拼音助记符")},
                                        {QStringLiteral("dj1"), T::Number, QStringLiteral("厂外单价")},
                                        {QStringLiteral("dj2"), T::Number, QStringLiteral("厂内单价")},
                                        {QStringLiteral("tldj"), T::Number, QStringLiteral("退废料单价")},
                                        {QStringLiteral("clbz"), T::Number, QStringLiteral("材料比重")},
                                        {QStringLiteral("xcmmzl"), T::Number},
                                        {QStringLiteral("jffs"), T::Text, QStringLiteral("材料金额计算方式")},
                                        {QStringLiteral("dw"), T::Text, QStringLiteral("单位")},
                                        {QStringLiteral("bzsm"), T::Text, QStringLiteral("备注说明"), 160},
                                        {QStringLiteral("drq"), T::DateTime},
                                        {QStringLiteral("cllb"), T::Text, QStringLiteral("类别名称")},
                                    },
                                    {{QStringLiteral("sfxz"), T::Bool}}));
    return desc;
}

// The picture stays with the store: a second insert() or update() on the same object passes it to
// PictureStore again.
MaterialStore::MaterialStore(QSqlDatabase db, const Picture &picture) : RecordStore(db, table()), m_picture(picture) {}

QStringList MaterialStore::units() const
{
    // Stays empty when the query fails, so a caller can't tell that from a table without units by
    // the list alone.
    QStringList out;
    QSqlQuery q(database());
    if (run(database(), q, QStringLiteral("SELECT DISTINCT dw FROM g_ycljgb WHERE dw IS NOT NULL AND dw <> '' ORDER BY dw")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

bool MaterialStore::writeExtras()
{
    // Without a picture there is nothing to add, and true lets the save go on to the material row.
    if (m_picture.jpeg.isEmpty())
        return true;
    PictureStore pictures(database());
    // add() answers 0 on failure. The cause is then copied into this store, because the caller
    // asks the material store for the error and not the local PictureStore.
    if (pictures.add(m_picture.clbh, m_picture.clmc, m_picture.tpmc, m_picture.jpeg) == 0) {
        fail(pictures.lastDbError());
        return false;
    }
    return true;
}
