/*
 * Pins down how numbers are read from and written as text. NumVal takes a text or database value
 * and yields a double, with 0 for what it cannot read; NumText goes the other way; QuantityFits
 * tells whether a typed quantity is short enough to be accepted. The tests are tables of input and
 * expected result, and roundTrip joins the first two functions.
 */
#include "platform/numval.h"

#include <QTest>

class TestNumVal : public QObject
{
    Q_OBJECT
private slots:
    void reads_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << QVariant(u"12"_qs) << 12.0;
        QTest::newRow("decimal") << QVariant(u"1.5"_qs) << 1.5;
        QTest::newRow("negative") << QVariant(u"-3"_qs) << -3.0;
        QTest::newRow("zero") << QVariant(u"0"_qs) << 0.0;
        // Reading stops at the first character that cannot continue the number, so this gives 1
        // and not 1234. Blanks are the exception: they are skipped even between digits.
        QTest::newRow("grouping comma stops") << QVariant(u"1,234"_qs) << 1.0;
        QTest::newRow("blanks around") << QVariant(u" 12 "_qs) << 12.0;
        QTest::newRow("blanks inside are skipped") << QVariant(u"- 1 2.5"_qs) << -12.5;
        QTest::newRow("letters") << QVariant(u"abc"_qs) << 0.0;
        QTest::newRow("exponent") << QVariant(u"1e3"_qs) << 1000.0;
        QTest::newRow("negative exponent") << QVariant(u"-2.5E-1"_qs) << -0.25;
        // An exponent without digits is dropped, and the 4 before it still counts.
        QTest::newRow("incomplete exponent") << QVariant(u"4e"_qs) << 4.0;
        QTest::newRow("empty") << QVariant(QString()) << 0.0;
        QTest::newRow("null") << QVariant() << 0.0;
        QTest::newRow("plus sign") << QVariant(u"+7"_qs) << 7.0;
        QTest::newRow("leading point") << QVariant(u".5"_qs) << 0.5;
        QTest::newRow("sign only") << QVariant(u"-"_qs) << 0.0;
        QTest::newRow("point only") << QVariant(u"."_qs) << 0.0;
        QTest::newRow("trailing text") << QVariant(u"12kg"_qs) << 12.0;
        QTest::newRow("full-width digits stop") << QVariant(u"１２"_qs) << 0.0;
        // Beyond the range of a double the result is 0, not infinity.
        QTest::newRow("overflow") << QVariant(u"1e999"_qs) << 0.0;
        QTest::newRow("database int") << QVariant(42) << 42.0;
        QTest::newRow("database double") << QVariant(2.75) << 2.75;
        // A null that still carries a type, unlike the plain QVariant() above.
        QTest::newRow("database null") << QVariant(QMetaType(QMetaType::Double)) << 0.0;
    }
    void reads()
    {
        QFETCH(QVariant, value);
        QFETCH(double, expected);
        // QCOMPARE compares doubles with a small relative tolerance, but an expected 0 is met only
        // by 0.
        QCOMPARE(NumVal(value), expected);
    }

    void writes_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << 12.0 << u"12"_qs;
        QTest::newRow("decimal") << 1.5 << u"1.5"_qs;
        QTest::newRow("negative") << -3.0 << u"-3"_qs;
        QTest::newRow("zero") << 0.0 << u"0"_qs;
        QTest::newRow("negative zero") << -0.0 << u"0"_qs;
        // The sum is not the double nearest to 0.3, so it takes 17 digits to read back as the same
        // number; 0.1 needs only one.
        QTest::newRow("sum keeps shortest form") << 0.1 + 0.2 << u"0.30000000000000004"_qs;
        QTest::newRow("tenth") << 0.1 << u"0.1"_qs;
        QTest::newRow("large, no exponent") << 1e20 << u"100000000000000000000"_qs;
        QTest::newRow("small, no exponent") << 1e-7 << u"0.0000001"_qs;
        QTest::newRow("no grouping") << 1234567.0 << u"1234567"_qs;
    }
    void writes()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(NumText(value), expected);
    }

    // The rows agree with two bounds: at most 14 digits before the point and at most 15
    // significant digits in all. Thus 12345678901234.5 (14 + 1) fits, while 1234567890123.456 (13
    // + 3) does not.
    void quantityFits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::newRow("plain") << u"12.5"_qs << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("14 digits") << u"99999999999999"_qs << true;
        QTest::newRow("15 digits") << u"100000000000000"_qs << false;
        QTest::newRow("14 digits and a decimal") << u"12345678901234.5"_qs << true;
        QTest::newRow("16 significant") << u"1234567890123.456"_qs << false;
        QTest::newRow("negative, 14 digits") << u"-99999999999999"_qs << true;
        QTest::newRow("leading zeros do not count") << u"000000000000000001"_qs << true;
        QTest::newRow("zeros ending a fraction do not count") << u"1.00000000000000000000"_qs << true;
        QTest::newRow("small fraction") << u"0.000000000000001"_qs << true;
        QTest::newRow("23 digits") << u"12345678901234567890123"_qs << false;
        // Past the range of a double as well as far too long.
        QTest::newRow("400 digits") << QString(400, u'9') << false;
        QTest::newRow("read up to the text") << u"12kg"_qs << true;
        QTest::newRow("exponent counts") << u"1e14"_qs << false;
        // NumVal reads this text as 0, which would fit, so the overflow has to be noticed
        // separately.
        QTest::newRow("overflowing exponent") << u"1e999"_qs << false;
    }
    void quantityFits()
    {
        QFETCH(QString, text);
        QFETCH(bool, fits);
        QCOMPARE(QuantityFits(text), fits);
    }

    void roundTrip()
    {
        for (double v : {12.0, 1.5, -3.0, 0.25, 123456.789, -0.001})
            QCOMPARE(NumVal(NumText(v)), v);
    }
};

// No application object is created, so nothing tested here may depend on one.
QTEST_APPLESS_MAIN(TestNumVal)
#include "tst_numval.moc"
