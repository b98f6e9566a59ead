/*
 * Tests the host object that opens message boxes and dialogs and sets the wait pointer, using real
 * Qt windows. A modal call blocks, so a ModalDriver made before it presses the keys and copies
 * what it sees; a driver in an inner block ends before the next one is made. Three tests run over
 * lists of window names, which openThroughHost turns into calls, so a new window needs a branch
 * there and a row in their data. Tests that set fields of the shared station state call
 * resetProcessState before doing so.
 */
#include "controls/fonts.h"
#include "controls/sheet.h"
#include "controls/twips.h"
#include "dialogs/frmfgdate.h"
#include "dialogs/frmnumkey.h"
#include "dialogs/frmsure.h"
#include "dialogs/qtuihost.h"
#include "platform/codepage.h"
#include "platform/recordset.h"
#include "platform/zhqerror.h"
#include "station/station.h"
#include "support/modaldriver.h"
#include "support/processstate.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {
// Opens one of the host's modal windows with a typical content; the caller's driver answers it.
void openThroughHost(QtUiHost &host, const QString &which)
{
    // Answers are dropped: the callers look at the window while it is open, not at what was chosen
    // in it.
    if (which == QLatin1String("keypad")) {
        QString text;
        host.showInput2(text, QStringLiteral("輸入入庫數量"));
    } else if (which == QLatin1String("box")) {
        host.messageBox(QStringLiteral("請指定檢查日期"), MsgIcon::Exclamation, MsgButtons::Ok);
    } else if (which == QLatin1String("question")) {
        host.messageBox(QStringLiteral("確定要結束嗎?"), MsgIcon::Question, MsgButtons::YesNo);
    } else if (which == QLatin1String("sure")) {
        SureArgs args;
        args.msg = QStringLiteral("收到配送檔:MatOrder.txt,");
        host.showSure(args);
    } else if (which == QLatin1String("notice")) {
        host.showNotice(QStringLiteral("本日無配送資料"));
    } else if (which == QLatin1String("files")) {
        host.showFileList(QStringLiteral("訊息視窗"), QStringLiteral("收到配送檔: 2 個"),
                          {QStringLiteral("MatOrder1.txt"), QStringLiteral("MatOrder2.txt")});
    } else if (which == QLatin1String("calendar")) {
        QString picked;
        host.pickDate(QVariant(QDate(2024, 3, 5)), picked);
    } else if (which == QLatin1String("picker")) {
        // It needs records, because the picker opens no window when there is nothing to list.
        Recordset types({"MatType"}, {{QStringLiteral("肉類")}, {QStringLiteral("蔬菜")}});
        QString item;
        host.pickItem(types, item);
    } else {
        // A name without a branch fails here; no window opens then, so the caller's check on the
        // driver's count fails as well.
        QVERIFY(which == QLatin1String("file"));
        host.openFileName(QStringLiteral("總部配送檔"), QStringLiteral("配送檔 (*.txt)"), QDir::tempPath());
    }
}
} // namespace

class TestQtUiHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failuresAndRunLogOfTheFloorsBelow();
    void messageBox_data();
    void messageBox();
    void dialogsThroughTheHost();
    void waitCursorDoesNotStack();
    void translationsInstalled();
    void modalWindowsGiveTheWindowBack_data();
    void modalWindowsGiveTheWindowBack();
    void noInputWhileWaiting();
    void everyBoxDrawsItsOwnFrame_data();
    void everyBoxDrawsItsOwnFrame();
    void modalWindowsAnswerOverADisabledWindow_data();
    void modalWindowsAnswerOverADisabledWindow();

private:
    // One host for the rows of modalWindowsGiveTheWindowBack. It lives as long as the test object,
    // so the keypad is asked for again in a later row, after the owner it had is gone.
    QtUiHost m_reusedHost;
};

// Qt Test runs this once before the other tests, so the windows they open are made with the
// substitutes in place; messageBox checks the face that results.
void TestQtUiHost::initTestCase()
{
    // The faces the program runs with.
    InstallFontSubstitutes();
}

