#include "controls/fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QtTest>

// The Windows faces the screens and reports name resolve to installed faces that carry the
// Chinese texts; without the substitution Qt falls back to a face chosen by fontconfig.
class TestFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InstallFontSubstitutes();
        InstallFontSubstitutes();   // a second call changes nothing
    }

    // Start-up fills the database on a thread while it goes on; a font asked for meanwhile on
    // this thread waits for it, neither hangs nor crashes, and resolves as without the thread.
    void fontAskedWhileTheDatabaseFills()
    {
        const FontDatabaseFiller filler;
        QCOMPARE(QFontInfo(QFont(QStringLiteral("新細明體"), 12)).family(), QStringLiteral("AR PL UMing TW"));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Serif")));
    }

    void faces_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("family");
        const QString ming = QStringLiteral("AR PL UMing TW");
        const QString kai = QStringLiteral("AR PL UKai TW");
        QTest::newRow("細明體") << QStringLiteral("細明體") << ming;
        QTest::newRow("新細明體") << QStringLiteral("新細明體") << ming;
        QTest::newRow("MingLiU") << QStringLiteral("MingLiU") << ming;
        QTest::newRow("PMingLiU") << QStringLiteral("PMingLiU") << ming;
        QTest::newRow("標楷體") << QStringLiteral("標楷體") << kai;
        QTest::newRow("DFKai-SB") << QStringLiteral("DFKai-SB") << kai;
        QTest::newRow("Tahoma") << QStringLiteral("Tahoma") << QStringLiteral("DejaVu Sans");
        QTest::newRow("Times New Roman") << QStringLiteral("Times New Roman") << QStringLiteral("DejaVu Serif");
    }
    void faces()
    {
        QFETCH(QString, asked);
        QFETCH(QString, family);
        QFont font(asked, 12);
        QCOMPARE(QFontInfo(font).family(), family);
        // The screens' own fonts name the stand-ins, which the database holds, and draw the same.
        QFont screen = ScreenFont(asked);
        screen.setPointSize(12);
        QVERIFY(QFontDatabase::families().contains(screen.families().value(0)));
        QCOMPARE(QFontInfo(screen).family(), family);
        // The Chinese faces draw the program's texts themselves, not through a fallback.
        if (family.startsWith(QLatin1String("AR PL"))) {
            const QRawFont raw = QRawFont::fromFont(font);
            for (const QChar c : QStringLiteral("入庫數量確定要離開嗎"))
                QVERIFY2(raw.supportsCharacter(c), qPrintable(asked + u' ' + c));
        }
    }

    // A face with no stand-in is named as it is asked for, installed or not.
    void screenFontWithoutStandIn_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::newRow("installed") << QStringLiteral("AR PL UMing TW");
        QTest::newRow("unknown") << QStringLiteral("No Such Face");
    }
    void screenFontWithoutStandIn()
    {
        QFETCH(QString, asked);
        QCOMPARE(ScreenFont(asked).families(), QStringList{asked});
    }

    // The header's shrink-to-fit ends at the size stepping down 0.5 pt at a time would, for
    // every room from nothing to more than the text needs.
    void fitFontToWidth_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fullHinting");   // whole-pixel advances, as some terminals set
        QTest::newRow("business date, Latin face") << QStringLiteral("Times New Roman") << 22.1843
                                                   << QStringLiteral("營業日:2026/12/14") << false;
        QTest::newRow("business date, full hinting") << QStringLiteral("Times New Roman") << 22.1843
                                                     << QStringLiteral("營業日:2026/12/14") << true;
        QTest::newRow("title, Ming face") << QStringLiteral("細明體") << 25.3535 << QStringLiteral("總部進貨入庫作業") << false;
        QTest::newRow("title, full hinting") << QStringLiteral("細明體") << 25.3535 << QStringLiteral("總部進貨入庫作業") << true;
        QTest::newRow("program name") << QStringLiteral("Times New Roman") << 15.75 << QStringLiteral("ZHQ701") << false;
        // 9.372 pt is 12.496 px at 96 dpi, which Qt rounds up by its hundredths and a plain
        // rounding down: a guess of the pixel size made the second way foresaw the text wider.
        QTest::newRow("pixel size Qt rounds up") << QStringLiteral("Times New Roman") << 9.372
                                                 << QStringLiteral("營業日:2026/12/14") << false;
        QTest::newRow("starts near the floor") << QStringLiteral("細明體") << 7.25 << QStringLiteral("總部進貨入庫作業") << false;
        QTest::newRow("starts at the floor") << QStringLiteral("細明體") << 6.0 << QStringLiteral("總部進貨入庫作業") << false;
        QTest::newRow("no text") << QStringLiteral("細明體") << 18.0 << QString() << false;
    }
    void fitFontToWidth()
    {
        QFETCH(QString, family);
        QFETCH(qreal, points);
        QFETCH(QString, text);
        QFETCH(bool, fullHinting);
        QLabel label;
        QFont font(family);
        font.setPointSizeF(points);
        if (fullHinting)
            font.setHintingPreference(QFont::PreferFullHinting);
        const int needed = QFontMetrics(font, &label).horizontalAdvance(text);
        for (int room = 0; room <= needed + 3; ++room) {
            QFont stepped = font;
            while (stepped.pointSizeF() > 6 && QFontMetrics(stepped, &label).horizontalAdvance(text) > room)
                stepped.setPointSizeF(stepped.pointSizeF() - 0.5);
            const QFont fitted = FitFontToWidth(font, text, room, label);
            QVERIFY2(fitted.pointSizeF() == stepped.pointSizeF(),
                     qPrintable(QStringLiteral("room %1: %2 pt, stepping gives %3 pt")
                                    .arg(room).arg(fitted.pointSizeF()).arg(stepped.pointSizeF())));
            QCOMPARE(fitted.family(), font.family());
        }
    }

    // A widget with no font of its own draws in the Traditional Chinese Ming face, at a size
    // that reads; without it fontconfig's fallback for Chinese may have simplified shapes.
    void programFontForEveryWidget()
    {
        const QFont before = QApplication::font();
        InstallProgramFont();
        QLabel label(QStringLiteral("確定要離開嗎?"));
        QPushButton button(QStringLiteral("是"));
        for (const QWidget *w : {static_cast<QWidget *>(&label), static_cast<QWidget *>(&button)}) {
            QCOMPARE(QFontInfo(w->font()).family(), QStringLiteral("AR PL UMing TW"));
            QVERIFY(w->font().pointSizeF() >= 12);
        }
        QApplication::setFont(before);
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
