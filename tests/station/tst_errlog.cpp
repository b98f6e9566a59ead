/*
 * Checks, byte for byte, what the error log and the run log write, and which calls also beep and
 * show a box. Before each test the process state is reset, the log clock is pinned and the
 * temporary folder is emptied, with both log paths in st() pointing into it. A test then calls the
 * logging functions and reads the files back, while a ScriptedUi on the stack collects boxes and
 * beeps. Expected text with Chinese in it goes through big5() first, because the files hold the
 * legacy code page and not UTF-8.
 */
#include "platform/codepage.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"
#include "station/station.h"
#include "support/filesizelimit.h"
#include "support/processstate.h"
#include "support/scriptedui.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

namespace {
// Month, day, minute and second have one digit each, so a stamp that lost its zero padding would
// show: 24/03/05, 14:07:09 in the error file, 2024-03-05 14:07:09 in the run log.
QDateTime fixedClock()
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
}

// A file that cannot be opened reads as empty, the same as an empty one, so tests that care about
// absence ask QFile::exists instead.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Encodes with the legacy code page in force at the call. recordBytesAndBox therefore also
// compares raw bytes, which do not depend on it.
QByteArray big5(const char *utf8)
{
    return CodePage::toLegacy(QString::fromUtf8(utf8));
}
}

