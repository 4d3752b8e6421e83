#include "core/system/operatorlogin.h"
#include "core/data/dbaccess.h"
#include "core/data/dbstore.h"
#include "core/data/passwordverifier.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {
// The rows whose code matches `code` ignoring case and surrounding blanks, the exact one
// first; false on a database error, its cause in `error`.
bool findOperator(QSqlDatabase db, QSqlQuery &q, const QString &code, DbError *error)
{
    q.setForwardOnly(true);
    const QString typed = DbAccess::clean(code).trimmed();
    return DbStatement::run(db, q,
                            QStringLiteral("select * from userk where lower(trim(dm))=lower(:tj1) "
                                           "order by case when dm=:exact then 0 else 1 end, dm"),
                            {{QStringLiteral(":tj1"), typed}, {QStringLiteral(":exact"), typed}}, error);
}
}

QString OperatorLogin::storedCode(QSqlDatabase db, const QString &code, DbError *error)
{
    if (code.trimmed().isEmpty())
        return {};
    QSqlQuery q(db);
    DbError failed;
    if (!findOperator(db, q, code, &failed)) {
        if (error)
            *error = failed;
        return {};
    }
    return q.next() ? q.value(q.record().indexOf(QStringLiteral("dm"))).toString() : QString();
}

OperatorLogin::Result OperatorLogin::check(QSqlDatabase db, const QString &code, const QString &password)
{
    Result r;
    QString pd;
    {
        QSqlQuery q(db);
        if (!findOperator(db, q, code, &r.dbError)) {
            r.error = r.dbError.message();
            return r;
        }
        if (!q.next()) {
            r.outcome = Outcome::NotFound;
            return r;
        }
        const QSqlRecord rec = q.record();
        r.dm = q.value(rec.indexOf(QStringLiteral("dm"))).toString();
        r.userid = q.value(rec.indexOf(QStringLiteral("userid"))).toString();
        pd = q.value(rec.indexOf(QStringLiteral("pd"))).toString();
    }
    if (!PasswordVerifier::verify(pd, password)) {
        r.outcome = Outcome::WrongPassword;
        return r;
    }
    r.outcome = Outcome::Passed;
    if (PasswordVerifier::needsRehash(pd)) {
        // an old plain row, or weaker hash settings: store the current form; if the write
        // fails the login still stands and the next one tries again. Only over the form that
        // was checked: a password another desk set meanwhile is never put back.
        const QString fresh = PasswordVerifier::hash(password);
        if (!fresh.isEmpty()) {
            QSqlQuery u(db);
            DbStatement::run(
                db, u, QStringLiteral("UPDATE userk SET pd = :pd WHERE dm = :dm AND pd = :checked"),
                {{QStringLiteral(":pd"), fresh}, {QStringLiteral(":dm"), r.dm}, {QStringLiteral(":checked"), pd}});
        }
    }
    return r;
}

bool Rights::isAdministrator(const QString &code)
{
    return code.trimmed().compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0;
}

std::optional<QSet<QString>> Rights::grantedItems(QSqlDatabase db, const QString &code)
{
    if (isAdministrator(code))
        return std::nullopt;
    QSet<QString> granted;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (DbStatement::run(db, q, QStringLiteral("select * from yhqxb where loginuser=:tjq1"),
                         {{QStringLiteral(":tjq1"), code}})) {
        const int col = q.record().indexOf(QStringLiteral("funcename"));
        while (q.next())
            granted.insert(q.value(col).toString());
    }
    return granted;
}