// What a floor below the station hands the host goes where the station's own would: a failure
// to ErrReport (record and box), a run-log line to LogFile.
void TestQtUiHost::failuresAndRunLogOfTheFloorsBelow()
{
    QTemporaryDir dir;
    resetProcessState();
    // Both files go to a temporary folder that QTemporaryDir removes at the end, so what is read
    // back below comes from this run alone.
    st().ErrFile = dir.filePath(QStringLiteral("ZHQ701.ERR"));
    st().LogFile = dir.filePath(QStringLiteral("ZHQ701.LOG"));
    QtUiHost host;
    setUiHost(&host);
    QString shown;
    {
        ModalDriver driver([&](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                shown = box->text();
            // Closed whatever its type, so that an unexpected window fails the check on shown
            // instead of blocking the test.
            w->close();
        });
        host.reportCaught(QStringLiteral("FindBox_findNext"), ZhqError(5, QStringLiteral("索引失敗")));
    }
    host.writeRunLog(QStringLiteral("(ResetComPort)重設通訊埠失敗:COM9"));
    // Taken back before the checks: a failing check returns at once, and the process would be left
    // with a pointer to a host that no longer exists.
    setUiHost(nullptr);
    QVERIFY2(shown.contains(QStringLiteral("(FindBox_findNext)")) && shown.contains(QStringLiteral("索引失敗")),
             qPrintable(shown));
    QFile err(st().ErrFile), log(st().LogFile);
    QVERIFY(err.open(QIODevice::ReadOnly) && log.open(QIODevice::ReadOnly));
    // Both files are written in the legacy code page and have to be decoded first. The log is
    // compared by its end only, which leaves open what stands before the arrow.
    QVERIFY(CodePage::fromLegacy(err.readAll()).contains(QStringLiteral("(FindBox_findNext)")));
    QVERIFY(CodePage::fromLegacy(log.readAll()).endsWith(QStringLiteral(" => (ResetComPort)重設通訊埠失敗:COM9\r\n")));
}

void TestQtUiHost::messageBox_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("press");    // QMessageBox::StandardButton, 0 = close by frame
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("captions");   // as a Traditional Chinese Windows shows them

    const QStringList yesNo{QStringLiteral("是"), QStringLiteral("否")};
    QTest::newRow("ok, program title") << int(MsgButtons::Ok) << "" << int(QMessageBox::Ok) << int(MsgAnswer::Ok)
                                       << QStringList{QStringLiteral("確定")};
    QTest::newRow("yes") << int(MsgButtons::YesNo) << "離開" << int(QMessageBox::Yes) << int(MsgAnswer::Yes) << yesNo;
    QTest::newRow("no") << int(MsgButtons::YesNo) << "" << int(QMessageBox::No) << int(MsgAnswer::No) << yesNo;
    QTest::newRow("cancel") << int(MsgButtons::OkCancel) << "" << int(QMessageBox::Cancel) << int(MsgAnswer::Cancel)
                            << QStringList{QStringLiteral("確定"), QStringLiteral("取消")};
    // Closing a Yes/No box by its frame counts as No, so a caller gets no third answer to handle.
    QTest::newRow("frame close on yes/no") << int(MsgButtons::YesNo) << "" << 0 << int(MsgAnswer::No) << yesNo;
}

