// Pictures of the program as a person sees it, written as PNG files to ZHQ_SHOTS_DIR: the five
// dialogs with typical contents, a walk through the movement entry on the demo station named
// by ZHQ_SHOTS_STATION (the loaded sheet, the keypad over it, the saved sheet), and every
// screen of the program (walk-*.png: pages, dialogs, boxes, previews, file dialog, check
// window), with the real dialogs. Run through demo/shots, which lays out the station and runs
// this under Xvfb once per screen size.
#include "controls/fonts.h"
#include "controls/sheet.h"
#include "dialogs/frmfgdate.h"
#include "dialogs/frmmsg.h"
#include "dialogs/frmnumkey.h"
#include "dialogs/frmpickf1.h"
#include "dialogs/frmsure.h"
#include "dialogs/qtuihost.h"
#include "mainwindow/fmzhq701.h"
#include "platform/processinfo.h"
#include "platform/recordset.h"
#include "startup/bmmain.h"
#include "station/station.h"
#include "support/modaldriver.h"
#include "support/processstate.h"
#include "support/screenwalk.h"
#include "support/scriptedui.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class Shots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogs();
    void movementWalk();
    void everyScreen();
    void cleanupTestCase() { resetProcessState(); }

private:
    QString m_dir;
};

namespace {
// Grabs the modal window once it has painted, then closes it.
std::vector<std::unique_ptr<ModalDriver>> g_drivers;

void grabThenClose(const QString &file)
{
    g_drivers.push_back(std::make_unique<ModalDriver>([file](QWidget *w) {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(w->grab().save(file));
        w->close();
    }));
}

void grabScreen(const QString &file)
{
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(file, "PNG"));
}
}

void Shots::initTestCase()
{
    m_dir = qEnvironmentVariable("ZHQ_SHOTS_DIR");
    QVERIFY2(!m_dir.isEmpty(), "ZHQ_SHOTS_DIR names the folder for the pictures");
    QDir().mkpath(m_dir);
    InstallProgramFont();   // as the program's own start does
}

void Shots::dialogs()
{
    resetProcessState();
    st().Calendar = QStringLiteral("CC/MM/DD");
    st().CustName = QStringLiteral("台北一店");
    ScriptedUi scripted;

    frmSure sure;
    Recordset rst({"物料名稱", "訂貨量", "備註"}, {{"高筋麵粉", 12, "急件"}, {"二砂糖", 3.5, QVariant()}});
    grabThenClose(m_dir + "/frmsure.png");
    sure.SHOWMSG(QStringLiteral("訂單上傳失敗!\r\n請確認網路連線後再試一次。"), QStringLiteral("訊息視窗"),
                 QStringLiteral("Y"), &rst);
    grabThenClose(m_dir + "/frmsure-short.png");
    sure.SHOWMSG(QStringLiteral("資料庫欄位已更新"), QString(), QStringLiteral("N"), nullptr, QStringLiteral("確定"),
                 QStringLiteral("取消"), true);

    frmNumKey keypad;
    QString text;
    grabThenClose(m_dir + "/frmnumkey.png");
    keypad.ShowInput2(text, QStringLiteral("輸入入庫數量"), QStringLiteral("12.5"));

    frmPickF1 picker;
    Recordset types({"MatType"}, {{"乾貨"}, {"冷凍"}, {"冷藏"}, {"飲料"}, {"包材"}});
    grabThenClose(m_dir + "/frmpickf1.png");
    picker.PickItem(types, text);

    frmFgDate calendar;
    grabThenClose(m_dir + "/frmfgdate.png");
    calendar.PickDate(QVariant(QDate(2004, 5, 7)));
    grabThenClose(m_dir + "/frmfgdate-feb2015.png");
    calendar.PickDate(QVariant(QDate(2015, 2, 14)));

    grabThenClose(m_dir + "/frmmsg.png");
    frmMsg::SHOWMSG(QStringLiteral("轉入配送資料完成"));

    g_drivers.clear();
    for (const char *name : {"frmsure", "frmsure-short", "frmnumkey", "frmpickf1", "frmfgdate", "frmfgdate-feb2015", "frmmsg"})
        QVERIFY2(QFile::exists(m_dir + "/" + name + ".png"), name);
}

