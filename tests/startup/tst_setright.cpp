/*
 * Checks how SetRight decides whether a user may run the program and which buttons the main window
 * keeps. A test builds a small SQLite menu database, puts the connection text, group and user in
 * the settings store as the hand-over, then calls SetRight and looks at its result, the reason,
 * the message boxes, the station state and the buttons. The database has to be made before its
 * connection text is taken, and the hand-over repeated before each call that needs it, because
 * SetRight blanks the values.
 */
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>
#include <QtTest>

#include "database/basadodb.h"
#include "database/msgcatalog.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "platform/settingsstore.h"
#include "startup/setright.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"

namespace {

// Test columns hold plain strings, so this marker lets a row ask for a database NULL as distinct
// from an empty flag.
const QString kNull = QStringLiteral("<null>");

// The marker becomes a null variant of string type, which binds as NULL; other text, the empty
// string included, is bound as it stands.
QVariant nullable(const QString &v)
{
    return v == kNull ? QVariant(QMetaType::fromType<QString>()) : QVariant(v);
}

// A small stand-in for the main window: only the buttons the rights govern matter.
struct Window
{
    // Declared before the buttons because members are initialised in order and both take it as
    // parent. It also deletes them when it goes.
    QWidget w;
    QPushButton *add = new QPushButton(QStringLiteral("確認寫入"), &w);
    QPushButton *print = new QPushButton(QStringLiteral("&P 列印"), &w);
    Window()
    {
        add->setObjectName(QStringLiteral("cmdAddNew"));
        print->setObjectName(QStringLiteral("cmdPrint"));
    }
    // The window is not shown in these tests, so isVisible() would be false for both buttons.
    // isVisibleTo() tells whether the button would appear if the window did, which turns false
    // once the button itself is hidden.
    bool addShown() const { return add->isVisibleTo(const_cast<QWidget *>(&w)); }
    bool printShown() const { return print->isVisibleTo(const_cast<QWidget *>(&w)); }
};

} // namespace

class TstSetRight : public QObject
{
    Q_OBJECT

    StationFixture m_fixture;
    // Path of the latest menu database. menuConn() builds on it, so makeMenuDb() has to run first.
    QString m_menuDb;
    // Runs on from test to test, as they share one object: the files become menu1.db, menu2.db and
    // so on, and CREATE TABLE does not meet an earlier case's tables.
    int m_case = 0;

    QString menuConn() const { return QStringLiteral("Provider=SQLite;Data Source=") + m_menuDb; }