void TestQtUiHost::messageBox()
{
    QFETCH(int, buttons);
    QFETCH(QString, title);
    QFETCH(int, press);
    QFETCH(int, answer);
    QFETCH(QStringList, captions);

    QtUiHost host;
    QString shownTitle, shownText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList shownCaptions;
    QList<QFont> fonts;
    QList<QSize> buttonSizes;
    ModalDriver driver([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        shownTitle = box->windowTitle();
        shownText = box->text();
        icon = box->icon();
        // Copied out before the box is answered, while it is open and laid out; the checks run
        // after the call has returned.
        for (QAbstractButton *b : box->buttons()) {
            shownCaptions << b->text();
            fonts << b->font();
            buttonSizes << b->size();
        }
        // qt_msgbox_label is the object name that Qt itself gives to the text of a QMessageBox.
        fonts << box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->font();
        if (press == 0)
            box->close();
        else
            QTest::mouseClick(box->button(QMessageBox::StandardButton(press)), Qt::LeftButton);
    });
    const MsgAnswer got = host.messageBox(QStringLiteral("確定要離開嗎?\r\n第二行"), MsgIcon::Exclamation,
                                          MsgButtons(buttons), title);
    QCOMPARE(int(got), answer);
    // An empty title stands for the program's own.
    QCOMPARE(shownTitle, title.isEmpty() ? kProgramTitle : title);
    QCOMPARE(shownText, QStringLiteral("確定要離開嗎?\n第二行"));
    QCOMPARE(icon, QMessageBox::Warning);
    // The order of a box's buttons depends on platform and style, so both lists are sorted and
    // only their content is compared.
    std::sort(shownCaptions.begin(), shownCaptions.end());
    std::sort(captions.begin(), captions.end());
    QCOMPARE(shownCaptions, captions);
    // The Ming face at a readable size, text and buttons; buttons a finger can hit.
    for (const QFont &f : fonts) {
        // QFontInfo gives the face really used, after substitution; QFont alone would repeat the
        // name asked for.
        QCOMPARE(QFontInfo(f).family(), QStringLiteral("AR PL UMing TW"));
        QVERIFY(f.pointSizeF() >= 12);
    }
    // 720 twips high and 1500 wide are 48 and 100 pixels at 96 dots an inch.
    for (const QSize &size : buttonSizes)
        QVERIFY2(size.height() >= TwipsToPixelsY(720) && size.width() >= TwipsToPixelsX(1500),
                 qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
}

void TestQtUiHost::dialogsThroughTheHost()
{
    resetProcessState();
    st().Calendar = QStringLiteral("YYYY/MM/DD");
    QtUiHost host;
    // Used for the calls, so that the test sees what a caller holding only the base type gets.
    UiHost &ui = host;

    {
        // The carriage return in the typed text is the Enter key: 25 is keyed and confirmed in one
        // go.
        ModalDriver driver([](QWidget *w) { QTest::keyClicks(keyTarget(w), QStringLiteral("25\r")); });
        QString text;
        QVERIFY(ui.showInput2(text, QStringLiteral("輸入入庫數量")));
        QCOMPARE(text, QStringLiteral("25"));
    }
    {
        ModalDriver driver([](QWidget *w) { QTest::mouseClick(w->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton); });
        SureArgs args;
        args.msg = QStringLiteral("上傳失敗");
        args.ret = QStringLiteral("Y");
        QVERIFY(!ui.showSure(args));
    }
    {
        ModalDriver driver([](QWidget *w) { QTest::keyClick(keyTarget(w), Qt::Key_Return); });
        QString picked = QStringLiteral("原值");
        QVERIFY(ui.pickDate(QVariant(QDate(2024, 3, 5)), picked));
        QCOMPARE(picked, host.fgDate().DATEPICKED);
        QVERIFY(!picked.isEmpty());
    }
    {
        // The same calendar again: without a date it opens on March 2024.
        ModalDriver driver([](QWidget *w) { QTest::keyClick(keyTarget(w), Qt::Key_Escape); });
        QString picked = QStringLiteral("原值");
        QVERIFY(!ui.pickDate(std::nullopt, picked));
        QCOMPARE(picked, QStringLiteral("原值"));
        QCOMPARE(host.fgDate().calendar()->tag().toString(), QStringLiteral("2024/03"));
    }
    {
        // No driver here: an empty recordset opens no window, so there is nothing to answer and
        // the call comes back with false.
        Recordset empty({"MatType"}, {});
        QString item = QStringLiteral("原值");
        QVERIFY(!ui.pickItem(empty, item));
        QCOMPARE(item, QStringLiteral("原值"));
    }
    ModalDriver driver([](QWidget *w) { QTest::keyClick(keyTarget(w), Qt::Key_Escape); });
    ui.showNotice(QStringLiteral("本日無配送資料"));
    QCOMPARE(driver.fired, 1);
}

void TestQtUiHost::waitCursorDoesNotStack()
{
    QtUiHost host;
    // Qt keeps override cursors on a stack, where two sets need two restores. The host must hold
    // one at most, so a single false ends the waiting and a second false changes nothing.
    host.setWaitCursor(true);
    host.setWaitCursor(true);
    QVERIFY(QApplication::overrideCursor());
    host.setWaitCursor(false);
    QVERIFY(!QApplication::overrideCursor());
    host.setWaitCursor(false);
    QVERIFY(!QApplication::overrideCursor());
}

// Qt's own texts (the standard buttons of its dialogs) come in Traditional Chinese.
void TestQtUiHost::translationsInstalled()
{
    QVERIFY(QtUiHost::installTranslations());
    // The second call shows that installing again is allowed and still gives true.
    QVERIFY(QtUiHost::installTranslations());
    // QPlatformTheme is the context under which Qt translates its standard buttons.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

// Every modal window belongs to the window the user works in and hands it back when it
// closes: without a window manager nothing else would, and the keys would go nowhere.
void TestQtUiHost::modalWindowsGiveTheWindowBack_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("keypad") << "keypad";
    QTest::newRow("message box") << "box";
    QTest::newRow("confirmation") << "sure";
    QTest::newRow("notice") << "notice";
    QTest::newRow("file list") << "files";
    // Asked for a second time on purpose: the main window of the first keypad row has been
    // destroyed since.
    QTest::newRow("keypad again") << "keypad";
}

void TestQtUiHost::modalWindowsGiveTheWindowBack()
{
    QFETCH(QString, which);
    // Reused windows, as in the program; an owner that is gone took its window with it.
    QtUiHost &host = m_reusedHost;
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.resize(300, 200);
    main.show();
    main.activateWindow();
    // main has to be active before the call, as the test expects the window in use to become the
    // owner.
    QVERIFY(QTest::qWaitForWindowActive(&main));

    QWidget *owner = nullptr;
    ModalDriver driver([&](QWidget *w) {
        // The parent is noted while the window is up; afterwards only the pointers are compared.
        owner = w->parentWidget();
        QTest::keyClick(keyTarget(w), Qt::Key_Escape);
    });
    openThroughHost(host, which);

    QCOMPARE(driver.fired, 1);
    QCOMPARE(owner, &main);
    // Activation comes back through the event loop, perhaps after the call has returned, so the
    // check waits for it.
    QTRY_COMPARE(QApplication::activeWindow(), &main);
}

void TestQtUiHost::everyBoxDrawsItsOwnFrame_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("error box") << "box";
    QTest::newRow("question box") << "question";
    QTest::newRow("confirmation") << "sure";
    QTest::newRow("notice") << "notice";
    QTest::newRow("file list") << "files";
    QTest::newRow("keypad") << "keypad";
    QTest::newRow("calendar") << "calendar";
    QTest::newRow("picker") << "picker";
}

