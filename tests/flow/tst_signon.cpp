#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "controls/twips.h"
#include "database/basadodb.h"
#include "database/menuusers.h"
#include "dialogs/frmsignon.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/passwordhash.h"
#include "platform/processinfo.h"
#include "platform/settingsstore.h"
#include "startup/setright.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/modaldriver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"
#include "support/storedb.h"

// The sign-on of a station without the store's menu program: the menu database as the
// station set-up makes it, the hand-over it leaves read back by the program's own start-up.
class TestSignOn : public QObject
{
    Q_OBJECT

    StationFixture m_fixture;
    // Makes the databases of the tests: the SQLite menu, and one without menu tables for
    // menuDatabaseMissing.
    StoreDb m_dbs;
    // A connection text, not a path. The same string is expected back as the first value of the
    // hand-over.
    QString m_sqliteMenu;
    // Stays empty until menuFor first needs it, so runs of SQLite rows alone need no server.
    QString m_pgMenu;
    // Program paths given to the starter since init; an empty list shows that nothing was started.
    QStringList m_started;
    // The hand-over as it was when the program was asked to start.
    QStringList m_handOverAtStart;
    // What the started program does: not start (0), start and take the hand-over as the
    // program's start-up does (SetRight), or start and end at once without taking it.
    enum class Program { NotStarted, TakesHandOver, EndsAtOnce };
    // Read at the moment the starter is called, so a test may change it at any point after init
    // and before the password is entered.
    Program m_program = Program::TakesHandOver;
    // What SetRight returned inside the starter. It says something only with TakesHandOver, since
    // the other two choices do not call it.
    bool m_setRightOk = false;
    QString m_setRightWhy;

    // Has a semicolon, the character that separates the parts of a connection text, and a blank.
    static constexpr char kPassword[] = "Clerk;pw 7";
    // Digits only: the keypad test presses one cmdNum button for each character, and a letter
    // would have no button.
    static constexpr char kDigits[] = "97531864";

