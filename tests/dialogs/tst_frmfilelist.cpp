/*
 * Checks the modal box that showFileList puts up to list received delivery files. Its one
 * data-driven test makes up dated names, opens the box over an active main window and lets a
 * ModalDriver measure it from inside the blocking call before closing it. The measurements go into
 * locals and are judged once the call has returned. Each data row runs the whole round twice, so
 * that a later use is held to the same results as the first.
 */
#include "controls/fonts.h"
#include "dialogs/frmfilelist.h"
#include "dialogs/qtuihost.h"
#include "support/childnamed.h"
#include "support/modaldriver.h"

#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {
// Gives each name a day of its own, so no two are alike and a missing or misplaced one shows in
// the comparison. Three names run from MatOrder20260101_S001.txt to MatOrder20260103_S001.txt.
QStringList deliveryNames(int count)
{
    QStringList names;
    const QDate first(2026, 1, 1);
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("MatOrder%1_S001.txt").arg(first.addDays(i).toString(QStringLiteral("yyyyMMdd")));
    return names;
}

// Wholly inside the list's visible area.
bool shownWhole(QListWidget *list, int row)
{
    // Both rectangles are in viewport coordinates. A row cut at an edge does not count as shown,
    // and the row must exist.
    return list->viewport()->rect().contains(list->visualItemRect(list->item(row)));
}
} // namespace

class TestFileList : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the data rows, so the substitutes are in place when the test asks which
    // family the fonts resolve to.
    void initTestCase() { InstallFontSubstitutes(); }
    void listsEveryNameUnderItsCount_data();
    void listsEveryNameUnderItsCount();
};

void TestFileList::listsEveryNameUnderItsCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("close"); // how the clerk closes it
    QTest::newRow("one file, OK tapped") << 1 << "tap";
    QTest::newRow("three files, Enter") << 3 << "enter";
    QTest::newRow("300 files, Esc") << 300 << "esc";
}

// The heading with the count and every name, one a line, in the Ming face; rows and button a
// finger can hit; the last name comes into view by scrolling; the box closes by a tap, Enter or
// Esc and hands the keyboard back to the window it came from, each time it is used.
void TestFileList::listsEveryNameUnderItsCount()
{
    QFETCH(int, count);
    QFETCH(QString, close);
    const QStringList names = deliveryNames(count);
    const QString heading = QStringLiteral("收到配送檔: %1 個").arg(count);
    QtUiHost host;
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.resize(400, 300);
    main.show();
    main.activateWindow();
    // The box is given no owner in the call, yet must end up owned by this window, so the window
    // has to be active before the first use.
    QVERIFY(QTest::qWaitForWindowActive(&main));

    for (int use = 1; use <= 2; ++use) {
        QString shownHeading;
        QStringList shownNames;
        bool headingFits = false;
        bool firstShown = false;
        bool lastShownAtOnce = false;
        bool lastShownAfterScroll = false;
        bool namesFitAcross = true;
        int rowHeight = 0;
        QSize button;
        QString listFamily, headingFamily;
        QWidget *owner = nullptr;
        ModalDriver driver([&](QWidget *w) {
            owner = w->parentWidget();
            auto *label = child<QLabel>(*w, QStringLiteral("lblHeading"));
            auto *list = child<QListWidget>(*w, QStringLiteral("lstFiles"));
            auto *ok = child<QPushButton>(*w, QStringLiteral("cmdOK"));
            shownHeading = label->text();
            headingFits = QFontMetrics(label->font()).horizontalAdvance(shownHeading) <= label->contentsRect().width();
            // QFontInfo tells the family really used, where the font itself would only repeat the
            // one asked for.
            headingFamily = QFontInfo(label->font()).family();
            listFamily = QFontInfo(list->font()).family();
            for (int i = 0; i < list->count(); ++i) {
                shownNames << list->item(i)->text();
                // Stays true only while no name is wider than the visible area, which would need
                // scrolling sideways.
                namesFitAcross = namesFitAcross && list->visualItemRect(list->item(i)).width() <= list->viewport()->width();
            }
            rowHeight = list->visualItemRect(list->item(0)).height();
            firstShown = shownWhole(list, 0);
            // Must be taken before the End key below scrolls the list.
            lastShownAtOnce = shownWhole(list, list->count() - 1);
            // Sent to the window's key target and not to the list directly, so the last name comes
            // into view only if the keyboard reaches the list without a tap first.
            QTest::keyClick(keyTarget(w), Qt::Key_End);
            lastShownAfterScroll = shownWhole(list, list->count() - 1);
            button = ok->size();
            if (close == u"tap")
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                QTest::keyClick(keyTarget(w), close == u"enter" ? Qt::Key_Return : Qt::Key_Escape);
        });
        host.showFileList(QStringLiteral("訊息視窗"), heading, names);

        // Shows that the measuring code ran once in this use; otherwise the locals would still
        // hold their starting values.
        QCOMPARE(driver.fired, 1);
        QCOMPARE(owner, &main);
        QCOMPARE(shownHeading, heading);
        QVERIFY(headingFits);
        QCOMPARE(shownNames, names);
        QVERIFY(namesFitAcross);
        QCOMPARE(listFamily, QStringLiteral("AR PL UMing TW"));
        QCOMPARE(headingFamily, QStringLiteral("AR PL UMing TW"));
        QVERIFY2(rowHeight >= frmFileList::kTouchPixels, qPrintable(QString::number(rowHeight)));
        QVERIFY2(button.height() >= 48, qPrintable(QString::number(button.height())));
        QVERIFY(firstShown);
        // A few names show at once; many need the list scrolled, and then the last one shows.
        QCOMPARE(lastShownAtOnce, count <= 3);
        QVERIFY(lastShownAfterScroll);
        // Activation comes back through the event loop, so this waits for it. The second round
        // needs the main window active again to be the owner.
        QTRY_COMPARE(QApplication::activeWindow(), &main);
        QVERIFY(!QApplication::activeModalWidget());
    }
}

QTEST_MAIN(TestFileList)
#include "tst_frmfilelist.moc"
