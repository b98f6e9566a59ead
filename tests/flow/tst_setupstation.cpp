/*
 * Runs the station set-up command as a process of its own and checks its exit code, its messages
 * and all it leaves on disk and in the databases. A typical test builds an argument list, calls
 * setup() and compares snapshots from before and after: files() for folders, rows() and
 * materials() for tables. Exit code 2 with equal snapshots is a refusal; code 0 with equal
 * snapshots is a run that found nothing to change. Tests with a database per data row let
 * stationArgs() choose SQLite or PostgreSQL from the row's tag. Some tests then read the result
 * inside this process with the program's own code, which needs resetProcessState() and the
 * station's settings folder first.
 */
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "controls/indextab.h"
#include "controls/sheet.h"
#include "database/menuusers.h"
#include "mainwindow/fmzhq701.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/passwordhash.h"
#include "platform/processinfo.h"
#include "platform/recordset.h"
#include "platform/settingsstore.h"
#include "startup/bmmain.h"
#include "station/initglobal.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/pgserver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/sheetclick.h"

// The station set-up command as an administrator runs it, and the program on what it lays out.
class TestSetupStation : public QObject
{
    Q_OBJECT
private:
    // Holds every station, password file and material file of the tests, so one snapshot of it
    // shows a stray write anywhere among them.
    QTemporaryDir m_dir;
    // The command as built beside the tests; initTestCase() stops the run when it is not there.
    QString m_tool;
    QString m_existing;   // a station set up on SQLite once, for the refusals
    QString m_otherStore; // the SQLite store database of store TP001
    QString m_olderStore; // an SQLite store database of an older program

    // The outcome of one run of the command. A code of -1 means that it did not start, ran out of
    // time or crashed, so it never passes for a success (0) or a refusal (2).
    struct Run
    {
        int code = -1;
        QString out, err;
    };

    // Runs the command to its end and returns its code and both outputs. The input is handed over
    // on standard input, which only a password option given as "-" is expected to use.
    Run setup(const QString &station, const QStringList &args, const QByteArray &input = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each station gets a settings folder of its own, so no run finds a connection or password
        // that another station stored. Tests that read the settings back in this process set the
        // same path.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), station + QStringLiteral("/config"));
        p.setProcessEnvironment(env);
        p.start(m_tool, args);
        p.write(input);
        // Without the end of input, a command that reads standard input to its end would wait
        // until the time limit.
        p.closeWriteChannel();
        Run r;
        // Two minutes leave room for loads of 20000 materials. On a timeout both outputs stay
        // empty.
        if (!p.waitForFinished(120000))
            return r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Runs one step of the demo script on the station given. Unlike setup() it passes this
    // process's environment on as it is, and the station is known to the script only by the
    // argument.
    static bool demo(const char *step, const QString &station)
    {
        QProcess p;
        p.start(QStringLiteral("python3"), {QStringLiteral(ZHQ_SOURCE_DIR "/demo/station.py"), QString::fromLatin1(step), station});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }

    // Writes the file beside the stations and returns its path; a file of that name is replaced. A
    // test that compares the whole of m_dir has to call this before it takes its first snapshot.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // The PostgreSQL connection as an administrator gives it: the password apart.
    static QString pgText(PgServer *pg, const QString &db)
    {
        return QStringLiteral("Data Source=127.0.0.1:%1;Initial Catalog=%2;User ID=%3").arg(pg->port()).arg(db, pg->user());
    }

    // Every file under the folder (a station holds its per-user settings in config/): name,
    // time, size and content.
    static QStringList files(const QString &folder)
    {
        // Folders are listed too, and their time changes when an entry is made or removed, so even
        // a temporary file leaves a trace. Links to folders are not entered: what lies behind them
        // needs a call of its own. A folder that does not exist gives an empty list.
        QStringList out;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            // The blank after the path is relied on by the filters in
            // oneOptionChangesOneSetting(), which use it to tell where a path ends.
            QString line = path + u' ' + QString::number(info.lastModified().toMSecsSinceEpoch()) + u' '
                + QString::number(info.size());
            QFile f(path);
            // The program copies are large and only ever replaced whole.
            if (info.isFile() && info.size() < 1024 * 1024 && f.open(QIODevice::ReadOnly))
                line += u' ' + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
            out << line;
        }
        // The iterator promises no order, and the lists are compared entry by entry.
        out.sort();
        return out;
    }

    // Flattens the parameters, the movements and the number of materials into one list. Cells are
    // joined by "=", so a test can look for "StoreID=TP001" or "B0101=7.5"; the last entry is the
    // bare material count.
    static QStringList rows(const QString &connText)
    {
        DbConnection conn;
        conn.open(connText);
        QStringList out;
        for (const char *sql : {"SELECT ParamID, ParamValue FROM xxPARAM ORDER BY ParamID",
                                "SELECT MatNo, InQty FROM MATIO ORDER BY MatNo", "SELECT COUNT(*) FROM MATLIST"}) {
            const Recordset rs = conn.query(QString::fromLatin1(sql));
            for (const QVariantList &r : rs.rows()) {
                QStringList cells;
                for (const QVariant &v : r)
                    cells << v.toString();
                out << cells.join(u'=');
            }
        }
        return out;
    }

    // The set-up of row tag: the arguments and the store connection the test reads through.
    bool stationArgs(const QString &station, QStringList &args, QString &conn)
    {
        // Only the start of the tag counts, so "sqlite big5" and "sqlite, DAT and LOG linked" land
        // here as well; any other tag takes PostgreSQL.
        if (QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("sqlite"))) {
            args << QStringLiteral("--sqlite") << QStringLiteral("ZM35STORE.db");
            conn = QStringLiteral("Provider=SQLite;Data Source=") + station + QStringLiteral("/DAT/ZM35STORE.db");
            return true;
        }
        // With no server there is nothing to run against: the false returned makes the calling
        // test return at once.
        PgServer *pg = PgServer::require();
        if (!pg)
            return false;
        // The database is named after the station's folder, which differs from test to test and
        // row to row, so no two share tables. Lower case is what PostgreSQL makes of an unquoted
        // name.
        const QString db = QFileInfo(station).fileName().toLower();
        // The test reads through this connection text, while the command gets the one without a
        // password and the password file.
        conn = pg->createDatabase(db);
        args << QStringLiteral("--postgresql") << pgText(pg, db) << QStringLiteral("--password-file")
             << writeFile(db + QStringLiteral(".pw"), pg->password().toUtf8() + "\n");
        return true;
    }

    // Headquarters' material file of count materials M00001...: names with the Big5 byte pairs
    // that also pass for UTF-8 (蠔, 羹), a remark holding a comma and a quote; renamed gives
    // other names by line number (the header is line 1).
    QString materialFile(const QString &name, int count, bool utf8, const QMap<int, QString> &renamed = {})
    {
        QString text = QStringLiteral("MatNo,MatName,MatUnit,MatType,MatPrice,SafeQty,StandardQty,Remark\r\n");
        static const QStringList types = {QStringLiteral("肉類"), QStringLiteral("蔬菜"), QStringLiteral("乾貨"), QStringLiteral("PM")};
        for (int i = 1; i <= count; ++i) {
            const QString name = renamed.value(i + 1, QStringLiteral("蠔油羹%1號").arg(i));
            // Traced for i = 7: number M00007, type 7 % 4 = 3, which is PM, price 7 with the fixed
            // ".5" behind it, so 7.5, and, 7 being a multiple of 7, the remark with the comma and
            // the doubled quotes. Name and type go in by one arg() call, so a percent sign in a
            // name could not be taken for a placeholder.
            text += QStringLiteral("M%1,\"%2\",公斤,%3,%4.5,5,10,%5\r\n")
                        .arg(i, 5, 10, QChar(u'0'))
                        .arg(name, types[i % types.size()])
                        .arg(i % 500)
                        .arg(i % 7 == 0 ? QStringLiteral("\"產地: 雲林, 彰化 \"\"特級\"\"\"") : QString());
        }
        // The three bytes in front are the UTF-8 byte-order mark. The Big5 file has no mark, which
        // is how the two kinds can be told apart.
        return writeFile(name, utf8 ? "\xEF\xBB\xBF" + text.toUtf8() : CodePage::toLegacy(text));
    }

    // Every material row as stored, by RNo, with its times: a row that was written differs.
    static QStringList materials(const QString &connText)
    {
        // Ordered by RNo, so a row updated in place keeps its index in the list, and two snapshots
        // can be compared index by index. A row deleted and inserted again would come back under
        // another RNo.
        DbConnection conn;
        conn.open(connText);
        QStringList out;
        const Recordset rs = conn.query(QStringLiteral("SELECT RNo, MatNo, MatName, MatUnit, MatType, MatPrice, SafeQty, StandardQty, "
                                                       "Remark, FileDate, UpdDate FROM MATLIST ORDER BY RNo"));
        for (const QVariantList &r : rs.rows()) {
            QStringList cells;
            for (const QVariant &v : r)
                cells << v.toString();
            out << cells.join(u'|');
        }
        return out;
    }

    // The permission bits of a file or folder, or -1 when it cannot be examined, which equals no
    // expected mode.
    static int mode(const QByteArray &path)
    {
        struct stat sb;
        return ::stat(path.constData(), &sb) == 0 ? int(sb.st_mode & 07777) : -1;
    }