class TestErrLog : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void init()
    {
        resetProcessState();
        setLogClockForTest(&fixedClock);
        // Removes the temporary folder itself and not just its contents; mkpath then makes it
        // again together with LOG, so no record of an earlier test is left.
        QVERIFY(QDir(m_dir.path()).removeRecursively());
        QVERIFY(QDir().mkpath(m_dir.filePath(u"LOG"_qs)));
        st().LogFile = m_dir.filePath(u"LOG/ZHQ701.LOG"_qs);
        st().ErrFile = m_dir.filePath(u"LOG/ZHQ701.ERR"_qs);
    }

    void errText_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("numberText");
        // After the colon comes one blank and then a place for the sign, blank for zero and above:
        // 91 gets two blanks, -2147217900 one blank and its minus.
        QTest::newRow("positive has two blanks") << 91 << u"  91"_qs;
        QTest::newRow("zero") << 0 << u"  0"_qs;
        QTest::newRow("negative has its sign") << -2147217900 << u" -2147217900"_qs;
    }
    void errText()
    {
        QFETCH(int, number);
        QFETCH(QString, numberText);
        QCOMPARE(ErrText(u"QuotDate"_qs, number, u"說明"_qs),
                 u"處理程序: (QuotDate)\r\n執行錯誤, 代碼:"_qs + numberText + u"\r\n訊息: \r\n     說明\r\n\r\n"_qs);
    }

    void recordBytesAndBox()
    {
        ScriptedUi ui;
        // Turned on first so that the check near the end shows ErrReport turning it off.
        ui.waitCursor = true;
        ErrReport(u"fmZHQ701_cmdOK_Click"_qs, ZhqError(91, u"物件變數未設定"_qs));

        const QByteArray expected = big5("**記錄時間 - 24/03/05, 14:07:09 \r\n"
                                         "處理程序: (fmZHQ701_cmdOK_Click)\r\n"
                                         "執行錯誤, 代碼:  91\r\n"
                                         "訊息: \r\n"
                                         "     物件變數未設定\r\n"
                                         "\r\n");
        QCOMPARE(readAll(st().ErrFile), expected);
        // The time-stamp words in Big5, not UTF-8.
        QVERIFY(expected.startsWith(QByteArray("**") + QByteArray::fromHex("b04fbffdaec9b6a1")));

        QCOMPARE(ui.beeps, 1);
        QCOMPARE(ui.boxes.size(), 1);
        // The box has the text of the record without its time-stamp line.
        QCOMPARE(ui.boxes[0].text, ErrText(u"fmZHQ701_cmdOK_Click"_qs, 91, u"物件變數未設定"_qs));
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Exclamation);
        QCOMPARE(ui.boxes[0].buttons, MsgButtons::Ok);
        QCOMPARE(ui.boxes[0].title, kProgramTitle);
        QVERIFY(!ui.waitCursor);
        QVERIFY(!QFile::exists(st().LogFile));
    }

    void twoRecordsInARowAndOtherExceptions()
    {
        ScriptedUi ui;
        ErrReport(u"A"_qs, ZhqError(3021, u"first"_qs));
        // An exception other than ZhqError is recorded under number 5. The bytes E5 8F B0 are 台,
        // which the file then holds in the legacy code page.
        ErrReport(u"B"_qs, std::runtime_error("bad \xE5\x8F\xB0"));  // what() is UTF-8
        const QByteArray stamp = "**" + big5("記錄時間") + " - 24/03/05, 14:07:09 \r\n";
        QCOMPARE(readAll(st().ErrFile),
                 stamp + big5("處理程序: (A)\r\n執行錯誤, 代碼:  3021\r\n訊息: \r\n     first\r\n\r\n")
                 + stamp + big5("處理程序: (B)\r\n執行錯誤, 代碼:  5\r\n訊息: \r\n     bad 台\r\n\r\n"));
        QCOMPARE(ui.boxes.size(), 2);
    }

    void errReportAnswerAndErrLog()
    {
        ScriptedUi ui;
        QCOMPARE(ErrReportAnswer(u"frmPreview_cmdPrint_Click"_qs, ZhqError(482, u"printer"_qs)), MsgAnswer::Ok);
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.beeps, 1);

        ui.waitCursor = true;
        ErrLog(u"getParamValue"_qs, ZhqError(1, u"silent"_qs));
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.beeps, 1);
        QVERIFY(ui.waitCursor);  // ErrLog leaves the pointer alone
        // Only the end is compared, as the file already holds the record of ErrReportAnswer.
        QVERIFY(readAll(st().ErrFile).endsWith(big5("處理程序: (getParamValue)\r\n執行錯誤, 代碼:  1\r\n訊息: \r\n     silent\r\n\r\n")));
    }

    void missingLogFolderLosesRecordButShowsBox()
    {
        QVERIFY(QDir(m_dir.filePath(u"LOG"_qs)).removeRecursively());
        ScriptedUi ui;
        ErrReport(u"InitGlobal"_qs, ZhqError(76, u"path"_qs));
        WriteLog(u"Retry count = 1"_qs);
        QCOMPARE(ui.beeps, 1);
        QCOMPARE(ui.boxes.size(), 1);  // WriteLog's own failure goes to ErrLog: no box
        QVERIFY(!QDir(m_dir.filePath(u"LOG"_qs)).exists());
        // The root is empty as well, so the lost records were not put in another file there.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void runLogLine()
    {
        WriteLog(u"Retry count = 1"_qs);
        WriteLog(u"台北店 FTP 失敗"_qs);
        QCOMPARE(readAll(st().LogFile), QByteArray("2024-03-05 14:07:09 => Retry count = 1\r\n")
                                            + big5("2024-03-05 14:07:09 => 台北店 FTP 失敗\r\n"));
        QVERIFY(!QFile::exists(st().ErrFile));
    }

    void writeLogToExplicitFile()
    {
        const QString other = m_dir.filePath(u"other.log"_qs);
        WriteLog(u"x"_qs, other);
        QCOMPARE(readAll(other), QByteArray("2024-03-05 14:07:09 => x\r\n"));
        // An explicit file takes the place of the station's run log; the line is not written to
        // both.
        QVERIFY(!QFile::exists(st().LogFile));
    }

    void writeLogFailureGoesToErrorLog()
    {
        ScriptedUi ui;
        // WriteLog neither makes the missing folders nor throws: the failure becomes a record
        // under its own name in the error file, whose folder does exist.
        WriteLog(u"x"_qs, m_dir.filePath(u"no/such/folder/a.log"_qs));
        QCOMPARE(ui.boxes.size(), 0);
        QCOMPARE(ui.beeps, 0);
        QVERIFY(readAll(st().ErrFile).contains(big5("處理程序: (WriteLog)\r\n執行錯誤, 代碼:  75\r\n")));
    }

    // A full disk: a record that does not fit is not left half-written behind what was there,
    // the box is still shown, and the next record after space came back starts a line.
    void fullDiskKeepsEarlierRecordsWhole()
    {
        WriteLog(u"first"_qs);
        ErrLog(u"Earlier"_qs, 5, u"earlier"_qs);
        const QByteArray log = readAll(st().LogFile);
        const QByteArray err = readAll(st().ErrFile);
        ScriptedUi ui;
        {
            // The limit applies to the size of each file. The first log line is 30 bytes, so the
            // limit is 40 and a longer line would be cut after ten bytes. The error file is
            // already longer than 40, so a record of this failure finds no room there either, and
            // its bytes stay as saved.
            FileSizeLimit full(rlim_t(log.size() + 10));
            QVERIFY(full.isActive());
            WriteLog(u"a line longer than the ten bytes left on the disk"_qs);
        }
        {
            FileSizeLimit full(rlim_t(err.size() + 10));
            QVERIFY(full.isActive());
            ErrReport(u"cmdAddNew_Click"_qs, ZhqError(61, u"磁碟已滿"_qs));
        }
        // The one box comes from ErrReport; the failed WriteLog shows none.
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.contains(u"磁碟已滿"_qs));
        QCOMPARE(readAll(st().LogFile), log);
        QCOMPARE(readAll(st().ErrFile), err);
        WriteLog(u"after"_qs);
        QCOMPARE(readAll(st().LogFile), log + "2024-03-05 14:07:09 => after\r\n");
    }
};

QTEST_GUILESS_MAIN(TestErrLog)
#include "tst_errlog.moc"
