/*
 * Turns grants into rows of yhqxb, copying each function's name and caption from the lists fcd and
 * scd. grantMain, grantSub and grantAll first collect the functions, then hand them to grant,
 * which writes them in one transaction. The lists are read through readFunctions, which returns an
 * empty list on failure as well as for no rows. A method that must tell these apart clears m_error
 * before the read and tests it afterwards.
 */
#include "core/data/sqldialect.h"
#include "core/system/rightsadmin.h"
#include <QSqlQuery>
#include <QVariant>

RightsAdmin::RightsAdmin(QSqlDatabase db) : m_db(db) {}

// The select returns the name first and the code second, so the code is column 1 here, while
// operatorName takes column 0 of the same pair.
QStringList RightsAdmin::operatorCodes() const
{
    QStringList out;
    QSqlQuery q(m_db);
    if (run(m_db, q, QStringLiteral("select loginuser,dm from userk order by dm")))
        while (q.next())
            out << q.value(1).toString();
    return out;
}

QString RightsAdmin::operatorName(const QString &code) const
{
    QSqlQuery q(m_db);
    if (run(m_db, q, QStringLiteral("select loginuser,dm from userk where dm=:tj"), {{QStringLiteral(":tj"), code}})
        && q.next())
        return q.value(0).toString();
    return {};
}

// The statement must select the name first and the caption second, since the columns are taken by
// position. Forward-only has to be set before the query runs; it spares the driver from caching
// rows that are read once.
QList<RightsAdmin::Function> RightsAdmin::readFunctions(const QString &sql, const QVariantMap &values) const
{
    QList<Function> out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (run(m_db, q, sql, values))
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

QList<RightsAdmin::Function> RightsAdmin::mainFunctions() const
{
    return readFunctions(QStringLiteral("select ownerename, ownercname from fcd order by ownerename"));
}

QList<RightsAdmin::Function> RightsAdmin::subFunctions(const QString &main) const
{
    return readFunctions(QStringLiteral("select funcename, funccname from scd where ownerename=:m order by funcename"),
                         {{QStringLiteral(":m"), main}});
}

QList<RightsAdmin::Function> RightsAdmin::rights(const QString &code) const
{
    return readFunctions(
        QStringLiteral("select funcename, funccname from yhqxb where loginuser=:tj order by funcename"),
        {{QStringLiteral(":tj"), code}});
}

// *out is written only on success. A main function missing from fcd is turned into an error, so
// the callers need to test just the return value.
bool RightsAdmin::mainFunction(const QString &main, Function *out) const
{
    m_error = {};
    const QList<Function> found = readFunctions(
        QStringLiteral("select ownerename, ownercname from fcd where ownerename=:m"), {{QStringLiteral(":m"), main}});
    if (m_error.isError())
        return false;
    if (found.isEmpty()) {
        m_error = DbError::failure(QStringLiteral("这个主功能已不在功能表中，权限没有保存。"));
        return false;
    }
    *out = found.first();
    return true;
}

// With replaceAll the operator's rows are deleted once up front and the list must hold no name
// twice, because the delete per function is then skipped. Without it, each function's row is
// deleted just before its insert, so other rights stay and a repeated name still ends as one row.
bool RightsAdmin::grant(const QString &code, const QList<Function> &functions, bool replaceAll)
{
    if (!m_db.transaction())
        return fail(m_db, m_db.lastError());
    // the operator's rows are replaced while no other desk grants to them, or both desks'
    // deletes would miss the other's inserts and leave a right twice
    if (DbError locked; !SqlDialect::lockKey(m_db, QStringLiteral("yhqxb:") + code, &locked)) {
        // Nothing has been written yet, so the transaction is simply rolled back and the lock's
        // own error is kept.
        m_db.rollback();
        return fail(locked);
    }
    bool ok = !replaceAll
              || run(m_db, QStringLiteral("delete from yhqxb where loginuser=:c"), {{QStringLiteral(":c"), code}});
    // one row per operator and function: each grant replaces the row it would repeat
    DbStatement::Prepared del(m_db, QStringLiteral("delete from yhqxb where funcename=:f and loginuser=:c"));
    DbStatement::Prepared ins(m_db,
                              QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values (:c, :f, :t)"));
    for (const Function &f : functions) {
        // After the first failure no further statement runs, and finishTransaction gets ok as
        // false for the whole grant.
        if (!ok)
            break;
        const QVariantMap right{{QStringLiteral(":c"), code}, {QStringLiteral(":f"), f.name}};
        ok = replaceAll || del.run(right, &m_error);
        if (ok) {
            QVariantMap row = right;
            row.insert(QStringLiteral(":t"), f.caption);
            ok = ins.run(row, &m_error);
        }
    }
    return SqlDialect::finishTransaction(m_db, ok, &m_error);
}

bool RightsAdmin::grantMain(const QString &code, const QString &main)
{
    Function m;
    if (!mainFunction(main, &m))
        return false;
    return grant(code, QList<Function>{m} + subFunctions(main), false);
}

bool RightsAdmin::grantSub(const QString &code, const QString &main, const QString &sub)
{
    Function m;
    if (!mainFunction(main, &m))
        return false;
    // The sub-function is looked up only under the given main function, so a name that belongs to
    // another one is refused.
    for (const Function &s : subFunctions(main))
        if (s.name == sub)
            return grant(code, {m, s}, false);
    m_error = DbError::failure(QStringLiteral("这个子功能已不在功能表中，权限没有保存。"));
    return false;
}

bool RightsAdmin::grantAll(const QString &code)
{
    QList<Function> all;
    QList<QString> seen;
    for (const Function &m : mainFunctions()) {
        all.append(m);
        seen.append(m.name);
    }
    m_error = {};
    const QList<Function> subs =
        readFunctions(QStringLiteral("select funcename, funccname from scd order by ownerename, funcename"));
    if (m_error.isError())
        return false;
    for (const Function &f : subs) {
        // Main functions were put into seen first, so a name in both lists keeps its caption from
        // fcd. A sub-function F1 listed under M1 and M2 is added once, from M1, which sorts first.
        // grant relies on this, as it runs no delete per function when replacing everything.
        if (seen.contains(f.name))
            continue;   // one row per function
        seen.append(f.name);
        all.append(f);
    }
    return grant(code.trimmed(), all, true);
}

// Removes this one row only; revoking a main function leaves the rows of its sub-functions in
// place.
bool RightsAdmin::revoke(const QString &code, const QString &function)
{
    return run(m_db, QStringLiteral("delete from yhqxb where loginuser=:c and funcename=:f"),
               {{QStringLiteral(":c"), code}, {QStringLiteral(":f"), function}});
}

bool RightsAdmin::revokeAll(const QString &code)
{
    return run(m_db, QStringLiteral("delete from yhqxb where loginuser=:ssw2"), {{QStringLiteral(":ssw2"), code}});
}
