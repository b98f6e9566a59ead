#pragma once
// A walk over every screen a clerk sees, on a demo station whose master and delivery carry the
// longest names: the main window's four pages with the sheets loaded, the calendar, the picker,
// the keypad, the message boxes, the confirmation, notice and file-list boxes with the
// program's longest texts, both report previews, the file dialog and the delivery check window. Every dialog is
// opened twice. Each screen is handed to the visitor while it is up, with the sheet columns
// that may elide ("view name:column"). The text-fit test measures them; the pictures tool
// grabs them. Header-only: it drives windows above the support library's floor.
//
//     ScreenWalk walk([](const QString &where, QWidget *window, const QSet<QString> &eliding) { ... });
//     QString error = walk.setUp(dir);     // "" or what failed
//     error = walk.pages(); ...
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "controls/indextab.h"
#include "controls/sheet.h"
#include "database/sqltext.h"
#include "dialogs/qtuihost.h"
#include "mainwindow/fmzhq701.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/processinfo.h"
#include "platform/recordset.h"
#include "platform/uihost.h"
#include "reports/frmprint.h"
#include "startup/bmmain.h"
#include "support/answers.h"
#include "support/childnamed.h"
#include "support/processstate.h"
#include "support/sheetclick.h"

class ScreenWalk
{
public:
    using Visit = std::function<void(const QString &where, QWidget *window, const QSet<QString> &eliding)>;

    // As long as a name headquarters gives a material gets: the database's column is 50 wide.
    static QString longestName()
    {
        return QStringLiteral("特級澳洲穀飼牛肋條冷凍真空包裝十公斤裝餐廳專用規格每箱十二包附冰袋與保冷箱全程冷鏈配送到店驗收與簽收");
    }
    // Eighteen characters, as a long name of a real master runs.
    static QString eighteenName() { return longestName().left(18); }

    explicit ScreenWalk(Visit visit) : m_visit(std::move(visit)) {}
    ScreenWalk(const ScreenWalk &) = delete;
    ScreenWalk &operator=(const ScreenWalk &) = delete;
    ~ScreenWalk()
    {
        m_answers.reset();
        if (m_hostSet)
            setUiHost(nullptr);
        resetProcessState();
    }

    // The demo station laid out in dir, the two long names added, the program started on it.
    QString setUp(const QString &dir)
    {
        QDir root(dir);
        root.mkpath(QStringLiteral("run"));
        QFile::setPermissions(root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("run")).toUtf8());
        m_station = root.filePath(QStringLiteral("station"));
        QString error = demo({QStringLiteral("setup-station"), m_station, QCoreApplication::applicationFilePath()});
        if (!error.isEmpty())
            return error;
        qputenv("XDG_CONFIG_HOME", (m_station + QStringLiteral("/config")).toUtf8());
        try {
            DbConnection db;
            db.open(QStringLiteral("Provider=SQLite;Data Source=") + dat() + QStringLiteral("/ZM35STORE.db"));
            const Recordset any = db.query(QStringLiteral("SELECT MatType FROM MATLIST ORDER BY MatNo"));
            const QString type = any.rows().value(0).value(0).toString();
            for (const auto &[no, name] : {std::pair{QStringLiteral("A0001"), eighteenName()}, {QStringLiteral("A0002"), longestName()}})
                db.execute(QStringLiteral("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType) VALUES (%1, %2, %3, %4)")
                               .arg(QuotStr(no), QuotStr(name), QuotStr(QStringLiteral("公斤")), QuotStr(type)));
        } catch (const std::exception &e) {
            return QStringLiteral("long names not added: ") + QString::fromUtf8(e.what());
        }
        QFile delivery(dat() + QStringLiteral("/MatOrder.txt"));
        if (!delivery.open(QIODevice::Append))
            return QStringLiteral("no delivery file");
        const QString stamp = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 00:00:00");
        for (const QString &name : {eighteenName(), longestName()})
            delivery.write(CodePage::toLegacy(QStringLiteral("'TP001','%1','1','%2',12345.5,''\r\n").arg(stamp, name)));
        delivery.close();

