#include "codepage.h"
#include "inireader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestCodePage : public QObject
{
    Q_OBJECT
private slots:
    void init() { CodePage::setLegacy(QString()); }

    void big5Bytes()
    {
        // 記錄時間 in the Microsoft Big5 table
        QCOMPARE(CodePage::toLegacy(u"記錄時間"_qs), QByteArray::fromHex("b04fbffdaec9b6a1"));
        QCOMPARE(CodePage::fromLegacy(QByteArray::fromHex("a578a55fa9b1")), u"台北店"_qs);
        QCOMPARE(CodePage::legacy(), u"CP950"_qs);
    }

    void unencodableBecomesQuestionMark()
    {
        QVERIFY(!CodePage::canEncode(u"A😀B"_qs));
        QCOMPARE(CodePage::toLegacy(u"A😀B"_qs), QByteArray("A?B"));
        QVERIFY(CodePage::canEncode(u"總部進貨入庫作業"_qs));
    }

    void fromFileDetectsUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("big5") << QByteArray::fromHex("a578a55fa9b1") << u"台北店"_qs;
        QTest::newRow("utf-8") << u"台北店"_qs.toUtf8() << u"台北店"_qs;
        QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF") + u"台北店"_qs.toUtf8() << u"台北店"_qs;
        QTest::newRow("ascii") << QByteArray("abc") << u"abc"_qs;
    }
    void fromFileDetectsUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(CodePage::fromFile(bytes), expected);
    }

    void otherCodePageNamed()
    {
        CodePage::setLegacy(u"UTF-8"_qs);
        QCOMPARE(CodePage::toLegacy(u"台"_qs), u"台"_qs.toUtf8());
        CodePage::setLegacy(u"Big5"_qs);
        QCOMPARE(CodePage::toLegacy(u"台"_qs), QByteArray::fromHex("a578"));
        // An unknown name keeps Big5.
        CodePage::setLegacy(u"no-such-code-page"_qs);
        QCOMPARE(CodePage::legacy(), u"CP950"_qs);
        QCOMPARE(CodePage::toLegacy(u"台"_qs), QByteArray::fromHex("a578"));
    }

    void readIni_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"PARAM"_qs << u"CustName"_qs << u"台北店"_qs;
        QTest::newRow("other letter case") << u"param"_qs << u"CALENDAR"_qs << u"YY/MM/DD"_qs;
        QTest::newRow("trimmed") << u"PARAM"_qs << u"DateSep"_qs << u"-"_qs;
        QTest::newRow("empty value") << u"PARAM"_qs << u"LogoFile"_qs << QString();
        QTest::newRow("absent key") << u"PARAM"_qs << u"GCNT"_qs << QString();
        QTest::newRow("absent section") << u"NOPE"_qs << u"CustName"_qs << QString();
        QTest::newRow("key of another section") << u"PARAM"_qs << u"Only"_qs << QString();
        QTest::newRow("equals in value") << u"OTHER"_qs << u"Conn"_qs << u"a=b;c=d"_qs;
        QTest::newRow("cut to 255") << u"OTHER"_qs << u"Long"_qs << QString(255, u'x');
    }
    void readIni()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString body = u"; comment\r\n[PARAM]\r\nCustName=台北店\r\ncalendar = YY/MM/DD\r\n"
                             u"DateSep =  -  \r\nLogoFile=\r\n[ Other ]\r\nOnly=1\r\nConn=a=b;c=d\r\nLong="_qs
            + QString(300, u'x') + u"\r\n"_qs;
        QTemporaryDir dir;
        for (const bool utf8 : {false, true}) {
            const QString path = dir.filePath(utf8 ? u"u.ini"_qs : u"b.ini"_qs);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(utf8 ? body.toUtf8() : CodePage::toLegacy(body));
            f.close();
            QCOMPARE(ReadIni(path, section, key), expected);
        }
    }

    void readIniMissingFile()
    {
        QCOMPARE(ReadIni(u"/nonexistent/IDPARAM.INI"_qs, u"PARAM"_qs, u"CustName"_qs), QString());
        QCOMPARE(ReadIni(QString(), u"PARAM"_qs, u"CustName"_qs), QString());
        QTemporaryDir dir;  // a folder is no settings file
        QCOMPARE(ReadIni(dir.path(), u"PARAM"_qs, u"CustName"_qs), QString());
    }
};

QTEST_APPLESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