    // Connection text, group, user: the comparisons below list their values in this order, so the
    // keys must not be reordered.
    static QStringList handOver()
    {
        QStringList out;
        for (const char *key : {"IDMENUCNTSTR", "GrpID", "UserID"})
            out << SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QLatin1String(key));
        return out;
    }

    // clerk and 0012 (STAFF, may run the program; 0012 has a password of digits), viewer (VIEW,
    // run right N), guest (GUEST, no rights row): made through the set-up's own request, the
    // hashes then made cheaper for the test.
    static void fillMenu(DbConnection &conn, const QString &dialect)
    {
        // The function returns nothing because QVERIFY2 leaves it with a bare return when the
        // script fails.
        QString error;
        QVERIFY2(StoreDb::runSqlFile(conn, QStringLiteral("menu.%1.sql").arg(dialect), &error), qPrintable(error));
        const struct
        {
            const char *id, *name, *group, *password;
            // No value means that no rights row is made, which is another case than a row whose
            // text lacks the run right, as viewer has.
            std::optional<QString> rights;
        } users[] = {{"clerk", "店員小王", "STAFF", kPassword, QStringLiteral("RAP")},
                     {"0012", "收銀員", "STAFF", kDigits, QStringLiteral("RAP")},
                     {"viewer", "看看", "VIEW", kPassword, QStringLiteral("Q")},
                     {"guest", "", "GUEST", kPassword, std::nullopt}};
        for (const auto &u : users) {
            MenuRequest r;
            r.userId = QLatin1String(u.id);
            r.userName = QString::fromUtf8(u.name);
            r.group = QLatin1String(u.group);
            r.password = QString::fromUtf8(u.password);
            r.rights = u.rights;
            r.apid = QStringLiteral("ZM");
            r.progId = QStringLiteral("ZHQ701");
            ApplyMenuRequest(conn, {}, r);
            // Has to follow ApplyMenuRequest, which makes the row that this UPDATE changes. The
            // plain password is hashed again, so the users still sign on with kPassword or
            // kDigits.
            conn.execute(QStringLiteral("UPDATE ID_User SET PwdHash = '%1' WHERE UserID = '%2'")
                             .arg(PasswordHash::make(*r.password, 1000), r.userId));
        }
    }

    // Returns the connection text of a filled menu. The PostgreSQL database is made and filled by
    // the first call and shared by later ones; an empty text means there is no server, and the
    // caller then leaves its test.
    QString menuFor(const QString &backend)
    {
        if (backend == QLatin1String("sqlite"))
            return m_sqliteMenu;
        if (m_pgMenu.isEmpty()) {
            PgServer *pg = PgServer::require();
            if (!pg)
                return {};
            m_pgMenu = pg->createDatabase(QStringLiteral("signon_menu"));
            DbConnection conn;
            conn.open(m_pgMenu);
            fillMenu(conn, QStringLiteral("postgresql"));
        }
        return m_pgMenu;
    }

    // Joins the raw bytes of the log, the error log and the SYS settings file, so one search shows
    // whether a password reached any of them. A file that cannot be opened adds nothing.
    QByteArray logs() const
    {
        QByteArray bytes;
        for (const QString &f : {st().LogFile, st().ErrFile, SettingsStore::filePath(QStringLiteral("SYS"))}) {
            QFile file(f);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        return bytes;
    }

    // Types into whatever has the focus and presses Return, so two calls in a row fill the user
    // box and then the password box only because the window moves the focus between them.
    static void type(frmSignOn &w, const QString &text)
    {
        // The window's own focus child, which is known even when the desktop has not made the
        // window active.
        QWidget *focus = w.focusWidget();
        QVERIFY(focus);
        QTest::keyClicks(focus, text);
        QTest::keyClick(focus, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        m_sqliteMenu = m_dbs.create(QStringLiteral("sqlite"));
        DbConnection conn;
        conn.open(m_sqliteMenu);
        fillMenu(conn, QStringLiteral("sqlite"));
    }

    void init()
    {
        resetProcessState();
        SetConnectRetryWaitForTest([](int) {});
        QDir(m_fixture.filePath(QStringLiteral("LOG"))).removeRecursively();
        QDir().mkpath(m_fixture.filePath(QStringLiteral("LOG")));
        st().LogFile = m_fixture.filePath(QStringLiteral("LOG/zhq701-signon.LOG"));
        st().ErrFile = m_fixture.filePath(QStringLiteral("LOG/zhq701-signon.ERR"));
        ProcessInfo::setProgramFolderForTest(m_fixture.prog());
        SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID"), QStringLiteral("ZM"));
        SettingsStore::blank(QStringLiteral("SYS"), QStringLiteral("ID"),
                             {QStringLiteral("IDMENUCNTSTR"), QStringLiteral("GrpID"), QStringLiteral("UserID")});
        m_started.clear();
        m_handOverAtStart.clear();
        m_program = Program::TakesHandOver;
        m_setRightOk = false;
        m_setRightWhy.clear();
        frmSignOn::setStarterForTest([this](const QString &program) -> qint64 {
            m_started << program;
            m_handOverAtStart = handOver();
            switch (m_program) {
            case Program::NotStarted:
                return 0;
            case Program::TakesHandOver:
                st().APID = QStringLiteral("ZM");
                m_setRightOk = SetRight(QStringLiteral("ZHQ701"), m_setRightWhy);
                return QCoreApplication::applicationPid();
            case Program::EndsAtOnce:
                break;
            }
            QProcess ended;
            ended.start(QStringLiteral("true"), {});
            const qint64 pid = ended.processId();
            ended.waitForFinished();
            return pid;
        });
    }

    // The starter holds a pointer to this object, so it is taken out after every test.
    void cleanup() { frmSignOn::setStarterForTest({}); }

    // Typed at the keyboard, or picked by a finger and keyed on the keypad: the hand-over the
    // menu would leave, which the program's start-up accepts, and the program beside the sign-on.
    void rightPasswordSignsOn_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("finger");
        QTest::newRow("sqlite, keyboard") << QStringLiteral("sqlite") << false;
        QTest::newRow("sqlite, list and keypad") << QStringLiteral("sqlite") << true;
        QTest::newRow("postgresql, keyboard") << QStringLiteral("pg") << false;
    }
    void rightPasswordSignsOn()
    {
        QFETCH(QString, backend);
        QFETCH(bool, finger);
        const QString menu = menuFor(backend);
        if (menu.isEmpty())
            return;
        ScriptedUi ui;
        frmSignOn w;
        QVERIFY(w.load(menu));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *users = child<QListWidget>(w, QStringLiteral("lstUsers"));
        QCOMPARE(users->count(), 4);
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, QStringLiteral("txtUserID")));
        const QString user = finger ? QStringLiteral("0012") : QStringLiteral("clerk");
        if (finger) {
            QString shown, head;
            QLineEdit::EchoMode echo = QLineEdit::Normal;
            ModalDriver driver([&](QWidget *keypad) {
                for (const char digit : QByteArray(kDigits))
                    QTest::mouseClick(child<QPushButton>(*keypad, QStringLiteral("cmdNum") + QLatin1Char(digit)), Qt::LeftButton);
                auto *display = child<QLineEdit>(*keypad, QStringLiteral("txtDisp"));
                shown = display->displayText();
                echo = display->echoMode();
                head = keypad->windowTitle();
                QTest::mouseClick(child<QPushButton>(*keypad, QStringLiteral("cmdEnter")), Qt::LeftButton);
            });
            QListWidgetItem *picked = users->findItems(QStringLiteral("0012"), Qt::MatchStartsWith).value(0);
            QVERIFY(picked);
            QTest::mouseClick(users->viewport(), Qt::LeftButton, {}, users->visualItemRect(picked).center());
            QCOMPARE(driver.fired, 1);
            QCOMPARE(head, QStringLiteral("輸入 0012 的密碼"));
            QCOMPARE(echo, QLineEdit::Password);
            QVERIFY(!shown.contains(QLatin1String(kDigits)));
        } else {
            type(w, QStringLiteral("clerk"));
            QCOMPARE(w.focusWidget(), child<QLineEdit>(w, QStringLiteral("txtPassword")));
            type(w, QString::fromUtf8(kPassword));
        }
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        QCOMPARE(w.outcome(), frmSignOn::Outcome::SignedOn);
        QVERIFY(!w.isVisible());
        QCOMPARE(m_started, QStringList{m_fixture.filePath(QStringLiteral("PROG/ZHQ701"))});
        QCOMPARE(m_handOverAtStart, (QStringList{menu, QStringLiteral("STAFF"), user}));
        QVERIFY(!logs().contains(finger ? kDigits : kPassword));
        QVERIFY(!child<QLineEdit>(w, QStringLiteral("txtPassword"))->text().contains(QString::fromUtf8(kPassword)));

        // The program's start-up signed the user on from it and blanked it.
        QVERIFY2(m_setRightOk, qPrintable(m_setRightWhy + ui.shownTexts().join(u'\n')));
        QCOMPARE(st().UserID, user);
        QCOMPARE(st().GrpID, QStringLiteral("STAFF"));
        QCOMPARE(handOver(), (QStringList{QString(), QString(), QString()}));
    }

    // Each wrong password is told and the box cleared for another try; the third is logged
    // without the password and closes the window with nothing handed over.
    void wrongPasswordThreeTimes()
    {
        ScriptedUi ui;
        frmSignOn w;
        QVERIFY(w.load(m_sqliteMenu));
        w.show();
        auto *password = child<QLineEdit>(w, QStringLiteral("txtPassword"));
        // The user is entered once. After a wrong password the focus stays in the password box, so
        // the loop types passwords only.
        type(w, QStringLiteral("clerk"));
        for (int i = 1; i <= 2; ++i) {
            type(w, QStringLiteral("wrong-%1").arg(i));
            QCOMPARE(ui.boxes.size(), i);
            QVERIFY2(ui.boxes.last().text.startsWith(QStringLiteral("密碼錯誤, 請重新輸入")), qPrintable(ui.boxes.last().text));
            QCOMPARE(password->text(), QString());
            QCOMPARE(w.focusWidget(), password);
            QCOMPARE(w.outcome(), frmSignOn::Outcome::Open);
        }
        // Another user's try counts too.
        child<QLineEdit>(w, QStringLiteral("txtUserID"))->setText(QStringLiteral("viewer"));
        type(w, QStringLiteral("wrong-3"));
        QCOMPARE(ui.boxes.size(), 3);
        QVERIFY2(ui.boxes.last().text.contains(QStringLiteral("登入視窗將關閉")), qPrintable(ui.boxes.last().text));
        QCOMPARE(w.outcome(), frmSignOn::Outcome::Refused);
        QVERIFY(!w.isVisible());
        QVERIFY(m_started.isEmpty());
        QCOMPARE(handOver(), (QStringList{QString(), QString(), QString()}));

        QFile log(st().LogFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log is in the legacy code page and must be decoded before Chinese text can be found
        // in it.
        const QString logged = CodePage::fromLegacy(log.readAll());
        // Both users are named, in the order they were tried, and the line ends with CR LF.
        QVERIFY2(logged.contains(QStringLiteral(" => 登入失敗: 使用者 clerk, viewer 密碼錯誤 3 次, 登入視窗關閉\r\n")), qPrintable(logged));
        // The common start of all three wrong passwords, so one search covers them.
        QVERIFY(!logs().contains("wrong-"));
    }

    // A refusal says why, hands nothing over and leaves the window open for another user.
    void refusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("told");
        QTest::newRow("unknown user") << QStringLiteral("nobody") << QStringLiteral("查無使用者代號「nobody」");
        QTest::newRow("run right N") << QStringLiteral("viewer") << QStringLiteral("使用者「viewer」沒有執行本程式 (ZHQ701) 的權限");
        QTest::newRow("no rights row") << QStringLiteral("guest") << QStringLiteral("使用者「guest」沒有執行本程式 (ZHQ701) 的權限");
        // The menu has clerk, so this row fails if user ids are ever compared without regard to
        // case.
        QTest::newRow("user id of another case") << QStringLiteral("CLERK") << QStringLiteral("查無使用者代號「CLERK」");
    }
    void refusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, told);
        ScriptedUi ui;
        frmSignOn w;
        QVERIFY(w.load(m_sqliteMenu));
        w.show();
        type(w, user);
        // The right password for viewer and guest, so their refusal can only come from the missing
        // run right.
        type(w, QString::fromUtf8(kPassword));
        // One box for both entries together, also for a user who does not exist.
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY2(ui.boxes[0].text.startsWith(told), qPrintable(ui.boxes[0].text));
        QCOMPARE(w.outcome(), frmSignOn::Outcome::Open);
        QVERIFY(w.isVisible());
        QVERIFY(m_started.isEmpty());
        QCOMPARE(handOver(), (QStringList{QString(), QString(), QString()}));
        QCOMPARE(child<QLineEdit>(w, QStringLiteral("txtPassword"))->text(), QString());
        // The focus goes back to the user box, unlike after a wrong password, where it stays in
        // the password box for the same user.
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, QStringLiteral("txtUserID")));
    }

    void menuDatabaseMissing_data()
    {
        QTest::addColumn<QString>("connText");
        QTest::addColumn<QString>("told");
        QTest::newRow("not recorded") << QString() << QStringLiteral("未設定主選單資料庫!");
        QTest::newRow("no such file") << QStringLiteral("Provider=SQLite;Data Source=") + m_fixture.filePath(QStringLiteral("none/IDMENU.db"))
                                      << QStringLiteral("無法連接主選單資料庫!\n");
        QTest::newRow("no user table") << m_dbs.create(QStringLiteral("sqlite")) << QStringLiteral("無法連接主選單資料庫!\n選單資料庫沒有使用者資料表");
    }
    void menuDatabaseMissing()
    {
        QFETCH(QString, connText);
        QFETCH(QString, told);
        ScriptedUi ui;
        frmSignOn w;
        QVERIFY(!w.load(connText));
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY2(ui.boxes[0].text.startsWith(told), qPrintable(ui.boxes[0].text));
        QCOMPARE(ui.boxes[0].icon, MsgIcon::Critical);
        QVERIFY(!QFileInfo::exists(m_fixture.filePath(QStringLiteral("none/IDMENU.db"))));
        QCOMPARE(handOver(), (QStringList{QString(), QString(), QString()}));
    }

    // A PostgreSQL menu that cannot be reached is told without its password.
    void menuServerPasswordNotShown()
    {
        ScriptedUi ui;
        frmSignOn w;
        // Port 1 of this machine, where no server is expected to listen, so the connection fails
        // and its text is at hand when the message is built.
        QVERIFY(!w.load(QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=x;User ID=zhq;Password=Menu-secret")));
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(!ui.boxes[0].text.contains(QStringLiteral("Menu-secret")));
        QVERIFY(!logs().contains("Menu-secret"));
    }

    void quitHandsNothingOver_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("結束") << false;
    }
    void quitHandsNothingOver()
    {
        QFETCH(bool, escape);
        ScriptedUi ui;
        frmSignOn w;
        QVERIFY(w.load(m_sqliteMenu));
        w.show();
        // No Return after the user id: the window is left with an entry half made.
        QTest::keyClicks(w.focusWidget(), QStringLiteral("clerk"));
        if (escape)
            QTest::keyClick(w.focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(w, QStringLiteral("cmdExit")), Qt::LeftButton);
        QCOMPARE(w.outcome(), frmSignOn::Outcome::Quit);
        QVERIFY(!w.isVisible());
        QVERIFY(m_started.isEmpty());
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(handOver(), (QStringList{QString(), QString(), QString()}));
    }

    // A program that ends without taking the hand-over (a copy already running, a store
    // database it cannot reach) leaves none behind for the next start, and the user is told.
    void programEndsWithoutTakingIt()
    {
        m_program = Program::EndsAtOnce;
        // Two rounds, because a hand-over left by the first would be there for the second.
        // m_started is cleared by init only, so it grows to 1 and then 2.
        for (int round = 1; round <= 2; ++round) {
            // A new collector and window each round, which is why one box is expected both times.
            ScriptedUi ui;
            frmSignOn w;
            QVERIFY(w.load(m_sqliteMenu));
            w.show();
            type(w, QStringLiteral("clerk"));
            type(w, QString::fromUtf8(kPassword));
            QCOMPARE(m_started.size(), round);
            // The hand-over was complete when the program was called, and in this mode the starter
            // does not touch it, so it is the window that blanks it afterwards.
            QCOMPARE(m_handOverAtStart, (QStringList{m_sqliteMenu, QStringLiteral("STAFF"), QStringLiteral("clerk")}));
            QCOMPARE(ui.boxes.size(), 1);
            QVERIFY2(ui.boxes[0].text.startsWith(QStringLiteral("ZHQ701 未接受登入")), qPrintable(ui.boxes[0].text));
            QCOMPARE(handOver(), (QStringList{QString(), QString(), QString()}));
            QCOMPARE(w.outcome(), frmSignOn::Outcome::Open);
            // The window must take input again, or staying open would not help the user.
            QVERIFY(w.isEnabled());
        }
    }

    // A program that does not start leaves no hand-over behind for the next start to use.
    void programDoesNotStart()
    {
        // The starter returns 0 without looking at the hand-over further, so the blank values
        // checked at the end are the window's own doing.
        m_program = Program::NotStarted;
        ScriptedUi ui;
        frmSignOn w;
        QVERIFY(w.load(m_sqliteMenu));
        w.show();
        type(w, QStringLiteral("clerk"));
        type(w, QString::fromUtf8(kPassword));
        QCOMPARE(m_started.size(), 1);
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY2(ui.boxes[0].text.startsWith(QStringLiteral("無法啟動 ZHQ701")), qPrintable(ui.boxes[0].text));
        QCOMPARE(handOver(), (QStringList{QString(), QString(), QString()}));
        QCOMPARE(w.outcome(), frmSignOn::Outcome::Open);
    }

    void controlsFitAFinger()
    {
        ScriptedUi ui;
        frmSignOn w;
        QVERIFY(w.load(m_sqliteMenu));
        w.show();
        // Searches children at every depth; only buttons and entry boxes are held to the minimum
        // size in both directions.
        for (QWidget *c : w.findChildren<QWidget *>()) {
            if (qobject_cast<QPushButton *>(c) || qobject_cast<QLineEdit *>(c))
                QVERIFY2(c->height() >= kFingerPixels && c->width() >= kFingerPixels, qPrintable(c->objectName()));
        }
        // A row is touched anywhere along its width, so its height alone is checked.
        auto *users = child<QListWidget>(w, QStringLiteral("lstUsers"));
        for (int i = 0; i < users->count(); ++i)
            QVERIFY(users->visualItemRect(users->item(i)).height() >= kFingerPixels);
        // geometry() is relative to the button's parent, so the comparison fits buttons that sit
        // directly on the window.
        for (QPushButton *b : w.findChildren<QPushButton *>())
            QVERIFY(w.rect().contains(b->geometry()));
    }
};

// The class with Q_OBJECT is in this source file itself, so its moc output has to be included at
// the end.
QTEST_MAIN(TestSignOn)
#include "tst_signon.moc"
