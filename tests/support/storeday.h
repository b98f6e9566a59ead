#pragma once
// A store's day, played again and again in one run of the program: the soak test's and the soak
// benchmark's one source (compiled into each, as it drives the main window and its dialogs,
// which the support library does not link).
//
//     StoreDay day;
//     QString error = day.setUp();                  // station on PostgreSQL, FTP server, Main()
//     for (int n = 1; error.isEmpty() && n <= cycles; ++n)
//         error = day.cycle(n);                     // one day; its sample in day.samples()
//     day.printTable(stdout);
//
// Each cycle is a new date. It picks the date in the calendar and a category in the picker,
// loads the order and enters a quantity by the keypad, saves it, prints it to PDF and closes
// the preview, saves its CSV copy; runs the exchange (the order sent, headquarters' delivery
// fetched); imports and confirms the delivery; loads the movement sheet, enters quantities by
// the keypad and by typing, saves, prints to PDF, saves the CSV copy. Every box is answered
// by keys and clicks through the real Qt dialogs. Faults on the way: in every tenth cycle the
// PostgreSQL server stops before the movement save (which says so; the save again after the
// server is back works) and restarts between the exchange and the import; in every seventh the
// FTP server drops the first transfer of the exchange (which says so; the exchange again works).
// After each cycle the day's rows on the server are checked against the expected ones, and the
// files exchanged are whole. A cycle returns its first fault, "" when none.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest/QTest>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>

#include "controls/indextab.h"
#include "controls/sheet.h"
#include "database/sqltext.h"
#include "dialogs/frmfilelist.h"
#include "dialogs/frmmsg.h"
#include "dialogs/frmsure.h"
#include "dialogs/qtuihost.h"
#include "hqexchange/fmorderlist.h"
#include "hqexchange/zmftp.h"
#include "mainwindow/fmzhq701.h"
#include "ordering/movementcolumns.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "platform/settingsstore.h"
#include "platform/uihost.h"
#include "reports/frmprint.h"
#include "startup/bmmain.h"
#include "support/answers.h"
#include "support/childnamed.h"
#include "support/ftpserver.h"
#include "support/pgserver.h"
#include "support/processstate.h"
#include "support/sheetclick.h"
#include "support/stationfixture.h"

class StoreDay
{
public:
    // What the process holds at the end of a cycle.
    struct Sample
    {
        int cycle = 0;
        double ms = 0;
        qint64 rssKb = 0;
        int fds = 0;
        int connections = 0;   // sessions of the store database on the server, the sampler's aside
        int topLevels = 0;
    };

    StoreDay() = default;
    StoreDay(const StoreDay &) = delete;
    StoreDay &operator=(const StoreDay &) = delete;
    ~StoreDay()
    {
        if (m_hostSet)
            setUiHost(nullptr);
        resetProcessState();
    }

    static bool restartsIn(int n) { return n % 10 == 0; }
    static bool dropsIn(int n) { return n % 7 == 0; }

