/*
 * Tests the confirmation box, which shows a message, an optional list of records and one or two
 * buttons. SHOWMSG blocks until the box is answered, so a ModalDriver reads the open box, mostly
 * with look, and then answers it; the checks run on that snapshot after the call. Four tests call
 * the same box twice, to show that list, size and answer start anew each time.
 */
#include "controls/sheet.h"
#include "controls/twips.h"
#include "dialogs/frmsure.h"
#include "platform/recordset.h"
#include "support/modaldriver.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestSure : public QObject
{
    Q_OBJECT

private slots:
    void buttons_data();
    void buttons();
    void recordsOnTheirSide();
    void emptyMessageWithList();
    void noRecordsShortSize();
    void closingAnswersFalse();
    void longTextsBreakBetweenWords_data();
    void longTextsBreakBetweenWords();
};

namespace {
// Holds what look reads from the open box. Positions and height start at -1, which no test
// expects, so their checks fail if the driver never ran; the flags start at false and do not show
// that by themselves.
struct Seen
{
    bool okVisible = false, cancelVisible = false, listVisible = false, msgVisible = false;
    int okX = -1, cancelX = -1, height = -1;
    QString title, message;
};

// Has to run while the box is open: a child's isVisible is false as soon as its window is hidden.
// Button positions are in pixels within their parent, the height is the outer one in twips.
Seen look(frmSure &box)
{
    Seen s;
    auto *ok = box.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    auto *cancel = box.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    s.okVisible = ok->isVisible();
    s.cancelVisible = cancel->isVisible();
    s.okX = ok->x();
    s.cancelX = cancel->x();
    s.listVisible = box.findChild<QWidget *>(QStringLiteral("elaList"))->isVisible();
    s.msgVisible = box.findChild<QWidget *>(QStringLiteral("ela1"))->isVisible();
    s.height = box.outerHeightTwips();
    s.title = box.windowTitle();
    s.message = box.messageText();
    return s;
}
}

void TestSure::buttons_data()
{
    QTest::addColumn<QString>("ret");
    QTest::addColumn<bool>("twoButtons");
    QTest::addColumn<int>("okLeft");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("answer");

    // N in either case asks for OK alone. The other values here, the empty one included, give both
    // buttons, with OK moved from 2160 to 815 twips to stand left of Cancel at 3505.
    QTest::newRow("n is N") << "n" << false << 2160 << "cmdOK" << true;
    QTest::newRow("N") << "N" << false << 2160 << "cmdOK" << true;
    QTest::newRow("Y, OK") << "Y" << true << 815 << "cmdOK" << true;
    QTest::newRow("Y, Cancel") << "Y" << true << 815 << "cmdCancel" << false;
    QTest::newRow("empty is two") << "" << true << 815 << "cmdCancel" << false;
}

void TestSure::buttons()
{
    QFETCH(QString, ret);
    QFETCH(bool, twoButtons);
    QFETCH(int, okLeft);
    QFETCH(QString, press);
    QFETCH(bool, answer);

    frmSure box;
    Seen seen;
    ModalDriver driver([&](QWidget *w) {
        seen = look(box);
        QTest::mouseClick(w->findChild<QPushButton *>(press), Qt::LeftButton);
    });
    const bool result = box.SHOWMSG(QStringLiteral("上傳失敗\r\n請再試一次"), QStringLiteral("訊息視窗"), ret, nullptr,
                                    QStringLiteral("確定"), QStringLiteral("取消"), false);
    QCOMPARE(result, answer);
    QVERIFY(seen.okVisible);
    QCOMPARE(seen.cancelVisible, twoButtons);
    QCOMPARE(seen.okX, TwipsToPixelsX(okLeft));
    if (twoButtons)
        QCOMPARE(seen.cancelX, TwipsToPixelsX(3505));
    QCOMPARE(seen.title, QStringLiteral("訊息視窗"));
    QCOMPARE(seen.message, QStringLiteral("上傳失敗\n請再試一次"));
    QVERIFY(seen.msgVisible);
    QVERIFY(!seen.listVisible);
    QCOMPARE(seen.height, 5910);
    QVERIFY(!box.isVisible());
}

