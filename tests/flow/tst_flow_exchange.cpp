/*
 * Drives the main window by clicks through the exchange with headquarters and checks files, boxes
 * and sheets at both ends. The tests share one demo station and the servers set up in
 * initTestCase; each empties the server folders and saves the connection settings before it starts
 * the program. An order is keyed in and saved, goes from the station's DAT folder to /up, and a
 * delivery file comes from /down into DAT, where the import posts it as receipts. ScriptedUi
 * answers the keypad and records the boxes, so it has to exist before Main runs.
 */
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include "controls/indextab.h"
#include "controls/printdoc.h"
#include "controls/sheet.h"
#include "hqexchange/fmorderlist.h"
#include "hqexchange/zmftp.h"
#include "mainwindow/fmzhq701.h"
#include "platform/codepage.h"
#include "platform/settingsstore.h"
#include "reports/frmprint.h"
#include "startup/bmmain.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/drawntext.h"
#include "support/ftpserver.h"
#include "support/modaldriver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/sftpserver.h"
#include "support/sheetclick.h"
#include "support/stationfixture.h"

namespace {
// A file that cannot be opened gives the same empty array as an empty one. Two missing files would
// therefore compare equal, so callers also check the content of one side or what is later made of
// it.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// From Main on the demo station through the exchange with a headquarters FTP server: the day's
// order saved and sent, the delivery file fetched, checked and posted, and its quantities the
// receipts of the movement sheet.
class TestFlowExchange : public QObject
{
    Q_OBJECT
private:
    // One station serves the whole run: what a test posts or saves is still there for the next,
    // which is why the tests choose their days with care.
    StationFixture m_fixture;
    QString m_station;
    // Null until initTestCase has obtained them, and null afterwards when a server could not be
    // had, so each test checks the ones it uses before pointing the station at them.
    std::unique_ptr<FtpServer> m_ftp;
    std::unique_ptr<FtpServer> m_ftps;
    std::unique_ptr<SftpServer> m_sftp;

