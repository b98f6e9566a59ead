/*
 * Makes and checks salted password hashes, each kept as one text. make() draws a salt and derives
 * the hash; verify() takes the iteration count and salt from the stored text, derives again and
 * compares, so texts made with another count still verify.
 */
#include "platform/passwordhash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>
#include <iterator>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Bounds the time that a stored text can make verify() spend.
constexpr int kMaxIterations = 10000000;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations, int length)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, quint64(length));
}

// Qt's decoder accepts base64 without its padding, so the length is tested separately; an empty
// result is refused as well.
bool decode(const QString &text, QByteArray &out)
{
    const auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    out = r.decoded;
    return r.decodingStatus == QByteArray::Base64DecodingStatus::Ok && !out.isEmpty() && text.size() % 4 == 0;
}

} // namespace

namespace PasswordHash {

QString make(const QString &password, int iterations)
{
    quint32 words[kSaltBytes / 4];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    const QByteArray salt(reinterpret_cast<const char *>(words), kSaltBytes);
    const QByteArray hash = derive(password, salt, iterations, kHashBytes);
    return kScheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
        + QString::fromLatin1(hash.toBase64());
}

bool verify(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The count must be written in its plain form: "+100000" and "0100000" parse as numbers but
    // are refused.
    if (!ok || iterations < 1 || iterations > kMaxIterations || parts[1] != QString::number(iterations))
        return false;
    QByteArray salt, hash;
    if (!decode(parts[2], salt) || !decode(parts[3], hash) || hash.size() != kHashBytes)
        return false;
    return sameBytes(derive(password, salt, iterations, kHashBytes), hash);
}

bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    // Differences gather in diff without an early exit, so the time taken doesn't show where the
    // first one lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}
