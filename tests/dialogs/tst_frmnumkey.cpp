/*
 * Tests the numeric keypad dialog through its two modal calls, ShowInput2 for quantities and
 * ShowSecret for passwords. A ModalDriver is set first, and its callback presses keys or buttons
 * while the call blocks; the result and the string passed by reference are checked after it
 * returns. Confirming gives true and writes the text, cancelling gives false and leaves the string
 * as it was. Two tests use one keypad for more than one call, to show that nothing of an earlier
 * call is carried over.
 */
#include "controls/twips.h"
#include "dialogs/frmnumkey.h"
#include "support/modaldriver.h"
#include "support/scriptedui.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestNumKey : public QObject
{
    Q_OBJECT

private slots:
    void defaultThenEnter();
    void emptyConfirm();
    void keysBuildTheText_data();
    void keysBuildTheText();
    void cancelLeavesInputUnchanged_data();
    void cancelLeavesInputUnchanged();
    void twoCallsInARow();
    void secretIsMaskedAndNotKept();
    void layoutForFingers();
    void keypadsShareTheirPalette();
};

namespace {
// Presses a key of the keypad by its object name. A name that is not found fails the test, but the
// check returns from this helper only, so the callback that called it goes on.
void clickKey(QWidget *w, const char *name)
{
    auto *b = w->findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}
}

void TestNumKey::defaultThenEnter()
{
    frmNumKey keypad;
    QString shownAtOpen;
    ModalDriver driver([&](QWidget *w) {
        shownAtOpen = keypad.displayText();
        QTest::keyClick(keyTarget(w), Qt::Key_Return);
    });
    // The string starts with another value than the default, so the checks show that the display
    // opens with the default and not with the caller's old text.
    QString input = QStringLiteral("old");
    QVERIFY(keypad.ShowInput2(input, QStringLiteral("輸入入庫數量"), QStringLiteral("12")));
    QCOMPARE(shownAtOpen, QStringLiteral("12"));
    QCOMPARE(input, QStringLiteral("12"));
    QCOMPARE(keypad.windowTitle(), QStringLiteral("輸入入庫數量"));
    QCOMPARE(keypad.promptText(), QStringLiteral("輸入入庫數量"));
}

void TestNumKey::emptyConfirm()
{
    frmNumKey keypad;
    ModalDriver driver([](QWidget *w) { clickKey(w, "cmdEnter"); });
    QString input = QStringLiteral("old");
    // An empty display may be confirmed: the call gives true and replaces the old text with an
    // empty one, so a caller cannot take true to mean that digits were entered.
    QVERIFY(keypad.ShowInput2(input, QString()));
    QCOMPARE(input, QString());
}

void TestNumKey::keysBuildTheText_data()
{
    QTest::addColumn<QStringList>("keys");   // "k:<keyboard text>", "b:<button name>", or a Qt key name
    QTest::addColumn<QString>("expected");
    // A beep tells of a key refused at the limit, so 23 digits of which 14 are kept give 9 beeps;
    // letters, blanks and a backspace on an empty display do nothing and stay silent.
    QTest::addColumn<int>("beeps");

    QTest::newRow("1 . . 5 by buttons") << QStringList{"b:cmdNum1", "b:cmdDot", "b:cmdDot", "b:cmdNum5"} << "1..5" << 0;
    QTest::newRow("00 and digits") << QStringList{"b:cmdNum7", "b:cmdNum10", "b:cmdNum0"} << "7000" << 0;
    QTest::newRow("backspace on empty") << QStringList{"Backspace", "Backspace", "k:4"} << "4" << 0;
    QTest::newRow("backspace key") << QStringList{"k:45", "b:cmdBack"} << "4" << 0;
    QTest::newRow("letters ignored") << QStringList{"k:a1b.2 x"} << "1.2" << 0;
    QTest::newRow("clear key") << QStringList{"k:99", "b:cmdDel", "k:3"} << "3" << 0;
    QTest::newRow("Delete clears") << QStringList{"k:99", "Delete", "k:0"} << "0" << 0;
    QTest::newRow("leading zeros kept") << QStringList{"k:007"} << "007" << 0;
    // The store keeps 14 digits before the point and 15 significant digits.
    QTest::newRow("23 digits stop at 14") << QStringList{"k:12345678901234567890123"} << "12345678901234" << 9;
    // 14 digits and the first decimal make 15, so the 5 is kept, while the 6 and the 7 are refused
    // with a beep each.
    QTest::newRow("15 significant digits") << QStringList{"k:12345678901234.567"} << "12345678901234.5" << 2;
    // After 13 digits 00 would make 15, so the key is refused whole with one beep instead of
    // adding a single 0; the 9 then fits as the 14th digit.
    QTest::newRow("00 past the limit") << QStringList{"k:1234567890123", "b:cmdNum10", "b:cmdNum9"} << "12345678901239" << 1;
    QTest::newRow("leading zeros are free") << QStringList{"k:000000000000000001"} << "000000000000000001" << 0;
}