    // The fixture answers with an error text, empty on success, and that text becomes the failure
    // message of the running test.
    void demo(const char *step)
    {
        const QString error = m_fixture.demo(QString::fromLatin1(step));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Both directions meet here: the tests find the saved order file and the fetched MatOrder.txt
    // in this folder.
    QString dat() const { return m_station + QStringLiteral("/DAT"); }

    // The exchange's boxes in the order it shows them: the file list of the fetch, then the rest.
    static QStringList sureTexts(const ScriptedUi &ui)
    {
        // File lists and plain messages are recorded apart, so the lists come first in the result
        // whatever came between them. A list with the heading 收到配送檔: 1 個 and one name becomes
        // "收到配送檔: 1 個 | MatOrder.txt".
        QStringList out;
        for (const ScriptedUi::FileList &f : ui.fileLists)
            out << (QStringList{f.heading} + f.names).join(QStringLiteral(" | "));
        for (const SureArgs &s : ui.sures)
            out << s.msg;
        return out;
    }

    // As a new process of the program in the station's program folder, signed on.
    void freshStart()
    {
        // A start uses up the hand-over values of the sign-on, so they are written anew before
        // each one; without this step Main could not open the menu database.
        demo("handover");
        m_fixture.freshStart();
    }

    // Main, then the date box at day; the window (null when Main failed).
    static fmZHQ701 *start(const QDate &day)
    {
        // Returns a value, so it cannot hold a QVERIFY, which leaves a function with a bare
        // return; the caller checks the pointer instead.
        if (!Main())
            return nullptr;
        fmZHQ701 *w = MainWindow();
        // Written as year, month and day with slashes, which fits the station's usual pattern. The
        // test of the date patterns does not come through here, as it needs the date the window
        // chose itself.
        child<QLineEdit>(*w, "txtOPDate")->setText(day.toString(QStringLiteral("yyyy/MM/dd")));
        return w;
    }

    // Loads the date's order, enters qty by the keypad for each material number and saves.
    static void order(fmZHQ701 &w, ScriptedUi &ui, const QList<QPair<QString, QString>> &entries)
    {
        // The click has to bring up the order page by itself; the page check tells a refused load
        // from a sheet left over from before.
        QTest::mouseClick(child<QPushButton>(w, "cmdOrder"), Qt::LeftButton);
        QCOMPARE(child<IndexTab>(w, "tabPage")->currentPage(), int(fmZHQ701::PageOrder));
        Sheet *fg = child<Sheet>(w, "fgOrder");
        for (const auto &[matNo, qty] : entries) {
            const int row = fg->findRow(matNo, 1, 0);
            QVERIFY2(row > 0, qPrintable(matNo));
            // The answer is laid ready before the click, because the click on the cell is what
            // opens the keypad. Each round replaces the list, so an unused answer cannot slip into
            // the next material.
            ui.keypadAnswers = {qty};
            clickCell(fg, row, 3);
            QCOMPARE(fg->textMatrix(row, 3), qty);
        }
        QTest::mouseClick(child<QPushButton>(w, "cmdSaveOrder"), Qt::LeftButton);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // A saved order locks its sheet, so the lost editability, together with the absence of
        // boxes, is the sign that the save went through.
        QVERIFY(!fg->isEditable());
        // Callers go on from the set-up page; a test that wants to print the order has to turn
        // back to the order page first.
        child<IndexTab>(w, "tabPage")->setCurrentPage(fmZHQ701::PageSetup);
    }

    static void sendToHq(fmZHQ701 &w)
    {
        // isHidden looks at the button's own state and not at whether its parents are on screen.
        // The whole exchange runs inside the click, fetch and send alike, so callers can check
        // files and boxes at once; the window has to be enabled again by then.
        QPushButton *send = child<QPushButton>(w, "cmdSendZHQ");
        QVERIFY(!send->isHidden());
        QTest::mouseClick(send, Qt::LeftButton);
        QVERIFY(w.isEnabled());
    }

    // 轉入配送檔 on the page's file, 確定 in the check window; the list it showed.
    static QStringList importDelivery(fmZHQ701 &w, ScriptedUi &ui)
    {
        // Trouble is returned as extra lines in the list, since QVERIFY cannot be used in a
        // function with a result. The caller compares the list with the expected rows, so such a
        // line fails the test and shows its reason.
        IndexTab *tabs = child<IndexTab>(w, "tabPage");
        tabs->setCurrentPage(fmZHQ701::PageDelivery);
        // The page change can be refused, so the page is read back before anything is clicked.
        if (tabs->currentPage() != fmZHQ701::PageDelivery)
            return {QStringLiteral("delivery page not available")};
        QStringList rows;
        // Set up before the click, because the click does not return while the check window is
        // open; the driver works that window from inside. Any other modal window is noted and
        // closed, so the test ends with a message and does not hang.
        ModalDriver driver([&](QWidget *modal) {
            auto *list = w.findChild<fmOrderList *>(QStringLiteral("fmOrderList"));
            if (modal != list) {
                rows << QStringLiteral("unexpected window ") + modal->objectName();
                modal->close();
                return;
            }
            // Starts below the fixed heading rows; a line with 高麗菜 and 3.5 becomes "高麗菜=3.5".
            Sheet *fg = child<Sheet>(*list, "fgList");
            for (int r = fg->fixedRows(); r < fg->rows(); ++r)
                rows << fg->textMatrix(r, 0) + u'=' + fg->textMatrix(r, 1);
            child<QPushButton>(*list, "cmdOK")->click();
            if (list->isVisible())
                list->hide();   // a refused posting keeps it open
        });
        // Notices from earlier steps would spoil the comparison below, which accepts exactly one
        // notice, the one of a completed import.
        ui.notices.clear();
        QTest::mouseClick(child<QPushButton>(w, "cmdImportSendFile"), Qt::LeftButton);
        if (ui.notices != QStringList{QStringLiteral("轉入配送資料完成")})
            rows << QStringLiteral("notices: ") + ui.notices.join(u'|');
        tabs->setCurrentPage(fmZHQ701::PageSetup);
        return rows;
    }

    // The movement sheet of the date box's day: 入庫量 of the materials, "" when none.
    static QStringList receipts(fmZHQ701 &w, const QStringList &matNos)
    {
        // Loads the sheet afresh from the stored data, so the result shows what was posted and not
        // what a window still held.
        QTest::mouseClick(child<QPushButton>(w, "cmdEXEC"), Qt::LeftButton);
        if (child<IndexTab>(w, "tabPage")->currentPage() != fmZHQ701::PageMovement)
            return {QStringLiteral("movement sheet not loaded")};
        Sheet *fg = child<Sheet>(w, "fgEdit");
        QStringList out;
        for (const QString &no : matNos) {
            const int row = fg->findRow(no, 1, 0);
            // Keeps two cases apart: "C0101=" is a listed material without a receipt, "C0101=(no
            // row)" one the sheet does not list.
            out << no + u'=' + (row > 0 ? fg->textMatrix(row, 3) : QStringLiteral("(no row)"));
        }
        return out;
    }

    // Each line carries %1 for the day with a midnight time and %2 for the day as eight digits;
    // both are filled in one call. The result is in the legacy code page with CRLF after every
    // line, so sizes and comparisons are in bytes of that encoding.
    static QByteArray deliveryFile(const QDate &day, const QStringList &lines)
    {
        const QString stamp = day.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 00:00:00");
        QString text = QStringLiteral("StoreID,OrderDate,OrderNo,MatName,Qty,Remark\r\n");
        for (const QString &l : lines)
            text += l.arg(stamp, day.toString(QStringLiteral("yyyyMMdd"))) + QStringLiteral("\r\n");
        return CodePage::toLegacy(text);
    }

    // The station on headquarters' FTPS or SFTP server: host, authority or known hosts, and
    // empty folders; returns the folder the server shows as "/".
    QString pointStationAt(const QString &transport)
    {
        // Has to come first: it saves the plain server's host, which the branches below replace.
        // User name, password and the two folder settings stay as saved there for all three
        // transports.
        pointStationAtServer();
        const auto save = [](const QString &key, const QString &value) {
            SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, key, value);
        };
        // Both values are written on every call, empty where they do not apply, so the sftp row
        // does not run with the authority file left by the ftps row.
        save(QStringLiteral("FtpCAFile"), transport == u"ftps" ? m_ftps->caFile() : QString());
        save(QStringLiteral("FtpKnownHosts"), transport == u"sftp" ? m_sftp->knownHosts() : QString());
        QString root = m_ftp->root();
        if (transport == u"ftps") {
            save(QStringLiteral("FtpHostIP"), u"ftps://"_qs + m_ftps->host());
            root = m_ftps->root();
        } else if (transport == u"sftp") {
            save(QStringLiteral("FtpHostIP"), m_sftp->host());
            root = m_sftp->root();
        }
        // The order file's name depends on the day alone and the transports use the same day. A
        // file left in /up by an earlier run could pass for the one just sent.
        for (const QString &folder : {u"/up"_qs, u"/down"_qs}) {
            QDir(root + folder).removeRecursively();
            QDir().mkpath(root + folder);
        }
        return root;
    }

