/*
 * Drives a real fmZHQ701 window by mouse clicks and checks its tabs, path box, message panel and
 * recorded notices. Each row starts from init(); a case then sets the station options it needs,
 * puts a UI host in place and only then builds the window. A click that opens a modal window does
 * not return until that window closes, so a ModalDriver must exist before the click to answer it.
 * The import cases feed the window with files written by deliveryFile().
 */
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "controls/elastic.h"
#include "controls/indextab.h"
#include "dialogs/qtuihost.h"
#include "hqexchange/fmorderlist.h"
#include "mainwindow/fmzhq701.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/modaldriver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"
#include "support/storedb.h"

// The main window's exchange with headquarters and its delivery page, behind the station's
// HQExchange setting: the button and the page, the delivery file's path and its import.
class TestDeliveryPage : public QObject
{
    Q_OBJECT
private:
    StationFixture m_fixture;
    // Filled once in initTestCase(). dat() works on the text alone: a value of "/a/prog" gives
    // "/a/DAT".
    QString m_prog;
    // Opened only by the cases that run SQL of their own; the others leave it closed.
    StoreDb m_store;

    // DatFolder() as the window resolves it.
    QString dat() const { return QDir::cleanPath(m_prog + QStringLiteral("/../DAT")); }

    // The setting has to be in place before the constructor runs, because the tests look at the
    // button and the page straight after this returns. It stays in the shared station state until
    // the next write, so each call sets it anew.
    static std::unique_ptr<fmZHQ701> window(bool hqExchange = true)
    {
        st().HQExchange = hqExchange;
        auto w = std::make_unique<fmZHQ701>();
        w->show();
        return w;
    }

