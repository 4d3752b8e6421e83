/*
 * Checks, reads and writes operator rows in userk, and clears an operator's rights rows when it is
 * removed. checkSave and checkDelete only answer questions; the writing methods do not call them,
 * so the caller asks first. insert and update pass the typed texts through fitTexts and write what
 * it leaves in them. Passwords reach the table only as the output of PasswordVerifier::hash, and
 * an empty hash stops the write. The reason for a refusal is kept in m_error, while changePassword
 * also sorts its outcome into an enum.
 */
#include "core/data/sqldialect.h"
#include "core/system/operatorstore.h"
#include "core/system/operatorlogin.h"
#include "core/data/passwordverifier.h"
#include "core/data/dbaccess.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Shared by insert, update and changePassword. Each returns before its write statement runs, which
// is what lets the text say that nothing was saved.
const QString PasswordHashFailed = QStringLiteral("密码无法加密保存（系统加密库出错），这次没有保存。");
}

OperatorStore::OperatorStore(QSqlDatabase db) : m_db(db) {}

bool OperatorStore::isAdministrator(const QString &code) { return Rights::isAdministrator(code); }

// The texts are handed on by address, so insert and update first copy their const arguments and
// build their statements from the copies after this call.
bool OperatorStore::fitTexts(QString &code, QString &name, QString &userId)
{
    m_error = DbAccess::fitTexts(m_db, QStringLiteral("userk"),
                                 {{QStringLiteral("dm"), QStringLiteral("用户代号"), &code},
                                  {QStringLiteral("loginuser"), QStringLiteral("用户姓名"), &name},
                                  {QStringLiteral("userid"), QStringLiteral("用户ID"), &userId}});
    return !m_error.isError();
}

// The first failing check decides the answer. The tests on the text alone come first, so the
// database is asked only about a user ID of the right length.
OperatorStore::SaveCheck OperatorStore::checkSave(const QString &code, const QString &name, const QString &userId,
                                                  const QString &ownCode) const
{
    if (code.trimmed().isEmpty())
        return SaveCheck::CodeEmpty;
    if (name.trimmed().isEmpty())
        return SaveCheck::NameEmpty;
    if (userId.isEmpty())
        return SaveCheck::UserIdEmpty;
    // Blanks count here: "01" gives UserIdLength, while "001" goes on to the lookup.
    if (userId.length() != 3)
        return SaveCheck::UserIdLength;
    if (userIdTaken(userId, ownCode))
        return SaveCheck::UserIdTaken;
    return SaveCheck::Ok;
}

bool OperatorStore::userIdTaken(const QString &userId, const QString &ownCode) const
{
    QSqlQuery q(m_db);
    if (!read(m_db, q, QStringLiteral("select dm from userk where userid=:userid"),
              {{QStringLiteral(":userid"), DbAccess::clean(userId)}}))
        return false;
    // The operator's own row is skipped, not taken as the answer, because another row may hold the
    // same ID. With ownCode "A01", rows "A01" and "B02" give true and "A01" alone gives false.
    while (q.next()) {
        if (ownCode.isEmpty() || q.value(0).toString() != ownCode)
            return true;
    }
    return false;
}

QString OperatorStore::storedCode(const QString &code) const { return OperatorLogin::storedCode(m_db, code, &m_error); }

