#pragma once
#include <QString>

// Operator passwords are kept as salted slow hashes (Argon2id, salt and parameters in one
// string). Rows from before hold the plain digits; they still verify and get rewritten.
namespace PasswordVerifier {
QString hash(const QString &password);   // empty on failure
bool verify(const QString &stored, const QString &password);
bool isLegacyPlain(const QString &stored);   // one to seven decimal digits
bool needsRehash(const QString &stored);
}
