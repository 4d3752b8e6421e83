#pragma once
#include "core/data/dbstore.h"
#include <QSqlDatabase>
#include <QString>

// Reads and writes the operator table userk for the operator window: the save and delete
// checks and the password change, apart from the window.
class OperatorStore : public DbStore
{
public:
    explicit OperatorStore(QSqlDatabase db);

    enum class SaveCheck { Ok, CodeEmpty, NameEmpty, UserIdEmpty, UserIdLength, UserIdTaken };
    enum class DeleteCheck { Ok, LastOperator, Empty, Administrator };
    enum class PasswordChange { Changed, WrongOldPassword, Failed };

    // "admin" in any case, blanks around ignored: never restricted, never deleted.
    static bool isAdministrator(const QString &code);

    // The checks of a save, in the order the window shows them. `ownCode` is the code of
    // the row being edited (empty for a new row): its own user ID is no conflict.
    SaveCheck checkSave(const QString &code, const QString &name, const QString &userId, const QString &ownCode) const;
    bool userIdTaken(const QString &userId, const QString &ownCode) const;
    // The stored code that `code` names, compared ignoring case and surrounding blanks (as
    // the login finds it); empty when none.
    QString storedCode(const QString &code) const;
    bool exists(const QString &code) const { return !storedCode(code).isEmpty(); }
    int count() const;
    QString nameOf(const QString &code) const;   // exact code

    // A new operator, its code without surrounding blanks; the password must not be empty.
    // False when the row was refused (a code taken in any letter case, a user ID taken) or
    // the hash failed.
    bool insert(const QString &code, const QString &name, const QString &userId, const QString &password);
    // Name and user ID of an existing operator; its code never changes. An empty password
    // keeps the stored verifier. The administrator's row is refused: only its password
    // changes, through changePassword.
    bool update(const QString &code, const QString &name, const QString &userId, const QString &password);

    DeleteCheck checkDelete(const QString &code) const;
    // Removes the operator and its rights rows together; never the administrator.
    bool remove(const QString &code);

    PasswordChange changePassword(const QString &code, const QString &oldPassword, const QString &newPassword);

private:
    bool fitTexts(QString &code, QString &name, QString &userId);
    QSqlDatabase m_db;
};