    // One user and one rights row, as the menu program keeps them.
    void makeMenuDb(const QString &userId, const QVariantList &right, bool withTables = true)
    {
        m_menuDb = m_fixture.filePath(QStringLiteral("menu%1.db").arg(++m_case));
        const QString name = QStringLiteral("mk") + m_menuDb;
        {
            // The inner block ends the life of the query and the connection handle before
            // removeDatabase(), which must not be called while either is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_menuDb);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Without tables the file still opens as a database, so a failure comes from the
            // lookups and not from connecting.
            if (withTables) {
                QVERIFY(q.exec("CREATE TABLE ID_User (UserID TEXT, UserName TEXT)"));
                QVERIFY(q.exec("CREATE TABLE ID_Right (GrpID TEXT, APID TEXT, ProgID TEXT, RFlag TEXT, AFlag TEXT, "
                               "QFlag TEXT, UFlag TEXT, DFlag TEXT, PFlag TEXT)"));
                QVERIFY(q.prepare("INSERT INTO ID_User VALUES (?, '王小明')"));
                q.addBindValue(userId);
                QVERIFY(q.exec());
                // The rights list must hold nine values in the column order of ID_Right, from
                // GrpID to PFlag.
                QVERIFY(q.prepare("INSERT INTO ID_Right VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
                for (const QVariant &v : right)
                    q.addBindValue(v);
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    void handOver(const QString &conn, const QString &grp, const QString &user)
    {
        SettingsStore::save("SYS", "ID", "IDMENUCNTSTR", conn);
        SettingsStore::save("SYS", "ID", "GrpID", grp);
        SettingsStore::save("SYS", "ID", "UserID", user);
    }

    // The sign-on is good for one start: whether SetRight allows, refuses or fails, all three
    // values must be gone afterwards. The key is the failure message, so the one left behind is
    // named.
    void verifyHandOverBlank()
    {
        for (const char *key : {"IDMENUCNTSTR", "GrpID", "UserID"})
            QVERIFY2(SettingsStore::get("SYS", "ID", key).isEmpty(), key);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        // A skip here skips every test of the class.
        if (ChkDevIDE())
            QSKIP("development build: the rights check is bypassed");
    }

    void init()
    {
        // Comes first because it would undo the settings below. The empty retry wait then lets a
        // failing connection run through its retries without pausing.
        resetProcessState();
        SetConnectRetryWaitForTest([](int) {});
        st().APID = QStringLiteral("ZM");
        st().ErrFile = m_fixture.filePath("ZHQ701.ERR");
        st().LogFile = m_fixture.filePath("ZHQ701.LOG");
        // A catalogue with one of the reasons; the others come back as their ids.
        LoadMsgTable(Recordset({QStringLiteral("MsgID"), QStringLiteral("MsgText")},
                               {{QStringLiteral("ErrorNoRunRight"), QStringLiteral("無執行權限")},
                                {QStringLiteral("Connect_IDMENU_Fail"), QStringLiteral("無法連接主選單資料庫")}}));
    }

    void rights_data()
    {
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("user");       // handed over and stored
        QTest::addColumn<QString>("storedUser");
        QTest::addColumn<QString>("storedApid");
        QTest::addColumn<QString>("storedProg");
        QTest::addColumn<QString>("rFlag");
        QTest::addColumn<QString>("aFlag");
        QTest::addColumn<QString>("pFlag");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("reason");
        // A refused start leaves the buttons alone, so the refused rows expect both to be shown
        // whatever their flags.
        QTest::addColumn<bool>("addShown");
        QTest::addColumn<bool>("printShown");

        QTest::newRow("add and print granted, others not") << "ZHQ701" << "u01" << "u01" << "ZM" << "ZHQ701"
                                                             << "Y" << "Y" << "Y" << true << "" << true << true;
        QTest::newRow("lower-case program id matches") << "zhq701" << "u01" << "u01" << "ZM" << "ZHQ701"
                                                        << "Y" << "Y" << "Y" << true << "" << true << true;
        // The program id is upper-cased before the lookup but the stored one is compared as it is:
        // zhq701 becomes ZHQ701, which finds ZHQ701 in the row above and misses zhq701 here.
        QTest::newRow("lower-case stored ProgID never matches") << "zhq701" << "u01" << "u01" << "ZM" << "zhq701"
                                                                << "Y" << "Y" << "Y" << false << "ErrorNoRightRec"
                                                                << true << true;
        QTest::newRow("other application's row") << "ZHQ701" << "u01" << "u01" << "ZK" << "ZHQ701"
                                                  << "Y" << "Y" << "Y" << false << "ErrorNoRightRec" << true << true;
        // A user id pasted unescaped into the SQL text would end the string at the quote and break
        // the lookup.
        QTest::newRow("quote in user id") << "ZHQ701" << "o'neil" << "o'neil" << "ZM" << "ZHQ701"
                                           << "Y" << "Y" << "Y" << true << "" << true << true;
        QTest::newRow("user not found") << "ZHQ701" << "u02" << "u01" << "ZM" << "ZHQ701"
                                         << "Y" << "Y" << "Y" << false << "ErrorNoUserRec" << true << true;
        // RFlag refuses on a capital N alone: empty, NULL and n in these three rows all let the
        // program run.
        QTest::newRow("RFlag empty allows") << "ZHQ701" << "u01" << "u01" << "ZM" << "ZHQ701"
                                             << "" << "Y" << "Y" << true << "" << true << true;
        QTest::newRow("RFlag null allows") << "ZHQ701" << "u01" << "u01" << "ZM" << "ZHQ701"
                                            << kNull << "Y" << "Y" << true << "" << true << true;
        QTest::newRow("RFlag lower-case n allows") << "ZHQ701" << "u01" << "u01" << "ZM" << "ZHQ701"
                                                    << "n" << "Y" << "Y" << true << "" << true << true;
        QTest::newRow("RFlag N refuses") << "ZHQ701" << "u01" << "u01" << "ZM" << "ZHQ701"
                                          << "N" << "Y" << "Y" << false << "無執行權限" << true << true;
        // AFlag and PFlag work the other way round from RFlag: a button stays for a capital Y,
        // while y, N, NULL and empty hide it. The start itself is still allowed.
        QTest::newRow("AFlag y hides the save button") << "ZHQ701" << "u01" << "u01" << "ZM" << "ZHQ701"
                                                        << "Y" << "y" << "Y" << true << "" << false << true;
        QTest::newRow("PFlag null hides the print button") << "ZHQ701" << "u01" << "u01" << "ZM" << "ZHQ701"
                                                            << "Y" << "Y" << kNull << true << "" << true << false;
        QTest::newRow("no add, no print") << "ZHQ701" << "u01" << "u01" << "ZM" << "ZHQ701"
                                           << "Y" << "N" << "" << true << "" << false << false;
    }
    void rights()
    {
        QFETCH(QString, progId);
        QFETCH(QString, user);
        QFETCH(QString, storedUser);
        QFETCH(QString, storedApid);
        QFETCH(QString, storedProg);
        QFETCH(QString, rFlag);
        QFETCH(QString, aFlag);
        QFETCH(QString, pFlag);
        QFETCH(bool, allowed);
        QFETCH(QString, reason);
        QFETCH(bool, addShown);
        QFETCH(bool, printShown);

        makeMenuDb(storedUser, {"G1", storedApid, storedProg, nullable(rFlag), nullable(aFlag), "N", "N", "N",
                                nullable(pFlag)});
        handOver(menuConn(), "G1", user);
        ScriptedUi ui;
        Window win;
        // Old text in the reason must not survive: an allowed start has to leave it empty.
        QString why = QStringLiteral("stale");
        QCOMPARE(SetRight(progId, why, &win.w), allowed);
        QCOMPARE(why, reason);
        QCOMPARE(win.addShown(), addShown);
        QCOMPARE(win.printShown(), printShown);
        QCOMPARE(ui.boxes.size(), 0);
        // User and group are taken over even when the start is refused.
        QCOMPARE(st().UserID, user);
        QCOMPARE(st().GrpID, QStringLiteral("G1"));
        verifyHandOverBlank();
    }

    void noWindowAndMissingControls()
    {
        // Both button flags are N, so there is something to hide but no button to hide it on.
        makeMenuDb("u01", {"G1", "ZM", "ZHQ701", "Y", "N", "N", "N", "N", "N"});
        handOver(menuConn(), "G1", "u01");
        ScriptedUi ui;
        QString why;
        QVERIFY(SetRight("ZHQ701", why));

        // A window without the governed buttons is passed over.
        handOver(menuConn(), "G1", "u01");
        QWidget bare;
        QVERIFY(SetRight("ZHQ701", why, &bare));
        QCOMPARE(ui.boxes.size(), 0);
    }

    void menuDatabaseNotOpened_data()
    {
        QTest::addColumn<QString>("connText");
        QTest::addColumn<QString>("shown");
        // The folder does not exist, so SQLite cannot create the file and the open fails.
        const QString missing = m_fixture.filePath("nowhere/menu.db");
        QTest::newRow("no hand-over values") << QString() << QString();
        QTest::newRow("password masked") << "Provider=SQLite;Data Source=" + missing + ";User ID=sa;Password=s3cret"
                                         << "Provider=SQLite;Data Source=" + missing + ";User ID=sa;Password=****";
    }
    void menuDatabaseNotOpened()
    {
        QFETCH(QString, connText);
        QFETCH(QString, shown);
        handOver(connText, "G1", "u01");
        ScriptedUi ui;
        Window win;
        QString why;
        QVERIFY(!SetRight("ZHQ701", why, &win.w));
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Critical);
        QCOMPARE(ui.boxes[0].buttons, MsgButtons::Ok);
        QCOMPARE(ui.boxes[0].text, QStringLiteral("無法連接主選單資料庫\r\n") + shown);
        QVERIFY(!ui.boxes[0].text.contains("s3cret"));
        QCOMPARE(st().MsgBuf, ui.boxes[0].text);
        // The box has already told the user, so the false result comes with an empty reason; a
        // refusal by rights does the reverse, giving a reason and no box.
        QVERIFY(why.isEmpty());
        QVERIFY(win.addShown() && win.printShown());
        verifyHandOverBlank();
    }

    // Start-up passes MsgBuf itself as the reason: the box text is what it then holds.
    void secondStartWithoutNewSignOn()
    {
        makeMenuDb("u01", {"G1", "ZM", "ZHQ701", "Y", "Y", "Y", "Y", "Y", "Y"});
        handOver(menuConn() + ";Password=pw1", "G1", "u01");
        ScriptedUi ui;
        QVERIFY(SetRight("ZHQ701", st().MsgBuf));
        verifyHandOverBlank();

        // The first call blanked the hand-over, so this one has no connection text and the message
        // ends after the line break. Since the reason and MsgBuf are the same string here,
        // clearing the reason after MsgBuf is filled would wipe the box text.
        QVERIFY(!SetRight("ZHQ701", st().MsgBuf));
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].text, QStringLiteral("無法連接主選單資料庫\r\n"));
        QCOMPARE(st().MsgBuf, ui.boxes[0].text);
        // The blank hand-over replaces the u01 left by the first start.
        QCOMPARE(st().UserID, QString());
    }

    void unexpectedFailureReported()
    {
        // The database opens but has no ID_User or ID_Right, so the lookup fails after connecting.
        // That is reported with an exclamation box naming SetRight, not the critical box of a
        // failed connection.
        makeMenuDb("u01", {}, false);
        handOver(menuConn(), "G1", "u01");
        ScriptedUi ui;
        QString why = QStringLiteral("stale");
        QVERIFY(!SetRight("ZHQ701", why));
        QVERIFY(why.isEmpty());
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Exclamation);
        QVERIFY2(ui.boxes[0].text.contains("(SetRight)"), qPrintable(ui.boxes[0].text));
        verifyHandOverBlank();
    }
};

// The tests create widgets, which need the full QApplication this macro sets up.
QTEST_MAIN(TstSetRight)
#include "tst_setright.moc"
