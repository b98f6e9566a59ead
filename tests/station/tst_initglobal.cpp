/*
 * Checks the start-up step that fills the station object: the paths it derives, the settings it
 * takes from the ini file with their defaults, and what happens when something is missing or
 * refused. Each test gets an emptied temporary tree and overrides the program's folder and name,
 * so that InitGlobal works inside that tree. Most tests write an ini file, call InitGlobal and
 * compare st() with what they expect. The files must be in place before the call, since settings
 * are read and oversized logs deleted during it.
 */
#include "platform/codepage.h"
#include "platform/inireader.h"
#include "platform/processinfo.h"
#include "station/initglobal.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/scriptedui.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Replaces whatever the file held, which codePageKey relies on for its second settings file. A
// failing QVERIFY marks the test as failed but returns only from this helper, so the caller goes
// on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}

// A station laid out as installed: <root>/BIN (program), <root>/DAT, <root>/LOG.
class TestInitGlobal : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString bin() const { return m_root.filePath(u"BIN"_qs); }
    QString iniPath() const { return m_root.filePath(u"DAT/IDPARAM.INI"_qs); }

private slots:
    void init()
    {
        resetProcessState();
        QVERIFY(QDir(m_root.path()).removeRecursively());
        for (const auto &sub : {u"BIN"_qs, u"DAT"_qs, u"LOG"_qs})
            QVERIFY(QDir().mkpath(m_root.filePath(sub)));
        // InitGlobal builds ../DAT and ../LOG from this folder and the names ZHQ701.LOG and
        // ZHQ701.ERR from this program name, instead of from those of the test program.
        ProcessInfo::setProgramFolderForTest(bin());
        ProcessInfo::setExeNameForTest(u"ZHQ701"_qs);
    }

    void pathsAndDefaults()
    {
        ScriptedUi ui;
        InitGlobal();
        // The paths are kept as joined, with the /../ still in them, so the expected text must not
        // be normalised.
        QCOMPARE(st().IniFile, bin() + u"/../DAT/IDPARAM.INI"_qs);
        QCOMPARE(st().LogFile, bin() + u"/../LOG/ZHQ701.LOG"_qs);
        QCOMPARE(st().ErrFile, bin() + u"/../LOG/ZHQ701.ERR"_qs);
        // The temporary folder may lie behind a symbolic link, while the current path comes back
        // resolved, hence the canonical form.
        QCOMPARE(QDir::currentPath(), QDir(bin()).canonicalPath());
        QCOMPARE(st().DBDateQuote, u"'"_qs);
        // No settings file is no error.
        QCOMPARE(st().Calendar, u"YYYY/MM/DD"_qs);
        QCOMPARE(st().DateSep, u"/"_qs);
        QVERIFY(ui.boxes.isEmpty());
    }

    void givenFolder()
    {
        const QString f = m_root.filePath(u"ELSE"_qs);
        QVERIFY(QDir().mkpath(f));
        writeFile(f + u"/STORE.INI"_qs, "[PARAM]\r\nCustName=X\r\n");
        // With a folder given, the settings file and both logs lie directly in it; the DAT and LOG
        // folders beside BIN play no part.
        InitGlobal(u"STORE.INI"_qs, f);
        QCOMPARE(st().IniFile, f + u"/STORE.INI"_qs);
        QCOMPARE(st().LogFile, f + u"/ZHQ701.LOG"_qs);
        QCOMPARE(st().ErrFile, f + u"/ZHQ701.ERR"_qs);
        QCOMPARE(st().CustName, u"X"_qs);
    }

    void settings_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("expected");  // CustName, CorpName, Calendar, DateSep, LogoFile
        // The blanks around the LogoFile value must be dropped, while the backslashes of the path
        // are kept as they are.
        QTest::newRow("all set") << u"[PARAM]\r\nCustName=台北店\r\nCorpName=總公司\r\nCalendar=YYY/MM/DD\r\n"
                                    u"DateSep=-\r\nLogoFile= C:\\ZM35\\logo.bmp \r\n"_qs
                                 << QStringList{u"台北店"_qs, u"總公司"_qs, u"YYY/MM/DD"_qs, u"-"_qs, u"C:\\ZM35\\logo.bmp"_qs};
        // An empty Calendar counts like an absent one and takes the default. CorpName and LogoFile
        // have no default and stay empty.
        QTest::newRow("empty Calendar") << u"[PARAM]\r\nCustName=A\r\nCalendar=\r\nDateSep=.\r\n"_qs
                                        << QStringList{u"A"_qs, QString(), u"YYYY/MM/DD"_qs, u"."_qs, QString()};
        // Keys count only in their own section, so the Calendar=YY under OTHER must not replace
        // the default.
        QTest::newRow("no PARAM section") << u"[OTHER]\r\nCustName=A\r\nCalendar=YY\r\n"_qs
                                          << QStringList{QString(), QString(), u"YYYY/MM/DD"_qs, u"/"_qs, QString()};
        QTest::newRow("other letter case") << u"[param]\r\ncustname=A\r\ncalendar=YY/MM/DD\r\nDATESEP=-\r\n"_qs
                                           << QStringList{u"A"_qs, QString(), u"YY/MM/DD"_qs, u"-"_qs, QString()};
        // Values are cut at 255 characters, not bytes: 店 takes two bytes in Big5 and three in
        // UTF-8, yet both files must give 255 of them.
        QTest::newRow("300 characters") << u"[PARAM]\r\nCustName="_qs + QString(300, u'店') + u"\r\n"_qs
                                        << QStringList{QString(255, u'店'), QString(), u"YYYY/MM/DD"_qs, u"/"_qs, QString()};
    }
    void settings()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, expected);
        // The same settings read alike from a Big5 file and a UTF-8 one.
        for (const QByteArray &bytes : {CodePage::toLegacy(ini), ini.toUtf8()}) {
            // init() runs once for a data row, not for each pass of this loop. Without the reset,
            // values from the Big5 pass would still be in st() and could hide a UTF-8 pass that
            // read nothing.
            resetStation();
            writeFile(iniPath(), bytes);
            InitGlobal();
            QCOMPARE((QStringList{st().CustName, st().CorpName, st().Calendar, st().DateSep, st().LogoFile}), expected);
        }
    }

    // Ordering and the headquarters exchange are offered only where the station turns them
    // on, each by its own key; names in any letter case.
    void stationSwitches_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("ordering");
        QTest::addColumn<bool>("exchange");
        QTest::newRow("absent") << u"[PARAM]\r\nCustName=A\r\n"_qs << false << false;
        QTest::newRow("Y") << u"[ZHQ701]\r\nOrdering=Y\r\n"_qs << true << false;
        QTest::newRow("y, names in other case") << u"[zhq701]\r\nORDERING= y \r\n"_qs << true << false;
        QTest::newRow("N") << u"[ZHQ701]\r\nOrdering=N\r\n"_qs << false << false;
        // The whole value has to be Y, in either case and after blanks are dropped; a first letter
        // that matches is not enough.
        QTest::newRow("Yes is not Y") << u"[ZHQ701]\r\nOrdering=Yes\r\n"_qs << false << false;
        // Both switches are read from the ZHQ701 section, so the same keys under PARAM leave them
        // off.
        QTest::newRow("in PARAM only") << u"[PARAM]\r\nOrdering=Y\r\nHQExchange=Y\r\n"_qs << false << false;
        QTest::newRow("exchange only") << u"[ZHQ701]\r\nhqexchange=y\r\n"_qs << false << true;
        QTest::newRow("both") << u"[ZHQ701]\r\nOrdering=Y\r\nHQExchange=Y\r\n"_qs << true << true;
    }
    void stationSwitches()
    {
        QFETCH(QString, ini);
        QFETCH(bool, ordering);
        QFETCH(bool, exchange);
        writeFile(iniPath(), ini.toUtf8());
        InitGlobal();
        QCOMPARE(st().Ordering, ordering);
        QCOMPARE(st().HQExchange, exchange);
    }

    void codePageKey()
    {
        writeFile(iniPath(), "[PARAM]\r\nCodePage=UTF-8\r\n");
        InitGlobal();
        QCOMPARE(CodePage::legacy(), u"UTF-8"_qs);
        writeFile(iniPath(), "[PARAM]\r\nCustName=A\r\n");
        // Nothing is reset between the two calls, so InitGlobal itself has to put CP950 back when
        // the key is absent; otherwise the UTF-8 of the first file would stay in force.
        InitGlobal();
        QCOMPARE(CodePage::legacy(), u"CP950"_qs);
    }

    // Every log record would start with a byte-order mark and hold no readable ASCII.
    void codePageThatBreaksAsciiIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("UTF-16") << u"UTF-16"_qs;
        QTest::newRow("UTF-32") << u"UTF-32"_qs;
        QTest::newRow("unknown") << u"Klingon"_qs;
    }
    void codePageThatBreaksAsciiIsRefused()
    {
        QFETCH(QString, name);
        ScriptedUi ui;
        // A5 78 A5 5F is 台北 in Big5, so the CustName check below also shows that the rest of the
        // file is decoded with CP950 after the refusal.
        writeFile(iniPath(), "[PARAM]\r\nCodePage=" + name.toLatin1() + "\r\nCustName=\xA5\x78\xA5\x5F\r\n");
        InitGlobal();
        QCOMPARE(CodePage::legacy(), u"CP950"_qs);
        QCOMPARE(st().CustName, u"台北"_qs);
        // The default is set, so start-up went on after refusing the code page. The refusal goes
        // to the error file and shows no box.
        QCOMPARE(st().Calendar, u"YYYY/MM/DD"_qs);
        QVERIFY(ui.boxes.isEmpty());
        QFile err(st().ErrFile);
        QVERIFY(err.open(QIODevice::ReadOnly));
        const QByteArray log = err.readAll();
        // FF FE is the byte-order mark with which little-endian UTF-16 starts, and UTF-32 as well.
        QVERIFY(!log.startsWith("\xFF\xFE"));
        // The record must name the routine and the refused value in plain ASCII; on failure the
        // log itself is printed.
        QVERIFY2(log.contains("(InitGlobal)") && log.contains("CodePage=" + name.toLatin1()), log.constData());
    }

    // Start-up reads its keys from one reading of the file, however large it is.
    void settingsFileReadOnce()
    {
        // The filler is a single line of 1,048,576 semicolons after the keys, which makes the file
        // larger than one mebibyte.
        writeFile(iniPath(), "[PARAM]\r\nCodePage=Big5\r\nCustName=\xA5\x78\r\nCalendar=YY\r\n"
                  + QByteArray(1 << 20, ';') + "\r\n");
        // The time can be set only on an open file. It makes the settings file a day old instead
        // of just written.
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        f.close();
        // The count may already have moved in earlier tests, so only the difference is checked:
        // several keys, one reading.
        const int before = IniFileReadsForTest();
        InitGlobal();
        QCOMPARE(IniFileReadsForTest(), before + 1);
        QCOMPARE(st().CustName, u"台"_qs);
        QCOMPARE(st().Calendar, u"YY"_qs);
    }

    void logSize_data()
    {
        QTest::addColumn<qint64>("logSize");
        QTest::addColumn<qint64>("errSize");
        QTest::addColumn<bool>("logStays");
        QTest::addColumn<bool>("errStays");
        // A log is deleted only when it is larger than 1024000 bytes: 1024001 goes, 1024000 stays.
        // The next row swaps the sizes to show that each file is judged by itself.
        QTest::newRow("log over, err at limit") << qint64(1024001) << qint64(1024000) << false << true;
        QTest::newRow("log at limit, err over") << qint64(1024000) << qint64(1024001) << true << false;
        QTest::newRow("both small") << qint64(10) << qint64(0) << true << true;
    }
    void logSize()
    {
        QFETCH(qint64, logSize);
        QFETCH(qint64, errSize);
        QFETCH(bool, logStays);
        QFETCH(bool, errStays);
        const QString log = m_root.filePath(u"LOG/ZHQ701.LOG"_qs);
        const QString err = m_root.filePath(u"LOG/ZHQ701.ERR"_qs);
        writeFile(log, QByteArray(logSize, 'x'));
        writeFile(err, QByteArray(errSize, 'x'));
        InitGlobal();
        QCOMPARE(QFile::exists(log), logStays);
        QCOMPARE(QFile::exists(err), errStays);
    }

    void checkLogSizeIgnoresFailures()
    {
        // This call and the next have no result to compare; they pass by returning without an
        // exception.
        CheckLogSize(m_root.filePath(u"LOG/absent.LOG"_qs), 1000);
        CheckLogSize(QString(), 1000);
        CheckLogSize(m_root.filePath(u"LOG"_qs), 0);  // a folder is never deleted
        QVERIFY(QDir(m_root.filePath(u"LOG"_qs)).exists());
    }

    void fileExists_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("expected");
        QTest::newRow("file") << u"DAT/IDPARAM.INI"_qs << true;
        QTest::newRow("folder") << u"DAT"_qs << false;
        QTest::newRow("absent") << u"DAT/none.ini"_qs << false;
        // InitGlobal builds its paths in this form, with /../ inside, so FileExists must accept
        // it.
        QTest::newRow("unnormalised path") << u"BIN/../DAT/IDPARAM.INI"_qs << true;
    }
    void fileExists()
    {
        QFETCH(QString, relative);
        QFETCH(bool, expected);
        writeFile(iniPath(), "[PARAM]\r\n");
        QCOMPARE(FileExists(m_root.filePath(relative)), expected);
        QVERIFY(!FileExists(QString()));
    }

    void missingProgramFolderIsReported()
    {
        ScriptedUi ui;
        // Overrides the BIN folder set in init(). GONE is not created, and InitGlobal answers with
        // a box instead of letting an exception out.
        ProcessInfo::setProgramFolderForTest(m_root.filePath(u"GONE"_qs));
        InitGlobal();
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.startsWith(u"處理程序: (InitGlobal)\r\n"_qs));
        // Stopped where it was: nothing after the failure is set, not even defaults.
        QVERIFY(st().IniFile.isEmpty());
        QVERIFY(st().Calendar.isEmpty());
        QVERIFY(st().DBDateQuote.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestInitGlobal)
#include "tst_initglobal.moc"
