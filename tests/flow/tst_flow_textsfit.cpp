#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "answers.h"
#include "bmmain.h"
#include "childnamed.h"
#include "codepage.h"
#include "dbconnection.h"
#include "fmorderlist.h"
#include "fmzhq701.h"
#include "fonts.h"
#include "frmprint.h"
#include "indextab.h"
#include "processinfo.h"
#include "processstate.h"
#include "qtuihost.h"
#include "recordset.h"
#include "sheet.h"
#include "sqltext.h"
#include "textsfit.h"
#include "uihost.h"

namespace {
// The screens of the store's terminals. The program runs once per screen, each run on an
// offscreen screen of that size (the platform's configuration file).
const char *const kScreens[] = {"1280x1024", "1024x768"};
const char *const kScreenVar = "ZHQ_TEXTSFIT_SCREEN";

// As long as a name headquarters gives a material gets: the database's column is 50 wide.
const QString kLongestName = QStringLiteral("特級澳洲穀飼牛肋條冷凍真空包裝十公斤裝餐廳專用規格每箱十二包附冰袋與保冷箱全程冷鏈配送到店驗收與簽收");
// Eighteen characters: a name a sheet shows whole.
const QString kEighteen = QStringLiteral("特級澳洲穀飼牛肋條冷凍真空包裝十公斤");
}

