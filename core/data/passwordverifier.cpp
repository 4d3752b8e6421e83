/*
 * Hashes operator passwords with libsodium and checks typed ones against the stored text. The form
 * of that text picks the path: one to seven digits are compared directly, anything else goes to
 * the library. needsRehash() tells a caller when to store a fresh hash().
 */
#include "core/data/passwordverifier.h"
#include <QRegularExpression>
#include <sodium.h>

namespace {
bool init()
{
    // sodium_init() returns 1 when the library was already set up, so only a negative result is a
    // failure. The static keeps the first answer for later calls.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
}

QString PasswordVerifier::hash(const QString &password)
{
    if (!init())
        return {};
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // interactive limits: a login must stay quick on an office PC
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool PasswordVerifier::isLegacyPlain(const QString &stored)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,7}$"));
    return re.match(stored.trimmed()).hasMatch();
}

bool PasswordVerifier::verify(const QString &stored, const QString &password)
{
    // Blanks around the stored digits are ignored, but the typed password must match exactly.
    if (isLegacyPlain(stored))
        return stored.trimmed() == password;
    if (!init() || stored.isEmpty())
        return false;
    const QByteArray s = stored.trimmed().toLatin1();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

bool PasswordVerifier::needsRehash(const QString &stored)
{
    if (isLegacyPlain(stored))
        return true;
    const QByteArray s = stored.trimmed().toLatin1();
    return crypto_pwhash_str_needs_rehash(s.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
           != 0;
}
