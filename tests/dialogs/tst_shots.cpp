// Pictures of the five dialogs as a person sees them: with ZHQ_SHOTS_DIR set (best under
// xvfb-run), each dialog is opened with typical contents and grabbed to a PNG there.
#include "fonts.h"
#include "frmfgdate.h"
#include "frmmsg.h"
#include "frmnumkey.h"
#include "frmpickf1.h"
#include "frmsure.h"
#include "modaldriver.h"
#include "recordset.h"
#include "scriptedui.h"
#include "station.h"

#include <QDir>
#include <QtTest>

// One run through the dialogs, in which each modal call is preceded by grabThenClose. A skip in
// initTestCase makes QtTest leave out shots as well.
class TestShots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shots();

private:
    QString m_dir;
};

namespace {
// Grabs the modal window once it has painted, then closes it.
std::vector<std::unique_ptr<ModalDriver>> g_drivers;

// Call this just before the dialog opens. The driver is kept in g_drivers because a local one
// would be destroyed on return, before there is a window to grab.
void grabThenClose(const QString &file)
{
    g_drivers.push_back(std::make_unique<ModalDriver>([file](QWidget *w) {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(w->grab().save(file));
        w->close();
    }));
}
}

void TestShots::initTestCase()
{
    m_dir = qEnvironmentVariable("ZHQ_SHOTS_DIR");
    if (m_dir.isEmpty())
        QSKIP("ZHQ_SHOTS_DIR is not set: no screenshots wanted");
    QDir().mkpath(m_dir);
    InstallFontSubstitutes();
    // The reset comes first, or it could undo the pattern and shop name set after it.
    resetStation();
    st().Calendar = QStringLiteral("CC/MM/DD");
    st().CustName = QStringLiteral("台北一店");
}

void TestShots::shots()
{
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
    // February 2015 has 28 days and begins on a Sunday, so it fills four Sunday-first weeks
    // exactly; May 2004, above, begins on a Saturday and spreads over six.
    calendar.PickDate(QVariant(QDate(2015, 2, 14)));

    grabThenClose(m_dir + "/frmmsg.png");
    frmMsg::SHOWMSG(QStringLiteral("轉入配送資料完成"));

    // Frees the drivers while the application object still exists, and not with the globals after
    // main has ended.
    g_drivers.clear();
    // These names must match the files named in the calls above.
    for (const char *name : {"frmsure", "frmsure-short", "frmnumkey", "frmpickf1", "frmfgdate", "frmfgdate-feb2015", "frmmsg"})
        QVERIFY2(QFile::exists(m_dir + "/" + name + ".png"), name);
}

QTEST_MAIN(TestShots)
#include "tst_shots.moc"
