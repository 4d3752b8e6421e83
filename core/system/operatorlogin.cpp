#include "core/system/operatorlogin.h"
#include "core/data/dbaccess.h"
#include "core/system/passwordverifier.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {
// The rows whose code matches `code` ignoring case and surrounding blanks, the exact one
// first; false on a database error.
bool findOperator(QSqlQuery &q, const QString &code)
{
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select * from userk where lower(trim(dm))=lower(:tj1) "
                             "order by case when dm=:exact then 0 else 1 end, dm"));
    const QString typed = DbAccess::clean(code).trimmed();
    q.bindValue(QStringLiteral(":tj1"), typed);
    q.bindValue(QStringLiteral(":exact"), typed);
    return q.exec();
}
}

QString OperatorLogin::storedCode(QSqlDatabase db, const QString &code, DbError *error)
{
    if (code.trimmed().isEmpty())
        return {};
    QSqlQuery q(db);
    if (!findOperator(q, code)) {
        if (error)
            *error = DbAccess::writeFailed(db, q.lastError());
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
        if (!findOperator(q, code)) {
            r.dbError = DbAccess::writeFailed(db, q.lastError());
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
        // fails the login still stands and the next one tries again
        const QString fresh = PasswordVerifier::hash(password);
        if (!fresh.isEmpty()) {
            QSqlQuery u(db);
            u.prepare(QStringLiteral("UPDATE userk SET pd = :pd WHERE dm = :dm"));
            u.bindValue(QStringLiteral(":pd"), fresh);
            u.bindValue(QStringLiteral(":dm"), r.dm);
            u.exec();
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
    q.prepare(QStringLiteral("select * from yhqxb where loginuser=:tjq1"));
    q.bindValue(QStringLiteral(":tjq1"), code);
    if (q.exec()) {
        const int col = q.record().indexOf(QStringLiteral("funcename"));
        while (q.next())
            granted.insert(q.value(col).toString());
    }
    return granted;
}
