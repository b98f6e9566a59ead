#include <QLabel>
#include <QtTest>

#include "controls/designlayout.h"

// Fonts given in points zoom with the window from their design size; a font given in pixels
// keeps its size, whether it is added before or after the window's size is known.
class TestDesignLayout : public QObject
{
    Q_OBJECT

private slots:
    void fontsZoomFromDesignSize_data()
    {
        QTest::addColumn<bool>("sizedFirst");
        QTest::addColumn<bool>("inPixels");
        QTest::newRow("points, added before the size") << false << false;
        QTest::newRow("points, added after the size") << true << false;
        QTest::newRow("pixels, added before the size") << false << true;
        QTest::newRow("pixels, added after the size") << true << true;
    }
    void fontsZoomFromDesignSize()
    {
        QFETCH(bool, sizedFirst);
        QFETCH(bool, inPixels);
        QWidget form;
        auto *label = new QLabel(QStringLiteral("選擇日期:"), &form);
        QFont design(QStringLiteral("AR PL UMing TW"));
        if (inPixels)
            design.setPixelSize(20);
        else
            design.setPointSizeF(14.25);
        // Two client pixels per design twip-pixel: one twip is 1/1440 inch at the label's dpi.
        const double zoom = 2.0;
        const QSize designTwips(10905, 8040);
        const QSize client(qRound(designTwips.width() * label->logicalDpiX() / 1440.0 * zoom),
                           qRound(designTwips.height() * label->logicalDpiY() / 1440.0 * zoom));
        DesignLayout layout(designTwips, 11.25);
        if (sizedFirst)
            layout.apply(client);
        layout.add(label, {720, 1290, 2535, 375}, design);
        layout.apply(client);
        if (inPixels) {
            QCOMPARE(label->font().pixelSize(), 20);
        } else {
            QVERIFY2(qAbs(label->font().pointSizeF() - 14.25 * zoom) < 0.05, qPrintable(QString::number(label->font().pointSizeF())));
        }
    }
};

QTEST_MAIN(TestDesignLayout)
#include "tst_designlayout.moc"