void TestNumKey::keysBuildTheText()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    QFETCH(int, beeps);

    ScriptedUi ui;
    frmNumKey keypad;
    QString shown;
    ModalDriver driver([&](QWidget *w) {
        // Keys go in one at a time in the row's order. A name that matches none of these forms
        // presses nothing, so a new kind of key needs a branch here.
        for (const QString &k : keys) {
            if (k.startsWith(QLatin1String("b:")))
                clickKey(w, k.mid(2).toLatin1().constData());
            else if (k.startsWith(QLatin1String("k:")))
                QTest::keyClicks(keyTarget(w), k.mid(2));
            else if (k == QLatin1String("Backspace"))
                QTest::keyClick(keyTarget(w), Qt::Key_Backspace);
            else if (k == QLatin1String("Delete"))
                QTest::keyClick(keyTarget(w), Qt::Key_Delete);
        }
        // Read before Enter, while the keypad is still open, to compare the display with the text
        // handed back.
        shown = keypad.displayText();
        QTest::keyClick(keyTarget(w), Qt::Key_Enter);
    });
    QString input;
    QVERIFY(keypad.ShowInput2(input, QStringLiteral("輸入轉入數量")));
    QCOMPARE(shown, expected);
    QCOMPARE(input, expected);
    QCOMPARE(ui.beeps, beeps);
}

void TestNumKey::cancelLeavesInputUnchanged_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("離開") << "exit";
    QTest::newRow("frame") << "close";
}

void TestNumKey::cancelLeavesInputUnchanged()
{
    QFETCH(QString, how);
    frmNumKey keypad;
    ModalDriver driver([&](QWidget *w) {
        QTest::keyClicks(keyTarget(w), QStringLiteral("34"));
        if (how == QLatin1String("esc"))
            QTest::keyClick(keyTarget(w), Qt::Key_Escape);
        else if (how == QLatin1String("exit"))
            clickKey(w, "cmdExit");
        else
            w->close();
    });
    QString input = QStringLiteral("原值");
    QVERIFY(!keypad.ShowInput2(input, QStringLiteral("輸入損耗數量"), QStringLiteral("5")));
    QCOMPARE(input, QStringLiteral("原值"));
    QVERIFY(!keypad.isVisible());
}

void TestNumKey::twoCallsInARow()
{
    frmNumKey keypad;
    QString input;
    {
        ModalDriver driver([&](QWidget *w) {
            QTest::keyClicks(keyTarget(w), QStringLiteral("58"));
            QTest::keyClick(keyTarget(w), Qt::Key_Escape);
        });
        QVERIFY(!keypad.ShowInput2(input, QStringLiteral("輸入訂貨數量"), QStringLiteral("9")));
    }
    QString shown, title, prompt;
    ModalDriver driver([&](QWidget *w) {
        shown = keypad.displayText();
        title = w->windowTitle();
        prompt = keypad.promptText();
        QTest::keyClick(keyTarget(w), Qt::Key_Return);
    });
    // The cancelled call before left a default, typed digits and a title. This one gives neither
    // prompt nor default, so it must open empty, with the keypad's standard text as both title and
    // prompt.
    QVERIFY(keypad.ShowInput2(input, QString()));
    QCOMPARE(shown, QString());
    QCOMPARE(title, QStringLiteral("數字輸入視窗"));
    QCOMPARE(prompt, QStringLiteral("數字輸入視窗"));
    QCOMPARE(input, QString());
}

