#pragma once
#include "core/data/dberror.h"
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// The password check of the login against userk, apart from the window.
namespace OperatorLogin {
enum class Outcome { Passed, WrongPassword, NotFound, QueryFailed };
struct Result {
    Outcome outcome = Outcome::QueryFailed;
    QString dm;   // the row's code and user ID when a row was found
    QString userid;
    QString error;     // for QueryFailed: why, in our words
    DbError dbError;   // the same with the driver's text
};
// Looks the code up and verifies the password; a row still holding plain digits is
// rewritten hashed when its password passes.
Result check(QSqlDatabase db, const QString &code, const QString &password);
// The stored code that a typed one names: codes compare ignoring case and surrounding
// blanks, as on the old servers, so "ADMIN" is "admin". An exact match wins over others
// a database from before may hold. Empty when none (or on a database error, in `error`).
QString storedCode(QSqlDatabase db, const QString &code, DbError *error = nullptr);
}

// Which main-menu items an operator may use, from yhqxb.
namespace Rights {
// Items every operator keeps: help, support and exit.
inline const QStringList AlwaysEnabled = {QStringLiteral("N9"), QStringLiteral("N4"), QStringLiteral("n22")};
bool isAdministrator(const QString &code);
// nullopt: no restriction (the administrator). Otherwise the item names granted to the
// operator; an operator without rows, or whose rows cannot be read, gets none.
std::optional<QSet<QString>> grantedItems(QSqlDatabase db, const QString &code);
}