    // Writes a header and the given lines, each ended by CRLF, in the legacy code page, since the
    // lines hold Chinese names. Opening for writing truncates, so a later row using the same name
    // replaces the earlier file.
    QString deliveryFile(const QString &name, const QStringList &lines) const
    {
        const QString path = m_fixture.filePath(name);
        QFile f(path);
        // QVERIFY cannot be used here: on failure it returns without a value, and this method must
        // return a path.
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(CodePage::toLegacy(QStringLiteral("StoreID,OrderDate,OrderNo,MatName,Qty,Remark\r\n")
                                   + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        // Leaving the scope closes and flushes the file, so the window reads complete content.
        return path;
    }

private slots:
    void initTestCase()
    {
        QDir(m_fixture.path()).mkpath(QStringLiteral("DAT"));
        m_prog = m_fixture.prog();
    }

    void init()
    {
        m_fixture.startCase();
        // This is the store the delivery lines are matched against: 'S001' lines count as its own,
        // 'S002' lines do not.
        st().StoreID = QStringLiteral("S001");
    }

    void cleanupTestCase() { resetProcessState(); }

    void exchangeOnlyWhereTurnedOn_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("off") << false;
        QTest::newRow("HQExchange=Y") << true;
    }
    void exchangeOnlyWhereTurnedOn()
    {
        QFETCH(bool, on);
        ScriptedUi ui;
        auto w = window(on);
        // isHidden() tells whether the button itself was hidden, whatever the state of its
        // parents.
        QCOMPARE(child<QPushButton>(*w, "cmdSendZHQ")->isHidden(), !on);
        IndexTab *tabs = child<IndexTab>(*w, "tabPage");
        QCOMPARE(tabs->isPageAvailable(fmZHQ701::PageDelivery), on);
        // With the exchange off this request must have no effect, which leaves the setup page
        // current.
        tabs->setCurrentPage(fmZHQ701::PageDelivery);
        QCOMPARE(tabs->currentPage(), on ? int(fmZHQ701::PageDelivery) : int(fmZHQ701::PageSetup));
        QVERIFY(ui.boxes.isEmpty());
    }

    void defaultPath_data()
    {
        QTest::addColumn<QString>("deliveryDir");
        QTest::addColumn<QString>("path");   // "DAT" stands for the station's DAT folder
        // An empty DeliveryDir falls back to the station's DAT folder.
        QTest::newRow("DAT") << "" << "DAT/MatOrder.txt";
        QTest::newRow("DeliveryDir") << "/mnt/zm35/DAT" << "/mnt/zm35/DAT/MatOrder.txt";
        // The trailing slash must not be doubled when the file name is appended.
        QTest::newRow("DeliveryDir with a slash") << "/mnt/zm35/DAT/" << "/mnt/zm35/DAT/MatOrder.txt";
    }
    void defaultPath()
    {
        QFETCH(QString, deliveryDir);
        QFETCH(QString, path);
        st().DeliveryDir = deliveryDir;
        ScriptedUi ui;
        auto w = window();
        // For "DAT/MatOrder.txt", mid(3) leaves "/MatOrder.txt", which is appended to dat(). Other
        // rows are compared as written.
        QCOMPARE(child<QLineEdit>(*w, "txtSendFileDir")->text(),
                 path.startsWith(QLatin1String("DAT/")) ? dat() + path.mid(3) : path);
    }

    // "...": the filter asks for text files; cancel keeps the path, a choice replaces it.
    void selectFile()
    {
        ScriptedUi ui;
        auto w = window();
        QLineEdit *box = child<QLineEdit>(*w, "txtSendFileDir");
        const QString before = box->text();
        const QString chosen = m_fixture.filePath(QStringLiteral("HQ/MatOrder0305.txt"));
        // Used in order, one per click: the null string plays the cancelled dialog, the second the
        // chosen file.
        ui.fileAnswers = {QString(), chosen};
        QPushButton *select = child<QPushButton>(*w, "cmdSelectFile");
        QTest::mouseClick(select, Qt::LeftButton);
        QCOMPARE(box->text(), before);
        QTest::mouseClick(select, Qt::LeftButton);
        QCOMPARE(box->text(), chosen);
        QCOMPARE(ui.fileFilters.size(), 2);
        QVERIFY2(ui.fileFilters[0].contains(QStringLiteral("(*.txt)")), qPrintable(ui.fileFilters[0]));
        QVERIFY(ui.boxes.isEmpty());
    }

    void missingFileOnlySaysSo()
    {
        ScriptedUi ui;
        auto w = window();
        const QString missing = m_fixture.filePath(QStringLiteral("none/MatOrder.txt"));
        child<QLineEdit>(*w, "txtSendFileDir")->setText(missing);
        // No modal window is expected. If one does come up, hiding it lets the click return, so
        // the count below fails instead of the test hanging.
        ModalDriver driver([](QWidget *modal) { modal->hide(); });
        QTest::mouseClick(child<QPushButton>(*w, "cmdImportSendFile"), Qt::LeftButton);
        QCOMPARE(child<ElasticPanel>(*w, "elaMsg")->caption(), QStringLiteral("檔案不存在: ") + missing);
        QCOMPARE(driver.fired, 0);
        QVERIFY(!w->findChild<fmOrderList *>());
        QVERIFY(ui.boxes.isEmpty());
        QVERIFY(ui.notices.isEmpty());
    }

    // A file with this store's lines opens the check window over the main window; one without
    // them only gives the notice.
    void importOpensTheCheckWindow_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("opens");
        // One matching line among others is enough to open the check window.
        QTest::newRow("this store's lines")
            << QStringList{"'S001','2024/03/05 00:00:00','20240305','高麗菜',6,''", "'S002','2024/03/05 00:00:00','x','蛋',1,''"}
            << true;
        QTest::newRow("other stores only") << QStringList{"'S002','2024/03/05 00:00:00','x','蛋',1,''"} << false;
    }
    void importOpensTheCheckWindow()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, opens);
        ScriptedUi ui;
        auto w = window();
        child<QLineEdit>(*w, "txtSendFileDir")->setText(deliveryFile(QStringLiteral("MatOrder.txt"), lines));
        QWidget *shown = nullptr;
        ModalDriver driver([&](QWidget *modal) {
            shown = modal;
            modal->hide();
        });
        QTest::mouseClick(child<QPushButton>(*w, "cmdImportSendFile"), Qt::LeftButton);
        QCOMPARE(driver.fired, opens ? 1 : 0);
        if (opens) {
            // The modal window must be the main window's own child and must still exist after it
            // was hidden.
            QCOMPARE(shown, w->findChild<fmOrderList *>(QStringLiteral("fmOrderList")));
            QVERIFY(ui.notices.isEmpty());
        } else {
            QCOMPARE(ui.notices, QStringList{QStringLiteral("本日無配送資料")});
        }
        QVERIFY(ui.boxes.isEmpty());
    }

    // A posting replaces the day's order rows and receipts, so a sheet loaded before it must not
    // stay open to be saved over them; a cancelled check leaves the sheets as they were.
    void postingClosesTheLoadedSheets_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void postingClosesTheLoadedSheets()
    {
        QFETCH(bool, confirm);
        // The store is opened before the window, and the SQL below goes through the station's
        // connection.
        m_store.open(QStringLiteral("sqlite"));
        ScriptedUi ui;
        st().Ordering = true;
        auto w = window();
        IndexTab *tabs = child<IndexTab>(*w, "tabPage");
        child<QLineEdit>(*w, "txtOPDate")->setText(QStringLiteral("2024/03/05"));
        st().StoreConn->execute(
            QStringLiteral("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType) VALUES ('B0101', '高麗菜', '顆', 'B')"));
        QTest::mouseClick(child<QPushButton>(*w, "cmdOrder"), Qt::LeftButton);
        tabs->setCurrentPage(fmZHQ701::PageSetup);
        QTest::mouseClick(child<QPushButton>(*w, "cmdEXEC"), Qt::LeftButton);
        // Both sheets must be open at this point; otherwise the confirmed row would pass without
        // anything having been closed.
        QVERIFY(tabs->isPageAvailable(fmZHQ701::PageOrder));
        QVERIFY(tabs->isPageAvailable(fmZHQ701::PageMovement));
        tabs->setCurrentPage(fmZHQ701::PageDelivery);
        child<QLineEdit>(*w, "txtSendFileDir")
            ->setText(deliveryFile(QStringLiteral("MatOrder.txt"), {"'S001','2024/03/05 00:00:00','20240305','高麗菜',6,''"}));
        ModalDriver driver([&](QWidget *modal) {
            // Runs inside the import click below, while the check window is up.
            QTest::mouseClick(child<QPushButton>(*modal, confirm ? "cmdOK" : "cmdCancel"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QPushButton>(*w, "cmdImportSendFile"), Qt::LeftButton);
        QCOMPARE(driver.fired, 1);
        QCOMPARE(ui.notices, confirm ? QStringList{QStringLiteral("轉入配送資料完成")} : QStringList{});
        QCOMPARE(tabs->isPageAvailable(fmZHQ701::PageOrder), !confirm);
        QCOMPARE(tabs->isPageAvailable(fmZHQ701::PageMovement), !confirm);
    }

    // The exchange's boxes come up while it runs; with the real dialogs they must still take
    // an answer, while the window's own controls take none.
    void exchangeBoxesTakeAnswers()
    {
        m_store.open(QStringLiteral("sqlite"));
        QtUiHost host;
        setUiHost(&host);
        // Declared after host, so it runs first on leaving and the global pointer is cleared
        // before host is destroyed. The window, declared later still, goes before both.
        const auto restore = qScopeGuard([] { setUiHost(nullptr); });
        auto w = window();
        // The order row takes the window's own date, so it belongs to the day being exchanged.
        const QString day = child<QLineEdit>(*w, "txtOPDate")->text();
        st().StoreConn->execute(QStringLiteral("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatName, Qty) "
                                               "VALUES ('ZHQ', '%1 00:00:00', 'x', '高麗菜', 6)")
                                    .arg(day));
        QStringList shown;
        // Findings are collected as text because a failed QCOMPARE in here would only leave the
        // lambda. The single comparison after the click then checks the box's name, the number of
        // boxes and both complaints.
        ModalDriver driver([&](QWidget *modal) {
            shown << modal->objectName();
            if (child<IndexTab>(*w, "tabPage")->isEnabled() || child<QPushButton>(*w, "cmdExit")->isEnabled())
                shown << QStringLiteral("window open to input");
            QTest::mouseClick(child<QPushButton>(*modal, "cmdOK"), Qt::LeftButton);
            // A box still visible has ignored its button; hiding it ends the modal loop so the
            // failure can be reported.
            if (modal->isVisible()) {
                shown << QStringLiteral("box does not answer");
                modal->hide();
            }
        });
        // No FTP server set: the upload's failure is the one box.
        QTest::mouseClick(child<QPushButton>(*w, "cmdSendZHQ"), Qt::LeftButton);
        QCOMPARE(shown, QStringList{QStringLiteral("frmSure")});
        // The block on input must be lifted once the exchange ends, even though the upload failed.
        QVERIFY(w->isEnabled());
        QVERIFY(child<IndexTab>(*w, "tabPage")->isEnabled());
    }
};

// Supplies main() with an application object, which widgets need. The .moc include follows because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDeliveryPage)
#include "tst_delivery_page.moc"