// From Main on the demo station (after its hand-over) to a saved entry of yesterday.
void Shots::movementWalk()
{
    const QString station = qEnvironmentVariable("ZHQ_SHOTS_STATION");
    if (station.isEmpty())
        QSKIP("ZHQ_SHOTS_STATION is not set: no walk through the main window");
    resetProcessState();
    ProcessInfo::setProgramFolderForTest(station + QStringLiteral("/PROG"));
    ProcessInfo::setExeNameForTest(QStringLiteral("ZHQ701"));
    QtUiHost host;
    setUiHost(&host);
    QVERIFY(Main());
    fmZHQ701 *w = MainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *opDate = w->findChild<QLineEdit *>(QStringLiteral("txtOPDate"));
    auto *exec = w->findChild<QPushButton *>(QStringLiteral("cmdEXEC"));
    auto *save = w->findChild<QPushButton *>(QStringLiteral("cmdAddNew"));
    auto *fg = w->findChild<Sheet *>(QStringLiteral("fgEdit"));
    QVERIFY(opDate && exec && save && fg);

    opDate->setText(QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy/MM/dd")));
    QTest::mouseClick(exec, Qt::LeftButton);
    QTest::qWait(300);
    grabScreen(m_dir + QStringLiteral("/h8-loaded.png"));

    // The keypad: grabbed over the window, then 7 and 5 typed and confirmed.
    const int greens = fg->findRow(QStringLiteral("B0102"), 1, 0);
    bool keypadSeen = false;
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, [&] {
        QWidget *k = QApplication::activeModalWidget();
        if (!k || !k->isVisible() || keypadSeen)
            return;
        keypadSeen = true;
        QTest::qWait(300);
        QTest::keyClicks(keyTarget(k), QStringLiteral("75"));
        QTest::qWait(200);
        grabScreen(m_dir + QStringLiteral("/h8-keypad.png"));
        QTest::keyClick(keyTarget(k), Qt::Key_Return);
    });
    driver.start();
    fg->scrollTo(fg->model()->index(greens - 1, 3));
    QTest::mouseClick(fg->viewport(), Qt::LeftButton, {}, fg->visualRect(fg->model()->index(greens - 1, 3)).center());
    driver.stop();
    QVERIFY(keypadSeen);
    QCOMPARE(fg->textMatrix(greens, 3), QStringLiteral("75"));

    QTest::mouseClick(save, Qt::LeftButton);
    QTest::qWait(300);
    QVERIFY(!fg->isEditable());
    grabScreen(m_dir + QStringLiteral("/h8-saved.png"));
    setUiHost(nullptr);
}

// Every screen of the program, as the screen shows it with the main window behind.
void Shots::everyScreen()
{
    QTemporaryDir dir;
    int n = 0;
    ScreenWalk walk([&](const QString &where, QWidget *, const QSet<QString> &) {
        QTest::qWait(200);   // painted
        grabScreen(m_dir + QStringLiteral("/walk-%1-%2.png").arg(++n, 2, 10, QChar(u'0')).arg(where));
    });
    QString error = walk.setUp(dir.path());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const auto &part : std::initializer_list<std::function<QString()>>{
             [&] { return walk.pages(); }, [&] { return walk.dialogs(1); }, [&] { return walk.boxes(1); },
             [&] { return walk.previews(); }, [&] { return walk.deliveryCheck(1); },
             // The same dialogs and boxes a second time in this run: a window made once and
             // reused, or made anew at each use, shows what its second use draws.
             [&] { return walk.dialogs(2); }, [&] { return walk.boxes(2); }, [&] { return walk.deliveryCheck(2); }}) {
        error = part();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QVERIFY(n >= 19);
}

QTEST_MAIN(Shots)
#include "shots.moc"
