/*
 * Drives the real main window through one order on a demo station and checks the same order in the
 * database, in the printed report and on the sheet after a reload. A single long test carries it,
 * so each stage starts from what the stage before left: the row numbers, the open tabs and the
 * saved order. The keypad answers are scripted and message boxes are collected, so an unexpected
 * box shows up as a failed check. The report is checked through the text that the external
 * pdftotext program reads out of the PDF.
 */
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "controls/indextab.h"
#include "controls/sheet.h"
#include "mainwindow/fmzhq701.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "reports/frmprint.h"
#include "startup/bmmain.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/modaldriver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/sheetclick.h"
#include "support/stationfixture.h"

// From Main on a demo station, whose settings turn ordering on, to a saved order, its report
// saved as PDF, and its reload.
class TestFlowOrder : public QObject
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

    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        // -layout keeps the cells of one report row on one text line, which the lookups by
        // material name need; the last "-" sends the text to standard output.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // A pdftotext that is not installed ends here too. The marker text matches no material,
        // and it is printed by the checks that then fail.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QStringLiteral("<pdftotext failed>");
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        const QString error = m_fixture.setUpDemo();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_station = m_fixture.station();
    }

    void cleanupTestCase() { resetProcessState(); }

    void mainToSavedOrderAndReload()
    {
        demo("handover");
        m_fixture.freshStart();
        // In place before Main(), so that boxes shown during the start are collected as well.
        ScriptedUi ui;
        QVERIFY(Main());
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        fmZHQ701 *w = MainWindow();
        QVERIFY(w && w->isVisible());
        QPushButton *load = child<QPushButton>(*w, "cmdOrder");
        QVERIFY(!load->isHidden());

        // The order is for the date box's own default, tomorrow.
        const QString day = child<QLineEdit>(*w, "txtOPDate")->text();
        QTest::mouseClick(load, Qt::LeftButton);
        IndexTab *tabs = child<IndexTab>(*w, "tabPage");
        QCOMPARE(tabs->currentPage(), int(fmZHQ701::PageOrder));
        QCOMPARE(child<QLineEdit>(*w, "txtOrderDate")->text(), day);
        Sheet *fg = child<Sheet>(*w, "fgOrder");
        // Every material, packaging (PM) included.
        QCOMPARE(fg->rows(), 1 + 43);
        const int cabbage = fg->findRow(QStringLiteral("B0101"), 1, 0);
        const int cups = fg->findRow(QStringLiteral("P0102"), 1, 0);
        // Row 0 is the heading, so a material that was found has a row above 0.
        QVERIFY(cabbage > 0 && cups > 0);
        // A material not ordered yet shows an empty quantity, not 0.
        QCOMPARE(fg->textMatrix(cabbage, 3), QString());

        // Used up in click order: 6 for the cabbage, 2.5 for the cups, which also shows that a
        // fraction survives.
        ui.keypadAnswers = {QStringLiteral("6"), QStringLiteral("2.5")};
        clickCell(fg, cabbage, 3);
        clickCell(fg, cups, 3);
        QCOMPARE(ui.keypadHeads, (QStringList{QStringLiteral("輸入訂貨數量"), QStringLiteral("輸入訂貨數量")}));
        QTest::mouseClick(child<QPushButton>(*w, "cmdSaveOrder"), Qt::LeftButton);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QVERIFY(!fg->isEditable());

        // A date text in another form gives an invalid date and so an empty string; the query
        // would then find no row.
        const QString storage = QDate::fromString(day, QStringLiteral("yyyy/MM/dd")).toString(QStringLiteral("yyyy/MM/dd"));
        const Recordset rs = st().StoreConn->query(
            QStringLiteral("SELECT MatNo, Qty, MatPrice, OrderNo FROM MATORDER WHERE StoreID = 'ZHQ' AND OrderDate = '%1 00:00:00' "
                           "ORDER BY MatNo")
                .arg(storage));
        QStringList stored;
        // Going through double drops trailing zeros of the stored decimals, so 6.0000 compares as
        // 6.
        for (const QVariantList &r : rs.rows())
            stored << QStringList{r[0].toString(), QString::number(r[1].toDouble()), QString::number(r[2].toDouble()),
                                  r[3].toString()}
                          .join(u'|');
        // The order number is the order date without slashes: 2024/03/06 gives 20240306.
        const QString orderNo = QString(storage).remove(u'/');
        // Exactly two rows: materials without a quantity are not stored.
        QCOMPARE(stored, (QStringList{QStringLiteral("B0101|6|0|") + orderNo, QStringLiteral("P0102|2.5|0|") + orderNo}));

        // The report of the order, from its preview window into a PDF file.
        QTest::mouseClick(child<QPushButton>(*w, "cmdPrintOrder"), Qt::LeftButton);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // The pointer turns null once the window is deleted, which the wait after cmdExit relies
        // on.
        QPointer<frmPrint> preview = w->findChild<frmPrint *>();
        QVERIFY(preview && preview->isVisible());
        QCOMPARE(preview->reportTitle(), QStringLiteral("訂貨記錄表"));
        const QString pdf = m_fixture.filePath(QStringLiteral("order.pdf"));
        QString suggested;
        // Set up before the click, because the dialog is answered while the click is still being
        // handled.
        ModalDriver saveAs([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            // Read before selectFile() replaces the name the program offered.
            suggested = dialog->selectedFiles().value(0);
            dialog->selectFile(pdf);
            // Called by name, since accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTest::mouseClick(child<QPushButton>(*preview, "cmdSavePdf"), Qt::LeftButton);
        QCOMPARE(saveAs.fired, 1);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("訂貨記錄表_%1.pdf").arg(orderNo));
        const QStringList lines = pdfText(pdf).split(u'\n');
        const auto line = [&](const QString &name) {
            for (const QString &l : lines)
                if (l.contains(name))
                    return l.simplified();
            return QString();
        };
        // The blank after the 6 rules out 60 or 6.5, and as simplified() trims the end, another
        // column must follow.
        QVERIFY2(line(QStringLiteral("高麗菜")).startsWith(QStringLiteral("高麗菜 6 ")), qPrintable(lines.join(u'\n')));
        QVERIFY2(line(QStringLiteral("紙杯")).startsWith(QStringLiteral("紙杯 2.5 ")), qPrintable(lines.join(u'\n')));
        QTest::mouseClick(child<QPushButton>(*preview, "cmdExit"), Qt::LeftButton);
        // The window may be deleted only on a later turn of the event loop, hence the wait.
        QTRY_VERIFY(preview.isNull());

        // The order page stays open on page 0; a new load shows the saved order.
        tabs->setCurrentPage(fmZHQ701::PageSetup);
        QVERIFY(tabs->isPageAvailable(fmZHQ701::PageOrder));
        QTest::mouseClick(load, Qt::LeftButton);
        QCOMPARE(tabs->currentPage(), int(fmZHQ701::PageOrder));
        // Saving locked the sheet; loading must open it for input again, with the materials still
        // in the same rows.
        QVERIFY(fg->isEditable());
        QCOMPARE(fg->textMatrix(cabbage, 3), QStringLiteral("6"));
        QCOMPARE(fg->textMatrix(cups, 3), QStringLiteral("2.5"));
        QVERIFY(!fg->textMatrix(cabbage, 5).isEmpty());
    }
};

QTEST_MAIN(TestFlowOrder)
#include "tst_flow_order.moc"
