/*
 * Checks the conversion between Unicode text and the station's legacy code page, the detection of
 * a file's encoding, and the reading of INI settings, which rests on both. The legacy code page is
 * state shared by the whole process: a call to setLegacy changes what later conversions and reads
 * give, so process state is reset before each test. Slots ending in _data supply the rows for the
 * slot of the same name. The INI tests write real files to temporary folders and read them back,
 * and one of them counts file reads.
 */
#include "platform/codepage.h"
#include "platform/inireader.h"
#include "support/processstate.h"

#include <QDateTime>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TestCodePage : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row. big5Bytes sets
    // no code page and expects CP950, so a page chosen by an earlier test must not carry over.
    void init() { resetProcessState(); }

    void big5Bytes()
    {
        // 記錄時間 in the Microsoft Big5 table
        QCOMPARE(CodePage::toLegacy(u"記錄時間"_qs), QByteArray::fromHex("b04fbffdaec9b6a1"));
        // Two bytes make one character here: a578 is 台, a55f is 北 and a9b1 is 店.
        QCOMPARE(CodePage::fromLegacy(QByteArray::fromHex("a578a55fa9b1")), u"台北店"_qs);
        QCOMPARE(CodePage::legacy(), u"CP950"_qs);
    }

    void unencodableBecomesQuestionMark()
    {
        // The emoji takes two UTF-16 units in a QString, yet one question mark is expected below:
        // replacement goes by character, not by unit.
        QVERIFY(!CodePage::canEncode(u"A😀B"_qs));
        QCOMPARE(CodePage::toLegacy(u"A😀B"_qs), QByteArray("A?B"));
        QVERIFY(CodePage::canEncode(u"總部進貨入庫作業"_qs));
    }

    void fromFileDetectsUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // The byte a5 cannot begin a UTF-8 sequence, so these bytes fail as UTF-8 and are read in
        // the legacy code page.
        QTest::newRow("big5") << QByteArray::fromHex("a578a55fa9b1") << u"台北店"_qs;
        QTest::newRow("utf-8") << u"台北店"_qs.toUtf8() << u"台北店"_qs;
        QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF") + u"台北店"_qs.toUtf8() << u"台北店"_qs;
        QTest::newRow("ascii") << QByteArray("abc") << u"abc"_qs;
        QTest::newRow("utf-16le with BOM") << QByteArray("\xFF\xFE", 2) + QByteArray::fromHex("f0531753975e") << u"台北店"_qs;
        QTest::newRow("utf-16be with BOM") << QByteArray("\xFE\xFF", 2) + QByteArray::fromHex("53f053175e97") << u"台北店"_qs;
        // This mark begins with FF FE, the whole mark of UTF-16LE, so detection has to try the
        // longer one first. The explicit length 4 keeps the two zero bytes, where a plain C string
        // would end. After the mark, f0 53 00 00 is U+53F0.
        QTest::newRow("utf-32le with BOM") << QByteArray("\xFF\xFE\0\0", 4) + QByteArray::fromHex("f0530000") << u"台"_qs;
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
        // Switching again within one test shows that the converter follows the latest name: 台 is
        // three bytes in UTF-8 and the two bytes a5 78 in Big5.
        CodePage::setLegacy(u"Big5"_qs);
        QCOMPARE(CodePage::toLegacy(u"台"_qs), QByteArray::fromHex("a578"));
    }

    void codePageMustKeepAscii_data()
    {
        // An accepted code page writes the ASCII characters of a settings file as the same single
        // bytes. UTF-16 and UTF-32 spend two or four bytes on each, and EBCDIC gives letters other
        // values.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Big5") << u"Big5"_qs << true;
        QTest::newRow("UTF-8") << u"UTF-8"_qs << true;
        QTest::newRow("simplified Chinese 936") << u"936"_qs << true;
        QTest::newRow("Western 1252") << u"CP1252"_qs << true;
        QTest::newRow("unknown name") << u"no-such-code-page"_qs << false;
        QTest::newRow("UTF-16") << u"UTF-16"_qs << false;
        QTest::newRow("UTF-16LE") << u"utf-16le"_qs << false;
        QTest::newRow("UCS-2") << u"UCS-2"_qs << false;
        QTest::newRow("UTF-32") << u"UTF-32"_qs << false;
        QTest::newRow("UTF-7") << u"UTF-7"_qs << false;
        QTest::newRow("EBCDIC") << u"IBM037"_qs << false;
    }
    void codePageMustKeepAscii()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(CodePage::setLegacy(name), accepted);
        // A refused name leaves the station on Big5, whatever was set before.
        if (!accepted) {
            QCOMPARE(CodePage::legacy(), u"CP950"_qs);
            // Converts as well as comparing the name, so a refusal that kept the name but lost the
            // converter would show. ASCII and the line end pass unchanged, and only 台 becomes two
            // bytes.
            QCOMPARE(CodePage::toLegacy(u"A=台\r\n"_qs), QByteArray("A=\xA5\x78\r\n"));
        } else {
            QCOMPARE(CodePage::toLegacy(u"Key=1;[x]\r\n"_qs), QByteArray("Key=1;[x]\r\n"));
        }
    }

    void readIni_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"PARAM"_qs << u"CustName"_qs << u"台北店"_qs;
        QTest::newRow("other letter case") << u"param"_qs << u"CALENDAR"_qs << u"YY/MM/DD"_qs;
        QTest::newRow("trimmed") << u"PARAM"_qs << u"DateSep"_qs << u"-"_qs;
        // A null and an empty QString compare equal, so an empty value, an absent key and an
        // absent section all meet the same expectation.
        QTest::newRow("empty value") << u"PARAM"_qs << u"LogoFile"_qs << QString();
        QTest::newRow("absent key") << u"PARAM"_qs << u"GCNT"_qs << QString();
        QTest::newRow("absent section") << u"NOPE"_qs << u"CustName"_qs << QString();
        // The key Only stands in the file, but under the other section, so a search that ran past
        // the next section header would wrongly find it.
        QTest::newRow("key of another section") << u"PARAM"_qs << u"Only"_qs << QString();
        // Only the first equals sign divides key from value, and a semicolon inside a value starts
        // no comment.
        QTest::newRow("equals in value") << u"OTHER"_qs << u"Conn"_qs << u"a=b;c=d"_qs;
        // The file holds 300 letters for this key, and 255 of them come back.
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
        QString lf = body;
        lf.replace(u"\r\n"_qs, u"\n"_qs);
        // Made from the LF form so that each line ends in a single CR; replacing LF in the CR LF
        // text would leave two.
        QString cr = lf;
        cr.replace(u'\n', u'\r');
        // QByteArray, not the encoder's lazy result, which would outlive the encoder.
        auto utf16 = [](const QString &text, QStringConverter::Encoding e) -> QByteArray {
            return QStringEncoder(e, QStringConverter::Flag::WriteBom).encode(text);
        };
        // The same settings read alike whatever editor saved them.
        const QList<std::pair<const char *, QByteArray>> files = {
            {"Big5, CR LF", CodePage::toLegacy(body)},
            {"UTF-8, CR LF", body.toUtf8()},
            {"UTF-8, LF", lf.toUtf8()},
            {"Big5, CR", CodePage::toLegacy(cr)},
            {"UTF-16LE, CR LF", utf16(body, QStringConverter::Utf16LE)},
            {"UTF-16BE, CR", utf16(cr, QStringConverter::Utf16BE)},
        };
        QTemporaryDir dir;
        int n = 0;
        for (const auto &[name, bytes] : files) {
            // Each form gets a path of its own, so text kept from one file cannot answer for the
            // next.
            const QString path = dir.filePath(QString::number(++n) + u".ini"_qs);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            QVERIFY2(ReadIni(path, section, key) == expected, name);
        }
    }

    // Start-up asks for several keys; a large settings file must not be read for each.
    void readIniReadsAFileOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"IDPARAM.INI"_qs);
        auto write = [&](const QByteArray &bytes, const QDateTime &time) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            // The bytes must reach the file before its time is set; a later write would replace
            // the chosen time with the current one.
            QVERIFY(f.flush());
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        };
        // Old enough for the file's content to be kept between reads, unlike the files written
        // below with the current time.
        const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
        write("[PARAM]\r\nCustName=A\r\nCalendar=YY\r\n", hourAgo);
        // The counter runs for the whole process, so the test looks at its growth: three lookups,
        // one of them for an absent key, may add only 1.
        const int before = IniFileReadsForTest();
        QCOMPARE(ReadIni(path, u"PARAM"_qs, u"CustName"_qs), u"A"_qs);
        QCOMPARE(ReadIni(path, u"PARAM"_qs, u"Calendar"_qs), u"YY"_qs);
        QCOMPARE(ReadIni(path, u"param"_qs, u"Absent"_qs), QString());
        QCOMPARE(IniFileReadsForTest(), before + 1);

        // Another writer's change is seen, even one of the same size.
        write("[PARAM]\r\nCustName=B\r\nCalendar=YY\r\n", hourAgo.addSecs(60));
        QCOMPARE(ReadIni(path, u"PARAM"_qs, u"CustName"_qs), u"B"_qs);
        // A file changed just now may change again within the clock's tick: not kept yet.
        write("[PARAM]\r\nCustName=C\r\nCalendar=YY\r\n", QDateTime::currentDateTime());
        QCOMPARE(ReadIni(path, u"PARAM"_qs, u"CustName"_qs), u"C"_qs);
        // C and D give files of equal size written moments apart. Seeing D shows that the content
        // read for C was not reused.
        write("[PARAM]\r\nCustName=D\r\nCalendar=YY\r\n", QDateTime::currentDateTime());
        QCOMPARE(ReadIni(path, u"PARAM"_qs, u"CustName"_qs), u"D"_qs);
        QFile::remove(path);
        QCOMPARE(ReadIni(path, u"PARAM"_qs, u"CustName"_qs), QString());

        // A legacy-code-page file is decoded again when the station's code page changes.
        write(CodePage::toLegacy(u"[PARAM]\r\nCustName=台北店\r\n"_qs), hourAgo);
        QCOMPARE(ReadIni(path, u"PARAM"_qs, u"CustName"_qs), u"台北店"_qs);
        QVERIFY(CodePage::setLegacy(u"CP1252"_qs));
        // File and time are unchanged here, so kept text has to be tied to the code page too.
        // Under CP1252 the same six bytes read as six characters, ¥x¥_©±.
        QCOMPARE(ReadIni(path, u"PARAM"_qs, u"CustName"_qs), CodePage::fromLegacy(QByteArray::fromHex("a578a55fa9b1")));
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
