/*
 * Keeps the values of the pick boxes in x_fzb, where a value should stand once under its flag.
 * values reads one list, and save replaces a pair of flag and value inside one write transaction.
 * present serves save alone, to settle a duplicate reported by the database.
 */
#include "core/system/valueliststore.h"
#include "core/data/dbaccess.h"
#include "core/data/sqldialect.h"
#include <QSqlQuery>
#include <QVariant>

// The description is a static local, so the reference passed to the RecordStore constructor stays
// valid for the life of the program.
const TableDesc &ValueListStore::table()
{
    using T = TableDesc::Type;
    static const TableDesc desc(QStringLiteral("x_fzb"), {
                                                             {QStringLiteral("bz"), T::Text, QStringLiteral("标志")},
                                                             {QStringLiteral("nr"), T::Text, QStringLiteral("内容")},
                                                         });
    return desc;
}

QString ValueListStore::listStatement()
{
    return table().selectSql({QStringLiteral("bz"), QStringLiteral("nr"), QStringLiteral("iid")}, {},
                             QStringLiteral("bz, nr"));
}

ValueListStore::ValueListStore(QSqlDatabase db) : RecordStore(db, table()) {}

QStringList ValueListStore::values(const QString &bz) const
{
    QStringList out;
    QSqlQuery q(database());
    if (DbStatement::read(database(), q,
                          QStringLiteral("SELECT DISTINCT nr FROM x_fzb WHERE bz = :bz AND nr IS NOT NULL ORDER BY nr"),
                          {{QStringLiteral(":bz"), bz}}))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

bool ValueListStore::present(const QString &bz, const QString &nr) const
{
    QSqlQuery q(database());
    return run(database(), q, QStringLiteral("SELECT 1 FROM x_fzb WHERE bz = :bz AND nr = :nr"),
               {{QStringLiteral(":bz"), bz}, {QStringLiteral(":nr"), nr}})
           && q.next();
}

bool ValueListStore::save(const QString &flag, const QString &value)
{
    // Both texts are cleaned and trimmed before use, so delete and insert see the same pair:
    // saving " ok " replaces a stored "ok".
    const QString bz = DbAccess::clean(flag).trimmed();
    const QString nr = DbAccess::clean(value).trimmed();
    QSqlDatabase db = database();
    DbError begin;
    if (!SqlDialect::beginWrite(db, &begin)) {
        fail(begin);
        return false;
    }
    bool ok = run(db, QStringLiteral("DELETE FROM x_fzb WHERE bz = :bz AND nr = :nr"),
                  {{QStringLiteral(":bz"), bz}, {QStringLiteral(":nr"), nr}});
    // insertRow reports failure as 0.
    if (ok)
        ok = insertRow({{QStringLiteral("bz"), bz}, {QStringLiteral("nr"), nr}}) != 0;
    // The error is copied out because present runs another query before the outcome is settled;
    // fail puts this copy back if the save really failed.
    DbError error = lastDbError();
    if (SqlDialect::finishTransaction(db, ok, &error))
        return true;
    // another desk saved the same value meanwhile: it stands in its list once
    if (error.kind() == DbError::Kind::Duplicate && present(bz, nr))
        return true;
    fail(error);
    return false;
}