// Without a window manager a box has no frame but the one it draws: its edges stand out from
// the window's background on every side, or it blends into the window behind it.
void TestQtUiHost::everyBoxDrawsItsOwnFrame()
{
    QFETCH(QString, which);
    resetProcessState();
    st().Calendar = QStringLiteral("YYYY/MM/DD");
    QtUiHost host;
    QWidget main;
    main.resize(300, 200);
    main.show();
    QImage shot;
    QColor background;
    ModalDriver driver([&](QWidget *w) {
        // grab renders the widget itself, so a frame added from outside would not show in the
        // picture.
        shot = w->grab().toImage();
        // Taken from main and not from the box, since that is the window the box has to stand out
        // from.
        background = main.palette().color(QPalette::Window);
        QTest::keyClick(keyTarget(w), Qt::Key_Escape);
    });
    openThroughHost(host, which);
    QCOMPARE(driver.fired, 1);
    QVERIFY(!shot.isNull());
    const int w = shot.width();
    const int h = shot.height();
    // One point in the middle of each side. Pixels count from 0, so the right and bottom edges are
    // at w - 1 and h - 1.
    const QList<QPair<QString, QPoint>> edges = {{QStringLiteral("left"), QPoint(0, h / 2)},
                                                 {QStringLiteral("right"), QPoint(w - 1, h / 2)},
                                                 {QStringLiteral("top"), QPoint(w / 2, 0)},
                                                 {QStringLiteral("bottom"), QPoint(w / 2, h - 1)}};
    for (const auto &[side, at] : edges)
        QVERIFY2(shot.pixelColor(at) != background, qPrintable(side));
}