// Every text the program shows fits its control in the Ming face, on both screens of the
// store's terminals: the main window's four pages with the sheets loaded (names up to the
// longest the database holds), the calendar, the picker, the keypad, the boxes, the preview,
// the delivery check window and the file dialog.
class TestTextsFit : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_station;
    QtUiHost m_host;
    fmZHQ701 *m_w = nullptr;
    std::unique_ptr<Answers> m_answers;
    QStringList m_found;

    QString dat() const { return m_station + QStringLiteral("/DAT"); }

    void demo(const char *step)
    {
        QStringList args{QStringLiteral(ZHQ_SOURCE_DIR "/demo/") + QString::fromLatin1(step), m_station};
        if (QByteArray(step) == "setup-station")
            args << QCoreApplication::applicationFilePath();
        QProcess p;
        p.start(QStringLiteral("bash"), args);
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    void inspect(const QString &where, QWidget *window, const QSet<QString> &eliding = {})
    {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        for (const QString &misfit : TextsThatDoNotFit(window, eliding))
            m_found << where + QStringLiteral(": ") + misfit;
    }

    // An answer that measures the window before it closes it with close.
    Answers::Action inspectThen(const QString &where, const Answers::Action &close, const QSet<QString> &eliding = {})
    {
        return [this, where, close, eliding](QWidget *m) {
            inspect(where, m, eliding);
            close(m);
        };
    }

    void step(const QStringList &windows, const std::function<void()> &run)
    {
        m_answers->seen.clear();
        run();
        QTRY_VERIFY2_WITH_TIMEOUT(m_answers->allAnswered(), qPrintable(m_answers->seen.join(u'|')), 30000);
        QCOMPARE(m_answers->seen, windows);
    }

    void report()
    {
        const QStringList found = std::exchange(m_found, {});
        QVERIFY2(found.isEmpty(), qPrintable(u'\n' + found.join(u'\n')));
    }

    static void press(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
    static void doubleClick(QWidget *w) { QTest::mouseDClick(w, Qt::LeftButton, {}, w->rect().center()); }
    static void escape(QWidget *m) { QTest::keyClick(keyTarget(m), Qt::Key_Escape); }
    static void clickCell(Sheet *fg, int row, int col)
    {
        const QModelIndex at = fg->model()->index(row, col);
        fg->scrollTo(at);
        QTest::mouseClick(fg->viewport(), Qt::LeftButton, {}, fg->visualRect(at).center());
    }

private slots:
    void initTestCase()
    {
        const QString screen = qEnvironmentVariable(kScreenVar);
        QVERIFY2(!screen.isEmpty(), "runs under its own main");
        const QSize size = QGuiApplication::primaryScreen()->size();
        QCOMPARE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), screen);

        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("run"));
        QFile::setPermissions(root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("run")).toUtf8());
        m_station = root.filePath(QStringLiteral("station"));
        demo("setup-station");
        qputenv("XDG_CONFIG_HOME", (m_station + QStringLiteral("/config")).toUtf8());

        // Two materials with the longest names, on the sheets and in the delivery.
        {
            DbConnection db;
            db.open(QStringLiteral("Provider=SQLite;Data Source=") + dat() + QStringLiteral("/ZM35STORE.db"));
            const Recordset any = db.query(QStringLiteral("SELECT MatType FROM MATLIST ORDER BY MatNo"));
            const QString type = any.rows().value(0).value(0).toString();
            for (const auto &[no, name] : {std::pair{QStringLiteral("A0001"), kEighteen}, {QStringLiteral("A0002"), kLongestName}})
                db.execute(QStringLiteral("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType) VALUES (%1, %2, %3, %4)")
                               .arg(QuotStr(no), QuotStr(name), QuotStr(QStringLiteral("公斤")), QuotStr(type)));
        }
        QFile delivery(dat() + QStringLiteral("/MatOrder.txt"));
        QVERIFY(delivery.open(QIODevice::Append));
        const QString stamp = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 00:00:00");
        for (const QString &name : {kEighteen, kLongestName})
            delivery.write(CodePage::toLegacy(QStringLiteral("'TP001','%1','1','%2',12345.5,''\r\n").arg(stamp, name)));
        delivery.close();

        demo("handover");
        resetProcessState();
        ProcessInfo::setProgramFolderForTest(m_station + QStringLiteral("/PROG"));
        ProcessInfo::setExeNameForTest(QStringLiteral("ZHQ701"));
        setUiHost(&m_host);
        QVERIFY(Main());
        m_w = MainWindow();
        QVERIFY(m_w);
        QVERIFY(QTest::qWaitForWindowExposed(m_w));
        m_answers = std::make_unique<Answers>();
    }

    void cleanupTestCase()
    {
        m_answers.reset();
        setUiHost(nullptr);
        resetProcessState();
    }

    // The pages, each sheet loaded with the day's materials and the longest names.
    void mainWindowPages()
    {
        IndexTab *tabs = child<IndexTab>(*m_w, "tabPage");
        QVERIFY(tabs->setCurrentPage(fmZHQ701::PageSetup));
        inspect(QStringLiteral("設定"), m_w);
        child<QLineEdit>(*m_w, "txtOPDate")->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
        press(child<QPushButton>(*m_w, "cmdEXEC"));
        QCOMPARE(tabs->currentPage(), int(fmZHQ701::PageMovement));
        Sheet *fgEdit = child<Sheet>(*m_w, "fgEdit");
        QVERIFY(fgEdit->findRow(QStringLiteral("A0002"), 1, 0) > 0);
        clickCell(fgEdit, 0, 3);   // a quantity cell: the keypad, measured
        // Names and notes of any length: their columns show the start and "…".
        inspect(QStringLiteral("入庫記錄"), m_w, {QStringLiteral("fgEdit:1"), QStringLiteral("fgEdit:7")});

        QVERIFY(tabs->setCurrentPage(fmZHQ701::PageSetup));
        press(child<QPushButton>(*m_w, "cmdOrder"));
        QCOMPARE(tabs->currentPage(), int(fmZHQ701::PageOrder));
        inspect(QStringLiteral("訂貨作業"), m_w, {QStringLiteral("fgOrder:1")});
        QVERIFY(tabs->setCurrentPage(fmZHQ701::PageDelivery));
        inspect(QStringLiteral("配送檔轉入"), m_w);
        QVERIFY(tabs->setCurrentPage(fmZHQ701::PageSetup));
        report();
    }

    // The dialogs of the set-up page and of the sheets, each opened twice.
    void dialogs()
    {
        IndexTab *tabs = child<IndexTab>(*m_w, "tabPage");
        QLineEdit *date = child<QLineEdit>(*m_w, "txtOPDate");
        QLineEdit *type = child<QLineEdit>(*m_w, "txtMatType");
        for (int use = 1; use <= 2; ++use) {
            QVERIFY(tabs->setCurrentPage(fmZHQ701::PageSetup));
            date->clear();
            m_answers->expect(inspectThen(QStringLiteral("月曆"), pressReturn));
            step({QStringLiteral("frmFgDate")}, [&] { doubleClick(date); });
            type->clear();
            m_answers->expect(inspectThen(QStringLiteral("類別"), escape));
            step({QStringLiteral("frmPickF1")}, [&] { doubleClick(type); });
            date->clear();
            m_answers->expect(inspectThen(QStringLiteral("訊息"), pressReturn));
            step({QStringLiteral("QMessageBox")}, [&] { press(child<QPushButton>(*m_w, "cmdEXEC")); });

            date->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
            press(child<QPushButton>(*m_w, "cmdEXEC"));
            QCOMPARE(tabs->currentPage(), int(fmZHQ701::PageMovement));
            Sheet *fgEdit = child<Sheet>(*m_w, "fgEdit");
            m_answers->expect(inspectThen(QStringLiteral("數字鍵盤"), [](QWidget *m) {
                QTest::keyClicks(keyTarget(m), QStringLiteral("99999.99\r"));
            }));
            step({QStringLiteral("frmNumKey")}, [&] { clickCell(fgEdit, 0, 3); });

            m_answers->expect(inspectThen(QStringLiteral("離開"), [](QWidget *m) {
                QTest::keyClick(keyTarget(m), Qt::Key_N);
                if (m->isVisible())
                    escape(m);
            }));
            step({QStringLiteral("QMessageBox")}, [&] { press(child<QPushButton>(*m_w, "cmdExit")); });
            QVERIFY(m_w->isVisible());
        }
        report();
    }

    // The boxes with the longest texts the program gives them.
    void boxes()
    {
        const QString file = QStringLiteral("DDMO%1_TP001.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        const QStringList texts{
            QStringLiteral("收到配送檔:MatOrder.txt,MatOrder20261214.txt,MatOrder20261215.txt,MatOrder20261216.txt,"),
            QStringLiteral("傳送訂貨檔完成:") + file,
            QStringLiteral("分店訂貨資料檔不存在!\r\n") + dat() + u'/' + file,
            QStringLiteral("資料夾不存在!\r\n") + dat() + QStringLiteral("/不存在的資料夾/更深的一層/再深的一層"),
        };
        for (int use = 1; use <= 2; ++use) {
            for (const QString &text : texts) {
                m_answers->expect(inspectThen(QStringLiteral("確認視窗 ") + text.left(8), pressReturn));
                step({QStringLiteral("frmSure")}, [&] {
                    SureArgs args;
                    args.msg = text;
                    ui().showSure(args);
                });
            }
            m_answers->expect(inspectThen(QStringLiteral("通知"), escape));
            step({QStringLiteral("frmMsg")}, [&] { ui().showNotice(QStringLiteral("轉入配送資料完成")); });
            m_answers->expect(inspectThen(QStringLiteral("訊息"), pressReturn));
            step({QStringLiteral("QMessageBox")}, [&] {
                ui().messageBox(QStringLiteral("沒有設定物料主檔(MATLIST) 無法作業!"), MsgIcon::Exclamation, MsgButtons::Ok);
            });
        }
        report();
    }

    // The report previews of both sheets.
    void previews()
    {
        IndexTab *tabs = child<IndexTab>(*m_w, "tabPage");
        for (const auto &[page, button] : {std::pair{fmZHQ701::PageMovement, "cmdPrint"}, {fmZHQ701::PageOrder, "cmdPrintOrder"}}) {
            QVERIFY(tabs->setCurrentPage(fmZHQ701::PageSetup));
            child<QLineEdit>(*m_w, "txtOPDate")->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
            press(child<QPushButton>(*m_w, page == fmZHQ701::PageMovement ? "cmdEXEC" : "cmdOrder"));
            QCOMPARE(tabs->currentPage(), int(page));
            press(child<QPushButton>(*m_w, button));
            const QList<frmPrint *> previews = m_w->findChildren<frmPrint *>();
            QCOMPARE(previews.size(), 1);
            inspect(QStringLiteral("預覽 ") + QString::fromLatin1(button), previews.first());
            press(child<QPushButton>(*previews.first(), "cmdExit"));
            QTRY_VERIFY(m_w->findChildren<frmPrint *>().isEmpty());
        }
        QVERIFY(tabs->setCurrentPage(fmZHQ701::PageSetup));
        report();
    }

    // The delivery page's file dialog and the check window with the longest names, twice.
    void deliveryCheck()
    {
        IndexTab *tabs = child<IndexTab>(*m_w, "tabPage");
        for (int use = 1; use <= 2; ++use) {
            QVERIFY(tabs->setCurrentPage(fmZHQ701::PageDelivery));
            m_answers->expect(inspectThen(QStringLiteral("選擇檔案"), escape));
            step({QStringLiteral("QFileDialog")}, [&] { press(child<QPushButton>(*m_w, "cmdSelectFile")); });
            m_answers->expect(inspectThen(QStringLiteral("配送量檢查"),
                                          [](QWidget *m) { press(child<QPushButton>(*m, "cmdCancel")); },
                                          {QStringLiteral("fgList:0")}));
            step({QStringLiteral("fmOrderList")}, [&] { press(child<QPushButton>(*m_w, "cmdImportSendFile")); });
        }
        QVERIFY(tabs->setCurrentPage(fmZHQ701::PageSetup));
        report();
    }
};

// Runs the tests once per screen of the store's terminals, each in a process of its own.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kScreenVar)) {
        QApplication app(argc, argv);
        InstallProgramFont();   // as the program's own start does
        TestTextsFit test;
        return QTest::qExec(&test, argc, argv);
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    int failed = 0;
    for (const char *screen : kScreens) {
        const QStringList wh = QString::fromLatin1(screen).split(u'x');
        const QString config = dir.filePath(QString::fromLatin1(screen) + QStringLiteral(".json"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QStringLiteral(R"({"screens":[{"name":"terminal","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":96}]})")
                    .arg(wh[0], wh[1])
                    .toUtf8());
        f.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        env.insert(QString::fromLatin1(kScreenVar), QString::fromLatin1(screen));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        std::printf("screen %s\n", screen);
        std::fflush(stdout);
        run.start(QCoreApplication::applicationFilePath(), app.arguments().mid(1));
        if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            ++failed;
    }
    return failed;
}

#include "tst_flow_textsfit.moc"
