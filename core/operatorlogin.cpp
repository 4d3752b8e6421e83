/*
 * Checks an operator's code and password against table userk and reads which items an operator may
 * use from yhqxb. check() reads the row, lets PasswordVerifier compare, and only after a match
 * renews a stored password that needs it. Rights answers separately, from the code alone.
 */
#include "core/operatorlogin.h"
#include "core/dbaccess.h"
#include "core/passwordverifier.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

OperatorLogin::Result OperatorLogin::check(QSqlDatabase db, const QString &code, const QString &password)
{
    Result r;
    QString pd;
    {
        // Scoped so that the SELECT is finished and released before the UPDATE below uses the same
        // connection.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select * from userk where dm=:tj1 "));
        q.bindValue(QStringLiteral(":tj1"), DbAccess::clean(code));
        if (!q.exec()) {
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
        // An empty hash must not overwrite the stored password, so the row then stays as it is.
        if (!fresh.isEmpty()) {
            QSqlQuery u(db);
            u.prepare(QStringLiteral("UPDATE userk SET pd = :pd WHERE dm = :dm"));
            u.bindValue(QStringLiteral(":pd"), fresh);
            // Uses the code as read from the row, so the UPDATE looks for the stored spelling.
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
    // No value means no restriction, whereas an empty set means nothing is granted; a failed query
    // also ends in the empty set.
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