// A password: any length of digits without a beep, masked while keyed, gone from the reused
// keypad once it closes, confirmed or not; the next quantity shows plainly again.
void TestNumKey::secretIsMaskedAndNotKept()
{
    ScriptedUi ui;
    frmNumKey keypad;
    // Twenty digits, more than the 14 that a quantity may have, so that a limit still in force
    // would beep.
    const QString digits = QStringLiteral("12345678901234567890");
    QString shown, held;
    {
        ModalDriver driver([&](QWidget *w) {
            QTest::keyClicks(keyTarget(w), digits);
            // The line edit's own displayText gives what is on the screen, mask included; the
            // keypad's displayText gives the digits themselves while it is open.
            shown = w->findChild<QLineEdit *>(QStringLiteral("txtDisp"))->displayText();
            held = keypad.displayText();
            QTest::keyClick(keyTarget(w), Qt::Key_Return);
        });
        QString password;
        QVERIFY(keypad.ShowSecret(password, QStringLiteral("輸入 clerk 的密碼")));
        QCOMPARE(password, digits);
    }
    QCOMPARE(held, digits);
    // An unmasked display would contain the 1; the comparison of held before it shows that the
    // digits were really keyed.
    QVERIFY(!shown.contains(u'1'));
    QCOMPARE(ui.beeps, 0);
    QCOMPARE(keypad.displayText(), QString());
    {
        ModalDriver driver([&](QWidget *w) {
            QTest::keyClicks(keyTarget(w), QStringLiteral("99"));
            QTest::keyClick(keyTarget(w), Qt::Key_Escape);
        });
        QString password = QStringLiteral("原值");
        QVERIFY(!keypad.ShowSecret(password, QString()));
        QCOMPARE(password, QStringLiteral("原值"));
        QCOMPARE(keypad.displayText(), QString());
    }
    ModalDriver driver([&](QWidget *w) {
        shown = w->findChild<QLineEdit *>(QStringLiteral("txtDisp"))->displayText();
        QTest::keyClick(keyTarget(w), Qt::Key_Return);
    });
    QString input;
    QVERIFY(keypad.ShowInput2(input, QStringLiteral("輸入入庫數量"), QStringLiteral("12")));
    QCOMPARE(shown, QStringLiteral("12"));
}

void TestNumKey::layoutForFingers()
{
    frmNumKey keypad;
    auto *seven = keypad.findChild<QPushButton *>(QStringLiteral("cmdNum7"));
    QVERIFY(seven);
    QCOMPARE(seven->geometry(), TwipsRect(180, 1050, 1000, 1000));
    // 1000 twips are about 66 pixels at 96 dots an inch, where a pixel is 15 twips.
    QVERIFY(seven->width() >= 60);
    QCOMPARE(seven->font().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(seven->font().pointSize(), 24);
    QVERIFY(seven->font().bold());
    QCOMPARE(keypad.findChild<QPushButton *>(QStringLiteral("cmdEnter"))->geometry(), TwipsRect(3750, 3690, 1035, 1515));
    QVERIFY(!keypad.findChild<QPushButton *>(QStringLiteral("cmdBack"))->icon().isNull());
}

// The style and the icons cache what they draw under the palette's and the icon's key: every
// keypad draws with the same ones, so that a new keypad (two a day) finds the last one's pictures
// in Qt's pixmap cache instead of adding its own for good.
void TestNumKey::keypadsShareTheirPalette()
{
    QList<qint64> keys;
    for (int n = 0; n < 2; ++n) {
        frmNumKey keypad;
        keypad.ensurePolished();
        QCOMPARE(keypad.palette().color(QPalette::Window), WinColor(0xC0C0C0));
        auto *back = keypad.findChild<QPushButton *>(QStringLiteral("cmdBack"));
        back->ensurePolished();
        keys << keypad.palette().cacheKey() << back->icon().cacheKey();
    }
    // Each turn adds two keys, so the list reads palette, icon, palette, icon, and its second half
    // must equal the first.
    QCOMPARE(keys.mid(2), keys.mid(0, 2));
}

QTEST_MAIN(TestNumKey)
#include "tst_frmnumkey.moc"