void TestSure::recordsOnTheirSide()
{
    frmSure box;
    Recordset rst({"MatNo", "MatName", "Qty"}, {{"A01", "麵粉", 3}, {"A02", QVariant(), 1.5}});
    Seen seen;
    ModalDriver driver([&](QWidget *w) {
        seen = look(box);
        QTest::keyClick(keyTarget(w), Qt::Key_Return);
    });
    QVERIFY(box.SHOWMSG(QStringLiteral("以下資料"), QString(), QStringLiteral("N"), &rst));
    QVERIFY(rst.eof());
    Sheet *list = box.list();
    // The table lies on its side: each field is a row and each record a column after the fixed
    // column of field names, so 3 fields and 2 records give 3 by 3.
    QCOMPARE(list->rows(), 3);
    QCOMPARE(list->cols(), 3);
    QCOMPARE(list->fixedCols(), 1);
    QCOMPARE(list->fixedRows(), 0);
    // Listed row by row, so cell (r, c) is at r * 3 + c: row 1, column 2 is index 5, the null name
    // of A02, shown as an empty text.
    const QStringList expected{"MatNo", "A01", "A02", "MatName", "麵粉", "", "Qty", "3", "1.5"};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            QCOMPARE(list->textMatrix(r, c), expected[r * 3 + c]);
    QVERIFY(seen.listVisible);
    QVERIFY(seen.msgVisible);
    // An empty title stays empty.
    QCOMPARE(seen.title, QString());

    // The next call without records shows no list of this one, and may be short.
    ModalDriver next([&](QWidget *w) {
        seen = look(box);
        QTest::keyClick(keyTarget(w), Qt::Key_Return);
    });
    QVERIFY(box.SHOWMSG(QStringLiteral("完成"), QString(), QStringLiteral("N"), nullptr, QStringLiteral("確定"),
                        QStringLiteral("取消"), true));
    QVERIFY(!seen.listVisible);
    QCOMPARE(seen.height, 4200);
}

void TestSure::emptyMessageWithList()
{
    frmSure box;
    Recordset rst({"a", "b"}, {{"1", "2"}});
    Seen withList, without;
    {
        ModalDriver driver([&](QWidget *w) {
            withList = look(box);
            QTest::keyClick(keyTarget(w), Qt::Key_Return);
        });
        // A message of blanks counts as none and hides its area; the list is shown all the same.
        box.SHOWMSG(QStringLiteral("   "), QString(), QStringLiteral("N"), &rst);
    }
    QVERIFY(withList.listVisible);
    QVERIFY(!withList.msgVisible);

    // A recordset that is already at its end empties the list of the earlier call.
    ModalDriver driver([&](QWidget *w) {
        without = look(box);
        QTest::keyClick(keyTarget(w), Qt::Key_Return);
    });
    // The first call has read rst to its end, so the same recordset now brings no record and the
    // box is left with its button.
    box.SHOWMSG(QString(), QString(), QStringLiteral("N"), &rst);
    QVERIFY(!without.listVisible);
    QVERIFY(!without.msgVisible);
    QVERIFY(without.okVisible);
}

void TestSure::noRecordsShortSize()
{
    frmSure box;
    Recordset empty({"a", "b"}, {});
    Seen shortBox, tallBox;
    {
        ModalDriver driver([&](QWidget *w) {
            shortBox = look(box);
            QTest::keyClick(keyTarget(w), Qt::Key_Return);
        });
        box.SHOWMSG(QStringLiteral("x"), QString(), QStringLiteral("N"), &empty, QStringLiteral("好"),
                    QStringLiteral("不"), true);
    }
    QCOMPARE(shortBox.height, 4200);
    QVERIFY(!shortBox.listVisible);
    QCOMPARE(box.findChild<QPushButton *>(QStringLiteral("cmdOK"))->text(), QStringLiteral("好"));
    // box.height() is the inside of the window, so the frame's share is taken off the outer 4200
    // before it is turned into pixels.
    QCOMPARE(box.height(), TwipsToPixelsY(4200 - frmSure::kFrameTwips));
    // The buttons stay in the window at the short size.
    QVERIFY(box.findChild<QWidget *>(QStringLiteral("elaSure"))->geometry().bottom() < box.height());

    ModalDriver driver([&](QWidget *w) {
        tallBox = look(box);
        QTest::keyClick(keyTarget(w), Qt::Key_Return);
    });
    box.SHOWMSG(QStringLiteral("x"), QString(), QStringLiteral("N"), nullptr, QStringLiteral("確定"),
                QStringLiteral("取消"), false);
    QCOMPARE(tallBox.height, 5910);
}

