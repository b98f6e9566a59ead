/*
 * Exercises the stored form of a password: four parts joined by "$", namely scheme, iteration
 * count, salt and hash, the last two in base64. Texts fresh from make must verify their own
 * password, and a fixed text with a published hash ties verify to the standard and not just to
 * make. That fixed text is then altered one part at a time, and the right password must fail
 * against each result.
 */
#include <QtTest>

#include "platform/passwordhash.h"

// The menu users' password texts: what verifies, what does not, and what is not a hash at all.
class TestPasswordHash : public QObject
{
    Q_OBJECT
private:
    // PBKDF2-HMAC-SHA256 of "password" with salt "salt", one iteration (RFC 7914's test vector).
    const QString m_known = QStringLiteral("pbkdf2-sha256$1$c2FsdA==$") + QString::fromLatin1(
        QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b").toBase64());

private slots:
    void madeTextVerifiesItsPasswordOnly()
    {
        const QString made = PasswordHash::make(QStringLiteral("店長 pass;1"));
        const QStringList parts = made.split(u'$');
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0], QStringLiteral("pbkdf2-sha256"));
        // A lower bound, so the default count can be raised without changing this test.
        QVERIFY(parts[1].toInt() >= 100000);
        QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
        // 32 bytes is the full output of SHA-256.
        QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
        QVERIFY(PasswordHash::verify(QStringLiteral("店長 pass;1"), made));
        QVERIFY(!PasswordHash::verify(QStringLiteral("店長 pass;2"), made));
        QVERIFY(!PasswordHash::verify(QString(), made));
        // A fresh salt each time: the same password never gives the same text.
        const QString again = PasswordHash::make(QStringLiteral("店長 pass;1"), 1000);
        // Only the salts are compared, as the differing iteration counts would make the whole
        // texts differ anyway. The next check shows that verify takes the count from the text,
        // here 1000.
        QVERIFY(again.split(u'$')[2] != parts[2]);
        QVERIFY(PasswordHash::verify(QStringLiteral("店長 pass;1"), again));
    }

    void knownVectorVerifies()
    {
        QVERIFY(PasswordHash::verify(QStringLiteral("password"), m_known));
        QVERIFY(!PasswordHash::verify(QStringLiteral("Password"), m_known));
    }

    void tamperedTextVerifiesNothing_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // "Eg+2" decodes to the bytes 12 0F B6 and "Eg+3" to 12 0F B7, so a single bit of the hash
        // differs.
        QTest::newRow("hash changed") << QStringLiteral("$Eg+2") << QStringLiteral("$Eg+3");
        QTest::newRow("salt changed") << QStringLiteral("c2FsdA==") << QStringLiteral("c2FsdQ==");
        QTest::newRow("iterations changed") << QStringLiteral("$1$") << QStringLiteral("$2$");
        // Converted leniently, "+1" would give the same count as "1" and the hash would match.
        QTest::newRow("iterations with a sign") << QStringLiteral("$1$") << QStringLiteral("$+1$");
        QTest::newRow("no iterations") << QStringLiteral("$1$") << QStringLiteral("$0$");
        QTest::newRow("other scheme") << QStringLiteral("pbkdf2-sha256") << QStringLiteral("pbkdf2-sha1");
        QTest::newRow("salt missing") << QStringLiteral("c2FsdA==") << QString();
        QTest::newRow("salt not base64") << QStringLiteral("c2FsdA==") << QStringLiteral("c2Fs*A==");
        // Splits into five parts, the third of them empty.
        QTest::newRow("part added") << QStringLiteral("$1$") << QStringLiteral("$1$$");
        QTest::newRow("hash cut short") << QStringLiteral("$EgAAAA") << QStringLiteral("$");
    }
    void tamperedTextVerifiesNothing()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QString text = m_known;
        // This row's from is a marker that is not in the text, and its to is not used. The hash is
        // replaced by valid base64 of 16 bytes, half the proper length.
        if (from == QLatin1String("$EgAAAA")) {
            text = text.left(text.lastIndexOf(u'$') + 1) + QString::fromLatin1(QByteArray(16, 'x').toBase64());
        } else {
            // A row whose from is not found would alter nothing and so test nothing.
            QVERIFY2(text.contains(from), qPrintable(text));
            text.replace(text.indexOf(from), from.size(), to);
        }
        QVERIFY(!PasswordHash::verify(QStringLiteral("password"), text));
    }

    void notAHashVerifiesNothing_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString();
        QTest::newRow("the password itself") << QStringLiteral("password");
        // Splits into four parts, the right number, but all are empty.
        QTest::newRow("separators only") << QStringLiteral("$$$");
        // Two billion still fits in an int, so parsing the number does not by itself rule it out.
        QTest::newRow("huge iteration count") << QStringLiteral("pbkdf2-sha256$2000000000$c2FsdA==$c2FsdA==");
    }
    void notAHashVerifiesNothing()
    {
        QFETCH(QString, stored);
        QVERIFY(!PasswordHash::verify(QStringLiteral("password"), stored));
    }

    // Every byte counts, whatever its place, and lengths must agree.
    void sameBytesComparesWhole()
    {
        QVERIFY(PasswordHash::sameBytes("abcd", "abcd"));
        QVERIFY(PasswordHash::sameBytes("", ""));
        QVERIFY(!PasswordHash::sameBytes("abcd", "abce"));
        QVERIFY(!PasswordHash::sameBytes("abcd", "bbcd"));
        QVERIFY(!PasswordHash::sameBytes("abcd", "abc"));
        // The views carry their length, so the zero byte does not end the comparison and the
        // difference after it is seen.
        QVERIFY(!PasswordHash::sameBytes(QByteArrayView("ab\0d", 4), QByteArrayView("ab\0e", 4)));
    }
};

QTEST_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
