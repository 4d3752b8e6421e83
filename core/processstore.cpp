/*
 * Describes the table g_jgdjb column by column and hands that description, with the connection, to
 * the RecordStore base, which the constructor relies on entirely. The two list methods add reads
 * of their own: each passes a fixed SELECT to one helper, which runs it on the base's connection
 * and returns the first column.
 */
#include "core/processstore.h"
#include <QSqlQuery>
#include <QVariant>

namespace {
// A query that fails gives the same empty list as a query without rows, so a caller cannot tell
// the two apart here.
QStringList distinct(const QSqlDatabase &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(sql))
        while (q.next())
            out << q.value(0).toString();
    return out;
}
}

const TableDesc &ProcessStore::table()
{
    using T = TableDesc::Type;
    // Built once, on the first call, and kept until the program ends, so the reference returned
    // stays valid for each store.
    static const TableDesc desc(QStringLiteral("g_jgdjb"), {
        {QStringLiteral("gxmc"), T::Text},    {QStringLiteral("pyzjh"), T::Text},
        {QStringLiteral("dj1"), T::Number},   {QStringLiteral("dj2"), T::Number},
        {QStringLiteral("dw"), T::Text},      {QStringLiteral("sfzl"), T::Bool},
        {QStringLiteral("sfrcl"), T::Bool},   {QStringLiteral("sfbmcl"), T::Bool},
        {QStringLiteral("sfag"), T::Bool},    {QStringLiteral("dldj"), T::Number},
        {QStringLiteral("jxdj"), T::Number},  {QStringLiteral("jgfs"), T::Text},
        {QStringLiteral("bzsm"), T::Text},    {QStringLiteral("drq"), T::DateTime},
        {QStringLiteral("mclb"), T::Text},    {QStringLiteral("jiid"), T::Integer},
        {QStringLiteral("fid"), T::Integer},  {QStringLiteral("fid2"), T::Integer},
        {QStringLiteral("fid3"), T::Integer}, {QStringLiteral("fid4"), T::Integer},
        {QStringLiteral("fid5"), T::Integer}, {QStringLiteral("fid6"), T::Integer},
        {QStringLiteral("fid7"), T::Integer}, {QStringLiteral("fid8"), T::Integer},
        {QStringLiteral("sfxz"), T::Bool},
    });
    return desc;
}

ProcessStore::ProcessStore(QSqlDatabase db) : RecordStore(db, table()) {}

QStringList ProcessStore::names() const
{
    return distinct(database(), QStringLiteral("SELECT DISTINCT gxmc FROM g_jgdjb ORDER BY gxmc"));
}

QStringList ProcessStore::units() const
{
    // Rows without a unit are left out here, while names() has no such filter and passes an empty
    // name on as an empty entry.
    return distinct(database(), QStringLiteral("SELECT DISTINCT dw FROM g_jgdjb WHERE dw IS NOT NULL AND dw <> '' ORDER BY dw"));
}