void TestSure::closingAnswersFalse()
{
    frmSure box;
    {
        ModalDriver driver([&](QWidget *w) { QTest::mouseClick(w->findChild<QPushButton *>("cmdOK"), Qt::LeftButton); });
        // An answer of true comes first, so that the close below would give true if the box kept
        // its last answer.
        QVERIFY(box.SHOWMSG(QStringLiteral("x"), QString(), QStringLiteral("Y")));
    }
    ModalDriver driver([](QWidget *w) { w->close(); });
    QVERIFY(!box.SHOWMSG(QStringLiteral("x"), QString(), QStringLiteral("Y")));
}

void TestSure::longTextsBreakBetweenWords_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("result and file") << QStringLiteral("傳送訂貨檔完成:DDMO20261214_S001.txt");
    QTest::newRow("full-width colon") << QStringLiteral("傳送訂貨檔完成：DDMO20261214_S001.txt");
    QTest::newRow("three files") << QStringLiteral("收到配送檔:DDMO20261212_S001.txt,DDMO20261213_S001.txt,DDMO20261214_S001.txt,");
    QTest::newRow("lines of its own") << QStringLiteral("上傳失敗\r\n請再試一次");
}

// A text too long for one line breaks only where a clerk reads a pause, after a colon or a
// comma between file names, never inside a word; every line it shows fits the box.
void TestSure::longTextsBreakBetweenWords()
{
    QFETCH(QString, message);
    frmSure box;
    QString shown;
    int room = 0;
    QFont font;
    ModalDriver driver([&](QWidget *w) {
        auto *label = w->findChild<QLabel *>(QStringLiteral("elaMsg"));
        shown = label->text();
        // The label sits in a scroll area's viewport, which clips a label that grew past it.
        room = qMin(label->contentsRect().width(), label->parentWidget()->width());
        font = label->font();
        QTest::mouseClick(w->findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    });
    box.SHOWMSG(message, QString());
    // messageText gives the message with its line ends as single line feeds and without the breaks
    // that the label adds.
    QString plain = message;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QCOMPARE(box.messageText(), plain);
    const QFontMetrics fm(font);
    for (const QString &line : shown.split(u'\n'))
        QVERIFY2(fm.horizontalAdvance(line) <= room,
                 qPrintable(QStringLiteral("%1: %2 > %3").arg(line).arg(fm.horizontalAdvance(line)).arg(room)));
    // The shown text is the message with breaks added, each after a colon or a comma.
    int m = 0;
    // Walks both texts together, with m the place in the message. Where they match, both move on;
    // a character that only the shown text has must be a line feed after a pause. If "檔:DDMO" is
    // shown with a break after the colon, that break meets the D, is accepted because a colon
    // stands before it, and m stays at the D.
    for (int i = 0; i < shown.size(); ++i) {
        if (m < plain.size() && shown[i] == plain[m]) {
            ++m;
            continue;
        }
        QCOMPARE(shown[i], QChar(u'\n'));
        QVERIFY2(i > 0 && QStringLiteral(":：,，").contains(shown[i - 1]), qPrintable(shown));
    }
    // Reaching the end of the message shows that nothing of it was dropped.
    QCOMPARE(m, plain.size());
}

QTEST_MAIN(TestSure)
#include "tst_frmsure.moc"
