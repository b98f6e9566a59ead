/*
 * Checks that IniFile reads and changes settings files in step with ReadIni and SettingsStore.
 * Inputs are raw bytes, because encoding, byte order mark and line ends are part of what is
 * checked. Helpers write the bytes to a temporary folder and read one key back, so a change made
 * in memory is also judged by what a reader finds on disk. Tables hold the hand-written cases, and
 * a random test combines line kinds more freely. initTestCase has to redirect the configuration
 * folder before the store is used.
 */
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "platform/inireader.h"
#include "platform/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

// A tool's changes to a settings file: the value the program then reads, and the file
// otherwise as it was.
class TestIniReader : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Goes up with each programReads call, so each call writes a new file, IDPARAM1.INI,
    // IDPARAM2.INI and so on, and no result can come from an earlier case's file.
    int m_case = 0;

    static QByteArray encoded(const QString &text, QStringConverter::Encoding encoding)
    {
        return QStringEncoder(encoding, QStringConverter::Flag::WriteBom).encode(text);
    }
    // What the program reads from these bytes.
    QString programReads(const QByteArray &bytes, const QString &section, const QString &key)
    {
        const QString path = m_dir.filePath(QStringLiteral("IDPARAM%1.INI").arg(++m_case));
        QFile f(path);
        // A failed or short write returns a text no row expects. An empty string would not do, as
        // it is also what ReadIni gives for a missing key.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return u"(not written)"_qs;
        f.close();
        return ReadIni(path, section, key);
    }

    // What the per-user store reads from these bytes.
    std::optional<QString> storeReads(const QByteArray &bytes, const QString &section, const QString &key)
    {
        // QFile creates a file but not its folders, so this one has to exist first. Each call
        // reuses the name CASE, and WriteOnly empties what the call before left.
        QDir().mkpath(m_dir.filePath(u"config/ZM35"_qs));
        QFile f(SettingsStore::filePath(u"CASE"_qs));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return u"(not written)"_qs;
        f.close();
        return SettingsStore::find(u"CASE"_qs, section, key);
    }

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_qs).toUtf8()); }
    // Runs before each test function and each data row. The legacy code page is shared by all
    // tests, so setting it here gives each row the same start.
    void init() { QVERIFY(CodePage::setLegacy(QString())); }

    // The program, the per-user store and a tool read the same file the same way; the store
    // alone keeps a value's outer blanks.
    void everyReaderReadsTheSameValue_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("trimmed");   // "(none)": absent
        QTest::addColumn<QString>("verbatim");
        const auto big5 = [](const char16_t *text) { return CodePage::toLegacy(QString::fromUtf16(text)); };
        QTest::newRow("header with a trailing comment is the section")
            << QByteArray("[PARAM]\r\nOrdering=N\r\n[ZHQ701] ; switches\r\nOrdering=Y\r\n") << u"ZHQ701"_qs << u"Ordering"_qs
            << u"Y"_qs << u"Y"_qs;
        QTest::newRow("text after the bracket, no blank") << QByteArray("[ZHQ701]x\nOrdering=Y\n") << u"zhq701"_qs
                                                           << u"Ordering"_qs << u"Y"_qs << u"Y"_qs;
        QTest::newRow("unclosed header opens nothing")
            << QByteArray("[PARAM]\nOrdering=N\n[ZHQ701\nOrdering=Y\n") << u"PARAM"_qs << u"Ordering"_qs << u"N"_qs << u"N"_qs;
        // This row and the next have no mark, and no encoding is passed along, so the reader has
        // to tell the legacy code page from UTF-8 by the bytes alone.
        QTest::newRow("Big5, CR LF") << big5(u"[PARAM]\r\nCustName=台北店 蠔羹\r\n") << u"PARAM"_qs << u"CustName"_qs
                                     << u"台北店 蠔羹"_qs << u"台北店 蠔羹"_qs;
        QTest::newRow("UTF-8, LF") << u"[PARAM]\nCustName=台北店\n"_qs.toUtf8() << u"PARAM"_qs << u"CustName"_qs
                                   << u"台北店"_qs << u"台北店"_qs;
        QTest::newRow("UTF-8 with its mark, CR") << QByteArray("\xEF\xBB\xBF[ID]\rUserID=\xE7\x8E\x8B\r") << u"ID"_qs
                                                  << u"UserID"_qs << u"王"_qs << u"王"_qs;
        // After the equals sign stands " a b ": Verbatim keeps both outer blanks, the default
        // drops them, and the inner one stays either way. Blanks around the key are dropped in
        // both.
        QTest::newRow("names in other letter case, blanks kept verbatim")
            << QByteArray("[param]\n  CUSTNAME = a b \n") << u"PARAM"_qs << u"custname"_qs << u"a b"_qs << u" a b "_qs;
        QTest::newRow("first occurrence wins") << QByteArray("[S]\nK=1\n[s]\nk=2\n") << u"S"_qs << u"K"_qs << u"1"_qs << u"1"_qs;
        QTest::newRow("commented key") << QByteArray("[S]\n ;K=1\n") << u"S"_qs << u"K"_qs << u"(none)"_qs << u"(none)"_qs;
        QTest::newRow("key before any section") << QByteArray("K=1\n[S]\n") << u"S"_qs << u"K"_qs << u"(none)"_qs << u"(none)"_qs;
        // Only the first equals sign splits the line, and a semicolon inside a value starts no
        // comment. Connection strings depend on both.
        QTest::newRow("value with equals and semicolons")
            << QByteArray("[ADOCntStr]\nZM=Provider=SQLite;Data Source=a.db\n") << u"ADOCntStr"_qs << u"ZM"_qs
            << u"Provider=SQLite;Data Source=a.db"_qs << u"Provider=SQLite;Data Source=a.db"_qs;
    }
    void everyReaderReadsTheSameValue()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, trimmed);
        QFETCH(QString, verbatim);
        const auto shown = [](const std::optional<QString> &v) { return v.value_or(u"(none)"_qs); };
        QCOMPARE(shown(IniFile::fromBytes(bytes).value(section, key)), trimmed);
        // ReadIni returns a plain QString, so an absent key is expected as an empty one; the
        // optional of the other readers becomes (none) through shown.
        QCOMPARE(programReads(bytes, section, key), trimmed == u"(none)"_qs ? QString() : trimmed);
        QCOMPARE(shown(IniFile::fromBytes(bytes, IniFile::Values::Verbatim).value(section, key)), verbatim);
        QCOMPARE(shown(storeReads(bytes, section, key)), verbatim);
    }

    void setValueKeepsTheFile_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        const auto big5 = [](const char16_t *text) { return CodePage::toLegacy(QString::fromUtf16(text)); };
        QTest::newRow("UTF-16LE with its mark")
            << encoded(u"[PARAM]\r\nCustName=舊店\r\n"_qs, QStringConverter::Utf16LE) << u"PARAM"_qs << u"CustName"_qs
            << u"新店"_qs << encoded(u"[PARAM]\r\nCustName=新店\r\n"_qs, QStringConverter::Utf16LE);
        QTest::newRow("UTF-16BE with its mark, key added")
            << encoded(u"[PARAM]\r\nCustName=店\r\n"_qs, QStringConverter::Utf16BE) << u"PARAM"_qs << u"CorpName"_qs
            << u"公司"_qs << encoded(u"[PARAM]\r\nCustName=店\r\nCorpName=公司\r\n"_qs, QStringConverter::Utf16BE);
        QTest::newRow("UTF-8 with its mark, LF")
            << QByteArray("\xEF\xBB\xBF[PARAM]\nCalendar=YY/MM/DD\n") << u"PARAM"_qs << u"Calendar"_qs << u"CC/MM/DD"_qs
            << QByteArray("\xEF\xBB\xBF[PARAM]\nCalendar=CC/MM/DD\n");
        QTest::newRow("UTF-8 without a mark stays UTF-8")
            << u"[PARAM]\r\nCustName=舊店\r\n"_qs.toUtf8() << u"PARAM"_qs << u"CustName"_qs << u"新店"_qs
            << u"[PARAM]\r\nCustName=新店\r\n"_qs.toUtf8();
        QTest::newRow("legacy code page")
            << big5(u"[PARAM]\r\nCustName=舊店\r\n") << u"PARAM"_qs << u"CustName"_qs << u"新店"_qs
            << big5(u"[PARAM]\r\nCustName=新店\r\n");
        // Pure ASCII bytes are the same in UTF-8 and in the legacy code page. Once 新店 is added the
        // file has to be one or the other, and the legacy page is the one expected.
        QTest::newRow("ASCII written in the legacy code page")
            << QByteArray("[PARAM]\r\nCalendar=YY\r\n") << u"PARAM"_qs << u"CustName"_qs << u"新店"_qs
            << big5(u"[PARAM]\r\nCalendar=YY\r\nCustName=新店\r\n");
        QTest::newRow("section header with a comment")
            << QByteArray("[ZHQ701] ; switches\r\nOrdering=N\r\n") << u"ZHQ701"_qs << u"Ordering"_qs << u"Y"_qs
            << QByteArray("[ZHQ701] ; switches\r\nOrdering=Y\r\n");
        // The new key follows Ordering=N, the last key line of the first matching section, and so
        // stays ahead of the note and the blank line. The header matches although its letter case
        // differs.
        QTest::newRow("key added to the first section of its name")
            << QByteArray("[zhq701] ; switches\r\nOrdering=N\r\n; note\r\n\r\n[PARAM]\r\nX=1\r\n[ZHQ701]\r\nY=2\r\n")
            << u"ZHQ701"_qs << u"HQExchange"_qs << u"Y"_qs
            << QByteArray("[zhq701] ; switches\r\nOrdering=N\r\nHQExchange=Y\r\n; note\r\n\r\n[PARAM]\r\nX=1\r\n[ZHQ701]\r\nY=2\r\n");
        QTest::newRow("the occurrence read first")
            << QByteArray("[PARAM]\r\ncalendar=A\r\n[PARAM]\r\nCalendar=B\r\n") << u"PARAM"_qs << u"Calendar"_qs << u"C"_qs
            << QByteArray("[PARAM]\r\ncalendar=C\r\n[PARAM]\r\nCalendar=B\r\n");
        // Just the value and the blank behind it are replaced: "YY " becomes "CC", while the
        // indent and the blanks around the equals sign stay.
        QTest::newRow("blanks around the equals sign kept")
            << QByteArray("[PARAM]\r\n  Calendar = YY \r\n") << u"PARAM"_qs << u"Calendar"_qs << u"CC"_qs
            << QByteArray("[PARAM]\r\n  Calendar = CC\r\n");
        QTest::newRow("key before any section is none of the program's")
            << QByteArray("Calendar=YY\r\n[PARAM]\r\n") << u"PARAM"_qs << u"Calendar"_qs << u"CC"_qs
            << QByteArray("Calendar=YY\r\n[PARAM]\r\nCalendar=CC\r\n");
        QTest::newRow("commented key is none of the program's")
            << QByteArray("[PARAM]\r\n;Calendar=YY\r\n") << u"PARAM"_qs << u"Calendar"_qs << u"CC"_qs
            << QByteArray("[PARAM]\r\nCalendar=CC\r\n;Calendar=YY\r\n");
        // The first \r ends the unfinished X=1, the second makes a blank line before the new
        // header. Both, and the ends of the added lines, copy the CR the file already uses.
        QTest::newRow("new section, CR only, no last line end")
            << QByteArray("[PARAM]\rX=1") << u"ZHQ701"_qs << u"Ordering"_qs << u"Y"_qs
            << QByteArray("[PARAM]\rX=1\r\r[ZHQ701]\rOrdering=Y\r");
        // With no line end or encoding to copy, CR LF and the legacy code page apply, and no blank
        // line precedes the header.
        QTest::newRow("new file") << QByteArray() << u"PARAM"_qs << u"CustName"_qs << u"新店"_qs
                                  << big5(u"[PARAM]\r\nCustName=新店\r\n");
        QTest::newRow("value unchanged, mixed line ends kept")
            << QByteArray("[PARAM]\nCalendar=YY\r\nX=1\r") << u"param"_qs << u"CALENDAR"_qs << u"YY"_qs
            << QByteArray("[PARAM]\nCalendar=YY\r\nX=1\r");
    }
    void setValueKeepsTheFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QVERIFY(IniFile().storable(section, key, value));
        IniFile ini = IniFile::fromBytes(before);
        // The expected return value comes from the row itself: true where the bytes differ, false
        // for the one row whose value is already there.
        QCOMPARE(ini.setValue(section, key, value), before != after);
        QCOMPARE(ini.toBytes(), after);
        QCOMPARE(ini.value(section, key), std::optional<QString>(value));
        QCOMPARE(programReads(ini.toBytes(), section, key), value);
        // Set again, nothing changes.
        QVERIFY(!ini.setValue(section, key, value));
        QCOMPARE(ini.toBytes(), after);
    }

    void valueAsTheProgramReadsIt()
    {
        // Calendar stands before any section, one CustName is commented out, the real one has
        // outer blanks to trim and an inner one to keep, and [ZHQ701 is unclosed, so Ordering
        // stays in PARAM.
        const QByteArray bytes = CodePage::toLegacy(u"Calendar=X\r\n[PARAM] ; c\r\n; CustName=no\r\nCustName =  店 名  \r\n"
                                                    u"custname=second\r\nno equals\r\n[ZHQ701\r\nOrdering=Y\r\n"_qs);
        const IniFile ini = IniFile::fromBytes(bytes);
        QCOMPARE(ini.value(u"PARAM"_qs, u"CustName"_qs), std::optional<QString>(u"店 名"_qs));
        QVERIFY(!ini.value(u"PARAM"_qs, u"Calendar"_qs));
        for (const QString &key : {u"CustName"_qs, u"custname"_qs, u"Calendar"_qs, u"no equals"_qs, u"Ordering"_qs})
            QCOMPARE(ini.value(u"param"_qs, key).value_or(QString()), programReads(bytes, u"PARAM"_qs, key));
        QCOMPARE(ini.value(u"ZHQ701"_qs, u"Ordering"_qs).value_or(QString()), programReads(bytes, u"ZHQ701"_qs, u"Ordering"_qs));
    }

    // Over files made of every kind of line: the value set is the value read, and every other
    // key reads as it did.
    void setValueChangesOnlyThatKey()
    {
        const QStringList kinds = {u"[PARAM]"_qs, u"[param] ; c"_qs, u" [ZHQ701] "_qs, u"[ZHQ701"_qs, u"[]"_qs,
                                   u"CustName=舊店"_qs, u" custname = 二 "_qs, u";CustName=x"_qs, u"Calendar=YY"_qs,
                                   u"Ordering=N"_qs, u"=x"_qs, u"no equals"_qs, QString(), u"  "_qs};
        const QStringList ends = {u"\r\n"_qs, u"\n"_qs, u"\r"_qs};
        // The third name is what an unclosed header would give if taken whole. It is read but not
        // written, as the draw below takes index 0 or 1.
        const QStringList sections = {u"PARAM"_qs, u"ZHQ701"_qs, u"[ZHQ701"_qs};
        const QStringList keys = {u"CustName"_qs, u"Calendar"_qs, u"Ordering"_qs, u"New"_qs};
        // A fixed seed, so a build draws the same 300 files each time and a failure can be
        // repeated.
        QRandomGenerator random(25);
        for (int run = 0; run < 300; ++run) {
            QString text;
            for (int n = random.bounded(8); n > 0; --n)
                text += kinds[random.bounded(kinds.size())] + ends[random.bounded(ends.size())];
            // Takes off one character in about half the runs. After \n or \r alone the last line
            // loses its end, after \r\n a single \r is left, and an empty text stays empty.
            if (random.bounded(2))
                text.chop(1);
            const int form = random.bounded(3);
            const QByteArray bytes = form == 0 ? CodePage::toLegacy(text)
                                   : form == 1 ? text.toUtf8()
                                               : encoded(text, QStringConverter::Utf16LE);
            const QString section = sections[random.bounded(2)];
            const QString key = keys[random.bounded(keys.size())];
            // YY equals the value in one of the line kinds, so a run may change nothing, and the
            // result of setValue is left unchecked. 新值 instead makes an ASCII file take an
            // encoding.
            const QString value = random.bounded(2) ? u"新值"_qs : u"YY"_qs;
            IniFile ini = IniFile::fromBytes(bytes);
            ini.setValue(section, key, value);
            const QByteArray after = ini.toBytes();
            QVERIFY2(programReads(after, section, key) == value, qPrintable(text));
            // Three sections by four keys give 12 pairs, less the one just set. Reads before and
            // after are compared with each other, so the other 11 need no expected values.
            for (const QString &s : sections)
                for (const QString &k : keys)
                    if (s != section || k != key)
                        QVERIFY2(programReads(after, s, k) == programReads(bytes, s, k), qPrintable(text + u" | "_qs + s + u'/' + k));
        }
    }

    void storable_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("storable");
        QTest::newRow("plain") << u"PARAM"_qs << u"CustName"_qs << u"台北 民生店"_qs << true;
        QTest::newRow("semicolons, equals and brackets in a value") << u"PARAM"_qs << u"GCNT"_qs << u"a=b;[c]"_qs << true;
        QTest::newRow("empty value") << u"PARAM"_qs << u"CustName"_qs << QString() << true;
        QTest::newRow("255 characters") << u"PARAM"_qs << u"LogoFile"_qs << QString(255, u'x') << true;
        QTest::newRow("256 characters") << u"PARAM"_qs << u"LogoFile"_qs << QString(256, u'x') << false;
        QTest::newRow("line break") << u"PARAM"_qs << u"CustName"_qs << u"a\nb"_qs << false;
        // Reading trims outer blanks, so 店 with a blank behind it would come back as 店. The
        // ideographic blank U+3000 in the next row is treated the same.
        QTest::newRow("outer blank") << u"PARAM"_qs << u"CustName"_qs << u"店 "_qs << false;
        QTest::newRow("ideographic blank") << u"PARAM"_qs << u"CustName"_qs << u"\u3000店"_qs << false;
        // Written out, a=b=x would be read as key a with value b=x. The next two fail alike: ;a=x
        // is a comment, and [a]=x is a header, since text after the bracket is ignored.
        QTest::newRow("key with equals") << u"PARAM"_qs << u"a=b"_qs << u"x"_qs << false;
        QTest::newRow("key read as a comment") << u"PARAM"_qs << u";a"_qs << u"x"_qs << false;
        QTest::newRow("key read as a section") << u"PARAM"_qs << u"[a]"_qs << u"x"_qs << false;
        QTest::newRow("section with a bracket") << u"PA]RAM"_qs << u"a"_qs << u"x"_qs << false;
        QTest::newRow("empty section") << QString() << u"a"_qs << u"x"_qs << false;
    }
    void storable()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, storable);
        QCOMPARE(IniFile().storable(section, key, value), storable);
        if (!storable)
            return;
        IniFile ini;
        QVERIFY(ini.setValue(section, key, value));
        QCOMPARE(programReads(ini.toBytes(), section, key), value);
    }
};

// Creates no application object, so the tests here must do without one. The moc file follows
// because the Q_OBJECT class is declared in a .cpp.
QTEST_APPLESS_MAIN(TestIniReader)
#include "tst_inireader.moc"