    void pointStationAtServer()
    {
        // Called before freshStart in the tests, so the program starts with these values.
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("FtpHostIP"), m_ftp->host());
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("FtpUserName"), m_ftp->user());
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("FtpPassword"), m_ftp->password());
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("SendDir"), QStringLiteral("/up"));
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("GetDir"), QStringLiteral("/down"));
        // Emptied as well as created: a leftover MatOrder.txt would be fetched as a delivery, and
        // would also stop the rename in the round trip, as QFile::rename does not overwrite.
        QDir(m_ftp->path(QStringLiteral("up"))).removeRecursively();
        QDir(m_ftp->path(QStringLiteral("down"))).removeRecursively();
        QVERIFY(m_ftp->mkdir(QStringLiteral("up")));
        QVERIFY(m_ftp->mkdir(QStringLiteral("down")));
    }

private slots:
    void initTestCase()
    {
        // The servers are asked for in turn, each only when the one before was had. The plain
        // server alone is enough for the round trip and the date patterns.
        const QString error = m_fixture.setUpDemo();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_station = m_fixture.station();
        m_ftp = FtpServer::require();
        if (m_ftp)
            m_ftps = FtpServer::require(FtpServer::Kind::Tls);
        if (m_ftps)
            m_sftp = SftpServer::require();
    }

    void cleanupTestCase() { resetProcessState(); }

    // The order goes up, headquarters' delivery comes down and becomes the day's receipts, over
    // every transport.
    void orderSentDeliveryImportedAsReceipts_data()
    {
        // The text selects the branch in pointStationAt; "ftp" matches neither of them and keeps
        // the plain server's settings.
        QTest::addColumn<QString>("transport");
        QTest::newRow("ftp") << "ftp";
        QTest::newRow("ftps") << "ftps";
        QTest::newRow("sftp") << "sftp";
    }

    void orderSentDeliveryImportedAsReceipts()
    {
        QFETCH(QString, transport);
        // Asked for in every row, the plain ftp one included; the plain server is used in each,
        // since its user and folders are saved first.
        QVERIFY(m_ftp && m_ftps && m_sftp);
        const QString root = pointStationAt(transport);
        const QDate day = QDate::currentDate().addDays(1);
        // This store's lines and another store's, which the import leaves out.
        const QByteArray delivery = deliveryFile(
            day, {QStringLiteral("'TP001','%1','%2','豬里肌肉片',7,''"), QStringLiteral("'TP001','%1','%2','高麗菜',3.5,''"),
                  QStringLiteral("'TP002','%1','%2','白米',9,''")});
        QFile down(root + QStringLiteral("/down/MatOrder.txt"));
        QVERIFY(down.open(QIODevice::WriteOnly) && down.write(delivery) == delivery.size());
        // Closing writes out the buffer, so the server has the complete file before the program
        // fetches it.
        down.close();
        freshStart();
        ScriptedUi ui;
        fmZHQ701 *w = start(day);
        QVERIFY(w);
        // Quantities differ from the delivery on purpose of the checks below: 高麗菜 (B0101) is
        // ordered as 6 and delivered as 3.5, so an order taken for a receipt would show.
        order(*w, ui, {{QStringLiteral("B0101"), QStringLiteral("6")}, {QStringLiteral("C0101"), QStringLiteral("2.5")}});

        sendToHq(*w);
        const QString file = QStringLiteral("DDMO%1_TP001.txt").arg(day.toString(QStringLiteral("yyyyMMdd")));
        // One click does both halves, the fetch and then the sending, and leaves one file list and
        // one message.
        QCOMPARE(sureTexts(ui), (QStringList{QStringLiteral("收到配送檔: 1 個 | MatOrder.txt"), QStringLiteral("傳送訂貨檔完成:") + file}));
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        const QByteArray sent = readBytes(dat() + u'/' + file);
        // Proves the local file is there and holds the order in the legacy code page; only then
        // does comparing it with the server's copy mean anything.
        QVERIFY(sent.contains(CodePage::toLegacy(QStringLiteral("'高麗菜',6,"))));
        QCOMPARE(readBytes(root + QStringLiteral("/up/") + file), sent);
        QCOMPARE(readBytes(dat() + QStringLiteral("/MatOrder.txt")), delivery);

        // The fetch fills in the path of the file it brought, and the import below works from it
        // without a file being chosen.
        QCOMPARE(child<QLineEdit>(*w, "txtSendFileDir")->text(), dat() + QStringLiteral("/MatOrder.txt"));
        // Two rows out of three lines: the 白米 line belongs to TP002. Its material C0101
        // accordingly stays blank in the movement sheet, although 2.5 of it was ordered.
        QCOMPARE(importDelivery(*w, ui), (QStringList{QStringLiteral("豬里肌肉片=7"), QStringLiteral("高麗菜=3.5")}));
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QCOMPARE(receipts(*w, {QStringLiteral("A0101"), QStringLiteral("B0101"), QStringLiteral("C0101")}),
                 (QStringList{QStringLiteral("A0101=7"), QStringLiteral("B0101=3.5"), QStringLiteral("C0101=")}));
    }

    // The order file itself, renamed on the server as the delivery file, comes back as receipts.
    void orderRoundTripsAsReceipts()
    {
        QVERIFY(m_ftp);
        pointStationAtServer();
        // A day no other test receives on.
        const QDate day = QDate::currentDate().addDays(2);
        freshStart();
        ScriptedUi ui;
        fmZHQ701 *w = start(day);
        QVERIFY(w);
        order(*w, ui, {{QStringLiteral("B0101"), QStringLiteral("4")}, {QStringLiteral("C0101"), QStringLiteral("1.5")}});

        sendToHq(*w);
        const QString file = QStringLiteral("DDMO%1_TP001.txt").arg(day.toString(QStringLiteral("yyyyMMdd")));
        // Only the last box counts here, because /down is still empty at this first sending.
        QCOMPARE(sureTexts(ui).last(), QStringLiteral("傳送訂貨檔完成:") + file);
        // Moves the order out of /up and gives it the name the fetch looks for, all on the
        // server's own disk.
        QVERIFY(QFile::rename(m_ftp->path(QStringLiteral("up/") + file), m_ftp->path(QStringLiteral("down/MatOrder.txt"))));

        // Cleared so that the first entry below belongs to the second exchange. The same button is
        // used again, and this time its fetch finds a file.
        ui.sures.clear();
        ui.fileLists.clear();
        sendToHq(*w);
        QCOMPARE(sureTexts(ui).first(), QStringLiteral("收到配送檔: 1 個 | MatOrder.txt"));
        QCOMPARE(readBytes(dat() + QStringLiteral("/MatOrder.txt")), readBytes(dat() + u'/' + file));

        // The import lists materials by name while the order was entered by number: B0101 comes
        // back as 高麗菜=4 and C0101 as 白米=1.5.
        QCOMPARE(importDelivery(*w, ui), (QStringList{QStringLiteral("高麗菜=4"), QStringLiteral("白米=1.5")}));
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // The demo's own delivery file (豬里肌肉片 10 among others) was replaced by the fetched one.
        QCOMPARE(receipts(*w, {QStringLiteral("A0101"), QStringLiteral("B0101"), QStringLiteral("C0101")}),
                 (QStringList{QStringLiteral("A0101="), QStringLiteral("B0101=4"), QStringLiteral("C0101=1.5")}));
    }

    // Under every date pattern the set-up command offers, the date the window shows at start
    // works throughout: the order loads, saves and prints, the movement sheet loads and prints,
    // and the day's order goes up.
    void everyDatePatternWorksThroughout_data()
    {
        QTest::addColumn<QString>("pattern");
        for (const char *pattern : {"YYYY/MM/DD", "YY/MM/DD", "CC/MM/DD", "YYYY/MM", "YYMMDD", "CCMMDD"})
            QTest::newRow(pattern) << QString::fromLatin1(pattern);
    }
    void everyDatePatternWorksThroughout()
    {
        QFETCH(QString, pattern);
        QVERIFY(m_ftp);
        pointStationAtServer();
        // The set-up command, as an administrator changes the pattern of a station.
        const auto setPattern = [&](const QString &p) {
            // Runs as a process of its own and gives back an empty text on exit code 0, otherwise
            // what it wrote to its error output.
            QProcess tool;
            tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/zhq701-setup-station"),
                       {QStringLiteral("--station"), m_station, QStringLiteral("--sqlite"), QStringLiteral("ZM35STORE.db"),
                        QStringLiteral("--date-pattern"), p});
            tool.waitForFinished(60000);
            return tool.exitCode() == 0 ? QString() : QString::fromLocal8Bit(tool.readAllStandardError());
        };
        const QString refused = setPattern(pattern);
        // Stands before the check of the result, because a failing QVERIFY2 leaves the function at
        // once. The usual pattern is put back on every way out, as the other tests type their
        // dates in it.
        const auto restore = qScopeGuard([&] { setPattern(QStringLiteral("YYYY/MM/DD")); });
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        freshStart();
        ScriptedUi ui;
        QVERIFY(Main());
        fmZHQ701 *w = MainWindow();
        // The start comes after the set-up command, so the pattern has to be the one read from the
        // station just changed.
        QCOMPARE(st().Calendar, pattern);
        // No date is typed in: the window proposes tomorrow by itself. The previews and the file
        // name must give that full day whatever the pattern displays.
        const QDate day = QDate::currentDate().addDays(1);
        const QString storage = day.toString(QStringLiteral("yyyy/MM/dd"));

        order(*w, ui, {{QStringLiteral("B0101"), QStringLiteral("6")}});
        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageOrder);
        QTest::mouseClick(child<QPushButton>(*w, "cmdPrintOrder"), Qt::LeftButton);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // The pointer turns null when the preview is destroyed, which the waits below rely on.
        QPointer<frmPrint> preview = w->findChild<frmPrint *>();
        QVERIFY(preview);
        QCOMPARE(preview->reportDate(), storage);
        // Painting onto this device collects the texts. The list is searched for a whole run, so
        // "6" is not found inside a longer number such as 16.
        DrawnText page;
        QPainter painter(&page);
        preview->document()->RenderPage(painter, 1);
        painter.end();
        QStringList texts;
        for (const DrawnText::Run &r : page.runs)
            texts << r.text;
        QVERIFY2(texts.contains(QStringLiteral("6")), qPrintable(texts.join(u'|')));
        preview->close();
        // Lets the event loop run until the preview is really gone; otherwise the next findChild
        // could return this one in place of the movement sheet's preview.
        QTRY_VERIFY(!preview);

        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageSetup);
        QTest::mouseClick(child<QPushButton>(*w, "cmdEXEC"), Qt::LeftButton);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QCOMPARE(child<IndexTab>(*w, "tabPage")->currentPage(), int(fmZHQ701::PageMovement));
        QTest::mouseClick(child<QPushButton>(*w, "cmdPrint"), Qt::LeftButton);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        preview = w->findChild<frmPrint *>();
        QVERIFY(preview);
        QCOMPARE(preview->reportDate(), storage);
        preview->close();
        QTRY_VERIFY(!preview);

        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageSetup);
        sendToHq(*w);
        const QString file = QStringLiteral("DDMO%1_TP001.txt").arg(day.toString(QStringLiteral("yyyyMMdd")));
        // value() gives an empty text when no box was shown, so the comparison fails cleanly where
        // last() would need a non-empty list.
        QCOMPARE(sureTexts(ui).value(sureTexts(ui).size() - 1), QStringLiteral("傳送訂貨檔完成:") + file);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QVERIFY(m_ftp->readFile(QStringLiteral("up/") + file).contains(CodePage::toLegacy(QStringLiteral("'高麗菜',6,"))));
    }
};

// The test class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestFlowExchange)
#include "tst_flow_exchange.moc"
