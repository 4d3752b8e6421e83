/*
 * Describes the process price table and reads names and units from it for the editor's choices.
 * names() and units() share distinct(), while namesStartingWith() builds its own statement so that
 * it can narrow the search by index on SQLite. These readers clear the stored error first, so an
 * error found afterwards belongs to the latest read.
 */
#include "core/reference/processstore.h"
#include "core/lists/categoryfiling.h"
#include "core/data/sqldialect.h"
#include <QSqlQuery>
#include <QVariant>

const TableDesc &ProcessStore::table()
{
    using T = TableDesc::Type;
    static const QList<TableDesc::Column> own{
        {QStringLiteral("gxmc"), T::Text},   {QStringLiteral("pyzjh"), T::Text},   {QStringLiteral("dj1"), T::Number},
        {QStringLiteral("dj2"), T::Number},  {QStringLiteral("dw"), T::Text},      {QStringLiteral("sfzl"), T::Bool},
        {QStringLiteral("sfrcl"), T::Bool},  {QStringLiteral("sfbmcl"), T::Bool},  {QStringLiteral("sfag"), T::Bool},
        {QStringLiteral("dldj"), T::Number}, {QStringLiteral("jxdj"), T::Number},  {QStringLiteral("jgfs"), T::Text},
        {QStringLiteral("bzsm"), T::Text},   {QStringLiteral("drq"), T::DateTime}, {QStringLiteral("mclb"), T::Text},
    };
    static const TableDesc desc(QStringLiteral("g_jgdjb"),
                                TCategoryFiling::tableColumns(own, {{QStringLiteral("sfxz"), T::Bool}}));
    return desc;
}

ProcessStore::ProcessStore(QSqlDatabase db) : RecordStore(db, table()) {}

// Returns the first column of each row; the statement itself has to take care of distinct values
// and order.
QStringList ProcessStore::distinct(const QString &sql) const
{
    QStringList out;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    m_error = {};
    if (read(database(), q, sql))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

QStringList ProcessStore::names() const
{
    return distinct(QStringLiteral("SELECT DISTINCT gxmc FROM g_jgdjb ORDER BY gxmc"));
}

QStringList ProcessStore::namesStartingWith(const QString &typed, int limit) const
{
    const QSqlDatabase db = database();
    QString where =
        QStringLiteral("gxmc %1 :p%2").arg(SqlDialect::likeOperator(db), QLatin1String(SqlDialect::LikeEscape));
    QSqlQuery q(db);
    QVariantMap values{{QStringLiteral(":p"), SqlDialect::startsWithPattern(typed)}, {QStringLiteral(":n"), limit}};
    // Two UTF-16 units are enough for one whole code point, even a surrogate pair; only the first
    // code point is used below. Empty input gives an empty list and no range.
    const QList<uint> first = typed.left(2).toUcs4();
    if (!SqlDialect::isPostgres(db) && !first.isEmpty() && first[0] < 0x10FFFF) {
        // SQLite orders by code point: the names whose first character is the typed one (in
        // either case, as LIKE takes an ASCII letter) are a range or two of the name's index
        const char32_t c = first[0];
        QList<char32_t> starts{c};
        // Flipping bit 0x20 changes the case of an ASCII letter: 'a' (0x61) becomes 'A' (0x41).
        // Other characters get a single range.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            starts << (c ^ 0x20);
        QStringList ranges;
        for (int i = 0; i < starts.size(); ++i) {
            char32_t next = starts[i] + 1;
            // Surrogates are not characters and can't be encoded alone, so the upper bound after
            // U+D7FF is U+E000.
            if (next >= 0xD800 && next <= 0xDFFF)
                next = 0xE000;
            const QString from = QStringLiteral(":f%1").arg(i), to = QStringLiteral(":t%1").arg(i);
            values.insert(from, QString::fromUcs4(&starts[i], 1));
            values.insert(to, QString::fromUcs4(&next, 1));
            // Typing "ab" gives the ranges from "a" up to "b" and from "A" up to "B", upper ends
            // left out. They narrow by the first character alone; the LIKE condition still decides
            // on the rest, so both are needed.
            ranges << QStringLiteral("(gxmc >= %1 AND gxmc < %2)").arg(from, to);
        }
        where += QStringLiteral(" AND (%1)").arg(ranges.join(QStringLiteral(" OR ")));
    }
    q.setForwardOnly(true);
    m_error = {};
    QStringList out;
    if (read(db, q, QStringLiteral("SELECT gxmc FROM g_jgdjb WHERE %1 ORDER BY gxmc LIMIT :n").arg(where), values))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

QStringList ProcessStore::units() const
{
    return distinct(QStringLiteral("SELECT DISTINCT dw FROM g_jgdjb WHERE dw IS NOT NULL AND dw <> '' ORDER BY dw"));
}