    // The demo station moved onto a database of the PostgreSQL test server, pointed at an FTP
    // server of its own, and the program started on it; "" or what failed.
    QString setUp()
    {
        m_pg = PgServer::require();
        m_ftp = FtpServer::require();
        if (!m_pg || !m_ftp)
            return QStringLiteral("no PostgreSQL or FTP server");
        QString error = m_fixture.setUpDemo();
        if (!error.isEmpty())
            return error;
        m_station = m_fixture.station();
        if (!(error = moveStoreToServer()).isEmpty())
            return error;

        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("FtpHostIP"), m_ftp->host());
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("FtpUserName"), m_ftp->user());
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("FtpPassword"), m_ftp->password());
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("SendDir"), QStringLiteral("/up"));
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, QStringLiteral("GetDir"), QStringLiteral("/down"));
        if (!m_ftp->mkdir(QStringLiteral("up")) || !m_ftp->mkdir(QStringLiteral("down")))
            return QStringLiteral("FTP folders not made");

        if (!(error = m_fixture.demo(QStringLiteral("handover"))).isEmpty())
            return error;
        m_fixture.freshStart();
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

    // Day n of the run (n from 1); "" or its first fault.
    QString cycle(int n)
    {
        QElapsedTimer timer;
        timer.start();
        const QString error = day(n);
        m_answers->clear();
        m_answers->seen.clear();
        Sample s;
        s.cycle = n;
        s.ms = timer.nsecsElapsed() / 1e6;
        // Qt's image work runs in its global thread pool, each thread with a descriptor of its own,
        // up to one a core; idle threads leave after 30 s, which a store's day has between its
        // steps and days played back to back do not. They leave before the count, which is then
        // what the program holds, not how far the pool has grown by chance.
        QThreadPool::globalInstance()->waitForDone();
        // The heap handed back first when asked: what stays is what the process keeps.
        if (m_trim)
            malloc_trim(0);
        s.rssKb = statusKb("VmRSS");
        s.fds = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
        s.connections = serverSessions();
        s.topLevels = int(QApplication::topLevelWidgets().size());
        m_samples << s;
        return error;
    }

    const QList<Sample> &samples() const { return m_samples; }
    // Prints what the failed steps said.
    void setVerbose(bool on) { m_verbose = on; }
    // Hands the free heap back to the system before each sample (malloc_trim), so that memory
    // kept apart from memory the allocator holds on to.
    void setTrim(bool on) { m_trim = on; }

    // The largest difference of a count from its value at cycle `from` in the cycles after it.
    int drift(int from, const std::function<int(const Sample &)> &count) const
    {
        int worst = 0;
        const Sample *base = at(from);
        if (!base)
            return -1;
        for (const Sample &s : m_samples)
            if (s.cycle > from)
                worst = std::max(worst, std::abs(count(s) - count(*base)));
        return worst;
    }

    const Sample *at(int cycle) const
    {
        for (const Sample &s : m_samples)
            if (s.cycle == cycle)
                return &s;
        return nullptr;
    }

    void printRow(FILE *out, const Sample &s) const
    {
        std::fprintf(out, "%6d %9.0f %9lld %5d %5d %5d%s\n", s.cycle, s.ms, s.rssKb, s.fds, s.connections, s.topLevels,
                     restartsIn(s.cycle) && dropsIn(s.cycle) ? "  restart, drop"
                     : restartsIn(s.cycle)                  ? "  restart"
                     : dropsIn(s.cycle)                     ? "  drop"
                                                            : "");
        std::fflush(out);
    }
    static void printHeader(FILE *out)
    {
        std::fprintf(out, "%6s %9s %9s %5s %5s %5s\n", "cycle", "ms", "RSS KB", "fds", "conns", "tops");
    }

    // Growth from cycle `from` to the last: memory and the counts; time of the last 50 cycles
    // against cycles from..from+50 (or halves when the run is shorter).
    void printGrowth(FILE *out, int from) const
    {
        const Sample *base = at(from);
        if (!base || m_samples.isEmpty() || m_samples.last().cycle <= from) {
            std::fprintf(out, "too few cycles for growth from cycle %d\n", from);
            return;
        }
        const Sample &last = m_samples.last();
        std::fprintf(out, "growth from cycle %d to %d: memory %.3fx (%+lld KB, target <= 1.05x), fds %+d, "
                          "connections %+d, top-level widgets %+d\n",
                     from, last.cycle, double(last.rssKb) / base->rssKb, last.rssKb - base->rssKb, last.fds - base->fds,
                     last.connections - base->connections, last.topLevels - base->topLevels);
        const int span = std::min(50, (last.cycle - from) / 2);
        if (span < 1)
            return;
        const double early = meanMs(from, from + span), late = meanMs(last.cycle - span + 1, last.cycle);
        std::fprintf(out, "time per cycle: cycles %d-%d %.0f ms, last %d %.0f ms: %.2fx (target <= 1.1x)\n", from,
                     from + span, early, span, late, late / early);
    }

    double meanMs(int first, int last) const
    {
        double sum = 0;
        int count = 0;
        for (const Sample &s : m_samples)
            if (s.cycle >= first && s.cycle <= last) {
                sum += s.ms;
                ++count;
            }
        return count ? sum / count : 0;
    }

    static qint64 statusKb(const char *key)
    {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray prefix = QByteArray(key) + ':';
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
        return -1;
    }

