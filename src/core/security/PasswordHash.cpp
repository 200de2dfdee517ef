/*
 * Wraps libsodium's string-form password hashing. hash() makes a self-describing hash string.
 * verify() checks a password against such a string, after isSet() has turned away values that are
 * not one.
 */
#include "PasswordHash.h"

#include <sodium.h>
#include <stdexcept>

namespace {
void ensureInit()
{
    // sodium_init runs once; a negative result makes every call throw.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not be initialised");
}
}

namespace PasswordHash {

QString hash(const QString &password)
{
    ensureInit();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: a login stays quick while a stolen table stays expensive to attack.
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool verify(const QString &password, const QString &stored)
{
    // Any value without the argon2 prefix, the empty value included, fails without reaching
    // libsodium.
    if (!isSet(stored))
        return false;
    ensureInit();
    const QByteArray pw = password.toUtf8();
    const QByteArray h = stored.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}

bool isSet(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

} // namespace PasswordHash
