/*
 * Describes the staff table jf_ygb for RecordStore and builds the reads over it: the list, its
 * search and the values offered for choice. search() takes table, columns and order from
 * listSource(), so list and search yield the same columns in the same order. The direct reads
 * clear m_error first, so that an empty result can be told from a failed one by the error left
 * behind.
 */
#include "core/reference/staffstore.h"
#include "core/data/dbaccess.h"
#include "core/data/sqldialect.h"
#include <QSqlQuery>
#include <QVariant>

const TableDesc &StaffStore::table()
{
    using T = TableDesc::Type;
    static const TableDesc desc(QStringLiteral("jf_ygb"),
                                {
                                    {QStringLiteral("ygxm"), T::Text, QStringLiteral("员工姓名"), 100},
                                    {QStringLiteral("pyzjh"), T::Text, QStringLiteral("拼音助记符"), 80},
                                    {QStringLiteral("gz"), T::Text, QStringLiteral("工种"), 100},
                                    {QStringLiteral("cjmc"), T::Text, QStringLiteral("车间名称"), 120},
                                    {QStringLiteral("lxdh"), T::Text, QStringLiteral("联系方式"), 120},
                                    {QStringLiteral("bzsm"), T::Text, QStringLiteral("备注说明"), 200},
                                });
    return desc;
}

TListSource StaffStore::listSource()
{
    TListSource s;
    s.table = table().name();
    s.columns = QStringLiteral("iid, ygxm, pyzjh, gz, cjmc, lxdh, bzsm");
    s.searchOrder = QStringLiteral("iid");
    return s;
}

TListStatement StaffStore::search(const QSqlDatabase &db, const QString &nameOrMnemonic, const QString &contact)
{
    const QString like = SqlDialect::likeOperator(db);
    TListStatement st;
    // The brackets matter: AND binds tighter than OR, so without them the contact would narrow
    // only the mnemonic matches.
    QString where = QStringLiteral("(ygxm %1 :ygxm OR pyzjh %1 :pyzjh)").arg(like);
    // The text is bound, not put into the SQL; "wa" becomes the pattern "wa%", and an empty text
    // becomes "%".
    st.values.insert(QStringLiteral(":ygxm"), nameOrMnemonic + QLatin1Char('%'));
    st.values.insert(QStringLiteral(":pyzjh"), nameOrMnemonic + QLatin1Char('%'));
    if (!contact.isEmpty()) {
        where += QStringLiteral(" AND lxdh = :lxdh");
        st.values.insert(QStringLiteral(":lxdh"), contact);
    }
    const TListSource s = listSource();
    st.sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4").arg(s.columns, s.table, where, s.searchOrder);
    return st;
}

StaffStore::StaffStore(QSqlDatabase db) : RecordStore(db, table()) {}

// The name goes into the SQL as it is, so it must be a column name fixed in the code, as trades()
// and workshops() pass. NULL and empty values are left out.
QStringList StaffStore::distinct(const QString &column) const
{
    QStringList out;
    QSqlQuery q(database());
    m_error = {};
    const bool ok =
        read(database(), q,
             QStringLiteral("SELECT DISTINCT %1 FROM jf_ygb WHERE %1 IS NOT NULL AND %1 <> '' ORDER BY %1").arg(column));
    if (ok)
        while (q.next())
            out << q.value(0).toString();
    return out;
}

QStringList StaffStore::trades() const { return distinct(QStringLiteral("gz")); }

QStringList StaffStore::workshops() const { return distinct(QStringLiteral("cjmc")); }

QStringList StaffStore::names()
{
    QStringList out;
    QSqlQuery q(database());
    // The rows are walked once from first to last, so the driver need not keep them for going
    // back. Equal names are not merged.
    q.setForwardOnly(true);
    m_error = {};
    if (read(database(), q, QStringLiteral("SELECT ygxm FROM jf_ygb ORDER BY iid")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}
