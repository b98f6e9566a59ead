#include "controls/placement.h"
#include "controls/twips.h"
#include "dialogs/frmnumkey.h"
#include "support/modaldriver.h"

#include <QScreen>
#include <QtTest>

// Windows are placed on the whole screen, with 375 twips kept clear at the bottom for a task bar.
class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void places_data();
    void places();
    void keypadOpensAtBottomRight();
};

namespace {
QPoint expectedPos(const QRect &screen, const QSize &outer, bool centre)
{
    const int taskBar = TwipsToPixelsY(375);
    if (centre)
        return {screen.x() + (screen.width() - outer.width()) / 2,
                screen.y() + (screen.height() - outer.height() - taskBar) / 2};
    return {screen.x() + screen.width() - outer.width(), screen.y() + screen.height() - outer.height() - taskBar};
}
}

void TestPlacement::places_data()
{
    QTest::addColumn<bool>("centre");
    QTest::addColumn<QSize>("size");
    QTest::newRow("centre") << true << QSize(301, 201);
    QTest::newRow("bottom right") << false << QSize(301, 201);
}

void TestPlacement::places()
{
    QFETCH(bool, centre);
    QFETCH(QSize, size);
    QWidget w;
    w.setFixedSize(size);
    if (centre)
        PlaceAtCentre(&w);
    else
        PlaceAtBottomRight(&w);
    const QRect screen = w.screen()->geometry();
    QCOMPARE(w.pos(), expectedPos(screen, w.frameGeometry().size(), centre));
}

void TestPlacement::keypadOpensAtBottomRight()
{
    frmNumKey keypad;
    QPoint at;
    QSize outer;
    QSize client;
    ModalDriver driver([&](QWidget *w) {
        QCoreApplication::processEvents();  // the placement made once the frame is known
        at = w->pos();
        outer = w->frameGeometry().size();
        client = w->size();
        QTest::keyClick(keyTarget(w), Qt::Key_Escape);
    });
    QString input;
    QVERIFY(!keypad.ShowInput2(input, QStringLiteral("輸入入庫數量")));
    QCOMPARE(driver.fired, 1);
    // Placed before its first show, when the frame was not known yet, and again once shown:
    // the whole frame stands inside the screen.
    QCOMPARE(at, expectedPos(keypad.screen()->geometry(), outer, false));
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
