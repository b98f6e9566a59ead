#pragma once
#include <QByteArrayView>
#include <QString>

// Users' passwords as the menu database keeps them: one text
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>", PBKDF2-HMAC-SHA256 of the
// password's UTF-8 bytes with a random 16-byte salt, a 32-byte hash.
namespace PasswordHash {

inline constexpr int kIterations = 100000;

// A new text for password, with a fresh salt; iterations below kIterations only for tests.
QString make(const QString &password, int iterations = kIterations);
// True when password gives the hash of stored. False, never a throw, for a text not of that
// form (unknown scheme, parts missing, bad base64, iterations outside 1..10,000,000).
bool verify(const QString &password, const QString &stored);
// Equal bytes, in a time that depends on the lengths only.
bool sameBytes(QByteArrayView a, QByteArrayView b);

}