// While the wait pointer shows, input waiting for the windows is dropped, not delivered once
// the step is over; a box the step shows still answers.
void TestQtUiHost::noInputWhileWaiting()
{
    QtUiHost host;
    QPushButton button(QStringLiteral("結束"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    int clicks = 0;
    connect(&button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    // Posted and not sent, so that the click lies in the queue as real input does while a step
    // runs. A click takes a press and a release; the buttons given are those held after the event,
    // hence left for the press and none for the release. The queue owns the events once they are
    // posted.
    auto postClick = [&button] {
        const QPointF at = QRectF(button.rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(&button, new QMouseEvent(type, at, button.mapToGlobal(at), Qt::LeftButton,
                                                                 type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                 Qt::NoModifier));
    };

    host.setWaitCursor(true);
    postClick();
    // The host's own processEvents has to discard the first click; delivering it would already
    // raise the count.
    host.processEvents();
    {
        ModalDriver driver([](QWidget *w) { QTest::keyClick(keyTarget(w), Qt::Key_Return); });
        QCOMPARE(host.messageBox(QStringLiteral("無法存檔"), MsgIcon::Critical, MsgButtons::Ok), MsgAnswer::Ok);
        QCOMPARE(driver.fired, 1);
    }
    // Still waiting after the box; this one comes at the very end of the step.
    QVERIFY(QApplication::overrideCursor());
    postClick();
    // The second click is still queued here, so ending the wait has to drop it: otherwise the
    // processEvents below would deliver it and clicks would be 1.
    host.setWaitCursor(false);
    QCoreApplication::processEvents();
    QCOMPARE(clicks, 0);

    // Afterwards the button takes clicks again.
    postClick();
    QCoreApplication::processEvents();
    QCOMPARE(clicks, 1);
}

// A long step disables the main window and may ask the user meanwhile (the exchange does):
// every box and dialog takes input there, on its first use and on every later one.
void TestQtUiHost::modalWindowsAnswerOverADisabledWindow_data()
{
    QTest::addColumn<QString>("which");
    for (const char *which : {"keypad", "box", "sure", "notice", "files", "calendar", "picker", "file"})
        QTest::newRow(which) << QString::fromLatin1(which);
}

void TestQtUiHost::modalWindowsAnswerOverADisabledWindow()
{
    QFETCH(QString, which);
    resetProcessState();
    st().Calendar = QStringLiteral("YYYY/MM/DD");
    QtUiHost host;
    QWidget main;
    main.resize(300, 200);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // The first turn opens the window for the first time, the later ones ask the same host again.
    // main is disabled before each opening and enabled after it, so each turn starts from a real
    // change.
    for (int use = 1; use <= 3; ++use) {
        main.setEnabled(false);
        bool enabled = false;
        ModalDriver driver([&](QWidget *w) {
            enabled = w->isEnabled();
            // A greyed window would never close: the test closes it after noting so.
            if (!enabled)
                w->setEnabled(true);
            QTest::keyClick(keyTarget(w), Qt::Key_Escape);
        });
        openThroughHost(host, which);
        main.setEnabled(true);
        QCOMPARE(driver.fired, 1);
        QVERIFY2(enabled, qPrintable(QStringLiteral("greyed on use %1").arg(use)));
    }
}

QTEST_MAIN(TestQtUiHost)
#include "tst_qtuihost.moc"
