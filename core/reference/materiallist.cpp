/*
 * Gives the list windows their query source for materials and sets the pricing method of the whole
 * table in one statement.
 */
#include "core/reference/materiallist.h"
#include <QSqlQuery>

TListSource MaterialList::source()
{
    TListSource s;
    s.table = QStringLiteral("g_ycljgb");
    s.search = {{QStringLiteral("clmcgg")}, {QStringLiteral("pyzjh")}, {QStringLiteral("xhgg")}};
    s.searchOrder = QStringLiteral("clmcgg");
    s.captionCopy = QStringLiteral("cllb");
    return s;
}

DbError MaterialList::setAllByWeight(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    const bool ok = q.prepare(QStringLiteral("UPDATE g_ycljgb SET jffs = :jffs"));
    q.bindValue(QStringLiteral(":jffs"), QStringLiteral("重量"));
    // When prepare() fails, exec() is not reached and lastError() still holds the cause from
    // prepare().
    return ok && q.exec() ? DbError() : DbError(q.lastError());
}
