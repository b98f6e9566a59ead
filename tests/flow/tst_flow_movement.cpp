/*
 * Starts the program through Main on a demo station and follows three ways it can go: a refused
 * user, a movement sheet edited, saved and loaded again, and a second start without a sign-on. The
 * tests share one station, and each writes the hand-over values before its first start. ScriptedUi
 * records boxes and answers the keypad, and the end of the program arrives as a ProgramEnded
 * exception, so a test can go on and look at what the user saw.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "controls/indextab.h"
#include "controls/sheet.h"
#include "database/basadodb.h"
#include "mainwindow/fmzhq701.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "platform/settingsstore.h"
#include "platform/zhqerror.h"
#include "startup/bmmain.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/sheetclick.h"
#include "support/stationfixture.h"

// From Main on a demo station to a saved movement sheet and its reload.
class TestFlowMovement : public QObject
{
    Q_OBJECT
private:
    StationFixture m_fixture;
    QString m_station;

    void demo(const char *step)
    {
        const QString error = m_fixture.demo(QString::fromLatin1(step));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // As a new process of the program in the station's program folder.
    void freshStart()
    {
        // Leaves the hand-over to the tests, because the last one needs a start without it.
        m_fixture.freshStart();
    }

private slots:
    void initTestCase()
    {
        const QString error = m_fixture.setUpDemo();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_station = m_fixture.station();
    }

    void cleanupTestCase() { resetProcessState(); }

    // Runs first: the window is created but never shown nor set up. The refusal's last line
    // comes from the catalogue: its text, the id itself when the row is missing, nothing when
    // the catalogue could not be opened (and then the reason is empty too).
    void refusedUserSeesTheReasonAndTheEnd_data()
    {
        // The message is the reason, a line break and the closing text. With the row deleted the
        // id stands in as closing text; with no catalogue both parts are empty and the line break
        // alone remains.
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("message");
        QTest::newRow("catalogue texts") << "full" << "找不到使用者資料!\r\n程式停止執行!";
        QTest::newRow("id missing from the catalogue") << "no ProgStopRun" << "找不到使用者資料!\r\nProgStopRun";
        QTest::newRow("no catalogue") << "missing" << "\r\n";
    }
    void refusedUserSeesTheReasonAndTheEnd()
    {
        QFETCH(QString, catalogue);
        QFETCH(QString, message);
        demo("handover");
        // Saved after the hand-over step and before the start, so this is the user Main finds.
        SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID"), QStringLiteral("NOBODY"));
        const QString file = m_station + QStringLiteral("/PROG/IDMSG.MDB");
        const QString kept = m_fixture.filePath(QStringLiteral("IDMSG.kept"));
        // QFile::copy refuses an existing target, so the copy kept by the previous row is removed
        // first.
        QFile::remove(kept);
        QVERIFY(QFile::copy(file, kept));
        if (catalogue == QLatin1String("missing")) {
            QVERIFY(QFile::remove(file));
        } else if (catalogue == QLatin1String("no ProgStopRun")) {
            // Lives only in this block, so the connection object is gone before the program opens
            // the same file.
            DbConnection cat;
            cat.open(QStringLiteral("Provider=SQLite;Data Source=") + file);
            cat.execute(QStringLiteral("DELETE FROM Msg WHERE MsgID = 'ProgStopRun'"));
        }
        freshStart();
        ScriptedUi ui;

        QVERIFY_THROWS_EXCEPTION(ProgramEnded, Main());
        resetStation();
        // The whole catalogue is put back before the checks that follow, so a failure there does
        // not spoil the next row. In the "missing" row there is nothing to remove, hence no check
        // on that call.
        QFile::remove(file);
        QVERIFY(QFile::copy(kept, file));

        QVERIFY(!ui.boxes.isEmpty());
        // Without a catalogue a box about the failed opening comes first; the refusal is still the
        // last box.
        if (catalogue == QLatin1String("missing"))
            QVERIFY2(ui.boxes.first().text.startsWith(QStringLiteral("Error Open MSGDB")), qPrintable(ui.boxes.first().text));
        QCOMPARE(ui.boxes.last().text, message);
        QCOMPARE(ui.boxes.last().icon, MsgIcon::Critical);
        QCOMPARE(ui.boxes.last().title, QString());
        QVERIFY(ui.endCode != -1);
        QVERIFY(MainWindow());
        QVERIFY(!MainWindow()->isVisible());
        QVERIFY(!MainWindow()->isLoaded());
    }

    void mainToSavedSheetAndReload()
    {
        demo("handover");
        freshStart();
        ScriptedUi ui;
        QVERIFY(Main());
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        fmZHQ701 *w = MainWindow();
        QVERIFY(w && w->isVisible());

        // The demo's movements are yesterday's.
        const QDate day = QDate::currentDate().addDays(-1);
        child<QLineEdit>(*w, "txtOPDate")->setText(day.toString(QStringLiteral("yyyy/MM/dd")));
        QTest::mouseClick(child<QPushButton>(*w, "cmdEXEC"), Qt::LeftButton);
        QCOMPARE(child<IndexTab>(*w, "tabPage")->currentPage(), int(fmZHQ701::PageMovement));
        Sheet *fg = child<Sheet>(*w, "fgEdit");
        // One heading row and 37 materials, with or without movements. Pork has a receipt of 10,
        // while greens have none and show a blank, not a 0, which makes them the row to fill in.
        QCOMPARE(fg->rows(), 1 + 37);
        const int pork = fg->findRow(QStringLiteral("A0101"), 1, 0);
        QCOMPARE(fg->textMatrix(pork, 3), QStringLiteral("10"));
        QCOMPARE(fg->textMatrix(pork, 6), QStringLiteral("0.5"));
        const int greens = fg->findRow(QStringLiteral("B0102"), 1, 0);
        QCOMPARE(fg->textMatrix(greens, 3), QString());

        ui.keypadAnswers = {QStringLiteral("4.5")};
        clickCell(fg, greens, 3);
        // The keypad's heading confirms that a click in column 3 asks for the received quantity.
        QCOMPARE(ui.keypadHeads, QStringList{QStringLiteral("輸入入庫數量")});
        QCOMPARE(fg->textMatrix(greens, 3), QStringLiteral("4.5"));
        QTest::mouseClick(child<QPushButton>(*w, "cmdAddNew"), Qt::LeftButton);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QVERIFY(!fg->isEditable());

        // Reads the table directly, so the save is proved apart from the sheet. The day is matched
        // as text with its midnight time.
        const Recordset rs = st().StoreConn->query(
            QStringLiteral("SELECT MatNo, InQty FROM MATIO WHERE StoreID = 'ZHQ' AND OPDate = '%1 00:00:00' ORDER BY MatNo")
                .arg(day.toString(QStringLiteral("yyyy/MM/dd"))));
        QStringList stored;
        // Formatting through a double drops trailing zeros, giving "10" and "4.5". Six rows come
        // back for 37 materials: five from the demo and the new B0102=4.5, so blank materials got
        // no record.
        for (const QVariantList &r : rs.rows())
            stored << r[0].toString() + u'=' + QString::number(r[1].toDouble());
        QCOMPARE(stored, (QStringList{QStringLiteral("A0101=10"), QStringLiteral("A0102=12"), QStringLiteral("B0101=20"),
                                      QStringLiteral("B0102=4.5"), QStringLiteral("C0101=2"), QStringLiteral("D0106=1")}));

        // Back to page 0 closes page 1; the reload shows the saved entry.
        child<IndexTab>(*w, "tabPage")->setCurrentPage(fmZHQ701::PageSetup);
        // The closed page makes the next click a real reload. The sheet becomes editable again,
        // and the row number found earlier still fits.
        QVERIFY(!child<IndexTab>(*w, "tabPage")->isPageAvailable(fmZHQ701::PageMovement));
        QTest::mouseClick(child<QPushButton>(*w, "cmdEXEC"), Qt::LeftButton);
        QVERIFY(fg->isEditable());
        QCOMPARE(fg->textMatrix(greens, 3), QStringLiteral("4.5"));
        QVERIFY(!fg->textMatrix(greens, 8).isEmpty());
    }

    // Started again without a new sign-on in the menu: the first start blanked the hand-over
    // values, so the menu database cannot be opened; the user sees two boxes, then the end.
    void secondStartWithoutMenuEndsAfterTwoBoxes()
    {
        demo("handover");
        freshStart();
        {
            // This recorder ends with the block, so the boxes counted later come from the second
            // start alone.
            ScriptedUi first;
            QVERIFY(Main());
            QVERIFY(first.boxes.isEmpty());
        }
        freshStart();
        // Replaces the wait between connection attempts with nothing, so the failing start does
        // not hold up the test.
        SetConnectRetryWaitForTest([](int) {});
        ScriptedUi ui;
        QVERIFY_THROWS_EXCEPTION(ProgramEnded, Main());
        QCOMPARE(ui.boxes.size(), 2);
        // The reason already ends in a line break and the end message adds another before its
        // closing text, so the second box shows a blank line between the two.
        const QString menuFail = QStringLiteral("無法連接主選單資料庫!\r\n");
        QCOMPARE(ui.boxes[0].text, menuFail);
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Critical);
        QCOMPARE(ui.boxes[1].text, menuFail + QStringLiteral("\r\n程式停止執行!"));
        QCOMPARE(ui.boxes[1].icon, MsgIcon::Critical);
        QVERIFY(ui.endCode != -1);
    }
};

// As this source file holds the Q_OBJECT class itself, its moc output is included below the class.
QTEST_MAIN(TestFlowMovement)
#include "tst_flow_movement.moc"
