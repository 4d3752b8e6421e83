/*
 * Builds the SELECTs that find member customers and deletes a member together with the records
 * under its number. The two list builders are static and only return SQL with bound values for
 * others to run; remove() does its own writing, inside one transaction on m_db, and reports a
 * failure through the inherited m_error.
 */
#include "core/membership/memberstore.h"
#include "core/data/dbaccess.h"
#include "core/data/sqldialect.h"
#include <QSqlQuery>
#include <QStringList>

const TableDesc &MemberStore::table()
{
    using T = TableDesc::Type;
    // Built on the first call and kept for the life of the program, so the reference stays valid.
    // csrq is described as text, which fits the text comparison in bornOn().
    static const TableDesc desc(Table, {
                                           {QStringLiteral("djh"), T::Text, QStringLiteral("客户单据号")},
                                           {QStringLiteral("khkh"), T::Text, QStringLiteral("客户卡号")},
                                           {QStringLiteral("khxm"), T::Text, QStringLiteral("客户名称")},
                                           {QStringLiteral("pyzjh"), T::Text, QStringLiteral("拼音助记符")},
                                           {QStringLiteral("khxb"), T::Text, QStringLiteral("性别")},
                                           {QStringLiteral("khdh"), T::Text, QStringLiteral("电话")},
                                           {QStringLiteral("khsj"), T::Text, QStringLiteral("手机")},
                                           {QStringLiteral("addr"), T::Text, QStringLiteral("地址")},
                                           {QStringLiteral("bz"), T::Text, QStringLiteral("备注")},
                                           {QStringLiteral("csrq"), T::Text, QStringLiteral("客户生日")},
                                           {QStringLiteral("sfzh"), T::Text, QStringLiteral("身份证号")},
                                           {QStringLiteral("ygxm"), T::Text, QStringLiteral("服务员工")},
                                           {QStringLiteral("zjfs"), T::Number},
                                           {QStringLiteral("zxhje"), T::Number},
                                           {QStringLiteral("zcbje"), T::Number},
                                           {QStringLiteral("zylje"), T::Number},
                                           {QStringLiteral("xhrq"), T::DateTime},
                                           {QStringLiteral("djrq"), T::DateTime},
                                       });
    return desc;
}

MemberStore::MemberStore(QSqlDatabase db) : m_db(db) {}

TListStatement MemberStore::search(const QSqlDatabase &db, const QString &nameText, const QString &phoneText, bool withCard)
{
    const QString like = SqlDialect::likeOperator(db);
    TListStatement st;
    QStringList name{QStringLiteral("khxm %1 :t1").arg(like), QStringLiteral("pyzjh %1 :t2").arg(like)};
    // An empty nameText binds "%" and so asks only for a name, mnemonic or card number that is not
    // NULL.
    st.values.insert(QStringLiteral(":t1"), nameText + QLatin1Char('%'));
    st.values.insert(QStringLiteral(":t2"), nameText + QLatin1Char('%'));
    if (withCard) {
        name << QStringLiteral("khkh %1 :t3").arg(like);
        st.values.insert(QStringLiteral(":t3"), nameText + QLatin1Char('%'));
    }
    // The brackets matter once the telephone part follows: AND binds tighter than OR, so without
    // them the telephone would narrow only the last alternative.
    st.sql = QStringLiteral("SELECT %1 FROM %2 WHERE (%3)").arg(ListColumns, Table, name.join(QStringLiteral(" OR ")));
    if (!phoneText.isEmpty()) {
        st.sql += QStringLiteral(" AND (khdh %1 :p1 OR khsj %1 :p2)").arg(like);
        st.values.insert(QStringLiteral(":p1"), phoneText + QLatin1Char('%'));
        st.values.insert(QStringLiteral(":p2"), phoneText + QLatin1Char('%'));
    }
    st.sql += QStringLiteral(" ORDER BY iid");
    return st;
}

TListStatement MemberStore::bornOn(const QString &monthDay)
{
    // Plain equality on the stored text, so "8-20" does not find "08-20".
    return {QStringLiteral("SELECT %1 FROM %2 WHERE csrq = :csrq ORDER BY iid").arg(ListColumns, Table),
            {{QStringLiteral(":csrq"), monthDay}}};
}

bool MemberStore::remove(int iid, const QString &djh)
{
    DbError begun;
    if (!SqlDialect::beginWrite(m_db, &begun)) {
        m_error = begun;
        return false;
    }
    // an empty number would match every other record left without one
    bool ok = true;
    if (!djh.isEmpty()) {
        // The member table is in the list as well, so each of its rows with this number goes. The
        // first failure ends the loop and keeps ok false.
        for (const char *table : {"jf_khzlb", "jf_dhmxb", "jf_xhgmb"}) {
            ok = run(m_db, QStringLiteral("DELETE FROM %1 WHERE djh = :djh").arg(QLatin1String(table)),
                     {{QStringLiteral(":djh"), djh}});
            if (!ok)
                break;
        }
    }
    // Takes the row of a member without a number; for the others the loop has normally removed it
    // already and this matches nothing.
    ok = ok && run(m_db, QStringLiteral("DELETE FROM jf_khzlb WHERE iid = :iid"), {{QStringLiteral(":iid"), iid}});
    if (!ok) {
        m_db.rollback();
        return false;
    }
    // Forgets the error of an earlier call, so that from here only a failure to finish the
    // transaction can be reported.
    m_error = DbError();
    return SqlDialect::finishTransaction(m_db, true, &m_error);
}
