#include "core/data/sqldialect.h"
#include "core/system/rightsadmin.h"
#include "core/data/dbaccess.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

RightsAdmin::RightsAdmin(QSqlDatabase db) : m_db(db) {}

QStringList RightsAdmin::operatorCodes() const
{
    QStringList out;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("select loginuser,dm from userk order by dm"));
    if (runPrepared(m_db, q))
        while (q.next())
            out << q.value(1).toString();
    return out;
}

QString RightsAdmin::operatorName(const QString &code) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("select loginuser,dm from userk where dm=:tj"));
    q.bindValue(QStringLiteral(":tj"), code);
    if (runPrepared(m_db, q) && q.next())
        return q.value(0).toString();
    return {};
}

QList<RightsAdmin::Function> RightsAdmin::mainFunctions() const
{
    QList<Function> out;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("select ownerename, ownercname from fcd order by ownerename"));
    if (runPrepared(m_db, q))
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

QList<RightsAdmin::Function> RightsAdmin::subFunctions(const QString &main) const
{
    QList<Function> out;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("select funcename, funccname from scd where ownerename=:m order by funcename"));
    q.bindValue(QStringLiteral(":m"), main);
    if (runPrepared(m_db, q))
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

QList<RightsAdmin::Function> RightsAdmin::rights(const QString &code) const
{
    QList<Function> out;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("select funcename, funccname from yhqxb where loginuser=:tj order by funcename"));
    q.bindValue(QStringLiteral(":tj"), code);
    if (runPrepared(m_db, q))
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

bool RightsAdmin::mainFunction(const QString &main, Function *out) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("select ownerename, ownercname from fcd where ownerename=:m"));
    q.bindValue(QStringLiteral(":m"), main);
    if (!runPrepared(m_db, q))
        return false;
    if (!q.next()) {
        m_error = DbError::failure(QStringLiteral("这个主功能已不在功能表中，权限没有保存。"));
        return false;
    }
    *out = {q.value(0).toString(), q.value(1).toString()};
    return true;
}

bool RightsAdmin::grant(const QString &code, const QList<Function> &functions, bool replaceAll)
{
    if (!m_db.transaction()) {
        m_error = DbAccess::writeFailed(m_db, m_db.lastError());
        return false;
    }
    QSqlQuery del(m_db), ins(m_db);
    bool ok = true;
    if (replaceAll) {
        del.prepare(QStringLiteral("delete from yhqxb where loginuser=:c"));
        del.bindValue(QStringLiteral(":c"), code);
        ok = runPrepared(m_db, del);
    }
    // one row per operator and function: each grant replaces the row it would repeat
    ins.prepare(QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values (:c, :f, :t)"));
    if (!replaceAll)
        del.prepare(QStringLiteral("delete from yhqxb where funcename=:f and loginuser=:c"));
    for (const Function &f : functions) {
        if (!ok)
            break;
        if (!replaceAll) {
            del.bindValue(QStringLiteral(":f"), f.name);
            del.bindValue(QStringLiteral(":c"), code);
            ok = runPrepared(m_db, del);
        }
        if (ok) {
            ins.bindValue(QStringLiteral(":c"), code);
            ins.bindValue(QStringLiteral(":f"), f.name);
            ins.bindValue(QStringLiteral(":t"), f.caption);
            ok = runPrepared(m_db, ins);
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
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("select funcename, funccname from scd order by ownerename, funcename"));
    if (!runPrepared(m_db, q))
        return false;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (seen.contains(name))
            continue;   // one row per function
        seen.append(name);
        all.append({name, q.value(1).toString()});
    }
    return grant(code.trimmed(), all, true);
}

bool RightsAdmin::revoke(const QString &code, const QString &function)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("delete from yhqxb where loginuser=:c and funcename=:f"));
    q.bindValue(QStringLiteral(":c"), code);
    q.bindValue(QStringLiteral(":f"), function);
    return runPrepared(m_db, q);
}

bool RightsAdmin::revokeAll(const QString &code)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("delete from yhqxb where loginuser=:ssw2"));
    q.bindValue(QStringLiteral(":ssw2"), code);
    return runPrepared(m_db, q);
}
