/*
 * Runs the SettingsStore functions against real INI files below a temporary XDG_CONFIG_HOME.
 * init() clears the ZM35 folder before every test function and data row, so a test starts without
 * a store and makes what it needs through save() or writeIni(), the latter standing for another
 * program's writes. Results are checked from two sides: get() shows what a caller reads, while
 * iniText() or a raw read shows what lies on disk. The environment and the umask belong to the
 * whole process, so a test that changes them for its own case restores them through a scope guard.
 */
#include "platform/codepage.h"
#include "platform/settingsstore.h"
#include "platform/zhqerror.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestSettingsStore : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;

    QString iniText(const QString &app) const
    {
        // The path comes from the store itself, so this reads the file the store picks even when
        // its name on disk has other letter case. A file that cannot be opened reads as an empty
        // string.
        QFile f(SettingsStore::filePath(app));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void writeIni(const QString &name, const QByteArray &bytes)
    {
        // init() has removed the folder, so it is made here. A failing QVERIFY leaves just this
        // helper: the test is marked failed, but its body goes on.
        QVERIFY(QDir().mkpath(m_config.filePath(u"ZM35"_qs)));
        QFile f(m_config.filePath(u"ZM35/"_qs + name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static int mode(const QString &path)
    {
        struct stat sb;
        // The mask 07777 takes in the setuid, setgid and sticky bits too, so comparing with 0700
        // also shows that none of them is set. A failed stat gives -1, which equals no mode.
        return ::stat(QFile::encodeName(path).constData(), &sb) == 0 ? int(sb.st_mode & 07777) : -1;
    }

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }
    // removeRecursively() returns true for a folder that does not exist, so this also holds before
    // the first test.
    void init() { QVERIFY(QDir(m_config.filePath(u"ZM35"_qs)).removeRecursively()); }

    void filePath() { QCOMPARE(SettingsStore::filePath(u"ID_KIT"_qs), m_config.filePath(u"ZM35/ID_KIT.ini"_qs)); }
    // Without XDG_CONFIG_HOME the store is ~/.config/ZM35, as it has always been.
    void filePathWithoutXdgConfigHome()
    {
        const QByteArray home = qgetenv("HOME");
        // The guard stands before the changes because a failing QCOMPARE returns at once; without
        // it the later tests would run with the wrong HOME.
        auto restore = qScopeGuard([&] {
            qputenv("HOME", home);
            qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        });
        qputenv("HOME", m_config.filePath(u"home"_qs).toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(SettingsStore::filePath(u"ID_KIT"_qs), m_config.filePath(u"home/.config/ZM35/ID_KIT.ini"_qs));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        // The value holds more '=' signs and semicolons, so a line must be split at its first '='
        // and not cut at a ';'.
        QTest::newRow("connection text") << u"Provider=SQLOLEDB;Data Source=srv\\SQL;Initial Catalog=ZM35;"_qs;
        QTest::newRow("quotes") << u"\"quoted\" and 'single'"_qs;
        QTest::newRow("Chinese") << u"台北店 總部進貨"_qs;
        QTest::newRow("blanks kept") << u"  padded  "_qs;
        QTest::newRow("comment-like and brackets") << u";not a comment [x] #"_qs;
        // QSettings' INI format would decode such sequences; here they have to come back as plain
        // characters.
        QTest::newRow("escape-like") << u"\\n \\x41 %41 @Invalid()"_qs;
        QTest::newRow("empty") << QString();
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        // The null string of the "empty" row is stored as the line "ZHQ701=", and QCOMPARE takes a
        // null and an empty QString as equal.
        SettingsStore::save(u"ID_KIT"_qs, u"ADOCntStr"_qs, u"ZHQ701"_qs, value);
        QCOMPARE(SettingsStore::get(u"ID_KIT"_qs, u"ADOCntStr"_qs, u"ZHQ701"_qs), value);
        // File, section and key are found in any of these letter cases.
        QCOMPARE(SettingsStore::get(u"id_kit"_qs, u"adocntstr"_qs, u"zhq701"_qs), value);
        // Stored as written: the file line is the value verbatim.
        QVERIFY(iniText(u"ID_KIT"_qs).contains(u"\nZHQ701="_qs + value + u'\n'));
    }

    void anotherWriterIsSeen()
    {
        // Reading a store that does not exist gives an empty string, not an exception. Asking
        // before the file is there also shows that the miss is not remembered.
        QCOMPARE(SettingsStore::get(u"SYS"_qs, u"ID"_qs, u"APID"_qs), QString());
        // The store's menu program writes the hand-over (with a BOM and CR LF here).
        writeIni(u"SYS.ini"_qs, "\xEF\xBB\xBF[ID]\r\nAPID=ZM35\r\nUserID=\xE7\x8E\x8B\r\n\r\n[Other]\r\nAPID=no\r\n");
        // APID stands in [Other] as well, with the value "no": the search has to stay inside its
        // section. The mark right before "[ID]" must not hide that header.
        QCOMPARE(SettingsStore::get(u"SYS"_qs, u"ID"_qs, u"APID"_qs), u"ZM35"_qs);
        QCOMPARE(SettingsStore::get(u"sys"_qs, u"id"_qs, u"userid"_qs), u"王"_qs);
        // Later writes by that program are seen too: nothing is cached.
        writeIni(u"SYS.ini"_qs, "[ID]\nAPID=ZM36\n");
        QCOMPARE(SettingsStore::get(u"SYS"_qs, u"ID"_qs, u"APID"_qs), u"ZM36"_qs);
    }

    void readsEveryLineEndAndUnicodeFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("after");
        const QString text = u"[ID]\rAPID=ZM35\rUserID=王\r\r[Other]\rAPID=no\r"_qs;
        QString crlf = text;
        // Each CR becomes CR LF, so the empty line "\r\r" turns into "\r\n\r\n".
        crlf.replace(u"\r"_qs, u"\r\n"_qs);
        // The text is taken by value because replace() edits in place and the caller still needs
        // the original for the bytes column.
        const auto blanked = [](QString t) { return t.replace(u"UserID=王"_qs, u"UserID="_qs); };
        QTest::newRow("CR only") << text.toUtf8() << blanked(text);
        QTest::newRow("UTF-16LE with BOM")
            << QByteArray(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(crlf)) << blanked(crlf);
        QTest::newRow("UTF-16BE with BOM, CR only")
            << QByteArray(QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom).encode(text)) << blanked(text);
        QTest::newRow("header with a trailing comment, LF")
            << QByteArray("[ID] ; hand-over\nAPID=ZM35\nUserID=\xE7\x8E\x8B\n") << u"[ID] ; hand-over\nAPID=ZM35\nUserID=\n"_qs;
    }
    void readsEveryLineEndAndUnicodeFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, after);
        writeIni(u"SYS.ini"_qs, bytes);
        QCOMPARE(SettingsStore::get(u"SYS"_qs, u"ID"_qs, u"APID"_qs), u"ZM35"_qs);
        QCOMPARE(SettingsStore::get(u"SYS"_qs, u"ID"_qs, u"UserID"_qs), u"王"_qs);
        // A write keeps the other lines and their ends, now in UTF-8.
        SettingsStore::blank(u"SYS"_qs, u"ID"_qs, u"UserID"_qs);
        QCOMPARE(iniText(u"SYS"_qs), after);
        // This read meets the rewritten file, so the encoding found by the first read no longer
        // applies.
        QCOMPARE(SettingsStore::get(u"SYS"_qs, u"ID"_qs, u"UserID"_qs), QString());
    }

    // Lines the store does not change stay byte for byte; a UTF-8 mark stays, a Big5 file
    // becomes UTF-8.
    void writeKeepsWhatItDoesNotTouch_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // Everything up to and including '=' stays and the new value follows directly: "  UserID =
        // old " with the value " 001" becomes "  UserID = 001". The blank after '=' in the result
        // is the value's own.
        QTest::newRow("UTF-8 mark, CR LF, comments, blanks")
            << QByteArray("\xEF\xBB\xBF; menu\r\n[ID] ; x\r\n  UserID =  old \r\n\r\nGrpID=A\r\n") << u"UserID"_qs << u" 001"_qs
            << QByteArray("\xEF\xBB\xBF; menu\r\n[ID] ; x\r\n  UserID = 001\r\n\r\nGrpID=A\r\n");
        // The new line goes below APID=ZM, ahead of the note and the next section. The last line
        // "K=v" has no line end and gets none.
        QTest::newRow("key added after the section's last key, LF kept")
            << QByteArray("[id]\nAPID=ZM\n; note\n[Other]\nK=v") << u"UserID"_qs << u"001"_qs
            << QByteArray("[id]\nAPID=ZM\nUserID=001\n; note\n[Other]\nK=v");
        // The new UserID line takes the CR LF of its neighbours, and the existing name is
        // converted along with it, so the file never mixes two encodings.
        QTest::newRow("Big5 becomes UTF-8")
            << CodePage::toLegacy(u"[ID]\r\nName=台北店\r\n"_qs) << u"UserID"_qs << u"王"_qs
            << u"[ID]\r\nName=台北店\r\nUserID=王\r\n"_qs.toUtf8();
    }
    void writeKeepsWhatItDoesNotTouch()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        writeIni(u"SYS.ini"_qs, before);
        SettingsStore::save(u"SYS"_qs, u"ID"_qs, key, value);
        QFile f(SettingsStore::filePath(u"SYS"_qs));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Raw bytes are compared, since decoding first would hide a difference in the encoding or
        // the mark.
        QCOMPARE(f.readAll(), after);
        QCOMPARE(SettingsStore::get(u"SYS"_qs, u"ID"_qs, key), value);
    }

    void updatesInPlaceAndKeepsOtherLines()
    {
        writeIni(u"Sys.ini"_qs, "; written by the menu\n[ID]\nIDMENUCNTSTR=Provider=x;pwd=1\nGrpID=A\n\n[Other]\nK=v\n");
        SettingsStore::blank(u"SYS"_qs, u"id"_qs, u"idmenucntstr"_qs);
        SettingsStore::save(u"SYS"_qs, u"ID"_qs, u"UserID"_qs, u"001"_qs);
        // The section is missing, so it is appended after an empty line; UserID above went below
        // GrpID=A and ahead of the empty line that closes [ID].
        SettingsStore::save(u"SYS"_qs, u"New"_qs, u"K"_qs, u"1"_qs);
        // Same file (found in other letter case), own spelling of names kept, new key inside its section.
        QCOMPARE(SettingsStore::filePath(u"SYS"_qs), m_config.filePath(u"ZM35/Sys.ini"_qs));
        QCOMPARE(iniText(u"SYS"_qs), u"; written by the menu\n[ID]\nIDMENUCNTSTR=\nGrpID=A\nUserID=001\n\n"
                                     u"[Other]\nK=v\n\n[New]\nK=1\n"_qs);
        QVERIFY(!QFile::exists(m_config.filePath(u"ZM35/SYS.ini"_qs)));
    }

    void blanksSeveralKeysInOneWrite()
    {
        writeIni(u"SYS.ini"_qs, "[ID]\nIDMENUCNTSTR=Provider=x\nGrpID=A\nAPID=ZM\n");
        // "grpid" finds GrpID in its own spelling, and UserID, which the file lacks, is added as
        // an empty entry at the end of the section.
        SettingsStore::blank(u"SYS"_qs, u"ID"_qs, QStringList{u"IDMENUCNTSTR"_qs, u"grpid"_qs, u"UserID"_qs});
        QCOMPARE(iniText(u"SYS"_qs), u"[ID]\nIDMENUCNTSTR=\nGrpID=\nAPID=ZM\nUserID=\n"_qs);
        // A bad name anywhere in the list leaves the file as it was.
        const QString before = iniText(u"SYS"_qs);
        // The good name APID comes first on purpose: a store that wrote key by key would have
        // blanked it before meeting "K=1".
        QVERIFY_THROWS_EXCEPTION(ZhqError,
                                 SettingsStore::blank(u"SYS"_qs, u"ID"_qs, QStringList{u"APID"_qs, u"K=1"_qs}));
        QCOMPARE(iniText(u"SYS"_qs), before);
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Written as it stands, this value would add a line of its own and so a second key, Evil.
        QTest::newRow("line break in value") << u"S"_qs << u"K"_qs << u"a\r\nEvil=1"_qs;
        // The line would be "K=1=v" and read back as key K with the value "1=v".
        QTest::newRow("equals in key") << u"S"_qs << u"K=1"_qs << u"v"_qs;
        QTest::newRow("bracket in section") << u"S]\n[T"_qs << u"K"_qs << u"v"_qs;
        QTest::newRow("empty key") << u"S"_qs << QString() << u"v"_qs;
        // A key line starting with ';' is a comment: the value would never read back.
        QTest::newRow("key starting with a semicolon") << u"S"_qs << u";K"_qs << u"v"_qs;
    }
    void badInputIsRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // A good entry is saved first, so that the comparison below is between real contents and
        // not between two missing files.
        SettingsStore::save(u"ZM3"_qs, u"S"_qs, u"Keep"_qs, u"1"_qs);
        const QString before = iniText(u"ZM3"_qs);
        QVERIFY_THROWS_EXCEPTION(ZhqError, SettingsStore::save(u"ZM3"_qs, section, key, value));
        QCOMPARE(iniText(u"ZM3"_qs), before);
    }

    // The store holds the scrambled database password: no other account may read it, whatever
    // the process's umask, and a store another writer left open is closed on its next use.
    void storeIsPrivate_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("written");
        QTest::newRow("new store") << false << true;
        QTest::newRow("open store written") << true << true;
        QTest::newRow("open store read") << true << false;
    }
    void storeIsPrivate()
    {
        QFETCH(bool, existing);
        QFETCH(bool, written);
        // With this umask a folder asked for with 0777 gets 0755 and a file asked for with 0666
        // gets 0644, so the private modes checked below must come from the store.
        const mode_t umask = ::umask(022);
        auto restore = qScopeGuard([umask] { ::umask(umask); });
        const QString folder = m_config.filePath(u"ZM35"_qs);
        const QString file = folder + u"/ID_KIT.ini"_qs;
        if (existing) {
            writeIni(u"ID_KIT.ini"_qs, "[ADOCntStr]\nZM=Provider=SQLite\n");
            // The modes are set outright, so the start does not depend on what writeIni() left.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        }
        if (written)
            SettingsStore::save(u"ID_KIT"_qs, u"DBPWD"_qs, u"ZM"_qs, u"scrambled"_qs);
        else
            QCOMPARE(SettingsStore::get(u"ID_KIT"_qs, u"ADOCntStr"_qs, u"ZM"_qs), u"Provider=SQLite"_qs);
        QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(file), 0600);
    }

    void unwritableFolderThrows()
    {
        // A plain file in the way stops even root from making the folder, which permission bits
        // would not.
        QFile blocker(m_config.filePath(u"ZM35"_qs));  // a file where the folder belongs
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(QFileInfo(m_config.filePath(u"ZM35"_qs)).isFile());
        QVERIFY_THROWS_EXCEPTION(ZhqError, SettingsStore::save(u"ZM3"_qs, u"S"_qs, u"K"_qs, u"v"_qs));
        // Reading in the same state does not throw: it gives an empty string, as for a missing
        // store.
        QCOMPARE(SettingsStore::get(u"ZM3"_qs, u"S"_qs, u"K"_qs), QString());
        // init() would leave this file in place, since removeRecursively() finds no directory
        // there and still returns true.
        QVERIFY(QFile::remove(m_config.filePath(u"ZM35"_qs)));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
