/*
 * Tests the picker that lists a Recordset and hands back the tapped value. PickItem fills the
 * picker's Sheet from the current record to the end and shows it in a modal window, so each test
 * positions its records first and has a ModalDriver ready for the taps and keys. The item is
 * written when a row is picked; otherwise the call gives false and the caller's text stays.
 */
#include "controls/sheet.h"
#include "controls/twips.h"
#include "dialogs/frmpickf1.h"
#include "platform/recordset.h"
#include "support/modaldriver.h"

#include <QPushButton>
#include <QtTest>

class TestPickF1 : public QObject
{
    Q_OBJECT

private slots:
    void nothingToListShowsNoWindow_data();
    void nothingToListShowsNoWindow();
    void tapBelowLastRowThenTapRow();
    void escAfterMovingKeepsItem();
    void secondCallShowsOnlyItsValues();
    void pickersShareTheirPalette();
};

namespace {
// Gives the middle of a row in the viewport's coordinates, which is why the clicks go to the
// list's viewport and not to the list.
QPoint rowCentre(Sheet *list, int row)
{
    return list->visualRect(list->model()->index(row, 0)).center();
}
}

void TestPickF1::nothingToListShowsNoWindow_data()
{
    QTest::addColumn<bool>("atEnd");
    QTest::newRow("empty") << false;
    QTest::newRow("at end") << true;
}

void TestPickF1::nothingToListShowsNoWindow()
{
    QFETCH(bool, atEnd);
    frmPickF1 picker;
    Recordset rst({"MatType"}, atEnd ? QList<QVariantList>{{"A"}, {"B"}} : QList<QVariantList>{});
    // Position 2 is past both records, A at 0 and B at 1, so this recordset has records but none
    // left to list.
    if (atEnd)
        rst.setPosition(2);
    ModalDriver driver([](QWidget *w) { w->close(); });
    QString item = QStringLiteral("原值");
    QVERIFY(!picker.PickItem(rst, item));
    QCOMPARE(item, QStringLiteral("原值"));
    // Runs what is still queued, so that a driver call that comes late is counted too.
    QCoreApplication::processEvents();
    QCOMPARE(driver.fired, 0);
}

void TestPickF1::tapBelowLastRowThenTapRow()
{
    frmPickF1 picker;
    Recordset rst({"MatType"}, {{"乾貨"}});
    bool stillUp = false;
    ModalDriver driver([&](QWidget *) {
        Sheet *list = picker.list();
        // One row leaves the rest of the list blank; a point 5 pixels above the bottom lies there
        // and must neither pick nor close.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 5));
        stillUp = picker.isVisible();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 0));
    });
    QString item;
    QVERIFY(picker.PickItem(rst, item));
    QVERIFY(stillUp);
    QCOMPARE(item, QStringLiteral("乾貨"));
    QVERIFY(rst.eof());
}

void TestPickF1::escAfterMovingKeepsItem()
{
    frmPickF1 picker;
    Recordset rst({"MatType", "x"}, {{"A", 1}, {QVariant(), 2}, {"C", 3}});
    ModalDriver driver([&](QWidget *w) {
        QTest::keyClick(keyTarget(w), Qt::Key_Down);
        QTest::keyClick(keyTarget(w), Qt::Key_Down);
        QTest::keyClick(keyTarget(w), Qt::Key_Escape);
    });
    QString item = QStringLiteral("原值");
    QVERIFY(!picker.PickItem(rst, item));
    QCOMPARE(item, QStringLiteral("原值"));
    // The null in the second record still takes a row, with an empty text.
    QCOMPARE(picker.list()->rows(), 3);
    QCOMPARE(picker.list()->textMatrix(1, 0), QString());
}

void TestPickF1::secondCallShowsOnlyItsValues()
{
    frmPickF1 picker;
    QString item;
    {
        Recordset first({"t"}, {{"A"}, {"B"}, {"C"}});
        ModalDriver driver([](QWidget *w) { w->close(); });
        QVERIFY(!picker.PickItem(first, item));
    }
    Recordset second({"t"}, {{"X"}, {"Y"}});
    // From the current record on.
    second.setPosition(1);
    int rows = -1;
    ModalDriver driver([&](QWidget *) {
        rows = picker.list()->rows();
        QTest::mouseClick(picker.list()->viewport(), Qt::LeftButton, {}, rowCentre(picker.list(), 0));
    });
    QVERIFY(picker.PickItem(second, item));
    // Only Y, the record at position 1, is listed: 3 rows would be left from the first call, 2
    // would mean a start at X.
    QCOMPARE(rows, 1);
    QCOMPARE(item, QStringLiteral("Y"));
}

// The style caches what it draws under the palette's key: every picker's grey Cancel draws with
// the same palette, so that a new picker (one a day) finds the last one's pictures in Qt's pixmap
// cache instead of adding its own for good.
void TestPickF1::pickersShareTheirPalette()
{
    QList<qint64> keys;
    for (int n = 0; n < 2; ++n) {
        frmPickF1 picker;
        auto *cancel = picker.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
        cancel->ensurePolished();
        QCOMPARE(cancel->palette().color(QPalette::Button), WinColor(0xC0C0C0));
        keys << cancel->palette().cacheKey();
    }
    QCOMPARE(keys.value(1), keys.value(0));
}

QTEST_MAIN(TestPickF1)
#include "tst_frmpickf1.moc"