private:
    static constexpr const char *kDb = "soak";

    StationFixture m_fixture;
    QString m_station;
    PgServer *m_pg = nullptr;
    std::unique_ptr<FtpServer> m_ftp;
    QtUiHost m_host;
    bool m_hostSet = false;
    fmZHQ701 *m_w = nullptr;
    std::unique_ptr<Answers> m_answers;
    QList<Sample> m_samples;
    bool m_verbose = false;
    bool m_trim = false;

    QString dat() const { return m_station + QStringLiteral("/DAT"); }

    // The set-up command moves the station's store onto the server; the demo's materials, codes
    // and parameters go with it.
    QString moveStoreToServer()
    {
        const QString sqliteText = QStringLiteral("Provider=SQLite;Data Source=") + dat() + QStringLiteral("/ZM35STORE.db");
        const QString pgText = m_pg->createDatabase(QString::fromLatin1(kDb));
        QFile pw(m_fixture.filePath(QStringLiteral("pg.pw")));
        if (!pw.open(QIODevice::WriteOnly) || pw.write(m_pg->password().toUtf8() + "\n") < 0)
            return QStringLiteral("no password file");
        pw.close();
        QProcess tool;
        tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/zhq701-setup-station"),
                   {QStringLiteral("--station"), m_station, QStringLiteral("--postgresql"),
                    QStringLiteral("Data Source=127.0.0.1:%1;Initial Catalog=%2;User ID=%3")
                        .arg(m_pg->port())
                        .arg(QString::fromLatin1(kDb), m_pg->user()),
                    QStringLiteral("--password-file"), pw.fileName()});
        if (!tool.waitForFinished(120000) || tool.exitCode() != 0)
            return QStringLiteral("set-up command failed: ") + QString::fromLocal8Bit(tool.readAllStandardError());
        try {
            DbConnection from, to;
            from.open(sqliteText);
            to.open(pgText);
            for (const char *table : {"MATLIST", "xxCode", "xxPARAM"}) {
                const Recordset rs = from.query(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table));
                to.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
                for (const QVariantList &row : rs.rows()) {
                    QStringList values;
                    for (const QVariant &v : row)
                        values << (v.isNull() ? QStringLiteral("NULL") : QuotStr(v.toString()));
                    to.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(QString::fromLatin1(table), rs.fields().join(u','), values.join(u',')));
                }
            }
        } catch (const std::exception &e) {
            return QStringLiteral("store not copied: ") + QString::fromUtf8(e.what());
        }
        return QString();
    }

    int serverSessions() const
    {
        try {
            DbConnection conn;
            conn.open(m_pg->connStr(QString::fromLatin1(kDb)));
            const Recordset rs = conn.query(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = '%1' "
                                                           "AND pid <> pg_backend_pid()")
                                                .arg(QString::fromLatin1(kDb)));
            return rs.rows().value(0).value(0).toInt();
        } catch (const std::exception &) {
            return -1;
        }
    }

    // In the calendar window: the month arrows clicked until the date's month shows, then the
    // day's cell.
    static void pickInCalendar(QWidget *calendar, const QDate &date)
    {
        Sheet *fg = child<Sheet>(*calendar, "fgCal");
        const QString month = date.toString(QStringLiteral("yyyy/MM"));
        for (int i = 0; i < 240 && fg->tag().toString() != month; ++i)
            QTest::mouseClick(child<QToolButton>(*calendar, fg->tag().toString() < month ? "imgNext" : "imgPrev"),
                              Qt::LeftButton);
        for (int r = 1; r < fg->rows(); ++r)
            for (int c = 0; c < fg->cols(); ++c)
                if (fg->textMatrix(r, c) == QString::number(date.day())) {
                    clickCell(fg, r, c);
                    return;
                }
    }

    static void doubleClick(QWidget *w) { QTest::mouseDClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // Types into a cell through its editor and presses Enter; false when no editor opened.
    static bool typeInto(Sheet *fg, int row, int col, const QString &text)
    {
        fg->setCurrentCell(row, col);
        fg->setFocus();
        QTest::keyClick(fg, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!editor || !fg->isEditing())
            return false;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        return fg->textMatrix(row, col) == text;
    }

    // Runs step with the windows it should show answered by actions, in order; "" when it
    // showed exactly those, none greyed, and the window takes input again.
    QString step(const QString &name, const QStringList &windows, const QList<Answers::Action> &actions,
                 const std::function<void()> &run)
    {
        m_answers->clear();
        m_answers->seen.clear();
        for (const Answers::Action &a : actions)
            m_answers->expect(a);
        run();
        // Windows missing show in the comparison below.
        [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return m_answers->allAnswered(); }, 60000);
        // A window the step should not have shown comes up after the last one answered.
        QTest::qWait(windows.isEmpty() ? 0 : 20);
        const QStringList seen = m_answers->seen;
        m_answers->clear();
        m_answers->seen.clear();
        if (seen != windows)
            return name + QStringLiteral(": windows ") + seen.join(u'|') + QStringLiteral(", expected ")
                   + windows.join(u'|');
        if (!m_w->isEnabled())
            return name + QStringLiteral(": the window stays disabled");
        return QString();
    }

    // What a box said, noted by its action.
    static Answers::Action noteAndReturn(QString *note, Qt::Key key = Qt::Key_Return)
    {
        return [note, key](QWidget *m) {
            if (auto *sure = qobject_cast<frmSure *>(m))
                *note = sure->messageText();
            else if (auto *msg = qobject_cast<frmMsg *>(m))
                *note = msg->messageText();
            else if (auto *box = qobject_cast<QMessageBox *>(m))
                *note = box->text();
            QTest::keyClick(keyTarget(m), key);
        };
    }

    // Saves the preview's report through the PDF dialog, closes the preview; "" or the fault.
    QString printToPdf(const QString &name, QPushButton *print)
    {
        QTest::mouseClick(print, Qt::LeftButton);
        const QList<frmPrint *> previews = m_w->findChildren<frmPrint *>();
        if (previews.size() != 1 || !previews.first()->isVisible())
            return name + QStringLiteral(": previews open: ") + QString::number(previews.size());
        frmPrint *preview = previews.first();
        const QString pdf = preview->DefaultPdfPath();
        QFile::remove(pdf);
        QString error = step(name + QStringLiteral(" PDF"), {QStringLiteral("QFileDialog")}, {pressReturn},
                             [&] { QTest::mouseClick(child<QPushButton>(*preview, "cmdSavePdf"), Qt::LeftButton); });
        if (!error.isEmpty())
            return error;
        if (QFileInfo(pdf).size() < 1000)
            return name + QStringLiteral(": no PDF at ") + pdf;
        QTest::mouseClick(child<QPushButton>(*preview, "cmdExit"), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return m_w->findChildren<frmPrint *>().isEmpty(); }, 10000))
            return name + QStringLiteral(": the preview stays");
        return QString();
    }

    QString csvCopy(const QString &name, const char *button, const QString &prefix, const QDate &date)
    {
        const QString path = dat() + u'/' + prefix + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".CSV");
        QFile::remove(path);
        const QString error = step(name, {}, {}, [&] { QTest::mouseClick(child<QPushButton>(*m_w, button), Qt::LeftButton); });
        if (!error.isEmpty())
            return error;
        return QFileInfo(path).size() > 0 ? QString() : name + QStringLiteral(": no file ") + path;
    }

    static QString num(const QVariant &v) { return QString::number(v.toDouble()); }

    // The day's rows on the server, as "table MatNo=values", the values not zero.
    QStringList rowsOf(const QDate &date, QString *error) const
    {
        QStringList out;
        try {
            DbConnection conn;
            conn.open(m_pg->connStr(QString::fromLatin1(kDb)));
            const QString day = QuotStr(date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
            const Recordset io = conn.query(
                QStringLiteral("SELECT MatNo, InQty, SInQty, ScrapQty, Remark FROM MATIO WHERE OPDate = %1 AND (InQty <> 0 "
                               "OR SInQty <> 0 OR ScrapQty <> 0 OR COALESCE(Remark, '') <> '') ORDER BY MatNo, RNo")
                    .arg(day));
            for (const QVariantList &r : io.rows())
                out << QStringLiteral("MATIO %1=%2/%3/%4/%5").arg(r[0].toString(), num(r[1]), num(r[2]), num(r[3]), r[4].toString());
            const Recordset order = conn.query(
                QStringLiteral("SELECT MatName, Qty FROM MATORDER WHERE OrderDate = %1 AND Qty <> 0 ORDER BY RNo").arg(day));
            for (const QVariantList &r : order.rows())
                out << QStringLiteral("MATORDER %1=%2").arg(r[0].toString(), num(r[1]));
        } catch (const std::exception &e) {
            *error = QString::fromUtf8(e.what());
        }
        return out;
    }

    QString day(int n)
    {
        const QDate date = QDate::currentDate().addDays(10 + n);
        const QString dateText = date.toString(QStringLiteral("yyyy/MM/dd"));
        const QString stamp = dateText + QStringLiteral(" 00:00:00");
        // This day's quantities: the order, headquarters' delivery, the keypad and typed entries.
        const QString ordered = QString::number(n % 5 + 1);
        const QString deliveredA = QString::number(n % 9 + 1), deliveredB = QString::number(n % 4 + 0.5);
        const QString transferIn = QString::number(n % 3 + 1), scrap = QString::number((n % 4 + 1) * 0.25);
        const QString remark = QStringLiteral("day%1").arg(n);
        IndexTab *tabs = child<IndexTab>(*m_w, "tabPage");
        QString error;
        const auto failed = [&](const QString &e) {
            error = e;
            return !e.isEmpty();
        };
        if (!tabs->setCurrentPage(fmZHQ701::PageSetup))
            return QStringLiteral("set-up page not shown");

        // The date picked in the calendar; a category picked and cleared again.
        QLineEdit *dateBox = child<QLineEdit>(*m_w, "txtOPDate");
        dateBox->clear();
        if (failed(step(QStringLiteral("calendar"), {QStringLiteral("frmFgDate")},
                        {[&](QWidget *m) { pickInCalendar(m, date); }}, [&] { doubleClick(dateBox); })))
            return error;
        if (dateBox->text() != dateText)
            return QStringLiteral("calendar gave ") + dateBox->text();
        QLineEdit *type = child<QLineEdit>(*m_w, "txtMatType");
        type->clear();
        if (failed(step(QStringLiteral("picker"), {QStringLiteral("frmPickF1")},
                        {[](QWidget *m) { clickCell(m->findChild<Sheet *>(), 1, 0); }}, [&] { doubleClick(type); })))
            return error;
        if (type->text().isEmpty())
            return QStringLiteral("picker gave no category");
        type->clear();

        // The order: 高麗菜 by the keypad, saved, printed, copied.
        QTest::mouseClick(child<QPushButton>(*m_w, "cmdOrder"), Qt::LeftButton);
        if (tabs->currentPage() != fmZHQ701::PageOrder)
            return QStringLiteral("order not loaded");
        Sheet *fgOrder = child<Sheet>(*m_w, "fgOrder");
        const int orderRow = fgOrder->findRow(QStringLiteral("B0101"), 1, 0);
        if (orderRow < 1)
            return QStringLiteral("order has no B0101");
        if (failed(step(QStringLiteral("order keypad"), {QStringLiteral("frmNumKey")},
                        {[&](QWidget *m) { QTest::keyClicks(keyTarget(m), ordered + u'\r'); }},
                        [&] { clickCell(fgOrder, orderRow, 3); })))
            return error;
        if (failed(step(QStringLiteral("order save"), {}, {},
                        [&] { QTest::mouseClick(child<QPushButton>(*m_w, "cmdSaveOrder"), Qt::LeftButton); })))
            return error;
        if (failed(printToPdf(QStringLiteral("order report"), child<QPushButton>(*m_w, "cmdPrintOrder"))))
            return error;
        if (failed(csvCopy(QStringLiteral("order CSV"), "cmdSaveFGOrder", QStringLiteral("訂貨記錄_"), date)))
            return error;

        // The exchange: the order goes up, the day's delivery comes down.
        const QString header = QStringLiteral("StoreID,OrderDate,OrderNo,MatName,Qty,Remark\r\n");
        const QByteArray delivery =
            CodePage::toLegacy(header + QStringLiteral("'TP001','%1','1','豬里肌肉片',%2,''\r\n'TP001','%1','1','高麗菜',%3,''\r\n")
                                            .arg(stamp, deliveredA, deliveredB));
        if (!m_ftp->writeFile(QStringLiteral("down/MatOrder.txt"), delivery))
            return QStringLiteral("delivery not written on the server");
        const QString orderFile = QStringLiteral("DDMO%1_TP001.txt").arg(date.toString(QStringLiteral("yyyyMMdd")));
        QFile::remove(m_ftp->path(QStringLiteral("up/") + orderFile));
        if (!tabs->setCurrentPage(fmZHQ701::PageSetup))
            return QStringLiteral("set-up page not shown");
        const auto send = [&] { QTest::mouseClick(child<QPushButton>(*m_w, "cmdSendZHQ"), Qt::LeftButton); };
        if (dropsIn(n)) {
            const QByteArray before = readLocal(dat() + QStringLiteral("/MatOrder.txt"));
            m_ftp->cutTransfersAfter(8);
            QString said;
            error = step(QStringLiteral("dropped exchange"), {QStringLiteral("frmSure")}, {noteAndReturn(&said)}, send);
            m_ftp->cutTransfersAfter(-1);
            if (!error.isEmpty())
                return error;
            if (said.isEmpty() || said.startsWith(QStringLiteral("收到")) || said.startsWith(QStringLiteral("傳送訂貨檔完成")))
                return QStringLiteral("dropped exchange said: ") + said;
            if (m_verbose)
                std::printf("  day %d, dropped exchange: %s\n", n, qPrintable(said));
            if (readLocal(dat() + QStringLiteral("/MatOrder.txt")) != before)
                return QStringLiteral("dropped exchange: the local delivery file changed");
            if (QFileInfo::exists(m_ftp->path(QStringLiteral("up/") + orderFile)))
                return QStringLiteral("dropped exchange: an order file arrived");
        }
        QStringList sures;
        const Answers::Action list = [&](QWidget *m) {
            auto *box = qobject_cast<frmFileList *>(m);
            sures << (QStringList{box->headingText()} + box->names()).join(QStringLiteral(" | "));
            pressReturn(m);
        };
        const Answers::Action sure = [&](QWidget *m) {
            sures << qobject_cast<frmSure *>(m)->messageText();
            pressReturn(m);
        };
        if (failed(step(QStringLiteral("exchange"), {QStringLiteral("frmFileList"), QStringLiteral("frmSure")}, {list, sure}, send)))
            return error;
        if (sures != QStringList{QStringLiteral("收到配送檔: 1 個 | MatOrder.txt"), QStringLiteral("傳送訂貨檔完成:") + orderFile})
            return QStringLiteral("exchange said ") + sures.join(u'|');
        const QByteArray sent = m_ftp->readFile(QStringLiteral("up/") + orderFile);
        if (sent.isEmpty() || sent != readLocal(dat() + u'/' + orderFile)
            || !sent.contains(CodePage::toLegacy(QStringLiteral("'高麗菜',") + ordered + u',')))
            return QStringLiteral("order file not whole on the server");
        if (readLocal(dat() + QStringLiteral("/MatOrder.txt")) != delivery)
            return QStringLiteral("delivery file not whole here");
        if (restartsIn(n) && (!m_pg->stop() || !m_pg->start()))
            return QStringLiteral("server restart: ") + m_pg->error();

        // The delivery, checked and confirmed, becomes the day's receipts.
        if (!tabs->setCurrentPage(fmZHQ701::PageDelivery))
            return QStringLiteral("delivery page not shown");
        QString notice;
        if (failed(step(QStringLiteral("import"), {QStringLiteral("fmOrderList"), QStringLiteral("frmMsg")},
                        {[](QWidget *m) { QTest::mouseClick(child<QPushButton>(*m, "cmdOK"), Qt::LeftButton); },
                         noteAndReturn(&notice, Qt::Key_Escape)},
                        [&] { QTest::mouseClick(child<QPushButton>(*m_w, "cmdImportSendFile"), Qt::LeftButton); })))
            return error;
        if (notice != QStringLiteral("轉入配送資料完成"))
            return QStringLiteral("import said ") + notice;

        // The movement sheet: a transfer by the keypad, scrap and a note typed; saved (through
        // a server that stops first, every tenth day), printed, copied.
        if (!tabs->setCurrentPage(fmZHQ701::PageSetup))
            return QStringLiteral("set-up page not shown");
        QTest::mouseClick(child<QPushButton>(*m_w, "cmdEXEC"), Qt::LeftButton);
        if (tabs->currentPage() != fmZHQ701::PageMovement)
            return QStringLiteral("movement sheet not loaded");
        Sheet *fg = child<Sheet>(*m_w, "fgEdit");
        const int row = fg->findRow(QStringLiteral("A0101"), 1, 0);
        if (row < 1)
            return QStringLiteral("movement sheet has no A0101");
        if (fg->textMatrix(row, MovementColumns::ColIn) != deliveredA)
            return QStringLiteral("receipt of A0101 is ") + fg->textMatrix(row, MovementColumns::ColIn);
        if (failed(step(QStringLiteral("movement keypad"), {QStringLiteral("frmNumKey")},
                        {[&](QWidget *m) { QTest::keyClicks(keyTarget(m), transferIn + u'\r'); }},
                        [&] { clickCell(fg, row, MovementColumns::ColSIn); })))
            return error;
        if (!typeInto(fg, row, MovementColumns::ColScrap, scrap) || !typeInto(fg, row, MovementColumns::ColRemark, remark))
            return QStringLiteral("typing into the sheet: scrap %1, note %2")
                .arg(fg->textMatrix(row, MovementColumns::ColScrap), fg->textMatrix(row, MovementColumns::ColRemark));
        const auto save = [&] { QTest::mouseClick(child<QPushButton>(*m_w, "cmdAddNew"), Qt::LeftButton); };
        if (restartsIn(n)) {
            if (!m_pg->stop())
                return QStringLiteral("server stop: ") + m_pg->error();
            QString said, said2;
            error = step(QStringLiteral("save without server"), {QStringLiteral("QMessageBox"), QStringLiteral("QMessageBox")}, {noteAndReturn(&said), noteAndReturn(&said2)}, save);
            if (!m_pg->start())
                return QStringLiteral("server start: ") + m_pg->error();
            if (!error.isEmpty())
                return error;
            if (said.isEmpty())
                return QStringLiteral("save without server: the box says nothing");
            if (m_verbose)
                std::printf("  day %d, save without server: %s / %s\n", n, qPrintable(said.simplified()), qPrintable(said2.simplified()));
        }
        if (failed(step(QStringLiteral("movement save"), {}, {}, save)))
            return error;
        if (m_verbose && restartsIn(n))
            std::printf("  day %d, sessions after the save: %d\n", n, serverSessions());
        if (failed(printToPdf(QStringLiteral("movement report"), child<QPushButton>(*m_w, "cmdPrint"))))
            return error;
        if (failed(csvCopy(QStringLiteral("movement CSV"), "cmdSaveFGEdit", QStringLiteral("出入庫記錄_"), date)))
            return error;
        if (!tabs->setCurrentPage(fmZHQ701::PageSetup))
            return QStringLiteral("set-up page not shown");

        const QStringList expected{
            QStringLiteral("MATIO A0101=%1/%2/%3/%4").arg(deliveredA, transferIn, scrap, remark),
            QStringLiteral("MATIO B0101=%1/0/0/").arg(deliveredB),
            // The delivery replaces the day's order with what headquarters confirmed.
            QStringLiteral("MATORDER 豬里肌肉片=") + deliveredA, QStringLiteral("MATORDER 高麗菜=") + deliveredB};
        const QStringList rows = rowsOf(date, &error);
        if (!error.isEmpty())
            return QStringLiteral("rows not read: ") + error;
        if (rows != expected)
            return QStringLiteral("rows of %1: %2, expected %3").arg(dateText, rows.join(u'|'), expected.join(u'|'));
        return QString();
    }

    static QByteArray readLocal(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
