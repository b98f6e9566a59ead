#include "fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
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
        // The Chinese faces draw the program's texts themselves, not through a fallback.
        if (family.startsWith(QLatin1String("AR PL"))) {
            const QRawFont raw = QRawFont::fromFont(font);
            for (const QChar c : QStringLiteral("入庫數量確定要離開嗎"))
                QVERIFY2(raw.supportsCharacter(c), qPrintable(asked + u' ' + c));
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