        if (!(error = demo({QStringLiteral("handover"), m_station})).isEmpty())
            return error;
        resetProcessState();
        QtUiHost::installTranslations();   // as the program's own start does
        ProcessInfo::setProgramFolderForTest(m_station + QStringLiteral("/PROG"));
        ProcessInfo::setExeNameForTest(QStringLiteral("ZHQ701"));
        setUiHost(&m_host);
        m_hostSet = true;
        if (!Main())
            return QStringLiteral("Main failed");
        m_w = MainWindow();
        if (!m_w || !QTest::qWaitForWindowExposed(m_w))
            return QStringLiteral("no main window");
        m_answers = std::make_unique<Answers>();
        return QString();
    }

    QString dat() const { return m_station + QStringLiteral("/DAT"); }

    // The pages, each sheet loaded with the day's materials and the longest names.
    QString pages()
    {
        IndexTab *tabs = child<IndexTab>(*m_w, "tabPage");
        if (!tabs->setCurrentPage(fmZHQ701::PageSetup))
            return QStringLiteral("set-up page not shown");
        visit(QStringLiteral("設定"), m_w);
        if (QString e = load(fmZHQ701::PageMovement); !e.isEmpty())
            return e;
        Sheet *fgEdit = child<Sheet>(*m_w, "fgEdit");
        if (fgEdit->findRow(QStringLiteral("A0002"), 1, 0) < 1)
            return QStringLiteral("the longest name is not on the movement sheet");
        // Names and notes of any length: their columns show the start and "…".
        visit(QStringLiteral("入庫記錄"), m_w, {QStringLiteral("fgEdit:1"), QStringLiteral("fgEdit:7")});
        if (QString e = load(fmZHQ701::PageOrder); !e.isEmpty())
            return e;
        visit(QStringLiteral("訂貨作業"), m_w, {QStringLiteral("fgOrder:1")});
        if (!tabs->setCurrentPage(fmZHQ701::PageDelivery))
            return QStringLiteral("delivery page not shown");
        visit(QStringLiteral("配送檔轉入"), m_w);
        return tabs->setCurrentPage(fmZHQ701::PageSetup) ? QString() : QStringLiteral("set-up page not shown");
    }

    // The dialogs of the set-up page and of the sheets; use numbers the pictures.
    QString dialogs(int use)
    {
        const QString n = QString::number(use);
        IndexTab *tabs = child<IndexTab>(*m_w, "tabPage");
        QLineEdit *date = child<QLineEdit>(*m_w, "txtOPDate");
        QLineEdit *type = child<QLineEdit>(*m_w, "txtMatType");
        if (!tabs->setCurrentPage(fmZHQ701::PageSetup))
            return QStringLiteral("set-up page not shown");
        date->clear();
        QString e = step(QStringLiteral("月曆") + n, QStringLiteral("frmFgDate"), pressReturn, [&] { doubleClick(date); });
        type->clear();
        if (e.isEmpty())
            e = step(QStringLiteral("類別") + n, QStringLiteral("frmPickF1"), escape, [&] { doubleClick(type); });
        date->clear();
        if (e.isEmpty())
            e = step(QStringLiteral("請指定檢查日期") + n, QStringLiteral("QMessageBox"), pressReturn,
                     [&] { press(child<QPushButton>(*m_w, "cmdEXEC")); });
        if (e.isEmpty())
            e = load(fmZHQ701::PageMovement);
        if (e.isEmpty())
            e = step(QStringLiteral("數字鍵盤") + n, QStringLiteral("frmNumKey"),
                     [](QWidget *m) { QTest::keyClicks(keyTarget(m), QStringLiteral("99999.99\r")); },
                     [&] { clickCell(child<Sheet>(*m_w, "fgEdit"), 1, 3); });
        if (e.isEmpty())
            e = step(QStringLiteral("確定要離開嗎") + n, QStringLiteral("QMessageBox"),
                     [](QWidget *m) { QTest::keyClick(keyTarget(m), Qt::Key_Escape); },
                     [&] { press(child<QPushButton>(*m_w, "cmdExit")); });
        if (e.isEmpty() && !m_w->isVisible())
            e = QStringLiteral("the window closed on 否");
        return e;
    }

    // The boxes with the longest texts the program gives them.
    QString boxes(int use)
    {
        const QString n = QString::number(use);
        const QString file = QStringLiteral("DDMO%1_TP001.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        QStringList received;
        for (int day = 0; day < 300; ++day)
            received << QStringLiteral("MatOrder%1.txt").arg(QDate(2026, 1, 1).addDays(day).toString(QStringLiteral("yyyyMMdd")));
        QString e = step(QStringLiteral("收到配送檔") + n, QStringLiteral("frmFileList"), pressReturn, [&received] {
            ui().showFileList(QString(), QStringLiteral("收到配送檔: %1 個").arg(received.size()), received);
        });
        if (!e.isEmpty())
            return e;
        const QList<std::pair<QString, QString>> texts{
            {QStringLiteral("傳送訂貨檔完成"), QStringLiteral("傳送訂貨檔完成:") + file},
            {QStringLiteral("分店訂貨資料檔不存在"), QStringLiteral("分店訂貨資料檔不存在!\r\n") + dat() + u'/' + file},
            {QStringLiteral("資料夾不存在"),
             QStringLiteral("資料夾不存在!\r\n") + dat() + QStringLiteral("/不存在的資料夾/更深的一層/再深的一層")},
        };
        for (const auto &[where, text] : texts) {
            e = step(where + n, QStringLiteral("frmSure"), pressReturn, [&text] {
                SureArgs args;
                args.msg = text;
                ui().showSure(args);
            });
            if (!e.isEmpty())
                return e;
        }
        e = step(QStringLiteral("轉入配送資料完成") + n, QStringLiteral("frmMsg"), escape,
                 [] { ui().showNotice(QStringLiteral("轉入配送資料完成")); });
        if (e.isEmpty())
            e = step(QStringLiteral("沒有設定物料主檔") + n, QStringLiteral("QMessageBox"), pressReturn, [] {
                ui().messageBox(QStringLiteral("沒有設定物料主檔(MATLIST) 無法作業!"), MsgIcon::Exclamation, MsgButtons::Ok);
            });
        return e;
    }

    // The report previews of both sheets.
    QString previews()
    {
        for (const auto &[page, button] : {std::pair{fmZHQ701::PageMovement, "cmdPrint"}, {fmZHQ701::PageOrder, "cmdPrintOrder"}}) {
            if (QString e = load(page); !e.isEmpty())
                return e;
            press(child<QPushButton>(*m_w, button));
            const QList<frmPrint *> previews = m_w->findChildren<frmPrint *>();
            if (previews.size() != 1)
                return QStringLiteral("previews open: %1").arg(previews.size());
            if (!QTest::qWaitForWindowExposed(previews.first()))
                return QStringLiteral("preview not shown");
            visit(page == fmZHQ701::PageMovement ? QStringLiteral("入庫記錄預覽") : QStringLiteral("訂貨預覽"), previews.first());
            press(child<QPushButton>(*previews.first(), "cmdExit"));
            if (!QTest::qWaitFor([&] { return m_w->findChildren<frmPrint *>().isEmpty(); }, 10000))
                return QStringLiteral("the preview stays");
        }
        return child<IndexTab>(*m_w, "tabPage")->setCurrentPage(fmZHQ701::PageSetup) ? QString()
                                                                                     : QStringLiteral("set-up page not shown");
    }

    // The delivery page's file dialog and the check window with the longest names.
    QString deliveryCheck(int use)
    {
        const QString n = QString::number(use);
        IndexTab *tabs = child<IndexTab>(*m_w, "tabPage");
        if (!tabs->setCurrentPage(fmZHQ701::PageDelivery))
            return QStringLiteral("delivery page not shown");
        QString e = step(QStringLiteral("選擇配送檔") + n, QStringLiteral("QFileDialog"), escape,
                         [&] { press(child<QPushButton>(*m_w, "cmdSelectFile")); });
        if (e.isEmpty())
            e = step(QStringLiteral("配送量檢查") + n, QStringLiteral("fmOrderList"),
                     [](QWidget *m) { press(child<QPushButton>(*m, "cmdCancel")); },
                     [&] { press(child<QPushButton>(*m_w, "cmdImportSendFile")); }, {QStringLiteral("fgList:0")});
        if (e.isEmpty() && !tabs->setCurrentPage(fmZHQ701::PageSetup))
            e = QStringLiteral("set-up page not shown");
        return e;
    }

private:
    Visit m_visit;
    QString m_station;
    QtUiHost m_host;
    bool m_hostSet = false;
    fmZHQ701 *m_w = nullptr;
    std::unique_ptr<Answers> m_answers;

    QString demo(const QStringList &args)
    {
        QStringList all = args;
        all.prepend(QStringLiteral(ZHQ_SOURCE_DIR "/demo/") + all.takeFirst());
        QProcess p;
        p.start(QStringLiteral("bash"), all);
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return args.first() + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return QString();
    }

    void visit(const QString &where, QWidget *window, const QSet<QString> &eliding = {})
    {
        // A window never exposed is measured all the same: its sizes are set before it shows.
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(window);
        m_visit(where, window, eliding);
    }

    // Today's sheet of page, loaded from the set-up page.
    QString load(fmZHQ701::Page page)
    {
        IndexTab *tabs = child<IndexTab>(*m_w, "tabPage");
        if (!tabs->setCurrentPage(fmZHQ701::PageSetup))
            return QStringLiteral("set-up page not shown");
        child<QLineEdit>(*m_w, "txtOPDate")->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
        press(child<QPushButton>(*m_w, page == fmZHQ701::PageMovement ? "cmdEXEC" : "cmdOrder"));
        return tabs->currentPage() == page ? QString() : QStringLiteral("sheet of page %1 not loaded").arg(int(page));
    }

    // Runs run, which brings up the window named window; it is visited, then closed by close.
    QString step(const QString &where, const QString &window, const Answers::Action &close, const std::function<void()> &run,
                 const QSet<QString> &eliding = {})
    {
        m_answers->clear();
        m_answers->seen.clear();
        m_answers->expect([this, where, close, eliding](QWidget *m) {
            visit(where, m, eliding);
            close(m);
        });
        run();
        [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return m_answers->allAnswered(); }, 30000);
        const QStringList seen = std::exchange(m_answers->seen, {});
        m_answers->clear();
        if (seen != QStringList{window})
            return where + QStringLiteral(": windows ") + seen.join(u'|') + QStringLiteral(", expected ") + window;
        return m_w->isEnabled() ? QString() : where + QStringLiteral(": the window stays disabled");
    }

    static void press(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
    static void doubleClick(QWidget *w) { QTest::mouseDClick(w, Qt::LeftButton, {}, w->rect().center()); }
    static void escape(QWidget *m) { QTest::keyClick(keyTarget(m), Qt::Key_Escape); }
};
