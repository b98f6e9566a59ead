#include "frmfgdate.h"
#include "modaldriver.h"
#include "qtuihost.h"
#include "recordset.h"
#include "sheet.h"
#include "station.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestQtUiHost : public QObject
{
    Q_OBJECT

private slots:
    void messageBox_data();
    void messageBox();
    void dialogsThroughTheHost();
    void waitCursorDoesNotStack();
};

void TestQtUiHost::messageBox_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("press");    // QMessageBox::StandardButton, 0 = close by frame
    QTest::addColumn<int>("answer");

    QTest::newRow("ok, program title") << int(MsgButtons::Ok) << "" << int(QMessageBox::Ok) << int(MsgAnswer::Ok);
    QTest::newRow("yes") << int(MsgButtons::YesNo) << "離開" << int(QMessageBox::Yes) << int(MsgAnswer::Yes);
    QTest::newRow("no") << int(MsgButtons::YesNo) << "" << int(QMessageBox::No) << int(MsgAnswer::No);
    QTest::newRow("cancel") << int(MsgButtons::OkCancel) << "" << int(QMessageBox::Cancel) << int(MsgAnswer::Cancel);
    QTest::newRow("frame close on yes/no") << int(MsgButtons::YesNo) << "" << 0 << int(MsgAnswer::No);
}

void TestQtUiHost::messageBox()
{
    QFETCH(int, buttons);
    QFETCH(QString, title);
    QFETCH(int, press);
    QFETCH(int, answer);

    QtUiHost host;
    QString shownTitle, shownText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalDriver driver([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        shownTitle = box->windowTitle();
        shownText = box->text();
        icon = box->icon();
        if (press == 0)
            box->close();
        else
            QTest::mouseClick(box->button(QMessageBox::StandardButton(press)), Qt::LeftButton);
    });
    const MsgAnswer got = host.messageBox(QStringLiteral("確定要離開嗎?\r\n第二行"), MsgIcon::Exclamation,
                                          MsgButtons(buttons), title);
    QCOMPARE(int(got), answer);
    QCOMPARE(shownTitle, title.isEmpty() ? kProgramTitle : title);
    QCOMPARE(shownText, QStringLiteral("確定要離開嗎?\n第二行"));
    QCOMPARE(icon, QMessageBox::Warning);
}

void TestQtUiHost::dialogsThroughTheHost()
{
    resetStation();
    st().Calendar = QStringLiteral("YYYY/MM/DD");
    QtUiHost host;
    UiHost &ui = host;

    {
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
    host.setWaitCursor(true);
    host.setWaitCursor(true);
    QVERIFY(QApplication::overrideCursor());
    host.setWaitCursor(false);
    QVERIFY(!QApplication::overrideCursor());
    host.setWaitCursor(false);
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestQtUiHost)
#include "tst_qtuihost.moc"
