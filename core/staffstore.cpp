/*
 * Describes the staff table jf_ygb and builds its list, its search and the distinct values of
 * single columns. The search is declared in listSource() and carried out by ListQuery::search(),
 * so a change to the searched columns there changes search() too.
 */
#include "core/staffstore.h"
#include "core/dbaccess.h"
#include <QSqlQuery>
#include <QVariant>

const TableDesc &StaffStore::table()
{
    using T = TableDesc::Type;
    static const TableDesc desc(QStringLiteral("jf_ygb"), {
        {QStringLiteral("ygxm"), T::Text, QStringLiteral("员工姓名")},
        {QStringLiteral("pyzjh"), T::Text, QStringLiteral("拼音助记符")},
        {QStringLiteral("gz"), T::Text, QStringLiteral("工种")},
        {QStringLiteral("cjmc"), T::Text, QStringLiteral("车间名称")},
        {QStringLiteral("lxdh"), T::Text, QStringLiteral("联系方式")},
        {QStringLiteral("bzsm"), T::Text, QStringLiteral("备注说明")},
    });
    return desc;
}

TListSource StaffStore::listSource()
{
    TListSource s;
    s.table = table().name();
    s.columns = QStringLiteral("iid, ygxm, pyzjh, gz, cjmc, lxdh, bzsm");
    // Both columns match from their start, so a typed text finds a name or a mnemonic beginning
    // with it.
    s.search = {{QStringLiteral("ygxm"), TMatch::StartsWith}, {QStringLiteral("pyzjh"), TMatch::StartsWith}};
    s.searchOrder = QStringLiteral("iid");
    return s;
}

TListStatement StaffStore::search(const QSqlDatabase &db, const QString &nameOrMnemonic, const QString &contact)
{
    // Stays empty without a contact, so the search is then not narrowed; otherwise lxdh must equal
    // the contact.
    QList<QPair<QString, QVariant>> equal;
    if (!contact.isEmpty())
        equal.append({QStringLiteral("lxdh"), contact});
    return ListQuery::search(db, listSource(), nameOrMnemonic, equal);
}

StaffStore::StaffStore(QSqlDatabase db) : RecordStore(db, table()) {}

// The column name is put into the statement as text, at all four places of %1, so it must come
// from the code and not from input. A failed read returns an empty list, just as a column without
// values does.
QStringList StaffStore::distinct(const QString &column) const
{
    QStringList out;
    QSqlQuery q(database());
    const bool ok = DbAccess::read(database(), q, [&column](QSqlQuery &q) {
        q.prepare(QStringLiteral("SELECT DISTINCT %1 FROM jf_ygb WHERE %1 IS NOT NULL AND %1 <> '' ORDER BY %1").arg(column));
    });
    if (ok)
        while (q.next())
            out << q.value(0).toString();
    return out;
}

QStringList StaffStore::trades() const { return distinct(QStringLiteral("gz")); }

QStringList StaffStore::workshops() const { return distinct(QStringLiteral("cjmc")); }
