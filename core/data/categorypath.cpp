/*
 * Builds the SQL text that turns a record's filing columns into one path, with the columns
 * reversed so that the topmost ancestor comes first.
 */
#include "core/data/categorypath.h"
#include "core/data/sqldialect.h"
#include <algorithm>

QStringList CategoryFilingColumns()
{
    return {QStringLiteral("jiid"), QStringLiteral("fid"),  QStringLiteral("fid2"),
            QStringLiteral("fid3"), QStringLiteral("fid4"), QStringLiteral("fid5"),
            QStringLiteral("fid6"), QStringLiteral("fid7"), QStringLiteral("fid8")};
}

QString CategoryPathExpr(const QSqlDatabase &db, const QString &alias)
{
    QStringList cols = CategoryFilingColumns();
    std::reverse(cols.begin(), cols.end());   // fid8 … fid, jiid
    QString e = QStringLiteral("'/'");
    // A column that is 0 or NULL adds nothing: fid2 = 1, fid = 3, jiid = 7 give "/1/3/7/".
    for (const QString &c : cols)
        e += QStringLiteral(" || CASE WHEN %1%2 > 0 THEN CAST(%1%2 AS TEXT) || '/' ELSE '' END").arg(alias, c);
    // ranges of this text compare byte by byte, whatever the database's collation
    return SqlDialect::isPostgres(db) ? QStringLiteral("((%1) COLLATE \"C\")").arg(e) : QStringLiteral("(%1)").arg(e);
}
