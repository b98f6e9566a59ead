#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>
#include <functional>

#include "controls/indextab.h"
#include "controls/sheet.h"
#include "database/sqltext.h"
#include "dialogs/frmfilelist.h"
#include "dialogs/frmsure.h"
#include "dialogs/qtuihost.h"
#include "hqexchange/zmftp.h"
#include "mainwindow/fmzhq701.h"
#include "platform/codepage.h"
#include "platform/settingsstore.h"
#include "reports/frmprint.h"
#include "startup/bmmain.h"
#include "station/station.h"
#include "support/answers.h"
#include "support/childnamed.h"
#include "support/ftpserver.h"
#include "support/modaldriver.h"
#include "support/processstate.h"
#include "support/sheetclick.h"
#include "support/stationfixture.h"

// A step of run() below; the test stops at the first that fails.
#define RUN(...)                                                                                                       \
    do {                                                                                                               \
        run(__VA_ARGS__);                                                                                              \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// One run of the program on the demo station, with the real Qt dialogs: every box and dialog
// the window opens works on its first, second and third use, and so does the exchange with a
// headquarters FTP server, which disables the window while it asks.
class TestFlowReuse : public QObject
{
    Q_OBJECT
private:
    StationFixture m_fixture;
    QString m_station;
    std::unique_ptr<FtpServer> m_ftp;

    void demo(const char *step)
    {
        const QString error = m_fixture.demo(QString::fromLatin1(step));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    QString dat() const { return m_station + QStringLiteral("/DAT"); }

    static void doubleClick(QWidget *w)
    {
        QTest::mouseDClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    // Runs step and checks that it showed exactly the windows answered, none of them greyed,
    // and that the main window takes input again afterwards.
    static void run(fmZHQ701 &w, Answers &answers, const QStringList &windows, const std::function<void()> &step)
    {
        // A modal window opens and is answered inside this call. Its checks use QVERIFY, which
        // leaves run() but not the test around it; that is why the steps below go through RUN,
        // which looks at the test's state and returns.
        step();
        // Waits a while for reactions still queued; on failure the message lists the windows that
        // did appear.
        QTRY_VERIFY2(answers.allAnswered(), qPrintable(answers.seen.join(u'|')));
        // Order and number both count: an extra window, a missing one or a swapped pair makes the
        // lists differ.
        QVERIFY2(answers.seen == windows, qPrintable(answers.seen.join(u'|')));
        // Emptied so that the next step is compared with its own windows alone.
        answers.seen.clear();
        QVERIFY(w.isEnabled());
    }

private slots:
    void initTestCase()
    {
        const QString error = m_fixture.setUpDemo();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_station = m_fixture.station();
        m_ftp = FtpServer::require();
    }

    void cleanupTestCase() { resetProcessState(); }

    void everyDialogThreeTimesInOneRun()
    {
        QVERIFY(m_ftp);
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("FtpHostIP"), m_ftp->host());
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("FtpUserName"), m_ftp->user());
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("FtpPassword"), m_ftp->password());
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("SendDir"), QStringLiteral("/up"));
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("GetDir"), QStringLiteral("/down"));
        QVERIFY(m_ftp->mkdir(QStringLiteral("up")));
        QVERIFY(m_ftp->mkdir(QStringLiteral("down")));
        const QDate day = QDate::currentDate().addDays(1);
        const QString stamp = day.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 00:00:00");
        const QString header = QStringLiteral("StoreID,OrderDate,OrderNo,MatName,Qty,Remark\r\n");
        QVERIFY(m_ftp->writeFile(QStringLiteral("down/MatOrder.txt"),
                                 CodePage::toLegacy(header + QStringLiteral("'TP001','%1','1','高麗菜',3,''\r\n").arg(stamp))));
        // A delivery file with only another store's lines, beside the one fetched: its import
        // ends in a notice.
        const QString otherStore = dat() + QStringLiteral("/other.txt");
        {
            QFile f(otherStore);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(CodePage::toLegacy(header + QStringLiteral("'TP002','%1','1','白米',9,''\r\n").arg(stamp)));
        }

        demo("handover");
        m_fixture.freshStart();
        QtUiHost host;
        setUiHost(&host);
        const auto restore = qScopeGuard([] { setUiHost(nullptr); });
        QVERIFY(Main());
        fmZHQ701 *w = MainWindow();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QLineEdit *date = child<QLineEdit>(*w, "txtOPDate");
        QLineEdit *type = child<QLineEdit>(*w, "txtMatType");
        IndexTab *tabs = child<IndexTab>(*w, "tabPage");
        const QString dayText = day.toString(QStringLiteral("yyyy/MM/dd"));
        Answers answers;

        for (int use = 1; use <= 3; ++use) {
            const QString n = QString::number(use);
            // Calendar: the day it opens on, taken by Enter.
            date->clear();
            answers.expect(pressReturn);
            RUN(*w, answers, {QStringLiteral("frmFgDate")}, [&] { doubleClick(date); });
            QVERIFY2(!DBDateSave(date->text()).isEmpty(), qPrintable(date->text()));

            // List picker: the first category, tapped.
            type->clear();
            answers.expect([](QWidget *m) { clickCell(m->findChild<Sheet *>(), 1, 0); });
            RUN(*w, answers, {QStringLiteral("frmPickF1")}, [&] { doubleClick(type); });
            QVERIFY(!type->text().isEmpty());
            type->clear();

            // Message box: a load without a date.
            date->clear();
            answers.expect(pressReturn);
            RUN(*w, answers, {QStringLiteral("QMessageBox")},
                [&] { QTest::mouseClick(child<QPushButton>(*w, "cmdEXEC"), Qt::LeftButton); });
            QCOMPARE(tabs->currentPage(), int(fmZHQ701::PageSetup));

            // Keypad: a quantity of the movement sheet.
            date->setText(dayText);
            QTest::mouseClick(child<QPushButton>(*w, "cmdEXEC"), Qt::LeftButton);
            QCOMPARE(tabs->currentPage(), int(fmZHQ701::PageMovement));
            Sheet *fgEdit = child<Sheet>(*w, "fgEdit");
            answers.expect([&](QWidget *m) { QTest::keyClicks(keyTarget(m), n + u'\r'); });
            RUN(*w, answers, {QStringLiteral("frmNumKey")}, [&] { clickCell(fgEdit, 1, 3); });
            QCOMPARE(fgEdit->textMatrix(1, 3), n);

            // Preview: a new window each time, which takes input and closes.
            QTest::mouseClick(child<QPushButton>(*w, "cmdPrint"), Qt::LeftButton);
            QList<frmPrint *> previews = w->findChildren<frmPrint *>();
            QCOMPARE(previews.size(), 1);
            QVERIFY(previews.first()->isVisible());
            QVERIFY(previews.first()->isEnabled());
            QTest::mouseClick(child<QPushButton>(*previews.first(), "cmdExit"), Qt::LeftButton);
            QTRY_VERIFY(w->findChildren<frmPrint *>().isEmpty());
            QVERIFY(tabs->setCurrentPage(fmZHQ701::PageSetup));

            // The order of the day, by the keypad, then the exchange: two confirmation boxes
            // while the window is disabled, the order file sent.
            QTest::mouseClick(child<QPushButton>(*w, "cmdOrder"), Qt::LeftButton);
            QCOMPARE(tabs->currentPage(), int(fmZHQ701::PageOrder));
            Sheet *fgOrder = child<Sheet>(*w, "fgOrder");
            answers.expect([&](QWidget *m) { QTest::keyClicks(keyTarget(m), n + u'\r'); });
            RUN(*w, answers, {QStringLiteral("frmNumKey")}, [&] { clickCell(fgOrder, 1, 3); });
            QTest::mouseClick(child<QPushButton>(*w, "cmdSaveOrder"), Qt::LeftButton);
            QVERIFY(!fgOrder->isEditable());
            QVERIFY(tabs->setCurrentPage(fmZHQ701::PageSetup));
            const QString file = QStringLiteral("DDMO%1_TP001.txt").arg(day.toString(QStringLiteral("yyyyMMdd")));
            QFile::remove(m_ftp->path(QStringLiteral("up/") + file));
            QStringList sures;
            answers.expect([&](QWidget *m) {
                auto *list = qobject_cast<frmFileList *>(m);
                sures << (QStringList{list->headingText()} + list->names()).join(QStringLiteral(" | "));
                pressReturn(m);
            });
            answers.expect([&](QWidget *m) {
                sures << qobject_cast<frmSure *>(m)->messageText();
                pressReturn(m);
            });
            RUN(*w, answers, {QStringLiteral("frmFileList"), QStringLiteral("frmSure")},
                [&] { QTest::mouseClick(child<QPushButton>(*w, "cmdSendZHQ"), Qt::LeftButton); });
            QCOMPARE(sures, (QStringList{QStringLiteral("收到配送檔: 1 個 | MatOrder.txt"), QStringLiteral("傳送訂貨檔完成:") + file}));
            const QString ordered = u'\'' + fgOrder->textMatrix(1, 1) + QStringLiteral("',") + n + u',';
            QVERIFY2(m_ftp->readFile(QStringLiteral("up/") + file).contains(CodePage::toLegacy(ordered)), qPrintable(ordered));

            // File dialog: the other store's file, typed; its import ends in a notice.
            QVERIFY(tabs->setCurrentPage(fmZHQ701::PageDelivery));
            answers.expect([&](QWidget *m) {
                // The name box opens on the current file's name.
                QTest::keyClick(keyTarget(m), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(keyTarget(m), QStringLiteral("other.txt\r"));
            });
            RUN(*w, answers, {QStringLiteral("QFileDialog")},
                [&] { QTest::mouseClick(child<QPushButton>(*w, "cmdSelectFile"), Qt::LeftButton); });
            QCOMPARE(child<QLineEdit>(*w, "txtSendFileDir")->text(), otherStore);
            answers.expect([](QWidget *m) { QTest::keyClick(keyTarget(m), Qt::Key_Escape); });
            RUN(*w, answers, {QStringLiteral("frmMsg")},
                [&] { QTest::mouseClick(child<QPushButton>(*w, "cmdImportSendFile"), Qt::LeftButton); });
            QVERIFY(tabs->setCurrentPage(fmZHQ701::PageSetup));
        }
    }
};

// Supplies main() with an application object. The moc output is included below because the class
// with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestFlowReuse)
#include "tst_flow_reuse.moc"
