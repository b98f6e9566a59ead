/*
 * Checks what IDMSG and LocalMsg answer for a message id with up to three texts, and how InitMsgDB
 * copes with catalogue files that are present, missing, foreign or damaged. A case puts a
 * catalogue into its own program folder, or hands rows to LoadMsgTable, and then looks texts up.
 * What the user would see is taken from the boxes a ScriptedUi records, and what is logged from
 * the error file. Paths and the open catalogue are process-wide state, so init resets them before
 * each case, and a catalogue must be opened or loaded before a lookup can find a text.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <cstdlib>
#include <optional>

#include "database/msgcatalog.h"
#include "platform/mdbreader.h"
#include "platform/processinfo.h"
#include "platform/recordset.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"

using Texts = QList<std::optional<QString>>;
// Test columns are stored by metatype, which is how addColumn and QFETCH carry this list. An
// element without a value means the text was not given, which the lookups treat differently from
// an empty string.
Q_DECLARE_METATYPE(Texts)

namespace {

struct Row
{
    QString id;
    // An invalid variant stands for a NULL MsgText, so that it stays distinct from an empty
    // string.
    QVariant text;
};

// The catalogue rows every lookup case runs against, in table order.
const QList<Row> kRows = {
    {QStringLiteral("ProgStopRun"), QStringLiteral("程式停止執行")},
    {QStringLiteral("Twice"), QStringLiteral("第%%1筆, 共%%1筆, 第%%2頁")},
    {QStringLiteral("Three"), QStringLiteral("%%1-%%2-%%3")},
    {QStringLiteral("Nested"), QStringLiteral("[%%1]")},
    {QStringLiteral("NullText"), QVariant()},
    {QStringLiteral("Dup"), QStringLiteral("first")},
    {QStringLiteral("Dup"), QStringLiteral("second")},
    {QStringLiteral("ExactlyThirtyCharactersLong_ID"), QStringLiteral("thirty")},
};

// Writes kRows to an SQLite file at path, in list order, because the case with equal ids depends
// on which row comes first. Without the table the file is still a valid database, holding just an
// unrelated table. The function returns void because a failing QVERIFY leaves by a plain return.
void makeSqliteCatalogue(const QString &path, bool withTable = true)
{
    // A name made from the path keeps this connection apart from the default one and from any
    // other catalogue being written.
    const QString name = QStringLiteral("mk_") + path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        if (withTable) {
            // A catalogue file made for this platform declares Jet's case-blind comparison.
            QVERIFY(q.exec("CREATE TABLE Msg (MsgID TEXT COLLATE NOCASE, MsgText TEXT)"));
            // One transaction for all rows spares SQLite a separate commit to disk for each
            // insert.
            QVERIFY(db.transaction());
            for (const Row &r : kRows) {
                QVERIFY(q.prepare("INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)"));
                q.addBindValue(r.id);
                // A null of type QString is bound as SQL NULL, which the NullText case needs; its
                // lookup must give empty text.
                q.addBindValue(r.text.isNull() ? QVariant(QMetaType::fromType<QString>()) : r.text);
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            QVERIFY(db.commit());
        } else {
            QVERIFY(q.exec("CREATE TABLE Other (X TEXT)"));
        }
    }
    // The block above has ended, so db and q are gone. Qt requires that no handle or query still
    // uses a connection when it is removed.
    QSqlDatabase::removeDatabase(name);
}

// The same rows in memory, as LoadMsgTable takes them. The additional Remark column checks that a
// catalogue may carry fields the lookups do not use.
Recordset accessStyleRows()
{
    Recordset rs({QStringLiteral("MsgID"), QStringLiteral("MsgText"), QStringLiteral("Remark")}, {});
    for (const Row &r : kRows)
        rs.appendRow({r.id, r.text, QString()});
    return rs;
}

} // namespace

class TstMsgCatalog : public QObject
{
    Q_OBJECT

    StationFixture m_fixture;
    // Folder of the running case. InitMsgDB looks here for IDMSG.MDB unless the INI file names
    // another catalogue.
    QString m_prog;

    // Gives the raw bytes of the error file. A file that cannot be opened reads as empty, so a
    // case expecting no records passes whether the file is absent or blank.
    QByteArray errLog() const
    {
        QFile f(st().ErrFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Truncation lets a later call replace the whole text, as iniNamesAnotherFile does. The file
    // closes when f goes out of scope, so the text is on disk before InitMsgDB reads it.
    void writeIni(const QByteArray &text)
    {
        QFile f(st().IniFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
    }

    void init()
    {
        resetProcessState();
        // A fresh program folder per case, so files of one case never leak into the next.
        static int n = 0;
        // Qt Test runs init before each data row too, so the 26 rows of lookups use 26 different
        // folders.
        m_prog = m_fixture.filePath(QStringLiteral("prog%1").arg(++n));
        QVERIFY(QDir().mkpath(m_prog));
        // Must be set before InitMsgDB, which builds the catalogue path from the program folder;
        // the error texts compared below contain that path.
        ProcessInfo::setProgramFolderForTest(m_prog);
        st().IniFile = m_prog + "/IDPARAM.INI";
        st().ErrFile = m_prog + "/ZHQ701.ERR";
        st().LogFile = m_prog + "/ZHQ701.LOG";
    }

    // Runs the same thirteen cases for each backend, so rows read from SQLite and rows handed over
    // in memory have to answer alike. Texts may hold fewer than three elements; lookups fills the
    // rest with absent ones.
    void lookups_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("id");
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<QString>("expected");

        const std::optional<QString> none;
        for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("access")}) {
            // Adds the backend column and hands back the row so that each line below starts at the
            // id. It returns a pointer because a lambda without a declared return type would drop
            // the reference and try to copy the row.
            auto row = [&](const char *name) { return &(QTest::newRow(qPrintable(backend + ": " + name)) << backend); };
            *row("missing id gives the id") << "ErrorNoUserRec" << Texts{} << "ErrorNoUserRec";
            *row("plain text") << "ProgStopRun" << Texts{} << "程式停止執行";
            *row("id matched without regard to case") << "PROGSTOPRUN" << Texts{} << "程式停止執行";
            *row("%%1 twice replaced, %%2 kept") << "Twice" << Texts{"3"} << "第3筆, 共3筆, 第%%2頁";
            *row("no texts: placeholders kept") << "Twice" << Texts{} << "第%%1筆, 共%%1筆, 第%%2頁";
            *row("second without first ignored") << "Twice" << Texts{none, "9"} << "第%%1筆, 共%%1筆, 第%%2頁";
            *row("all three") << "Three" << Texts{"a", "b", "c"} << "a-b-c";
            *row("third without second ignored") << "Three" << Texts{"a", none, "c"} << "a-%%2-%%3";
            *row("empty first text is given") << "Three" << Texts{"", "b"} << "-b-%%3";
            *row("second replaces inside the first's text") << "Nested" << Texts{"%%2", "x"} << "[x]";
            *row("null text is empty") << "NullText" << Texts{"a"} << "";
            *row("first of equal ids") << "Dup" << Texts{} << "first";
            *row("thirty characters allowed") << "ExactlyThirtyCharactersLong_ID" << Texts{} << "thirty";
        }
    }
    void lookups()
    {
        QFETCH(QString, backend);
        QFETCH(QString, id);
        QFETCH(Texts, texts);
        QFETCH(QString, expected);
        ScriptedUi ui;
        if (backend == "sqlite") {
            makeSqliteCatalogue(m_prog + "/IDMSG.MDB");
            QVERIFY(InitMsgDB());
        } else {
            LoadMsgTable(accessStyleRows());
        }
        // Pads with absent texts, so {"3"} becomes "3" and two empty optionals, and the three
        // indexes below are in range.
        texts.resize(3);
        QCOMPARE(IDMSG(id, texts[0], texts[1], texts[2]), expected);
        QCOMPARE(LocalMsg(id, texts[0], texts[1], texts[2]), expected);
        QCOMPARE(ui.boxes.size(), 0);
        // An id that is not in an open catalogue is no error either: it comes back as its own
        // text, with no box and no record.
        QVERIFY(errLog().isEmpty());
    }

    void missingCatalogue_data()
    {
        QTest::addColumn<bool>("folderOfThatName");
        QTest::newRow("no file") << false;
        QTest::newRow("a folder is no file") << true;
    }
    // A path with no ordinary file behind it gets an Information box with the path in it, whereas
    // a file that exists but cannot be used gets an Exclamation box, as unopenableCatalogue
    // checks.
    void missingCatalogue()
    {
        QFETCH(bool, folderOfThatName);
        if (folderOfThatName)
            QVERIFY(QDir().mkpath(m_prog + "/IDMSG.MDB"));
        ScriptedUi ui;
        QVERIFY(!InitMsgDB());
        const QString expected = "Error Open MSGDB:" + m_prog + "/IDMSG.MDB";
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].text, expected);
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Information);
        QCOMPARE(ui.boxes[0].buttons, MsgButtons::Ok);
        QCOMPARE(st().MsgBuf, expected);

        // Every later lookup is empty text, silently, one error record each.
        QCOMPARE(LocalMsg("ProgStopRun"), QString());
        QCOMPARE(IDMSG("Connect_IDMENU_Fail"), QString());
        QCOMPARE(LocalMsg("ErrorNoUserRec", QString("x")), QString());
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.beeps, 0);
        const QByteArray log = errLog();
        // Two LocalMsg calls and one IDMSG call were made above, each logging under its own name.
        QCOMPARE(log.count("(LocalMsg)"), 2);
        QCOMPARE(log.count("(IDMSG)"), 1);
        QVERIFY(log.contains("3704"));
    }

    // The INI value is a plain file name, resolved against the program folder.
    void iniNamesAnotherFile()
    {
        writeIni("[PARAM]\r\nIDMSG=STOREMSG.DB\r\n");
        makeSqliteCatalogue(m_prog + "/STOREMSG.DB");
        ScriptedUi ui;
        QVERIFY(InitMsgDB());
        QCOMPARE(LocalMsg("ProgStopRun"), QStringLiteral("程式停止執行"));
        QCOMPARE(ui.boxes.size(), 0);

        // The default name is not looked at once the key names a file.
        CloseMsgDB();
        // A usable catalogue under the default name makes the next open succeed if InitMsgDB ever
        // fell back to it.
        makeSqliteCatalogue(m_prog + "/IDMSG.MDB");
        // InitMsgDB must read the key again on this second open, otherwise it would find
        // STOREMSG.DB.
        writeIni("[PARAM]\r\nIDMSG=GONE.DB\r\n");
        QVERIFY(!InitMsgDB());
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].text, "Error Open MSGDB:" + m_prog + "/GONE.DB");
    }

    void unopenableCatalogue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Access file without table Msg") << "access";
        QTest::newRow("SQLite file without table Msg") << "sqlite";
        QTest::newRow("neither Access nor SQLite") << "garbage";
        QTest::newRow("empty file") << "empty";
    }
    // In each row a file exists but yields no table Msg, so the open must fail with one box and
    // one or more records naming InitMsgDB, and leave later lookups empty.
    void unopenableCatalogue()
    {
        QFETCH(QString, kind);
        const QString path = m_prog + "/IDMSG.MDB";
        if (kind == "access") {
            QVERIFY(QFile::copy(ZHQ_FIXTURES_DIR "/access/Monitor.mdb", path));
        } else if (kind == "sqlite") {
            makeSqliteCatalogue(path, false);
        } else {
            // For the empty kind, opening for writing is enough to create a file of zero bytes.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == "garbage")
                f.write(QByteArray(4096, 'x'));
        }
        ScriptedUi ui;
        QVERIFY(!InitMsgDB());
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Exclamation);
        QVERIFY2(ui.boxes[0].text.contains("(InitMsgDB)"), qPrintable(ui.boxes[0].text));
        QVERIFY(errLog().contains("(InitMsgDB)"));
        // The leading blank keeps the number from matching the end of a longer one.
        if (kind == "access")
            QVERIFY(ui.boxes[0].text.contains(" 3078"));
        // An empty file is an empty SQLite database, as for the store connection.
        if (kind == "empty")
            QVERIFY2(ui.boxes[0].text.contains("no such table"), qPrintable(ui.boxes[0].text));

        // Lookups behave as with no catalogue.
        QCOMPARE(IDMSG("ProgStopRun"), QString());
        QCOMPARE(errLog().count("(IDMSG)"), 1);
        // The catalogue file is only read.
        QVERIFY(QFile::exists(path));
    }

    // A damaged catalogue file must not keep the station from starting: the open returns and
    // reports, as for any catalogue that cannot be opened.
    void damagedAccessCatalogue_data()
    {
        QTest::addColumn<qint64>("keep");    // bytes of the Access fixture kept
        QTest::addColumn<qint64>("zeroAt");  // 22 bytes zeroed from there; -1 for none
        QTest::addColumn<QString>("number");
        // 110592 bytes are 27 blocks of 4096, the last starting at 106496, so both the cut at
        // 110000 and the zeroed bytes from 109056 fall inside that block.
        QTest::newRow("cut inside the last page") << qint64(110000) << qint64(-1) << " 3049";
        QTest::newRow("22 bytes zeroed in the last page") << qint64(110592) << qint64(109056) << " 3049";
        QTest::newRow("cut inside the catalogue") << qint64(20000) << qint64(-1) << " 3343";
        QTest::newRow("22 bytes zeroed in the catalogue") << qint64(110592) << qint64(8192) << " 3343";
    }
    // Builds a damaged copy in the program folder and expects the number that belongs to the place
    // of the damage. The fixture itself is opened for reading, so other cases still find it whole.
    void damagedAccessCatalogue()
    {
        QFETCH(qint64, keep);
        QFETCH(qint64, zeroAt);
        QFETCH(QString, number);
        QFile in(ZHQ_FIXTURES_DIR "/access/Monitor.mdb");
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.read(keep);
        // Replacing 22 bytes by 22 keeps the length, so these rows test damaged content and not a
        // short file.
        if (zeroAt >= 0)
            bytes.replace(zeroAt, 22, QByteArray(22, '\0'));
        QFile out(m_prog + "/IDMSG.MDB");
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(bytes), bytes.size());
        // Unlike the files written in inner blocks, out lives until the end of the function, so it
        // has to be closed here to flush its bytes before InitMsgDB reads them.
        out.close();

        ScriptedUi ui;
        QVERIFY(!InitMsgDB());
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY2(ui.boxes[0].text.contains("(InitMsgDB)") && ui.boxes[0].text.contains(number),
                 qPrintable(ui.boxes[0].text));
        QVERIFY(errLog().contains("(InitMsgDB)"));
        QCOMPARE(IDMSG("ProgStopRun"), QString());
    }

    // An id of 31 characters gives empty text and one record per call, unlike an unknown id of
    // permitted length, which is returned unchanged.
    void idOverThirtyCharacters()
    {
        LoadMsgTable(accessStyleRows());
        ScriptedUi ui;
        const QString longId = QString(31, u'A');
        QCOMPARE(IDMSG(longId), QString());
        QCOMPARE(LocalMsg(longId), QString());
        QCOMPARE(ui.boxes.size(), 0);
        QCOMPARE(errLog().count("(IDMSG)"), 1);
        QCOMPARE(errLog().count("(LocalMsg)"), 1);
    }

    // The program ends by exit() with the catalogue open; the exit must stay clean although
    // Qt SQL's own state goes down with the process too. Run in a child copy of this test.
    void exitWithCatalogueOpen()
    {
        // The same slot plays parent and child. The variable tells them apart; without it each
        // child would start another one.
        if (qEnvironmentVariableIsSet("ZHQ_CATALOGUE_EXIT_CHILD")) {
            makeSqliteCatalogue(m_prog + "/IDMSG.MDB");
            ScriptedUi ui;
            // The parent sees just the exit code, so each outcome has its own: 3 for a failed
            // open, 4 for a wrong text, 0 for success.
            if (!InitMsgDB())
                std::exit(3);
            // std::exit runs the static destructors but does not unwind the stack, so nothing
            // closes the catalogue beforehand.
            std::exit(IDMSG("ProgStopRun") == QStringLiteral("程式停止執行") ? 0 : 4);
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZHQ_CATALOGUE_EXIT_CHILD", "1");
        child.setProcessEnvironment(env);
        // Naming the slot makes the child run this case alone.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("exitWithCatalogueOpen")});
        QVERIFY(child.waitForFinished(60000));
        // A crash during the exit shows up here as CrashExit, even if the lookup had succeeded.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // The Access path feeds the lookups with what MdbReader reads; a table that is not a
    // catalogue is refused rather than served as one.
    void accessRowsFromRealFile()
    {
        MdbReader reader;
        reader.open(ZHQ_FIXTURES_DIR "/access/Monitor.mdb");
        const Recordset rows = reader.readTable("Monitor_Authenticate");
        // The table has its own column names, without the two a catalogue needs.
        QVERIFY_THROWS_EXCEPTION(std::exception, LoadMsgTable(rows));

        // The same rows relabelled as a catalogue serve lookups by their text columns.
        QStringList fields = rows.fields();
        // Just the names change; the row values stay as MdbReader delivered them. Both columns
        // must exist, since indexOf gives -1 for an unknown name.
        fields[fields.indexOf("LinePassword")] = "MsgID";
        fields[fields.indexOf("EMail_Address")] = "MsgText";
        LoadMsgTable(Recordset(fields, rows.rows()));
        QCOMPARE(IDMSG("12345678"), QStringLiteral("nobody@sunnyline.co.za"));
        QCOMPARE(IDMSG("87654321"), QStringLiteral("87654321"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TstMsgCatalog)
#include "tst_msgcatalog.moc"
