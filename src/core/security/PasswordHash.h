#pragma once
#include <QString>

// Passwords are kept only as argon2id hash strings (libsodium crypto_pwhash_str).
namespace PasswordHash {

QString hash(const QString &password);
// False for an empty stored value: an account whose password was never set has no password.
bool verify(const QString &password, const QString &stored);
bool isSet(const QString &stored);

} // namespace PasswordHash