private slots:
    void initTestCase()
    {
        m_tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/zhq701-setup-station");
        QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(QStringLiteral("build the set-up command first: ") + m_tool));
        // Qt expects the runtime folder to be open to its owner alone. Set in this process's
        // environment, it is also passed on to each command that setup() starts.
        QDir().mkpath(m_dir.filePath(QStringLiteral("run")));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_dir.filePath(QStringLiteral("run")).toUtf8());

        m_existing = m_dir.filePath(QStringLiteral("existing"));
        // This station has a store name, an id and a stored connection, so a refused run has
        // something it could wrongly change.
        Run r = setup(m_existing, {QStringLiteral("--station"), m_existing, QStringLiteral("--store-name"), QStringLiteral("民生店"),
                                   QStringLiteral("--store-id"), QStringLiteral("TP009"), QStringLiteral("--sqlite"), QStringLiteral("ZM35STORE.db")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString other = m_dir.filePath(QStringLiteral("other"));
        r = setup(other, {QStringLiteral("--station"), other, QStringLiteral("--store-id"), QStringLiteral("TP001"),
                          QStringLiteral("--sqlite"), QStringLiteral("store.db")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // A bare file name after --sqlite is placed in the station's DAT folder.
        m_otherStore = other + QStringLiteral("/DAT/store.db");

        // A store database of an older program: MATIO has no StoreID yet, MATORDER is missing.
        m_olderStore = m_dir.filePath(QStringLiteral("older.db"));
        // SQLite takes an empty file for an empty database, so the tables can be created in it.
        QFile(m_olderStore).open(QIODevice::WriteOnly);
        DbConnection older;
        older.open(QStringLiteral("Provider=SQLite;Data Source=") + m_olderStore);
        older.execute(QStringLiteral("CREATE TABLE MATIO (RNo INTEGER PRIMARY KEY AUTOINCREMENT, OPDate DATETIME NOT NULL, "
                                     "MatNo VARCHAR(20), MatName VARCHAR(50), InQty NUMERIC(18,4))"));
        older.execute(QStringLiteral("INSERT INTO MATIO (OPDate, MatNo, MatName, InQty) VALUES ('2024/03/05 00:00:00', 'A0101', '豬里肌肉片', 10)"));
    }

    void cleanupTestCase() { resetProcessState(); }

    // From the command to the program's main window and a saved movement day, with the
    // connection, the scrambled password and the settings file exactly as the command wrote them.
    // DAT and LOG may be links to folders elsewhere, as the package ships them: made where
    // they point, kept links.
    void newStationStartsAndSavesADay_data()
    {
        // True when DAT and LOG are links that point out of the station.
        QTest::addColumn<bool>("linked");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgresql") << false;
        QTest::newRow("sqlite, DAT and LOG linked") << true;
    }
    void newStationStartsAndSavesADay()
    {
        QFETCH(bool, linked);
        // The part of the tag before the comma names the folder, giving new_sqlite, new_postgresql
        // and new_sqlite_linked; the suffix keeps the two SQLite rows apart.
        const QString station = m_dir.filePath(QStringLiteral("new_") + QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0)
                                               + (linked ? QStringLiteral("_linked") : QString()));
        // Where the links lead. Without links the folder is never made and files(state) stays
        // empty.
        const QString state = station + QStringLiteral("_var");
        if (linked) {
            QVERIFY(QDir().mkpath(station));
            // Only the links are made. Their targets do not exist yet, so the command has to
            // create the folders behind them.
            for (const char *folder : {"/DAT", "/LOG"})
                QVERIFY(QFile::link(state + QString::fromLatin1(folder), station + QString::fromLatin1(folder)));
        }
        // Every setting gets a value here, and the same values are looked for in st() once the
        // program has started.
        QStringList args{QStringLiteral("--station"), station, QStringLiteral("--store-name"), QStringLiteral("好味小館 民生店"),
                         QStringLiteral("--company-name"), QStringLiteral("好味餐飲股份有限公司"), QStringLiteral("--date-pattern"),
                         QStringLiteral("YYYY/MM/DD"), QStringLiteral("--ordering"), QStringLiteral("Y"), QStringLiteral("--hq-exchange"),
                         QStringLiteral("N"), QStringLiteral("--store-id"), QStringLiteral("TP001"),
                         QStringLiteral("--program"), QCoreApplication::applicationDirPath() + QStringLiteral("/../app/ZHQ701")};
        QString connText;
        if (!stationArgs(station, args, connText))
            return;
        const Run r = setup(station, args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(station + QStringLiteral("/PROG/ZHQ701")).isExecutable());
        // Only the program itself was named by --program; its message file has to come along.
        QVERIFY(QFileInfo::exists(station + QStringLiteral("/PROG/IDMSG.MDB")));
        QVERIFY(QFileInfo(station + QStringLiteral("/LOG")).isDir());

        // Headquarters' material list reaches the new database; the menu signs the user on.
        {
            // Two materials, which is why the movement sheet below must have 1 + 2 rows. The block
            // ends this connection before the program makes its own.
            DbConnection conn;
            conn.open(connText);
            conn.execute(QStringLiteral("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType, MatPrice) VALUES "
                                        "('A0101', '豬里肌肉片', '公斤', '肉類', 220), ('B0101', '高麗菜', '顆', '蔬菜', 45)"));
        }
        QVERIFY(demo("menu", station));
        QVERIFY(demo("handover", station));

        // The program runs inside this process, so whatever earlier tests left in its global state
        // has to go before it is pointed at the new station.
        resetProcessState();
        qputenv("XDG_CONFIG_HOME", (station + QStringLiteral("/config")).toUtf8());
        // Main() would otherwise see the folder and name of the test binary. Both must be set
        // before it is called.
        ProcessInfo::setProgramFolderForTest(station + QStringLiteral("/PROG"));
        ProcessInfo::setExeNameForTest(QStringLiteral("ZHQ701"));
        ScriptedUi ui;
        QVERIFY(Main());
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        fmZHQ701 *w = MainWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(st().CustName, QStringLiteral("好味小館 民生店"));
        QCOMPARE(st().CorpName, QStringLiteral("好味餐飲股份有限公司"));
        QVERIFY(st().Ordering);
        QVERIFY(!st().HQExchange);
        QCOMPARE(st().StoreID, QStringLiteral("TP001"));

        // Today's date is typed in instead of relying on what the date box opens with, so the test
        // knows which day it later finds under OPDATE.
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
        child<QLineEdit>(*w, "txtOPDate")->setText(day);
        QTest::mouseClick(child<QPushButton>(*w, "cmdEXEC"), Qt::LeftButton);
        QCOMPARE(child<IndexTab>(*w, "tabPage")->currentPage(), int(fmZHQ701::PageMovement));
        Sheet *fg = child<Sheet>(*w, "fgEdit");
        QCOMPARE(fg->rows(), 1 + 2);
        ui.keypadAnswers = {QStringLiteral("7.5")};
        // Column 3 takes the quantity; the click opens the keypad, which answers 7.5.
        clickCell(fg, fg->findRow(QStringLiteral("B0101"), 1, 0), 3);
        QTest::mouseClick(child<QPushButton>(*w, "cmdAddNew"), Qt::LeftButton);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        // The program's state is dropped before its tables and files are looked at from outside; w
        // and fg are not used after this.
        resetProcessState();

        QStringList stored = rows(connText);
        QVERIFY2(stored.contains(QStringLiteral("B0101=7.5")), qPrintable(stored.join(u',')));
        QVERIFY(stored.contains(QStringLiteral("StoreID=TP001")));
        // Saving a day also records that day in the parameter table, in the form shown in the date
        // box.
        QVERIFY(stored.contains(QStringLiteral("OPDATE=") + day));

        // Set up again on the station in use: the data stays as it is.
        const QStringList before = files(station) + files(state);
        // The arguments are the same as before, --program included, so the program's copy must not
        // be written again either: files() would show its new time.
        const Run again = setup(station, args);
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QCOMPARE(files(station) + files(state), before);
        QCOMPARE(rows(connText), stored);
        if (linked) {
            for (const char *folder : {"/DAT", "/LOG"}) {
                // The links must still be links to the same targets, not have been replaced by
                // folders of the station's own.
                QCOMPARE(QFileInfo(station + QString::fromLatin1(folder)).symLinkTarget(), state + QString::fromLatin1(folder));
                QVERIFY(QFileInfo(state + QString::fromLatin1(folder)).isDir());
            }
            // The settings and the database were written through the link, so they lie at its
            // target.
            QVERIFY(QFileInfo::exists(state + QStringLiteral("/DAT/IDPARAM.INI")));
            QVERIFY(QFileInfo::exists(state + QStringLiteral("/DAT/ZM35STORE.db")));
        }
    }

    // On a station set up, one option changes one setting: the connection is the one stored,
    // the password too, and --password-file alone changes only the password.
    void oneOptionChangesOneSetting_data()
    {
        // QTest accepts rows only in a table that has a column. The test uses nothing but the tag,
        // which stationArgs() reads.
        QTest::addColumn<QString>("unused");
        QTest::newRow("sqlite") << QString();
        QTest::newRow("postgresql") << QString();
    }
    void oneOptionChangesOneSetting()
    {
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString station = m_dir.filePath(QStringLiteral("one_") + tag);
        QStringList args{QStringLiteral("--station"), station, QStringLiteral("--store-name"), QStringLiteral("舊店名"),
                         QStringLiteral("--ordering"), QStringLiteral("N"), QStringLiteral("--store-id"), QStringLiteral("TP011")};
        QString connText;
        if (!stationArgs(station, args, connText))
            return;
        Run r = setup(station, args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The one file that the change of store name may touch.
        const QString ini = station + QStringLiteral("/DAT/IDPARAM.INI");
        // IDPARAM.INI is written anew, in DAT.
        QStringList before = files(station).filter(QRegularExpression(QStringLiteral("^(?!.*(/DAT|IDPARAM\\.INI) )")));
        const QStringList stored = rows(connText);

        // No database option is given: the command has to find the connection among the settings
        // it stored in the first run.
        r = setup(station, {QStringLiteral("--station"), station, QStringLiteral("--store-name"), QStringLiteral("新店名")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.startsWith(QStringLiteral("寫入 ") + ini + u'\n'), qPrintable(r.out));
        // Neither a stored setting nor anything created may be reported, since only the settings
        // file changes.
        QVERIFY2(!r.out.contains(QStringLiteral("設定 ")) && !r.out.contains(QStringLiteral("建立")), qPrintable(r.out));
        // The pattern leaves out entries whose path ends in /DAT or IDPARAM.INI, told by the blank
        // that follows the path. An entry such as /DAT/ZM35STORE.db has no blank after /DAT and is
        // still compared.
        QCOMPARE(files(station).filter(QRegularExpression(QStringLiteral("^(?!.*(/DAT|IDPARAM\\.INI) )"))), before);
        QCOMPARE(rows(connText), stored);
        resetProcessState();
        // Read the way the program does it, to show that the new name arrives and that the N given
        // for ordering in the first run is still there.
        InitGlobal(QStringLiteral("IDPARAM.INI"), station + QStringLiteral("/DAT"));
        QCOMPARE(st().CustName, QStringLiteral("新店名"));
        QVERIFY(!st().Ordering);

        if (tag == QLatin1String("postgresql")) {
            // The stored password, given again, changes nothing; a wrong one is refused.
            const QString pw = args.at(args.indexOf(QStringLiteral("--password-file")) + 1);
            r = setup(station, {QStringLiteral("--station"), station, QStringLiteral("--password-file"), pw});
            QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("沒有變更")), qPrintable(r.out + r.err));
            // A new snapshot, because the store name was changed since the first one.
            before = files(station);
            r = setup(station, {QStringLiteral("--station"), station, QStringLiteral("--password-file"),
                                writeFile(QStringLiteral("one_wrong.pw"), "wrong\n")});
            // The command must try a new password on the server before it stores it: a wrong one
            // is refused and the old one stays.
            QCOMPARE(r.code, 2);
            QCOMPARE(files(station), before);
        }
        // Without a stored connection the database options are needed.
        before = files(station);
        // The stored connection belongs to another system id, so XX has none. The store name sent
        // along would be a valid change, and it must not be written either.
        r = setup(station, {QStringLiteral("--station"), station, QStringLiteral("--apid"), QStringLiteral("XX"),
                            QStringLiteral("--store-name"), QStringLiteral("別名")});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("沒有系統 XX 的門市資料庫連線")) && r.err.contains(QStringLiteral("--sqlite")), qPrintable(r.err));
        QCOMPARE(files(station), before);
    }

    // Root without --owner on a station whose DAT is a user's would leave files the program,
    // run by that user, cannot write: refused, naming the option, and nothing changes.
    void rootKeepsTheStationsOwner()
    {
        // Only root may give files to another user, which the test needs in order to build the
        // case.
        if (::geteuid() != 0)
            QSKIP("the owner rule is root's");
        const passwd *pw = ::getpwnam("nobody");
        QVERIFY(pw);
        const QString station = m_dir.filePath(QStringLiteral("owned"));
        const QStringList args{QStringLiteral("--station"), station, QStringLiteral("--sqlite"), QStringLiteral("ZM35STORE.db")};
        // Everything made by this run belongs to root at first.
        Run r = setup(station, args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QDirIterator it(station + QStringLiteral("/DAT"), QDir::AllEntries | QDir::NoDotAndDotDot);
        // The folder and the entries directly in it are handed to nobody, while the rest of the
        // station stays root's.
        QVERIFY(::chown(QFile::encodeName(station + QStringLiteral("/DAT")).constData(), pw->pw_uid, pw->pw_gid) == 0);
        while (it.hasNext())
            QVERIFY(::chown(QFile::encodeName(it.next()).constData(), pw->pw_uid, pw->pw_gid) == 0);
        const QStringList before = files(station);

        r = setup(station, {QStringLiteral("--station"), station, QStringLiteral("--store-name"), QStringLiteral("新名")});
        QCOMPARE(r.code, 2);
        // The message has to name both the owner it found and the option that would settle the
        // matter.
        QVERIFY2(r.err.contains(QStringLiteral("屬於使用者 nobody")) && r.err.contains(QStringLiteral("--owner nobody")), qPrintable(r.err));
        QCOMPARE(files(station), before);
        // A station of root's own is set up as before.
        QVERIFY(::chown(QFile::encodeName(station + QStringLiteral("/DAT")).constData(), 0, 0) == 0);
        // Only the folder went back to root, its files did not. That the run now succeeds shows
        // that the owner of DAT decides, not the owner of the files in it.
        r = setup(station, {QStringLiteral("--station"), station, QStringLiteral("--store-name"), QStringLiteral("新名")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The run leaves the owner of an existing database file alone.
        QCOMPARE(QFileInfo(station + QStringLiteral("/DAT/ZM35STORE.db")).ownerId(), pw->pw_uid);
    }

    // As root, a missing DAT or LOG behind a link another user could have placed is not made:
    // root would make a folder wherever the link points (and hand it to --owner).
    void rootFollowsNoUsersLink()
    {
        if (::geteuid() != 0)
            QSKIP("links are followed with root's rights only as root");
        const passwd *pw = ::getpwnam("nobody");
        QVERIFY(pw);
        const QString station = m_dir.filePath(QStringLiteral("userlink"));
        const QString link = station + QStringLiteral("/LOG");
        // Neither this folder nor its parent exists, so any folder made through the link would be
        // noticed.
        const QString target = m_dir.filePath(QStringLiteral("elsewhere/LOG"));
        QVERIFY(QDir().mkpath(station));
        QVERIFY(QFile::link(target, link));
        // lchown() changes the link itself; chown() would follow it to a target that does not
        // exist.
        QVERIFY(::lchown(QFile::encodeName(link).constData(), pw->pw_uid, pw->pw_gid) == 0);
        const QStringList args{QStringLiteral("--station"), station, QStringLiteral("--sqlite"), QStringLiteral("ZM35STORE.db")};
        Run r = setup(station, args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("別的使用者所建立的連結")), qPrintable(r.err));
        // Not even the parent folder of the target was made.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("elsewhere"))));
        // QDir lists a link without a target only with the System flag. LOG being the sole entry
        // shows that the refusal came before any other folder was laid out.
        QCOMPARE(QDir(station).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{QStringLiteral("LOG")});
        // The same link of root's own, in root's folder, is followed.
        QVERIFY(::lchown(QFile::encodeName(link).constData(), 0, 0) == 0);
        // The same arguments now succeed, so the link's owner was the only reason for the refusal.
        r = setup(station, args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(target).isDir());
    }

    void secondRunChangesNothing_data()
    {
        QTest::addColumn<QString>("unused");
        QTest::newRow("sqlite") << QString();
        QTest::newRow("postgresql") << QString();
    }
    void secondRunChangesNothing()
    {
        const QString station = m_dir.filePath(QStringLiteral("twice_") + QString::fromLatin1(QTest::currentDataTag()));
        // The small y is deliberate: the switches take either case, while the word "yes" is
        // refused in badOptionsChangeNothing().
        QStringList args{QStringLiteral("--station"), station, QStringLiteral("--store-name"), QStringLiteral("測試店"),
                         QStringLiteral("--date-pattern"), QStringLiteral("CC/MM/DD"), QStringLiteral("--hq-exchange"), QStringLiteral("y")};
        QString connText;
        if (!stationArgs(station, args, connText))
            return;
        const Run first = setup(station, args);
        QVERIFY2(first.code == 0, qPrintable(first.err));
        // The scrambled password is for this account alone; a store left open is closed again.
        const QByteArray store = QFile::encodeName(station + QStringLiteral("/config/ZM35"));
        const QByteArray kit = store + "/ID_KIT.ini";
        QCOMPARE(mode(store), 0700);
        QCOMPARE(mode(kit), 0600);
        // Opened to other accounts on purpose. The second run has to close both again, even though
        // it reports no change.
        QVERIFY(::chmod(store.constData(), 0755) == 0 && ::chmod(kit.constData(), 0644) == 0);
        // Taken after the chmod() calls. Modes are not part of files(), and a change of mode
        // leaves the modification time alone, so closing the store again does not disturb the
        // comparison below.
        const QStringList before = files(station);
        const QStringList stored = rows(connText);

        const Run second = setup(station, args);
        QVERIFY2(second.code == 0, qPrintable(second.err));
        QVERIFY2(second.out.contains(QStringLiteral("沒有變更")), qPrintable(second.out));
        QCOMPARE(files(station), before);
        QCOMPARE(mode(store), 0700);
        QCOMPARE(mode(kit), 0600);
        QCOMPARE(rows(connText), stored);
    }

    // A refusal says why, on an existing station and on one not laid out yet alike, and changes
    // nothing: no file, no folder, no setting, no row.
    void badOptionsChangeNothing_data()
    {
        // Words beginning with @ stand for paths and connection texts known only when the test
        // runs; the test puts them in. Most rows carry an otherwise usable database option, so
        // that the option named in the tag is what gets refused.
        QTest::addColumn<QStringList>("args");
        const QString sqlite = QStringLiteral("--sqlite");
        const QString db = QStringLiteral("ZM35STORE.db");
        const QString pg = QStringLiteral("--postgresql");
        const QString pw = QStringLiteral("--password-file");
        QTest::newRow("date pattern not offered") << QStringList{QStringLiteral("--date-pattern"), QStringLiteral("DD.MM.YYYY"), sqlite, db};
        QTest::newRow("switch neither Y nor N") << QStringList{QStringLiteral("--ordering"), QStringLiteral("yes"), sqlite, db};
        // XX has no stored connection on either station, so the missing database option cannot be
        // made up for by the settings.
        QTest::newRow("no database") << QStringList{QStringLiteral("--apid"), QStringLiteral("XX"), QStringLiteral("--store-name"), QStringLiteral("店")};
        QTest::newRow("two databases") << QStringList{sqlite, db, pg, QStringLiteral("@PG")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour"), QStringLiteral("red"), sqlite, db};
        QTest::newRow("stray argument") << QStringList{QStringLiteral("extra"), sqlite, db};
        // IDPARAM.INI holds one setting per line, so a line break in a name would cut it in two.
        QTest::newRow("store name over two lines") << QStringList{QStringLiteral("--store-name"), QStringLiteral("民生\n店"), sqlite, db};
        // The character at the end has no Big5 code and could not be stored as given.
        QTest::newRow("store name beyond the code page") << QStringList{QStringLiteral("--store-name"), QStringLiteral("民生店😀"), sqlite, db};
        QTest::newRow("store id with a blank") << QStringList{QStringLiteral("--store-id"), QStringLiteral("TP 01"), sqlite, db};
        QTest::newRow("file that is no SQLite database") << QStringList{sqlite, QStringLiteral("@NOTES")};
        // The database behind @OTHER was set up for TP001, so asking for TP002 must not turn it
        // into another store's.
        QTest::newRow("database of another store") << QStringList{QStringLiteral("--store-id"), QStringLiteral("TP002"), sqlite, QStringLiteral("@OTHER")};
        QTest::newRow("password file missing") << QStringList{pg, QStringLiteral("@PG"), pw, QStringLiteral("/nonexistent/pw")};
        // One password stands in the connection text and one in the file. The command refuses
        // instead of choosing.
        QTest::newRow("password given twice") << QStringList{pg, QStringLiteral("@PG;Password=x"), pw, QStringLiteral("@PW")};
        QTest::newRow("password not single-byte") << QStringList{pg, QStringLiteral("@PG"), pw, QStringLiteral("@WIDEPW")};
        QTest::newRow("wrong password") << QStringList{pg, QStringLiteral("@PG"), pw, QStringLiteral("@BADPW")};
        // Nothing is expected to listen on port 1, so the connection attempt fails.
        QTest::newRow("no server") << QStringList{pg, QStringLiteral("Data Source=127.0.0.1:1;Initial Catalog=zhq;User ID=zhq")};
        QTest::newRow("not PostgreSQL") << QStringList{pg, QStringLiteral("Provider=SQLite;Data Source=x.db")};
        // A missing folder is not made on the way. The store name sent along shows that the
        // settings are left alone too.
        QTest::newRow("SQLite file in a missing folder")
            << QStringList{QStringLiteral("--store-name"), QStringLiteral("新名"), sqlite, QStringLiteral("sub/x.db")};
        QTest::newRow("SQLite file name ending in a blank") << QStringList{sqlite, QStringLiteral("x.db ")};
        QTest::newRow("SQLite folder name ending in a blank") << QStringList{sqlite, QStringLiteral("../DAT /x.db")};
        QTest::newRow("logo that does not exist")
            << QStringList{QStringLiteral("--logo"), QStringLiteral("missing.png"), QStringLiteral("--store-name"), QStringLiteral("新名"), sqlite, db};
        // 256 characters, which are 512 bytes in Big5.
        QTest::newRow("store name too long to read back")
            << QStringList{QStringLiteral("--store-name"), QString(256, u'店'), sqlite, db};
        // R is a letter the option takes, X is not; one wrong letter refuses the whole word.
        QTest::newRow("rights not offered") << QStringList{QStringLiteral("--group"), QStringLiteral("G"), QStringLiteral("--rights"), QStringLiteral("RX"), sqlite, db};
        QTest::newRow("user password file missing")
            << QStringList{QStringLiteral("--user"), QStringLiteral("u"), QStringLiteral("--group"), QStringLiteral("G"), QStringLiteral("--user-password-file"), QStringLiteral("/nonexistent/pw"), sqlite, db};
        QTest::newRow("new user without a password") << QStringList{QStringLiteral("--user"), QStringLiteral("u"), QStringLiteral("--group"), QStringLiteral("G"), sqlite, db};
        QTest::newRow("replace without a material file") << QStringList{QStringLiteral("--materials-replace"), sqlite, db};
        QTest::newRow("material file missing") << QStringList{QStringLiteral("--materials"), QStringLiteral("/nonexistent/m.csv"), sqlite, db};
        // MATIO lacks its StoreID column and MATORDER is missing. The command must neither use
        // such a database nor alter it.
        QTest::newRow("store database of an older program") << QStringList{QStringLiteral("--store-name"), QStringLiteral("新名"), sqlite, QStringLiteral("@OLDER")};
        QTest::newRow("exchange server of another scheme") << QStringList{QStringLiteral("--hq-url"), QStringLiteral("http://hq.lan"), sqlite, db};
        // The scheme is one the command takes, as hqExchangeSettingsWritten() shows; the path
        // behind the host is what is refused here.
        QTest::newRow("exchange server with a path") << QStringList{QStringLiteral("--hq-url"), QStringLiteral("ftps://hq.lan/up"), sqlite, db};
        QTest::newRow("exchange password file missing") << QStringList{QStringLiteral("--hq-password-file"), QStringLiteral("/nonexistent/pw"), sqlite, db};
        QTest::newRow("exchange CA file missing") << QStringList{QStringLiteral("--hq-ca-file"), QStringLiteral("/nonexistent/ca.pem"), sqlite, db};
        QTest::newRow("exchange known-hosts file missing") << QStringList{QStringLiteral("--hq-known-hosts"), QStringLiteral("/nonexistent/kh"), sqlite, db};
    }
    void badOptionsChangeNothing()
    {
        QFETCH(QStringList, args);
        // The files are written again for each row, but always before the snapshot below, so their
        // new times do not count as a change.
        QMap<QString, QString> values{{QStringLiteral("@NOTES"), writeFile(QStringLiteral("notes.txt"), "not a database\n")},
                                      {QStringLiteral("@OTHER"), m_otherStore},
                                      {QStringLiteral("@OLDER"), m_olderStore},
                                      {QStringLiteral("@BADPW"), writeFile(QStringLiteral("bad.pw"), "wrong\n")},
                                      {QStringLiteral("@WIDEPW"), writeFile(QStringLiteral("wide.pw"), "密碼\n")}};
        // Only rows that name @PG ask for the server; the SQLite rows run without one.
        if (args.join(u' ').contains(QStringLiteral("@PG"))) {
            PgServer *pg = PgServer::require();
            if (!pg)
                return;
            values[QStringLiteral("@PG")] = pgText(pg, pg->database());
            values[QStringLiteral("@PW")] = writeFile(QStringLiteral("good.pw"), pg->password().toUtf8());
        }
        // Replaced within the text, not only as whole words, because of "@PG;Password=x". No key
        // is part of another, @PW does not occur in @BADPW for instance, so the order of the
        // replacements does not matter.
        for (QString &a : args) {
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                a.replace(it.key(), it.value());
        }
        const QString existingDb = QStringLiteral("Provider=SQLite;Data Source=") + m_existing + QStringLiteral("/DAT/ZM35STORE.db");
        // Covers the whole of m_dir, so a write into another station or beside the stations fails
        // the test as well.
        const QStringList before = files(m_dir.path());
        const QStringList stored = rows(existingDb);
        const QStringList other = rows(QStringLiteral("Provider=SQLite;Data Source=") + m_otherStore);

        // The second station does not exist and must not come into being: it would appear in the
        // snapshot as a new entry.
        for (const QString &station : {m_existing, m_dir.filePath(QStringLiteral("never"))}) {
            const Run r = setup(station, QStringList{QStringLiteral("--station"), station} + args);
            QCOMPARE(r.code, 2);
            QVERIFY(r.err.startsWith(QStringLiteral("zhq701-setup-station: ")));
            // Standard output reports what was done, and a refused run did nothing.
            QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
            QCOMPARE(files(m_dir.path()), before);
        }
        QCOMPARE(rows(existingDb), stored);
        QCOMPARE(rows(QStringLiteral("Provider=SQLite;Data Source=") + m_otherStore), other);
    }

    // Headquarters' material master arrives whole, in Big5 or in UTF-8 with its mark; a second
    // file changes only the materials that differ, and --materials-replace drops the others.
    void materialFileLoadsAndUpdates_data()
    {
        // Agrees with the second word of the tag; the first word picks the database.
        QTest::addColumn<bool>("utf8");
        QTest::newRow("sqlite big5") << false;
        QTest::newRow("sqlite utf8") << true;
        QTest::newRow("postgresql big5") << false;
        QTest::newRow("postgresql utf8") << true;
    }
    void materialFileLoadsAndUpdates()
    {
        QFETCH(bool, utf8);
        // The blank becomes an underscore because the tag goes into folder, file and database
        // names, as in mat_postgresql_big5.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        const QString station = m_dir.filePath(QStringLiteral("mat_") + tag);
        QStringList args{QStringLiteral("--station"), station};
        QString connText;
        if (!stationArgs(station, args, connText))
            return;
        // Fills the numbers M00001 to M20000, all of one length.
        const int count = 20000;
        const QString first = materialFile(tag + QStringLiteral("_1.csv"), count, utf8);
        const Run load = setup(station, args + QStringList{QStringLiteral("--materials"), first});
        QVERIFY2(load.code == 0, qPrintable(load.err));
        // All rows are counted as new and none as updated, since the table starts empty.
        QVERIFY2(load.out.contains(QStringLiteral("新增 20000 筆, 更新 0 筆")), qPrintable(load.out));
        const QStringList loaded = materials(connText);
        QCOMPARE(loaded.size(), count);
        {
            // M00007 is the first material with a remark, so this one row tests the quoted comma,
            // the doubled quotes that must come back as single ones, the type PM and the price
            // 7.5.
            DbConnection conn;
            conn.open(connText);
            Recordset rs = conn.query(QStringLiteral("SELECT MatName, MatUnit, MatType, MatPrice, SafeQty, StandardQty, Remark "
                                                     "FROM MATLIST WHERE MatNo = 'M00007'"));
            QCOMPARE(rs.recordCount(), 1);
            QCOMPARE(rs.value(0).toString(), QStringLiteral("蠔油羹7號"));
            QCOMPARE(rs.value(1).toString(), QStringLiteral("公斤"));
            QCOMPARE(rs.value(2).toString(), QStringLiteral("PM"));
            QCOMPARE(rs.value(3).toDouble(), 7.5);
            QCOMPARE(rs.value(4).toDouble(), 5.0);
            QCOMPARE(rs.value(5).toDouble(), 10.0);
            QCOMPARE(rs.value(6).toString(), QStringLiteral("產地: 雲林, 彰化 \"特級\""));
        }

        // Two names change: exactly those two rows are written.
        const QMap<int, QString> renamed{{3, QStringLiteral("羹湯料")}, {12346, QStringLiteral("蠔乾, 特選")}};
        // The keys are lines, so 3 and 12346 rename M00002 and M12345. The second name holds a
        // comma and depends on the quotes around the field.
        const QString second = materialFile(tag + QStringLiteral("_2.csv"), count, utf8, renamed);
        const Run update = setup(station, args + QStringList{QStringLiteral("--materials"), second});
        QVERIFY2(update.code == 0, qPrintable(update.err));
        QVERIFY2(update.out.contains(QStringLiteral("新增 0 筆, 更新 2 筆")), qPrintable(update.out));
        const QStringList updated = materials(connText);
        QCOMPARE(updated.size(), count);
        QStringList changed;
        for (int i = 0; i < count; ++i) {
            // Row i is the same material in both lists, because updated rows keep their RNo. Parts
            // 1 to 2 are the number and the name; part 0 is the RNo.
            if (updated[i] != loaded[i])
                changed << updated[i].section(u'|', 1, 2);
        }
        QCOMPARE(changed, (QStringList{QStringLiteral("M00002|羹湯料"), QStringLiteral("M12345|蠔乾, 特選")}));

        // The same file again changes nothing at all.
        const Run same = setup(station, args + QStringList{QStringLiteral("--materials"), second});
        QVERIFY2(same.code == 0, qPrintable(same.err));
        QVERIFY2(same.out.contains(QStringLiteral("沒有變更")), qPrintable(same.out));
        // The update time is among the columns compared, so rows written again with equal values
        // would show.
        QCOMPARE(materials(connText), updated);

        // One bad line among twenty thousand: refused by its number, nothing written.
        QMap<int, QString> badNames = renamed;
        badNames[5] = QStringLiteral("新名");
        // One character over the limit of 50 that the message names. The limit counts characters,
        // not the 102 bytes this takes in Big5.
        badNames[15000] = QString(51, u'蠔');
        const Run refused = setup(station, args + QStringList{QStringLiteral("--materials"), materialFile(tag + QStringLiteral("_3.csv"), count, utf8, badNames)});
        QCOMPARE(refused.code, 2);
        QVERIFY2(refused.err.contains(QStringLiteral("第 15000 行")) && refused.err.contains(QStringLiteral("超過 50 字")), qPrintable(refused.err));
        QCOMPARE(materials(connText), updated);

        // A shorter list with --materials-replace: the others go.
        const Run replace = setup(station, args + QStringList{QStringLiteral("--materials"), materialFile(tag + QStringLiteral("_4.csv"), 10, utf8),
                                                              QStringLiteral("--materials-replace")});
        QVERIFY2(replace.code == 0, qPrintable(replace.err));
        // The short file has the first names again, so M00002 goes back from its changed name: one
        // update. Of the 20000 materials 10 stay, which leaves 19990 to delete.
        QVERIFY2(replace.out.contains(QStringLiteral("新增 0 筆, 更新 1 筆, 刪除 19990 筆")), qPrintable(replace.out));
        const QStringList kept = materials(connText);
        QCOMPARE(kept.size(), 10);
        QCOMPARE(kept.first().section(u'|', 1, 2), QStringLiteral("M00001|蠔油羹1號"));
    }

    // A bad material file is refused with the line at fault, in Chinese, and nothing changes:
    // not the database, not the station, not the settings.
    void badMaterialFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("told");
        const QByteArray head = "MatNo,MatName,MatUnit,MatType,MatPrice\n";
        const QByteArray good = "A0101,豬里肌肉片,公斤,肉類,220\n";
        QTest::newRow("too few fields") << head + good + "A0102,雞腿,公斤\n" << QStringLiteral("第 3 行: 有 3 個欄位, 標題行有 5 個");
        QTest::newRow("too many fields") << head + good + "A0102,雞腿,公斤,肉類,1,2\n" << QStringLiteral("第 3 行: 有 6 個欄位");
        // The number is a single blank, which counts as empty.
        QTest::newRow("empty number") << head + good + " ,雞腿,公斤,肉類,1\n" << QStringLiteral("第 3 行: 料號 (MatNo) 是空的");
        QTest::newRow("empty name") << head + good + "A0102,\"\",公斤,肉類,1\n" << QStringLiteral("第 3 行: 品名 (MatName) 是空的");
        // The number has 21 characters, one more than allowed.
        QTest::newRow("number too long") << head + good + "A01020304050607080901,雞腿,公斤,肉類,1\n" << QStringLiteral("第 3 行: 料號 (MatNo) 超過 20 字");
        // The unit has 11 characters, one more than allowed.
        QTest::newRow("unit too long") << head + good + "A0102,雞腿,公斤公斤公斤公斤公斤公,肉類,1\n" << QStringLiteral("第 3 行: 單位 (MatUnit) 超過 10 字");
        QTest::newRow("price with a unit") << head + good + "A0102,雞腿,公斤,肉類,120元\n" << QStringLiteral("第 3 行: 單價 (MatPrice) 不是數字: 120元");
        // The quotes keep the comma inside the field, so the line has its five fields and is
        // refused for the number, not for the count.
        QTest::newRow("price with grouping") << head + good + "A0102,雞腿,公斤,肉類,\"1,200\"\n" << QStringLiteral("第 3 行: 單價 (MatPrice) 不是數字");
        QTest::newRow("negative price") << head + good + "A0102,雞腿,公斤,肉類,-1\n" << QStringLiteral("第 3 行: 單價 (MatPrice) 不是數字");
        // An unrelated good material stands between the two. The message gives the line of the
        // repeat and the line where the number first occurred.
        QTest::newRow("number twice") << head + good + "B0101,高麗菜,顆,蔬菜,45\nA0101,豬肉,公斤,肉類,1\n" << QStringLiteral("第 4 行: 料號 A0101 與第 2 行重複");
        // The message must point to the line where the quote was opened.
        QTest::newRow("quote not closed") << head + good + "A0102,\"雞腿,公斤,肉類,1\n" << QStringLiteral("第 3 行: 引號不成對");
        // The material line below has five fields under a header of three. The header's own fault
        // is the one that must be told.
        QTest::newRow("unknown column") << QByteArray("MatNo,MatName,Colour\n") + good << QStringLiteral("第 1 行: 不明的欄位 'Colour'");
        QTest::newRow("header alone") << QByteArray(head) << QStringLiteral("沒有任何物料");
        QTest::newRow("no name column") << QByteArray("MatNo,MatUnit\nA0101,公斤\n") << QStringLiteral("第 1 行: 缺少欄位 MatName");
        QTest::newRow("bytes neither Big5 nor UTF-8") << head + good + "A0102,\xFF\xFF,x,y,1\n" << QStringLiteral("第 3 行: 有無法解讀的字元");
        QTest::newRow("bad lines after good ones, all told")
            << head + good + "A0102,雞腿,公斤,肉類,x\nA0103,雞翅,公斤,肉類,1\nA0104,,公斤,肉類,1\n" << QStringLiteral("第 3 行: 單價 (MatPrice) 不是數字: x\n第 5 行: 品名");
    }
    void badMaterialFileChangesNothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, told);
        // The UTF-8 text of the table as Big5: the station's code page.
        const QString path = writeFile(QStringLiteral("bad.csv"), CodePage::toLegacy(QString::fromUtf8(file)).replace("??", "\xFF\xFF"));
        const QString existingDb = QStringLiteral("Provider=SQLite;Data Source=") + m_existing + QStringLiteral("/DAT/ZM35STORE.db");
        const QStringList stored = materials(existingDb);
        const QStringList before = files(m_dir.path());
        for (const QString &station : {m_existing, m_dir.filePath(QStringLiteral("never"))}) {
            // The new store name and the database are valid, so a run that applied its options
            // before it had checked the material file would be caught by the snapshots.
            const Run r = setup(station, {QStringLiteral("--station"), station, QStringLiteral("--store-name"), QStringLiteral("新名"),
                                          QStringLiteral("--sqlite"), QStringLiteral("ZM35STORE.db"), QStringLiteral("--materials"), path});
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.contains(told), qPrintable(r.err));
            QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
            QCOMPARE(files(m_dir.path()), before);
        }
        // Compared with the times of each row, so a write that was made and then undone by a
        // second write would show as well.
        QCOMPARE(materials(existingDb), stored);
    }

    // The menu's users and their group's rights: added, a password changed, a user removed; the
    // password only ever read from a file or standard input, stored as a salted hash.
    void menuUsersAreKept_data()
    {
        QTest::addColumn<QString>("unused");
        QTest::newRow("sqlite") << QString();
        QTest::newRow("postgresql") << QString();
    }
    void menuUsersAreKept()
    {
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString station = m_dir.filePath(QStringLiteral("menu_") + tag);
        QStringList args{QStringLiteral("--station"), station};
        QString connText;
        if (!stationArgs(station, args, connText))
            return;
        // On SQLite the menu has a database file of its own in DAT; on PostgreSQL its tables lie
        // in the store's database.
        const QString menuText = tag == QLatin1String("sqlite") ? QStringLiteral("Provider=SQLite;Data Source=") + station + QStringLiteral("/DAT/IDMENU.db") : connText;
        // The passwords hold a semicolon, a blank and Chinese characters, to show that they are
        // taken as they are.
        const QByteArray first = "Clerk-pw;1", second = "新密碼 2";
        // Puts both tables into one map, so a single comparison covers users and rights: a user's
        // id leads to name, group and hash, and "right " with the group to the cells of its rights
        // row.
        const auto users = [&] {
            DbConnection conn;
            conn.open(menuText);
            QMap<QString, QStringList> out;
            const Recordset user = conn.query(QStringLiteral("SELECT UserID, UserName, GrpID, PwdHash FROM ID_User"));
            for (const QVariantList &r : user.rows())
                out[r[0].toString()] = QStringList{r[1].toString(), r[2].toString(), r[3].toString()};
            const Recordset right = conn.query(QStringLiteral("SELECT GrpID, APID, ProgID, RFlag, AFlag, QFlag, UFlag, DFlag, PFlag FROM ID_Right"));
            for (const QVariantList &r : right.rows()) {
                QStringList cells;
                for (const QVariant &v : r)
                    cells << v.toString();
                out[QStringLiteral("right ") + r[0].toString()] = cells;
            }
            return out;
        };
        const QStringList clerk{QStringLiteral("--user"), QStringLiteral("clerk"), QStringLiteral("--user-name"), QStringLiteral("店員小王"),
                                QStringLiteral("--group"), QStringLiteral("STAFF"), QStringLiteral("--rights"), QStringLiteral("RAP")};
        // The line end in the file is not part of the password, as the check against first without
        // it shows. The second password is later written without a line end and must work too.
        Run r = setup(station, args + clerk + QStringList{QStringLiteral("--user-password-file"), writeFile(tag + QStringLiteral("_1.pw"), first + "\n")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("新增使用者 clerk")), qPrintable(r.out));
        QMap<QString, QStringList> menu = users();
        // The hash is left out: it is salted, so there is no fixed text to compare it with, and
        // PasswordHash::verify() has to judge it.
        QCOMPARE(menu.value(QStringLiteral("clerk")).mid(0, 2), (QStringList{QStringLiteral("店員小王"), QStringLiteral("STAFF")}));
        QVERIFY(PasswordHash::verify(QString::fromUtf8(first), menu.value(QStringLiteral("clerk")).value(2)));
        // The last six cells are the flags R, A, Q, U, D and P in the order of the query. RAP sets
        // the first, second and last: Y,Y,N,N,N,Y.
        QCOMPARE(menu.value(QStringLiteral("right STAFF")).join(u','), QStringLiteral("STAFF,ZM,ZHQ701,Y,Y,N,N,N,Y"));

        // The sign-on finds the menu where the set-up recorded it, its password unscrambled.
        {
            // The lookup runs in this process, so old state is cleared first, and then it is given
            // the station's settings folder and settings file.
            resetProcessState();
            qputenv("XDG_CONFIG_HOME", (station + QStringLiteral("/config")).toUtf8());
            st().IniFile = station + QStringLiteral("/DAT/IDPARAM.INI");
            const QString recorded = RecordedMenuConnection(QStringLiteral("ZM"));
            QVERIFY(!recorded.isEmpty());
            DbConnection conn;
            conn.open(recorded);
            const QList<MenuUser> listed = ListMenuUsers(conn);
            QCOMPARE(listed.size(), 1);
            QCOMPARE(listed[0].id, QStringLiteral("clerk"));
            QCOMPARE(listed[0].name, QStringLiteral("店員小王"));
        }

        // A second user, the password on standard input.
        r = setup(station, args + QStringList{QStringLiteral("--user"), QStringLiteral("boss"), QStringLiteral("--group"), QStringLiteral("ADMIN"),
                                              QStringLiteral("--rights"), QStringLiteral("raqudp"), QStringLiteral("--user-password-file"), QStringLiteral("-")},
                  "Boss-pw\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        menu = users();
        QVERIFY(PasswordHash::verify(QStringLiteral("Boss-pw"), menu.value(QStringLiteral("boss")).value(2)));
        // Small letters, in an order other than that of the columns, set all six flags.
        QCOMPARE(menu.value(QStringLiteral("right ADMIN")).join(u','), QStringLiteral("ADMIN,ZM,ZHQ701,Y,Y,Y,Y,Y,Y"));

        // A new password: the old one no longer verifies; the same run again changes nothing.
        const QStringList change = args + clerk + QStringList{QStringLiteral("--user-password-file"), writeFile(tag + QStringLiteral("_2.pw"), second)};
        // Name, group and rights are repeated unchanged, so only the password is left to be
        // reported.
        r = setup(station, change);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("變更使用者 clerk 的密碼")), qPrintable(r.out));
        menu = users();
        QVERIFY(!PasswordHash::verify(QString::fromUtf8(first), menu.value(QStringLiteral("clerk")).value(2)));
        QVERIFY(PasswordHash::verify(QString::fromUtf8(second), menu.value(QStringLiteral("clerk")).value(2)));
        r = setup(station, change);
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("沒有變更")), qPrintable(r.out + r.err));
        // The map includes the hashes, and a new salt would give a new hash for the same password.
        // The command must therefore check the stored hash first and leave it when the password
        // already fits.
        QCOMPARE(users(), menu);

        // A new user without a group is refused before any change.
        r = setup(station, args + QStringList{QStringLiteral("--user"), QStringLiteral("temp"), QStringLiteral("--user-password-file"),
                                              writeFile(tag + QStringLiteral("_3.pw"), "x")});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--group")), qPrintable(r.err));
        // The password file was valid, yet no half-made user may be left behind.
        QCOMPARE(users(), menu);

        r = setup(station, args + QStringList{QStringLiteral("--remove-user"), QStringLiteral("boss")});
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("刪除使用者 boss")), qPrintable(r.out + r.err));
        QVERIFY(!users().contains(QStringLiteral("boss")));
        // Removing a user who is not there is no error, so an administrator can run the same
        // command twice.
        r = setup(station, args + QStringList{QStringLiteral("--remove-user"), QStringLiteral("boss")});
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("沒有變更")), qPrintable(r.out + r.err));

        // The passwords are nowhere in the station's files, its logs or the command's output.
        QDirIterator it(station, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // Searched as raw bytes, the Chinese password in UTF-8. The password files themselves
            // lie beside the station folder and so are not among the files read.
            for (const QByteArray &pw : {first, second, QByteArray("Boss-pw")})
                QVERIFY2(!bytes.contains(pw), qPrintable(f.fileName()));
        }
    }

    // Why an older store database is refused: the administrator must know what to upgrade.
    void olderStoreDatabaseIsNamed()
    {
        const QString station = m_dir.filePath(QStringLiteral("older_station"));
        const Run r = setup(station, {QStringLiteral("--station"), station, QStringLiteral("--sqlite"), m_olderStore});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("舊版")) && r.err.contains(QStringLiteral("MATIO (")) && r.err.contains(QStringLiteral("StoreID")), qPrintable(r.err));
        // This is SQLite's own wording. Its absence shows that the command looked for the column
        // itself instead of passing on the error of a failed query.
        QVERIFY2(!r.err.contains(QStringLiteral("no such column")), qPrintable(r.err));
        // The database is examined before the first folder of a new station is made.
        QVERIFY(!QFileInfo::exists(station));
    }

    // IDPARAM.INI is changed as the program reads it, and otherwise kept as it was: its
    // encoding, byte-order mark, line ends, comments and the other sections.
    void settingsFileKeepsItsForm_data()
    {
        QTest::addColumn<bool>("utf16");  // else the legacy code page
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // A setting already there is changed in its line. LogoFile is new and goes to the end of
        // its section's settings, before the empty line that separates the next section.
        QTest::newRow("UTF-16 with its mark")
            << true << QStringLiteral("; 門市設定\r\n[PARAM]\r\nCustName=舊店\r\n\r\n[ZHQ701]\r\nOrdering=N\r\n")
            << QStringLiteral("; 門市設定\r\n[PARAM]\r\nCustName=新店\r\nLogoFile=@LOGO\r\n\r\n[ZHQ701]\r\nOrdering=Y\r\n");
        // Section and key are found whatever their case, and a comment behind the section header
        // does not hide it. An existing line keeps its spelling and the blanks around the equals
        // sign, and the new lines end in LF like the rest.
        QTest::newRow("section header with a comment, LF")
            << false << QStringLiteral("[ZHQ701] ; switches\n[param]\ncustname = x\n")
            << QStringLiteral("[ZHQ701] ; switches\nOrdering=Y\n[param]\ncustname = 新店\nLogoFile=@LOGO\n");
    }
    void settingsFileKeepsItsForm()
    {
        QFETCH(bool, utf16);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const QString station = m_dir.filePath(QStringLiteral("form_%1").arg(QString::fromLatin1(QTest::currentDataTag())).replace(u' ', u'_'));
        // Made by hand, so that the command meets a settings file on a station that it has not set
        // up yet.
        QVERIFY(QDir().mkpath(station + QStringLiteral("/DAT")));
        const QString logo = writeFile(QStringLiteral("logo.bmp"), "BM");
        after.replace(QStringLiteral("@LOGO"), logo);
        // Encodes both the file put there and the file expected, so the comparison below is one of
        // bytes, with the mark and the line ends included.
        const auto encode = [utf16](const QString &text) {
            return utf16 ? QByteArray(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(text))
                         : CodePage::toLegacy(text);
        };
        const QString ini = station + QStringLiteral("/DAT/IDPARAM.INI");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(encode(before));
        f.close();

        const QStringList args{QStringLiteral("--station"), station, QStringLiteral("--store-name"), QStringLiteral("新店"),
                               QStringLiteral("--ordering"), QStringLiteral("Y"), QStringLiteral("--logo"), logo,
                               QStringLiteral("--sqlite"), QStringLiteral("store.db")};
        const Run r = setup(station, args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Opened anew by its name, so it reads the current file even if the command replaced the
        // old one.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), encode(after));
        f.close();

        resetProcessState();
        // The bytes are right; this shows that the program's own reader finds the values in them
        // too.
        InitGlobal(QStringLiteral("IDPARAM.INI"), station + QStringLiteral("/DAT"));
        QCOMPARE(st().CustName, QStringLiteral("新店"));
        QVERIFY(st().Ordering);
        const Run again = setup(station, args);
        QVERIFY2(again.out.contains(QStringLiteral("沒有變更")), qPrintable(again.out));
    }

    // The exchange's server, account and trust files land in "ZMSendZHQ"/"FTP" as the exchange
    // reads them; the password is never printed, and a second run changes nothing.
    void hqExchangeSettingsWritten_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("trustOption");
        QTest::addColumn<QString>("trustKey");
        QTest::addColumn<bool>("passwordOnStdin");
        QTest::newRow("ftps") << "ftps://hq.store.lan:2121" << "--hq-ca-file" << "FtpCAFile" << false;
        // The address in brackets has colons of its own, so the port must be taken from after the
        // bracket.
        QTest::newRow("sftp, password on standard input") << "sftp://[::1]:2222" << "--hq-known-hosts" << "FtpKnownHosts" << true;
    }
    void hqExchangeSettingsWritten()
    {
        QFETCH(QString, url);
        QFETCH(QString, trustOption);
        QFETCH(QString, trustKey);
        QFETCH(bool, passwordOnStdin);
        const QString station = m_dir.filePath(QStringLiteral("hq_") + QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0));
        // Colon, at sign and slash have a meaning in a URL and the blank in many formats, so the
        // password would be damaged if it were ever pasted into one unescaped.
        const QByteArray password = "Hq:pw@1/x 9";
        const QString trust = writeFile(QStringLiteral("trust.pem"), "trusted\n");
        const QString pwFile = writeFile(QStringLiteral("hq.pw"), password + "\n");
        const QStringList args{QStringLiteral("--station"), station, QStringLiteral("--sqlite"), QStringLiteral("ZM35STORE.db"),
                               QStringLiteral("--hq-url"), url, QStringLiteral("--hq-user"), QStringLiteral("zhq"),
                               QStringLiteral("--hq-password-file"), passwordOnStdin ? QStringLiteral("-") : pwFile, trustOption, trust};
        // Both rows send the password on standard input, but only the row whose option is "-" asks
        // for it there; the other one reads the file.
        const Run first = setup(station, args, password + "\n");
        QVERIFY2(first.code == 0, qPrintable(first.err));
        QVERIFY(!first.out.contains(QString::fromUtf8(password)));

        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (station + QStringLiteral("/config")).toUtf8());
        // The settings are read in this process, so its settings folder is changed for a while.
        // The guard puts the old one back even when a failed check leaves the test early.
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", before); });
        const auto hq = [](const QString &key) { return SettingsStore::get(QStringLiteral("ZMSendZHQ"), QStringLiteral("FTP"), key); };
        // The URL is kept whole, with scheme and port, under the key for the host.
        QCOMPARE(hq(QStringLiteral("FtpHostIP")), url);
        QCOMPARE(hq(QStringLiteral("FtpUserName")), QStringLiteral("zhq"));
        QCOMPARE(hq(QStringLiteral("FtpPassword")), QString::fromUtf8(password));
        QCOMPARE(hq(trustKey), trust);

        const Run second = setup(station, args, password + "\n");
        QVERIFY2(second.code == 0, qPrintable(second.err));
        // To find nothing to change, the command must compare the given password with the stored
        // one as well.
        QVERIFY2(second.out.contains(QStringLiteral("沒有變更")), qPrintable(second.out));
    }

    // Terminal columns: the wide characters of Chinese text take two.
    static int columns(const QString &text)
    {
        int n = 0;
        // Goes by whole code points, because a character above U+FFFF takes two QChars and would
        // be counted twice. The listed ranges count 2 and everything else 1, so "選項:" is 2 + 2 + 1
        // = 5 columns wide.
        for (const char32_t c : text.toUcs4())
            n += (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
                    || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
                    || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD)
                ? 2
                : 1;
        return n;
    }

    // Every option, in Traditional Chinese, the command named as installed, the descriptions
    // lined up in one column on a terminal and no line wider than 80 columns.
    void helpNamesEveryOption()
    {
        // The help needs no station and no database, and it ends with success.
        const Run r = setup(m_dir.path(), {QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        for (const char *option : {"--station", "--store-name", "--company-name", "--date-pattern", "--logo", "--ordering",
                                   "--hq-exchange", "--store-id", "--sqlite", "--postgresql", "--password-file", "--program",
                                   "--apid", "--owner", "--materials", "--materials-replace", "--user", "--user-name", "--group", "--rights",
                                   "--user-password-file", "--remove-user", "--hq-url", "--hq-user", "--hq-password-file",
                                   "--hq-ca-file", "--hq-known-hosts"})
            QVERIFY2(r.out.contains(QString::fromLatin1(option)), option);
        QVERIFY2(r.out.startsWith(QStringLiteral("用法: zhq701-setup-station [選項]\n")), qPrintable(r.out));
        // The first four are words of the English help that Qt's command-line parser prints by
        // default. "/app/" would come from the path the command was started by, in place of its
        // installed name.
        for (const char *english : {"Usage", "Options:", "Displays", "Arguments", "/app/"})
            QVERIFY2(!r.out.contains(QString::fromLatin1(english)), english);
        const QStringList lines = r.out.split(u'\n');
        // The line after the heading. Without the heading indexOf() gives -1 and first becomes 0,
        // which the next check catches.
        const qsizetype first = lines.indexOf(QStringLiteral("選項:")) + 1;
        QVERIFY(first > 0);
        QVERIFY2(lines[first].startsWith(QStringLiteral("  -h, --help ")) && lines[first].endsWith(QStringLiteral("顯示這份說明。")), qPrintable(lines[first]));
        // Where the descriptions begin, taken from the first option line; -1 means not known yet.
        int column = -1;
        // The captured part is all that stands before the description: an option with its names
        // and a gap of at least two blanks, or, on a continued line, the indentation alone. An
        // option with no such gap matches only by its indentation and so fails the comparison of
        // columns below.
        static const QRegularExpression gap(QStringLiteral("^(  -\\S.*?\\s{2,}|\\s+)\\S"));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The width holds for every line, the usage text included; the alignment is checked
            // only from the first option on.
            QVERIFY2(columns(lines[i]) <= 80, qPrintable(lines[i]));
            if (i < first || lines[i].isEmpty())
                continue;
            const QRegularExpressionMatch m = gap.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            if (column < 0)
                column = columns(m.captured(1));
            // Measured in terminal columns, not characters, so a Chinese placeholder in an
            // option's name counts with its real width.
            QVERIFY2(columns(m.captured(1)) == column, qPrintable(lines[i]));
        }
        // Fails when there was no line to measure, which would let the loop pass without having
        // checked any alignment.
        QVERIFY(column > 0);
    }
};

QTEST_MAIN(TestSetupStation)
#include "tst_setupstation.moc"