// -1 marks a failed query, apart from 0 for an empty table; checkDelete answers Empty for both.
int OperatorStore::count() const
{
    QSqlQuery q(m_db);
    if (!read(m_db, q, QStringLiteral("select count(*) from userk")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// An empty result covers a failed read, an unknown code and an operator stored without a name.
QString OperatorStore::nameOf(const QString &code) const
{
    QSqlQuery q(m_db);
    if (read(m_db, q, QStringLiteral("select loginuser from userk where dm=:dm"),
             {{QStringLiteral(":dm"), DbAccess::clean(code)}})
        && q.next())
        return q.value(0).toString();
    return {};
}

bool OperatorStore::insert(const QString &codeTyped, const QString &nameTyped, const QString &userIdTyped,
                           const QString &password)
{
    if (password.isEmpty()) {
        m_error = DbError::failure(QStringLiteral("没有输入密码，操作员没有保存。"));
        return false;
    }
    QString code = codeTyped, name = nameTyped, userId = userIdTyped;
    if (!fitTexts(code, name, userId))
        return false;
    // "ADMIN" beside "admin" would be a second administrator
    m_error = DbError();
    // An empty result means either a free code or a failed lookup. Only m_error, cleared just
    // before, tells the two apart.
    const QString taken = storedCode(code);
    if (m_error.isError())
        return false;
    if (!taken.isEmpty()) {
        // The error carries the stored spelling, not the typed one: typing "ADMIN" beside a stored
        // "admin" gives "userk.dm: admin".
        m_error = DbError::duplicate(QStringLiteral("userk.dm: ") + taken);
        return false;
    }
    const QString pd = PasswordVerifier::hash(password);
    if (pd.isEmpty()) {
        m_error = DbError::failure(PasswordHashFailed);
        return false;
    }
    return run(m_db, QStringLiteral("insert into userk (dm, loginuser, pd, userid) values (:dm, :name, :pd, :userid)"),
               {{QStringLiteral(":dm"), code.trimmed()},
                {QStringLiteral(":name"), name},
                {QStringLiteral(":pd"), pd},
                {QStringLiteral(":userid"), userId}});
}

bool OperatorStore::update(const QString &codeTyped, const QString &nameTyped, const QString &userIdTyped,
                           const QString &password)
{
    QString code = codeTyped, name = nameTyped, userId = userIdTyped;
    if (!fitTexts(code, name, userId))
        return false;
    if (isAdministrator(code)) {
        m_error = DbError::failure(QStringLiteral("超级用户不能修改！"));
        return false;
    }
    // Statement and values must name the same placeholders, so :pd joins the map only together
    // with the longer statement below.
    QString sql = QStringLiteral("update userk set loginuser=:name, userid=:userid where dm=:dm");
    QVariantMap values{{QStringLiteral(":name"), name}, {QStringLiteral(":userid"), userId}, {QStringLiteral(":dm"), code}};
    if (!password.isEmpty()) {
        const QString pd = PasswordVerifier::hash(password);
        if (pd.isEmpty()) {
            m_error = DbError::failure(PasswordHashFailed);
            return false;
        }
        sql = QStringLiteral("update userk set loginuser=:name, userid=:userid, pd=:pd where dm=:dm");
        values.insert(QStringLiteral(":pd"), pd);
    }
    QSqlQuery q(m_db);
    if (!run(m_db, q, sql, values))
        return false;
    // An update whose where clause matches no row is no SQL error; only the count of affected rows
    // shows that the operator is gone.
    if (q.numRowsAffected() == 0) {
        m_error = DbError::failure(QStringLiteral("这个操作员已被删除，修改没有保存。"));
        return false;
    }
    return true;
}

// The count is tested before the code, so a single remaining administrator is reported as
// LastOperator, not as Administrator.
OperatorStore::DeleteCheck OperatorStore::checkDelete(const QString &code) const
{
    const int n = count();
    if (n == 1)
        return DeleteCheck::LastOperator;
    if (n <= 0)
        return DeleteCheck::Empty;
    if (isAdministrator(code))
        return DeleteCheck::Administrator;
    return DeleteCheck::Ok;
}

bool OperatorStore::remove(const QString &code)
{
    if (isAdministrator(code)) {
        m_error = DbError::failure(QStringLiteral("超级用户，不能删除!"));
        return false;
    }
    if (!m_db.transaction())
        return fail(m_db, m_db.lastError());
    const QVariantMap dm{{QStringLiteral(":dm"), code}};
    // In yhqxb the column loginuser holds the operator's code, whereas in userk it holds the name,
    // hence the two different where clauses. If the first delete fails the second is not tried,
    // and finishTransaction receives false.
    const bool ok = run(m_db, QStringLiteral("delete from yhqxb where loginuser=:dm"), dm)
                    && run(m_db, QStringLiteral("delete from userk where dm=:dm"), dm);
    return SqlDialect::finishTransaction(m_db, ok, &m_error);
}

OperatorStore::PasswordChange OperatorStore::changePassword(const QString &code, const QString &oldPassword,
                                                            const QString &newPassword)
{
    if (newPassword.isEmpty())
        return PasswordChange::Failed;
    QSqlQuery q(m_db);
    if (!read(m_db, q, QStringLiteral("select pd from userk where dm=:dm"),
              {{QStringLiteral(":dm"), DbAccess::clean(code)}}))
        return PasswordChange::Failed;
    // An unknown code and a wrong password give the same answer.
    if (!q.next() || !PasswordVerifier::verify(q.value(0).toString(), oldPassword))
        return PasswordChange::WrongOldPassword;
    // The verifier is copied before finish, after which the query no longer offers its row. It is
    // needed again as the condition of the update.
    const QString checked = q.value(0).toString();
    q.finish();
    const QString pd = PasswordVerifier::hash(newPassword);
    if (pd.isEmpty()) {
        m_error = DbError::failure(PasswordHashFailed);
        return PasswordChange::Failed;
    }
    // only over the password that was checked: one changed meanwhile by another desk makes
    // the old password typed here wrong
    QSqlQuery u(m_db);
    if (!run(m_db, u, QStringLiteral("update userk set pd=:aaspd where dm=:qdsm and pd=:checked"),
             {{QStringLiteral(":aaspd"), pd}, {QStringLiteral(":qdsm"), code}, {QStringLiteral(":checked"), checked}}))
        return PasswordChange::Failed;
    // If two desks both read verifier V1 and the first stores V2, the second one's condition pd=V1
    // matches no row, so it gets WrongOldPassword and V2 stays.
    return u.numRowsAffected() > 0 ? PasswordChange::Changed : PasswordChange::WrongOldPassword;
}
