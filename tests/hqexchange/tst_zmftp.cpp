/*
 * Drives ZMFTPSend and ZMFTPGet against FTP, FTPS and SFTP test servers and a listener that says
 * nothing, then checks the result, the message, the file list, the logs and the bytes on both
 * sides. The calls take host, password and folders from SettingsStore, so a test stores its
 * settings first, calls, and then looks at the local folder and the server's own folder. The
 * servers start once and are shared by the whole run; init() puts folders, settings, logs and time
 * bounds back before each row. A test that changes how a server behaves has to undo that itself,
 * mostly through a scope guard. Two pure helpers, GetFileName and FtpClient::matchesPattern, and
 * the deadline sum are checked without a transfer.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <limits>

#include "hqexchange/zmftp.h"
#include "platform/codepage.h"
#include "platform/ftpclient.h"
#include "platform/settingsstore.h"
#include "station/station.h"
#include "support/ftpserver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/sftpserver.h"
#include "support/stationfixture.h"

namespace {
// A file that cannot be opened reads as empty, so this alone does not tell a missing file from an
// empty one; the tests add QFile::exists() or a folder listing where that matters.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly cuts an existing file to nothing first, so no old tail is left behind shorter bytes. A
// failed open is recorded as a test failure but returns from this helper only: the caller goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Big5 text, CR LF and a NUL: an ASCII-mode transfer or a text decode would change them.
const QByteArray kDelivery1 = CodePage::toLegacy(u"StoreID,OrderDate\r\n'S001','鮮奶'\r\n"_qs) + QByteArray("\0\x1a\n", 3);
// Differs from the first delivery in store and goods, so two files fetched into each other's names
// would be noticed. It is 36 bytes long: 19 for the heading line, 17 for the row, each Chinese
// character taking two.
const QByteArray kDelivery2 = CodePage::toLegacy(u"StoreID,OrderDate\r\n'S002','豬絞肉'\r\n"_qs);
} // namespace

// Qt Test runs the private slots as tests, and takes a slot ending in _data as the source of rows
// for the test of that name. The helpers therefore stand above "private slots", where they are not
// run as tests.
class TstZmFtp : public QObject
{
    Q_OBJECT
    StationFixture m_fixture;
    // The plain server, which most tests use directly. It also gives the user name for the other
    // two transports, so settings() needs it even when the exchange goes elsewhere.
    std::unique_ptr<FtpServer> m_ftp;
    std::unique_ptr<FtpServer> m_ftps;
    std::unique_ptr<SftpServer> m_sftp;
    // Its host text serves the rows where no greeting comes and the log-in has to end at its time
    // bound.
    SilentServer m_silent;
    // The local download folder. init() deletes it and makes it anew, so a file found there after
    // a call was put there by the test or by the fetch.
    QString m_dat;

    // Stores the five values that each exchange needs. The TLS, passive, CA, known-hosts and key
    // settings are not touched here; init() blanks them and useTransport() or set() fills them.
    void settings(const QString &host, const QString &password, const QString &sendDir = u"/up"_qs,
                  const QString &getDir = u"/down"_qs)
    {
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, u"FtpHostIP"_qs, host);
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, u"FtpUserName"_qs, m_ftp->user());
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, u"FtpPassword"_qs, password);
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, u"SendDir"_qs, sendDir);
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, u"GetDir"_qs, getDir);
    }

    // Changes one setting on top of the others. It has to come after settings() or useTransport(),
    // which would write the host, user, password and folders over it.
    static void set(const QString &key, const QString &value)
    {
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, key, value);
    }

    // The folder a transport's server shows as "/", and its host text: ftp, ftps (with the
    // test authority), sftp (with the known-hosts file naming it).
    QString serverRoot(const QString &transport) const
    {
        // A transport that is neither sftp nor ftps means the plain server, the same fallback as
        // in useTransport(), so the settings and the folder looked at belong to one server.
        return transport == u"sftp" ? m_sftp->root() : transport == u"ftps" ? m_ftps->root() : m_ftp->root();
    }

    // Points the settings at one server with the folders /up and /down, and adds the file by which
    // the client can check that server. It does not blank what another transport needs, so it
    // counts on init() having run.
    void useTransport(const QString &transport)
    {
        if (transport == u"ftps") {
            // The scheme is added here because m_ftps->host() is bare; one row uses that bare host
            // on purpose and asks for TLS through FtpTLS instead.
            settings(u"ftps://"_qs + m_ftps->host(), m_ftps->password());
            set(u"FtpCAFile"_qs, m_ftps->caFile());
        } else if (transport == u"sftp") {
            settings(m_sftp->host(), m_sftp->password());
            set(u"FtpKnownHosts"_qs, m_sftp->knownHosts());
        } else {
            settings(m_ftp->host(), m_ftp->password());
        }
    }

    // The test servers' folders as each test starts: two deliveries and another file to fetch,
    // an empty upload folder.
    static void layOut(const QString &root)
    {
        // Both folders go first, so that uploads, folders and oversized files of an earlier row do
        // not reach the next one. They are made again before the writes, since opening a file for
        // writing creates no folder.
        QDir(root + u"/down"_qs).removeRecursively();
        QDir(root + u"/up"_qs).removeRecursively();
        QVERIFY(QDir().mkpath(root + u"/up"_qs));
        QVERIFY(QDir().mkpath(root + u"/down"_qs));
        writeBytes(root + u"/down/MatOrder1.txt"_qs, kDelivery1);
        writeBytes(root + u"/down/MatOrder2.txt"_qs, kDelivery2);
        writeBytes(root + u"/down/Other.txt"_qs, "not a delivery");
    }

    // The log is decoded through CodePage before it is compared with Chinese text. With no log
    // file the result is an empty string, so endsWith() on it fails rather than passes.
    QString runLog() const { return CodePage::fromFile(readBytes(st().LogFile)); }
    QString errLog() const { return CodePage::fromFile(readBytes(st().ErrFile)); }

private slots:
    // require() can come back null. Leaving at once keeps the lines after it from using a server
    // that is not there; the last one needs no such check, since nothing here uses it afterwards.
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        QVERIFY(m_silent.isListening());
        m_ftp = FtpServer::require();
        if (!m_ftp)
            return;
        QVERIFY(m_ftp->mkdir(u"up"_qs));
        // Stays empty for the whole run: init() renews only "up" and "down". The "nothing matches"
        // row downloads from it.
        QVERIFY(m_ftp->mkdir(u"empty"_qs));
        m_ftps = FtpServer::require(FtpServer::Kind::Tls);
        if (!m_ftps)
            return;
        m_sftp = SftpServer::require();
    }

    // Runs before each test function and again before each data row. It builds up from a reset
    // process state: time bounds, local folders, log paths, server files, settings, and last the
    // servers' command records.
    void init()
    {
        resetProcessState();
        // Short bounds, so that the silent server's case ends soon.
        FtpClient::setDefaultTimeoutsForTest(FtpTimeouts{3000, 5000, 3000, 1, 5});
        m_dat = m_fixture.filePath(u"DAT"_qs);
        QDir(m_dat).removeRecursively();
        QVERIFY(QDir().mkpath(m_dat));
        // An empty log folder lets a test read the mere presence of a log file as a sign that its
        // own call logged something; the successful exchanges check that there is none.
        QDir(m_fixture.filePath(u"LOG"_qs)).removeRecursively();
        QVERIFY(QDir().mkpath(m_fixture.filePath(u"LOG"_qs)));
        st().LogFile = m_fixture.filePath(u"LOG/ZHQ701.LOG"_qs);
        st().ErrFile = m_fixture.filePath(u"LOG/ZHQ701.ERR"_qs);
        QDir(m_ftp->path(u"down"_qs)).removeRecursively();
        QDir(m_ftp->path(u"up"_qs)).removeRecursively();
        QVERIFY(m_ftp->mkdir(u"up"_qs));
        QVERIFY(m_ftp->writeFile(u"down/MatOrder1.txt"_qs, kDelivery1));
        QVERIFY(m_ftp->writeFile(u"down/MatOrder2.txt"_qs, kDelivery2));
        QVERIFY(m_ftp->writeFile(u"down/Other.txt"_qs, "not a delivery"));
        QFile::remove(m_ftp->path(u"up/DDMO20240131_S001.txt"_qs));
        // Plain FTP with the right password and the folders /up and /down is the starting point; a
        // test that wants another server or a fault changes it from here.
        settings(m_ftp->host(), m_ftp->password());
        // settings() leaves these five alone and the stored values outlast a row, so without this
        // a FtpTLS=Required from one row would make a later plain FTP row fail.
        for (const QString &key : {u"FtpTLS"_qs, u"FtpPassive"_qs, u"FtpCAFile"_qs, u"FtpKnownHosts"_qs, u"FtpKeyFile"_qs})
            set(key, QString());
        layOut(m_ftps->root());
        layOut(m_sftp->root());
        // The results are dropped on purpose: the call is made to empty the record, so that a test
        // which reads the commands later sees those of its own exchange.
        m_ftps->takeCommands();
        m_ftp->takeCommands();
    }

    void cleanupTestCase() { resetProcessState(); }

    // Every failure of the table: result false, the message in pvRtnMsg and as the run log's line.
    void failures_data()
    {
        // One of "get", "send", "send missing" (the local file does not exist) and "send onto
        // folder" (the remote name belongs to a folder). failures() treats whatever is not "get"
        // as a send.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("host");     // server, none, silent
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<QString>("folder");   // SendDir or GetDir
        QTest::addColumn<QString>("setup");    // what the download folder holds besides its files
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fileList"); // after the call, which started with "keep,"

        // The send rows leave fileList empty because it is compared after a get only. A get that
        // fails to log in must give back the "keep," it was handed, neither cleared nor added to.
        QTest::newRow("send without host") << "send" << "none" << true << "/up" << "" << "無法登入FTP" << "";
        QTest::newRow("get without host") << "get" << "none" << true << "/down" << "" << "無法登入FTP" << "keep,";
        QTest::newRow("send refused login") << "send" << "server" << false << "/up" << "" << "無法登入FTP" << "";
        QTest::newRow("get refused login") << "get" << "server" << false << "/down" << "" << "無法登入FTP" << "keep,";
        QTest::newRow("send to silent server") << "send" << "silent" << true << "/up" << "" << "無法登入FTP" << "";
        QTest::newRow("get from silent server") << "get" << "silent" << true << "/down" << "" << "無法登入FTP" << "keep,";
        // The connect bound holds through the TLS and SSH handshakes too.
        QTest::newRow("get from silent FTPS server") << "get" << "ftps://silent" << true << "/down" << "" << "無法登入FTP" << "keep,";
        QTest::newRow("send to silent SFTP server") << "send" << "sftp://silent" << true << "/up" << "" << "無法登入FTP" << "";
        QTest::newRow("SendDir missing") << "send" << "server" << true << "/nosuch" << ""
                                         << "無法CD到上傳目錄:/nosuch" << "";
        // The folder's text is put behind the colon as it stands, so an unset SendDir gives a
        // message that ends at the colon.
        QTest::newRow("SendDir not set") << "send" << "server" << true << "" << "" << "無法CD到上傳目錄:" << "";
        QTest::newRow("GetDir missing") << "get" << "server" << true << "/nosuch" << ""
                                        << "無法CD到下載目錄:/nosuch" << "keep,";
        QTest::newRow("put refused") << "send onto folder" << "server" << true << "/up" << "" << "無法存取檔案" << "";
        QTest::newRow("local file missing") << "send missing" << "server" << true << "/up" << "" << "無法存取檔案" << "";
        // Logging in and changing folder both succeed here; finding no file to fetch still counts
        // as a failure and has its own message.
        QTest::newRow("nothing matches") << "get" << "server" << true << "/empty" << "" << "沒有下載檔案.." << "keep,";
        // A folder is listed like a file, and its fetch fails; what came before it stays.
        QTest::newRow("get refused") << "get" << "server" << true << "/down" << "folder MatOrder3.txt"
                                     << "無法存取檔案" << "keep,MatOrder1.txt,MatOrder2.txt,";
        // MatOrder0.txt is listed but has no file behind it. It comes first in name order, so the
        // fetch fails before a name is added, whereas MatOrder3.txt in the row before fails after
        // two names are in the list.
        QTest::newRow("listed file gone") << "get" << "server" << true << "/down" << "extra MatOrder0.txt"
                                          << "無法存取檔案" << "keep,";
    }

    void failures()
    {
        QFETCH(QString, op);
        QFETCH(QString, host);
        QFETCH(bool, rightPassword);
        QFETCH(QString, folder);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(QString, fileList);
        ScriptedUi ui;
        QString hostText = host == u"none" ? QString() : host.endsWith(u"silent") ? m_silent.host() : m_ftp->host();
        if (host.endsWith(u"://silent"))
            hostText.prepend(host.section(u':', 0, 0) + u"://"_qs);
        // The row's folder goes into both SendDir and GetDir; a row makes one kind of call, so the
        // other value has no effect.
        settings(hostText, rightPassword ? m_ftp->password() : u"wrong"_qs, folder, folder);
        // Seven characters, "folder ", are cut off: "folder MatOrder3.txt" makes a directory of
        // that name among the deliveries, which matches the pattern but cannot be fetched as a
        // file.
        if (setup.startsWith(u"folder "))
            QVERIFY(m_ftp->mkdir(u"down/"_qs + setup.mid(7)));
        // Six characters, "extra ", are cut off, and the rest is a name the server lists without
        // having such a file.
        if (setup.startsWith(u"extra "))
            QVERIFY(m_ftp->setExtraNames(u"down"_qs, {setup.mid(6)}));
        const QString local = m_fixture.filePath(u"DDMO20240131_S001.txt"_qs);
        writeBytes(local, "order");
        // A fetch that fails leaves the earlier local copy as it was.
        writeBytes(m_dat + u"/MatOrder0.txt"_qs, "earlier copy");

        QString rtnMsg = u"before"_qs;
        QString list = u"keep,"_qs;
        bool ok;
        if (op == u"get") {
            ok = ZMFTPGet(m_dat, u"MatOrder*.txt"_qs, list, rtnMsg);
            QCOMPARE(list, fileList);
        } else {
            // The default is a good local file and a free remote name; each special op spoils just
            // one of the two, so the failure can only come from that side.
            const QString from = op == u"send missing" ? m_fixture.filePath(u"nosuch.txt"_qs) : local;
            const QString remote = op == u"send onto folder" ? u"folder"_qs : u"DDMO20240131_S001.txt"_qs;
            // Made for each send row, not just the one that aims at it. In that row the finished
            // upload cannot take the name, as a folder holds it.
            QVERIFY(m_ftp->mkdir(u"up/folder"_qs));
            ok = ZMFTPSend(from, remote, rtnMsg);
            // Holds for each send row, whether it failed at log-in, at the folder, at the local
            // file or at the remote name: no order may appear under the name headquarters looks
            // for.
            QVERIFY(!QFile::exists(m_ftp->path(u"up/DDMO20240131_S001.txt"_qs)));
        }
        QVERIFY(!ok);
        // Matters most in the "listed file gone" row, the one where MatOrder0.txt is asked for: a
        // fetch that opened the local file before it had data would have emptied it.
        QCOMPARE(readBytes(m_dat + u"/MatOrder0.txt"_qs), QByteArray("earlier copy"));
        QCOMPARE(rtnMsg, message);
        // endsWith() demands that the message is the last thing logged, so a further line after
        // the failure would fail here too.
        QVERIFY2(runLog().endsWith(u" => "_qs + message + u"\r\n"_qs), qPrintable(runLog()));
        // The caller gets the failure through the return value and rtnMsg; the exchange itself
        // must not put up a message.
        QVERIFY(ui.shownTexts().isEmpty());
        QVERIFY(!runLog().contains(m_ftp->password()));
        QVERIFY(!errLog().contains(m_ftp->password()));
    }

    // Every transport sends a file whole under its name, over an earlier one too (which an SFTP
    // server will not rename onto), and fetches the matching files byte for byte. Over TLS the
    // server sees nothing but AUTH before the handshake, the user name and password after it.
    void transportsMoveFilesWhole_data()
    {
        // The rows name a transport and the settings that differ from its usual ones, so one test
        // body serves them all.
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QStringList>("extra"); // further settings, "key=value"
        QTest::newRow("ftps") << "ftps" << QStringList();
        QTest::newRow("ftps passive") << "ftps" << QStringList{u"FtpPassive=Y"_qs};
        QTest::newRow("ftp with FtpTLS=Required") << "ftps" << QStringList{u"FtpTLS=Required"_qs, u"FtpHostIP=plain"_qs};
        QTest::newRow("sftp by password") << "sftp" << QStringList();
        // The password is blanked as well; otherwise a log-in by password could hide a key that
        // does not work.
        QTest::newRow("sftp by key") << "sftp" << QStringList{u"FtpKeyFile=user"_qs, u"FtpPassword="_qs};
        // Without a leading slash the folders are taken from where the log-in lands. That is the
        // server's root here, so the files still end up where serverRoot() looks.
        QTest::newRow("sftp, folders from the login folder") << "sftp" << QStringList{u"SendDir=up"_qs, u"GetDir=down"_qs};
    }

    void transportsMoveFilesWhole()
    {
        QFETCH(QString, transport);
        QFETCH(QStringList, extra);
        ScriptedUi ui;
        useTransport(transport);
        // Each line is split at its first "=": "FtpPassword=" gives an empty value, which blanks
        // the setting. The words "plain" and "user" are exchanged for the running server's host
        // and key file; other values are stored as written. This has to follow useTransport(),
        // which sets the same keys.
        for (const QString &line : std::as_const(extra)) {
            const QString key = line.section(u'=', 0, 0);
            QString value = line.section(u'=', 1);
            if (value == u"plain")
                value = m_ftps->host();
            else if (value == u"user")
                value = m_sftp->userKey();
            set(key, value);
        }
        const QString root = serverRoot(transport);
        writeBytes(root + u"/up/DDMO20240131_S001.txt"_qs, "an earlier and longer order file");
        const QString local = m_fixture.filePath(u"DDMO20240131_S001.txt"_qs);
        writeBytes(local, kDelivery1);
        // These are 43 bytes against the delivery's 36, so writing over the file without
        // shortening it would leave 7 old bytes at the end and fail the comparison below.
        writeBytes(m_dat + u"/MatOrder2.txt"_qs, "an older and longer copy of the second file");

        QString rtnMsg = u"before"_qs;
        QVERIFY2(ZMFTPSend(local, u"DDMO20240131_S001.txt"_qs, rtnMsg), qPrintable(rtnMsg));
        QCOMPARE(readBytes(root + u"/up/DDMO20240131_S001.txt"_qs), kDelivery1);
        // The whole folder is compared, hidden files included, so a part file left under another
        // name shows up even if that name starts with a dot.
        QCOMPARE(QDir(root + u"/up"_qs).entryList(QDir::Files | QDir::Hidden), QStringList{u"DDMO20240131_S001.txt"_qs});
        QString list;
        QVERIFY2(ZMFTPGet(m_dat, u"MatOrder*.txt"_qs, list, rtnMsg), qPrintable(rtnMsg));
        // A successful call leaves the message as the caller had it; neither the send nor the get
        // may clear it.
        QCOMPARE(rtnMsg, u"before"_qs);
        QCOMPARE(list, u"MatOrder1.txt,MatOrder2.txt,"_qs);
        QCOMPARE(readBytes(m_dat + u"/MatOrder1.txt"_qs), kDelivery1);
        QCOMPARE(readBytes(m_dat + u"/MatOrder2.txt"_qs), kDelivery2);
        QCOMPARE(QDir(m_dat).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{u"MatOrder1.txt"_qs, u"MatOrder2.txt"_qs}));
        // init() emptied the log folder, so this shows that two successful exchanges wrote no line
        // to the run log.
        QVERIFY(!QFile::exists(st().LogFile));
        QVERIFY(ui.shownTexts().isEmpty());
        if (transport == u"ftps") {
            // The server notes each command with "clear" or "tls" behind it. The size is tested
            // first, so first() is not called on an empty list and the loop below does not pass
            // for lack of commands.
            const QStringList commands = m_ftps->takeCommands();
            QVERIFY2(commands.size() > 4 && commands.first() == u"AUTH clear"_qs, qPrintable(commands.join(u'|')));
            // Each call's own connection: AUTH alone in clear.
            for (const QString &command : commands)
                QVERIFY2(command == u"AUTH clear" || command.endsWith(u" tls"_qs), qPrintable(commands.join(u'|')));
            // The loop shows that nothing but AUTH went in clear; these two show that the log-in
            // and the request to encrypt the data connections did take place.
            QVERIFY(commands.contains(u"PASS tls"_qs));
            QVERIFY(commands.contains(u"PROT tls"_qs));
        }
    }

    // A server that cannot prove who it is, or will not keep the exchange encrypted, is refused
    // with its own message before any file moves; the password never goes to a server that has
    // not started TLS. A refused log-in over a protected transport fails as over plain FTP.
    void protectionFailures_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("transport"); // the server: ftp, ftps or sftp
        QTest::addColumn<QStringList>("extra");  // settings after the transport's own
        QTest::addColumn<QString>("message");
        // The fixed messages are kept in one place because several rows share them: different
        // causes, such as a foreign authority and a missing CA file, must read the same to the
        // user.
        const QString certificate = u"總公司伺服器憑證驗證失敗, 已中止連線"_qs;
        const QString noTls = u"總公司伺服器不接受加密連線, 未送出帳號密碼"_qs;
        const QString downgrade = u"總公司伺服器拒絕加密傳輸, 已中止連線"_qs;
        const QString unknownKey = u"總公司伺服器主機金鑰不在已知主機清單, 已中止連線"_qs;
        const QString changedKey = u"總公司伺服器主機金鑰已變更, 已中止連線"_qs;
        QTest::newRow("certificate from another authority") << "get" << "ftps" << QStringList{u"FtpCAFile=other"_qs} << certificate;
        QTest::newRow("test authority not in the system store") << "send" << "ftps" << QStringList{u"FtpCAFile="_qs} << certificate;
        // A CA file that cannot be found ends in the same refusal as a certificate that does not
        // check out; the client may not go on unchecked or fall back to something else.
        QTest::newRow("CA file missing") << "get" << "ftps" << QStringList{u"FtpCAFile=/nonexistent/ca.pem"_qs} << certificate;
        QTest::newRow("ftps:// to a server without TLS") << "get" << "ftp" << QStringList{u"FtpHostIP=ftps"_qs} << noTls;
        QTest::newRow("FtpTLS=Required, server without TLS") << "send" << "ftp" << QStringList{u"FtpTLS=Required"_qs} << noTls;
        // Only Required, N or blank are taken. "Yes" is refused and quoted in the message, so a
        // typing slip cannot quietly turn into an unencrypted exchange.
        QTest::newRow("FtpTLS mistyped") << "send" << "ftp" << QStringList{u"FtpTLS=Yes"_qs}
                                         << u"FtpTLS 設定值無效: Yes (應為 Required、N 或空白)"_qs;
        // Not a key=value pair but a switch: protectionFailures() turns it into a marker file in
        // the server's folder, which makes the server refuse to encrypt the data connection after
        // an encrypted log-in.
        QTest::newRow("data connection kept in clear") << "get" << "ftps" << QStringList{u"no-prot"_qs} << downgrade;
        QTest::newRow("wrong password over TLS") << "send" << "ftps" << QStringList{u"FtpPassword=wrong"_qs} << u"無法登入FTP"_qs;
        QTest::newRow("host key unknown") << "get" << "sftp" << QStringList{u"FtpKnownHosts=other"_qs} << unknownKey;
        // A missing list counts as a list without this host: the key is refused, not accepted on
        // first sight.
        QTest::newRow("no known-hosts file") << "send" << "sftp" << QStringList{u"FtpKnownHosts=/nonexistent/known_hosts"_qs} << unknownKey;
        // The list does name this host but with another key, and that has its own message, apart
        // from the one for an unknown host.
        QTest::newRow("host key changed") << "get" << "sftp" << QStringList{u"FtpKnownHosts=changed"_qs} << changedKey;
        QTest::newRow("host key changed, send") << "send" << "sftp" << QStringList{u"FtpKnownHosts=changed"_qs} << changedKey;
        QTest::newRow("sftp wrong password") << "get" << "sftp" << QStringList{u"FtpPassword=wrong"_qs} << u"無法登入FTP"_qs;
        // With the password blank, the key is the only way in, so its refusal decides the row.
        QTest::newRow("sftp key not let in") << "send" << "sftp" << QStringList{u"FtpKeyFile=stranger"_qs, u"FtpPassword="_qs}
                                             << u"無法登入FTP"_qs;
        QTest::newRow("sftp SendDir missing") << "send" << "sftp" << QStringList{u"SendDir=/nosuch"_qs} << u"無法CD到上傳目錄:/nosuch"_qs;
        QTest::newRow("sftp GetDir missing") << "get" << "sftp" << QStringList{u"GetDir=/nosuch"_qs} << u"無法CD到下載目錄:/nosuch"_qs;
        // layOut() puts this file there, so the path exists; being there is not enough, it has to
        // be a folder.
        QTest::newRow("sftp SendDir a file") << "send" << "sftp" << QStringList{u"SendDir=/down/Other.txt"_qs}
                                             << u"無法CD到上傳目錄:/down/Other.txt"_qs;
        // /up holds only the folder that the test makes, and "folder" does not fit MatOrder*.txt,
        // so the listing works and leaves nothing to fetch.
        QTest::newRow("sftp nothing matches") << "get" << "sftp" << QStringList{u"GetDir=/up"_qs} << u"沒有下載檔案.."_qs;
        QTest::newRow("sftp send onto a folder") << "send onto folder" << "sftp" << QStringList() << u"無法存取檔案"_qs;
        QTest::newRow("sftp server without SFTP") << "get" << "ftp" << QStringList{u"FtpHostIP=sftp"_qs} << u"無法登入FTP"_qs;
        // A scheme the client does not know ends as a failed log-in; it is not ignored in favour
        // of plain FTP.
        QTest::newRow("other scheme") << "get" << "ftp" << QStringList{u"FtpHostIP=http"_qs} << u"無法登入FTP"_qs;
    }

    void protectionFailures()
    {
        QFETCH(QString, op);
        QFETCH(QString, transport);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        ScriptedUi ui;
        useTransport(transport);
        m_ftp->takeCommands();
        // Set before the marker file is written, so an early return from a failed check removes it
        // too and later FTPS rows get an encrypting server again. Where no marker was made, the
        // removal just does nothing.
        const auto noProt = qScopeGuard([&] { QFile::remove(m_ftps->path(u".no-prot"_qs)); });
        for (const QString &line : std::as_const(extra)) {
            // Dealt with before the split, because this entry has no "=" and would otherwise be
            // stored as a setting named "no-prot".
            if (line == u"no-prot") {
                writeBytes(m_ftps->path(u".no-prot"_qs), "1\n");
                continue;
            }
            const QString key = line.section(u'=', 0, 0);
            QString value = line.section(u'=', 1);
            if (value == u"other")
                value = transport == u"sftp" ? m_sftp->otherKnownHosts() : m_ftps->otherCaFile();
            else if (value == u"changed")
                value = m_sftp->changedKnownHosts();
            else if (value == u"stranger")
                value = m_sftp->strangerKey();
            else if (value == u"ftps" || value == u"sftp" || value == u"http")
                value += u"://"_qs + m_ftp->host();
            set(key, value);
        }
        const QString root = serverRoot(transport);
        const QString local = m_fixture.filePath(u"DDMO20240131_S001.txt"_qs);
        writeBytes(local, "order");
        writeBytes(m_dat + u"/MatOrder1.txt"_qs, "earlier copy");
        // Made in each row, for "send onto folder" to aim at. The listing of /up below asks for
        // files only, so the folder does not disturb it.
        QVERIFY(QDir().mkpath(root + u"/up/folder"_qs));
        QString rtnMsg = u"before"_qs;
        QString list = u"keep,"_qs;
        bool ok;
        if (op == u"get") {
            ok = ZMFTPGet(m_dat, u"MatOrder*.txt"_qs, list, rtnMsg);
            QCOMPARE(list, u"keep,"_qs);
        } else {
            ok = ZMFTPSend(local, op == u"send onto folder" ? u"folder"_qs : u"DDMO20240131_S001.txt"_qs, rtnMsg);
            // No file at all may be in /up after a refused send, hidden part files included; that
            // covers the row where the upload went through and only the final name was refused.
            QCOMPARE(QDir(root + u"/up"_qs).entryList(QDir::Files | QDir::Hidden), QStringList());
            // Clearing an earlier file out of the way before a rename must not take a folder with
            // it.
            QVERIFY(QFileInfo(root + u"/up/folder"_qs).isDir());
        }
        QVERIFY(!ok);
        QCOMPARE(rtnMsg, message);
        QCOMPARE(readBytes(m_dat + u"/MatOrder1.txt"_qs), QByteArray("earlier copy"));
        // The earlier copy is the only entry: no delivery came in and no temporary file was left
        // beside it.
        QCOMPARE(QDir(m_dat).entryList(QDir::Files | QDir::Hidden), QStringList{u"MatOrder1.txt"_qs});
        QVERIFY2(runLog().endsWith(u" => "_qs + message + u"\r\n"_qs), qPrintable(runLog()));
        QVERIFY(ui.shownTexts().isEmpty());
        for (const QString &password : {m_ftp->password(), m_sftp->password()}) {
            QVERIFY(!runLog().contains(password));
            QVERIFY(!errLog().contains(password));
        }
        // A server without TLS never sees the account.
        if (message == u"總公司伺服器不接受加密連線, 未送出帳號密碼" || message.startsWith(u"FtpTLS")) {
            const QStringList commands = m_ftp->takeCommands();
            // A mistyped FtpTLS may be refused before a connection is made, so AUTH is demanded
            // only in the rows where the client had to ask. In both kinds neither USER nor PASS
            // may have arrived in clear.
            QVERIFY2(message.startsWith(u"FtpTLS") || commands.contains(u"AUTH clear"_qs), qPrintable(commands.join(u'|')));
            QVERIFY2(!commands.contains(u"USER clear"_qs) && !commands.contains(u"PASS clear"_qs),
                     qPrintable(commands.join(u'|')));
        }
    }

    // The link drops in the middle of a file: failure with its message, and a fetch leaves no
    // part of the file under the name (the earlier copy stays).
    void transferCutMidFile_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("transport");
        // Gives six rows, each direction over each transport, named like "get, ftps".
        for (const char *transport : {"ftp", "ftps", "sftp"}) {
            QTest::addRow("get, %s", transport) << "get" << transport;
            QTest::addRow("send, %s", transport) << "send" << transport;
        }
    }
    void transferCutMidFile()
    {
        QFETCH(QString, op);
        QFETCH(QString, transport);
        ScriptedUi ui;
        useTransport(transport);
        const QString root = serverRoot(transport);
        // 200037 bytes, cut after 70000: the link drops about a third of the way in, when a good
        // part of the file has already moved.
        const QByteArray big = QByteArray(200000, 'x') + kDelivery1;
        writeBytes(root + u"/down/MatOrder1.txt"_qs, big);
        writeBytes(m_dat + u"/MatOrder1.txt"_qs, "earlier copy");
        const QString local = m_fixture.filePath(u"DDMO20240131_S001.txt"_qs);
        writeBytes(local, big);
        writeBytes(root + u"/up/DDMO20240131_S001.txt"_qs, "earlier order");
        // Sends the limit to the server that this row talks to. It hands back that server's
        // answer, so the test stops if the cut could not be arranged.
        const auto cut = [&](qint64 bytes) {
            return transport == u"sftp"   ? m_sftp->cutTransfersAfter(bytes)
                   : transport == u"ftps" ? m_ftps->cutTransfersAfter(bytes)
                                          : m_ftp->cutTransfersAfter(bytes);
        };
        QVERIFY(cut(70000));
        // The limit stays on the server after the row, so -1 takes it away again, also when a
        // check fails and the test returns early.
        const auto whole = qScopeGuard([&] { cut(-1); });

        QString rtnMsg = u"before"_qs;
        QString list = u"keep,"_qs;
        if (op == u"get") {
            QVERIFY(!ZMFTPGet(m_dat, u"MatOrder*.txt"_qs, list, rtnMsg));
            QCOMPARE(list, u"keep,"_qs);
            QCOMPARE(readBytes(m_dat + u"/MatOrder1.txt"_qs), QByteArray("earlier copy"));
            // MatOrder2.txt is missing as well as any part file: the fetch stops at the first file
            // that fails instead of trying the next.
            QCOMPARE(QDir(m_dat).entryList(QDir::Files | QDir::Hidden), QStringList{u"MatOrder1.txt"_qs});
        } else {
            QVERIFY(!ZMFTPSend(local, u"DDMO20240131_S001.txt"_qs, rtnMsg));
            // Headquarters never sees part of the file under its name.
            QCOMPARE(readBytes(root + u"/up/DDMO20240131_S001.txt"_qs), QByteArray("earlier order"));
        }
        // The same message in either direction and over all three transports; the caller does not
        // have to know which one was in use.
        QCOMPARE(rtnMsg, u"無法存取檔案"_qs);
        QVERIFY2(runLog().endsWith(u" => 無法存取檔案\r\n"_qs), qPrintable(runLog()));
        QVERIFY(ui.shownTexts().isEmpty());
    }

    // The file reaches its name only whole: sent under another name and renamed, also onto an
    // earlier file on a server that will not rename onto one; nothing else stays behind.
    void sendStoresTheFileByteForByte_data()
    {
        // Tries both kinds of server with and without an earlier file. Where a rename does not
        // replace, the client needs another way past the earlier file; the last row checks that
        // this way also works when there is none.
        QTest::addColumn<bool>("earlierFile");
        QTest::addColumn<bool>("renameReplaces");
        QTest::newRow("new file") << false << true;
        QTest::newRow("over an earlier file") << true << true;
        QTest::newRow("server renames onto no file") << true << false;
        QTest::newRow("server renames onto no file, none there") << false << false;
    }

    void sendStoresTheFileByteForByte()
    {
        QFETCH(bool, earlierFile);
        QFETCH(bool, renameReplaces);
        ScriptedUi ui;
        const QString local = m_fixture.filePath(u"DDMO20240131_S001.txt"_qs);
        writeBytes(local, kDelivery1);
        if (earlierFile)
            QVERIFY(m_ftp->writeFile(u"up/DDMO20240131_S001.txt"_qs, "an earlier and longer order file"));
        QVERIFY(m_ftp->setRenameReplaces(renameReplaces));
        // Replacing is the normal behaviour that the other tests count on, so it is put back
        // however this test ends.
        const auto restore = qScopeGuard([&] { m_ftp->setRenameReplaces(true); });
        QString rtnMsg = u"before"_qs;
        QStringList status;
        QVERIFY(ZMFTPSend(local, u"DDMO20240131_S001.txt"_qs, rtnMsg, [&](const QString &s) { status << s; }));
        QCOMPARE(rtnMsg, u"before"_qs);
        QCOMPARE(m_ftp->readFile(u"up/DDMO20240131_S001.txt"_qs), kDelivery1);
        QCOMPARE(QDir(m_ftp->path(u"up"_qs)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"DDMO20240131_S001.txt"_qs});
        // At least two lines, so the first and last are not the same one: the bare name as the
        // file starts and 100% at its end. What comes between depends on timing and is not
        // checked.
        QVERIFY2(status.size() >= 2 && status.first() == u"傳送檔案: DDMO20240131_S001.txt"_qs
                     && status.last() == u"傳送檔案: DDMO20240131_S001.txt 100%"_qs,
                 qPrintable(status.join(u'|')));
        QVERIFY(ui.shownTexts().isEmpty());
        QVERIFY(!QFile::exists(st().LogFile));
    }

    // A server that renames nothing leaves headquarters' earlier file as it was, and takes
    // back the part it was sent; the send says it failed.
    void refusedRenameKeepsTheEarlierFile()
    {
        ScriptedUi ui;
        const QString local = m_fixture.filePath(u"DDMO20240131_S001.txt"_qs);
        writeBytes(local, kDelivery1);
        QVERIFY(m_ftp->writeFile(u"up/DDMO20240131_S001.txt"_qs, "an earlier and longer order file"));
        // Unlike setRenameReplaces(false), this refuses each rename, also onto a free name. A
        // client that deleted the earlier file before it knew the rename would work would lose it
        // here.
        QVERIFY(m_ftp->setRenameRefused(true));
        const auto restore = qScopeGuard([&] { m_ftp->setRenameRefused(false); });
        QString rtnMsg;
        QVERIFY(!ZMFTPSend(local, u"DDMO20240131_S001.txt"_qs, rtnMsg, [](const QString &) {}));
        // Only asks that there is some message; its wording is not fixed by this test.
        QVERIFY(!rtnMsg.isEmpty());
        QCOMPARE(m_ftp->readFile(u"up/DDMO20240131_S001.txt"_qs), QByteArray("an earlier and longer order file"));
        // One entry means that the uploaded part was deleted again and that the earlier file was
        // not left under another name.
        QCOMPARE(QDir(m_ftp->path(u"up"_qs)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"DDMO20240131_S001.txt"_qs});
    }

    // A line that keeps a few bytes moving never trips the low-speed bound: the step's deadline
    // ends it, either way, the status line having shown how far it came; a large size that the
    // server announces does not stretch it. Nothing is left under the file's name, here or at
    // headquarters.
    void slowTransferEndsAtItsDeadline_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("get") << "get";
        QTest::newRow("send") << "send";
    }

    void slowTransferEndsAtItsDeadline()
    {
        QFETCH(QString, op);
        ScriptedUi ui;
        // Replaces the bounds from init() for this row only, as init() sets its own again before
        // the next. The deadline's two values are lowered so that it runs out within seconds.
        FtpTimeouts bounds{3000, 5000, 3000, 1, 5};
        bounds.deadlineMinMs = 2000;
        bounds.deadlineBytesPerSecond = 1000;
        FtpClient::setDefaultTimeoutsForTest(bounds);
        // Counted by size, this file would be allowed 2000 ms plus 600000 bytes at 1000 a second,
        // about ten minutes. The fetch has to end long before that, since the size comes from the
        // server.
        QVERIFY(m_ftp->writeFile(u"down/MatOrder1.txt"_qs, QByteArray(600000, 'x')));
        QVERIFY(m_ftp->writeFile(u"up/DDMO20240131_S001.txt"_qs, "earlier order"));
        writeBytes(m_dat + u"/MatOrder1.txt"_qs, "earlier copy");
        const QString local = m_fixture.filePath(u"DDMO20240131_S001.txt"_qs);
        // For a send the size is known here, so it does count: 2000 ms plus 600 ms. At three bytes
        // a second the file would need 200 seconds, far beyond that.
        writeBytes(local, QByteArray(600, 'y'));
        QVERIFY(m_ftp->trickleTransfers(3));
        // Zero lifts the brake; without it the shared server would go on crawling in later tests.
        const auto full = qScopeGuard([&] { m_ftp->trickleTransfers(0); });
        QString rtnMsg;
        QString list = u"keep,"_qs;
        QStringList status;
        const auto show = [&](const QString &s) { status << s; };
        QString message;
        if (op == u"get") {
            QVERIFY(!ZMFTPGet(m_dat, u"MatOrder*.txt"_qs, list, rtnMsg, show));
            // Names the step and the file, and differs from the message for a broken link, so a
            // slow line and a cut one can be told apart.
            message = u"接收檔案逾時:MatOrder1.txt"_qs;
            QCOMPARE(list, u"keep,"_qs);
            QCOMPARE(readBytes(m_dat + u"/MatOrder1.txt"_qs), QByteArray("earlier copy"));
            QCOMPARE(QDir(m_dat).entryList(QDir::Files | QDir::Hidden), QStringList{u"MatOrder1.txt"_qs});
            // The listing, then the file as it starts and how far it came.
            QVERIFY2(status.size() >= 3, qPrintable(status.join(u'|')));
            // The line before has made sure of three entries, so the indexes here and in mid(2)
            // are in range.
            QVERIFY2(status[0].startsWith(u"讀取下載目錄 "_qs), qPrintable(status[0]));
            QCOMPARE(status[1], u"接收檔案: MatOrder1.txt"_qs);
            // While a few bytes are late, the line says so.
            for (const QString &text : status.mid(2))
                QVERIFY2((text.startsWith(u"接收檔案: MatOrder1.txt "_qs) && text.endsWith(u'%'))
                             || text.startsWith(u"等待伺服器回應: 接收檔案 MatOrder1.txt "_qs),
                         qPrintable(text));
        } else {
            QVERIFY(!ZMFTPSend(local, u"DDMO20240131_S001.txt"_qs, rtnMsg, show));
            message = u"傳送檔案逾時:DDMO20240131_S001.txt"_qs;
            QCOMPARE(m_ftp->readFile(u"up/DDMO20240131_S001.txt"_qs), QByteArray("earlier order"));
            // Only the opening line is fixed for a send; how many percent lines follow depends on
            // how fast the bytes leave.
            QVERIFY2(!status.isEmpty() && status[0] == u"傳送檔案: DDMO20240131_S001.txt"_qs, qPrintable(status.join(u'|')));
        }
        QCOMPARE(rtnMsg, message);
        QVERIFY2(runLog().endsWith(u" => "_qs + message + u"\r\n"_qs), qPrintable(runLog()));
        QVERIFY(ui.shownTexts().isEmpty());
    }

    // While nothing moves, the status line says what the exchange waits for, the seconds it has
    // waited, counting up, and the most the step may take: the silent server's greeting up to
    // the connect bound; headquarters taking in a sent file slowly, up to its reply.
    void waitingLineNamesTheStepAndCountsSeconds_data()
    {
        QTest::addColumn<QString>("server"); // silent, slow
        QTest::addColumn<QString>("step");   // what the line names after "等待伺服器回應: "
        QTest::addColumn<int>("most");       // the bound it shows; 0: within the step's deadline
        // %1 is filled with the silent server's host in the test. The 3 is the connect bound of
        // 3000 ms shown in seconds.
        QTest::newRow("greeting of a silent server") << "silent" << "連線登入 %1" << 3;
        QTest::newRow("sent file taken in slowly") << "slow" << "傳送檔案 DDMO20240131_S001.txt 100%" << 0;
        // The server stops after 2000 of 4000 bytes, so the line must stay at 50% while it counts.
        QTest::newRow("download stalled halfway") << "stall" << "接收檔案 MatOrder1.txt 50%" << 0;
    }

    void waitingLineNamesTheStepAndCountsSeconds()
    {
        QFETCH(QString, server);
        QFETCH(QString, step);
        QFETCH(int, most);
        ScriptedUi ui;
        FtpTimeouts bounds{3000, 5000, 20000, 1, 3};
        FtpClient::setDefaultTimeoutsForTest(bounds);
        const QByteArray order(4000, 'o');
        const QString local = m_fixture.filePath(u"DDMO20240131_S001.txt"_qs);
        writeBytes(local, order);
        if (server == u"silent") {
            // Must come before the call and only in this row: the other two talk to the plain
            // server that init() has set.
            settings(m_silent.host(), m_ftp->password());
            step = step.arg(m_silent.host());
        }
        // Headquarters reads a thousand bytes a second: the file leaves here at once, and the
        // reply comes when the server has it all.
        QVERIFY(m_ftp->trickleTransfers(server == u"slow" ? 1000 : 0));
        // Half of the 4000 bytes in the stall row; -1 means no stall. Both switches are set in
        // each row, so just the one named by the row is in force.
        QVERIFY(m_ftp->stallDownloadsAfter(server == u"stall" ? order.size() / 2 : -1));
        const auto full = qScopeGuard([&] {
            m_ftp->trickleTransfers(0);
            m_ftp->stallDownloadsAfter(-1);
        });
        QStringList status;
        const auto show = [&](const QString &s) { status << s; };
        QString rtnMsg;
        if (server == u"stall") {
            QVERIFY(m_ftp->writeFile(u"down/MatOrder1.txt"_qs, order));
            QVERIFY(m_ftp->writeFile(u"down/MatOrder2.txt"_qs, order));
            QString list;
            // The pattern has no wildcard, so only this file is fetched and the stall falls in it,
            // though a second file lies beside it.
            QVERIFY(!ZMFTPGet(m_dat, u"MatOrder1.txt"_qs, list, rtnMsg, show));
        } else {
            const bool sent = ZMFTPSend(local, u"DDMO20240131_S001.txt"_qs, rtnMsg, show);
            // Slow is not failed: the send whose reply comes late must succeed, the one that gets
            // no greeting must not.
            QCOMPARE(sent, server == u"slow");
            if (sent)
                QCOMPARE(m_ftp->readFile(u"up/DDMO20240131_S001.txt"_qs), order);
        }

        // Captures the step, the seconds waited and the most allowed. It is anchored at both ends,
        // so progress lines do not fit and are passed over by the loop.
        const QRegularExpression waiting(u"^等待伺服器回應: (.+) … (\\d+) 秒 \\(最多 (\\d+) 秒\\)$"_qs);
        // Rounded up to whole seconds: 30001 ms gives 31000 / 1000 = 31. Rounding down could make
        // a bound that is shown rounded up look too large.
        const int deadline = int((FtpClient::deadlineMs(bounds, order.size()) + 999) / 1000);
        int lastSeconds = 0;
        int lines = 0;
        for (const QString &text : std::as_const(status)) {
            const QRegularExpressionMatch m = waiting.match(text);
            if (!m.hasMatch())
                continue;
            ++lines;
            QCOMPARE(m.captured(1), step);
            const int seconds = m.captured(2).toInt();
            const int shownMost = m.captured(3).toInt();
            // Starting from 0, this wants the first line to show at least one second and each
            // later one more than the last, so the count neither repeats nor starts again within
            // the wait.
            QVERIFY2(seconds > lastSeconds, qPrintable(status.join(u'|')));
            lastSeconds = seconds;
            // The bound shown may be less than the whole deadline, since part of it may be spent
            // before the wait starts, but never less than the time already waited.
            QVERIFY2(shownMost >= seconds && shownMost <= deadline, qPrintable(text));
            if (most > 0)
                QVERIFY2(shownMost == most, qPrintable(status.join(u'|')));
        }
        // Without this the test would pass on a client that never shows a waiting line, as the
        // loop would check nothing.
        QVERIFY2(lines >= 1, qPrintable(status.join(u'|')));
        QVERIFY(ui.shownTexts().isEmpty());
    }

    // The deadline starts at its minimum and grows with the file's size, by one second for
    // each deadlineBytesPerSecond bytes, without overflowing.
    void deadlineGrowsWithSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<long>("bytesPerSecond");
        QTest::addColumn<qint64>("deadlineMs");
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        QTest::newRow("nothing known") << qint64(0) << 8192L << qint64(30000);
        // 1 * 1000 / 8192 is 0 in whole numbers, so a single byte adds nothing to the 30000 ms.
        QTest::newRow("one byte") << qint64(1) << 8192L << qint64(30000);
        QTest::newRow("one second's worth") << qint64(8192) << 8192L << qint64(31000);
        // The growth is counted in milliseconds, not whole seconds: 4096 * 1000 / 8192 adds 500.
        QTest::newRow("half a second's worth") << qint64(4096) << 8192L << qint64(30500);
        // 251658240 bytes at 8192 a second are 30720 seconds, added to the minimum of 30.
        QTest::newRow("240 MB") << qint64(240) * 1024 * 1024 << 8192L << qint64(30000) + qint64(30720) * 1000;
        // Multiplying the size by 1000 first would overflow. Whole seconds and the rest are
        // counted apart: the largest qint64 leaves 8191 when divided by 8192, which adds 8191 *
        // 1000 / 8192 = 999 ms.
        QTest::newRow("largest size") << most << 8192L << qint64(30000) + most / 8192 * 1000 + 8191 * 1000 / 8192;
        // At one byte a second the milliseconds would be a thousand times the largest qint64, so
        // the result is held at half of it.
        QTest::newRow("largest size, slowest line") << most << 1L << most / 2;
        // A rate of zero must not be divided by; it means that the deadline stays at its minimum
        // for any size.
        QTest::newRow("no growth") << qint64(1) << 0L << qint64(30000);
    }

    void deadlineGrowsWithSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(long, bytesPerSecond);
        QFETCH(qint64, deadlineMs);
        FtpTimeouts bounds;
        // Only the rate is set, so the 30000 in the rows is the minimum that FtpTimeouts starts
        // with; changing that default means changing the rows.
        bounds.deadlineBytesPerSecond = bytesPerSecond;
        QCOMPARE(FtpClient::deadlineMs(bounds, bytes), deadlineMs);
    }

    // A listing that never ends is given up, at its cap or its deadline, with its own message;
    // nothing is fetched.
    void endlessListingIsCapped_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const QString tooLong = u"下載目錄的檔案清單過長, 請總公司清理下載目錄:/down"_qs;
        QTest::newRow("endless names") << int(FtpServer::Endless::Names) << tooLong;
        QTest::newRow("one endless name") << int(FtpServer::Endless::Line) << tooLong;
        // The names come so slowly that the deadline passes before the list is too long, so the
        // message speaks of time and not of length.
        QTest::newRow("slow endless names") << int(FtpServer::Endless::Slow) << u"讀取下載目錄逾時:/down"_qs;
    }

    void endlessListingIsCapped()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        ScriptedUi ui;
        FtpTimeouts bounds{3000, 5000, 3000, 1, 5};
        // Two seconds at the least, to let the slow row end soon.
        bounds.deadlineMinMs = 2000;
        bounds.deadlineBytesPerSecond = 1000;
        FtpClient::setDefaultTimeoutsForTest(bounds);
        QVERIFY(m_ftp->setEndlessListing(u"down"_qs, FtpServer::Endless(kind)));
        QString rtnMsg;
        QString list = u"keep,"_qs;
        QVERIFY(!ZMFTPGet(m_dat, u"MatOrder*.txt"_qs, list, rtnMsg));
        QCOMPARE(rtnMsg, message);
        QCOMPARE(list, u"keep,"_qs);
        // Nothing is fetched from the part of the list that did arrive, even if names in it fit
        // the pattern.
        QCOMPARE(QDir(m_dat).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(ui.shownTexts().isEmpty());
    }

    // A local file in the way that is a symbolic link is replaced itself: what it points at,
    // outside the folder, is never written nor made.
    void fetchReplacesALinkNotItsTarget_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a file") << true;
        QTest::newRow("dangling link") << false;
    }

    void fetchReplacesALinkNotItsTarget()
    {
        QFETCH(bool, targetExists);
        ScriptedUi ui;
        const QString outside = m_fixture.filePath(u"outside.txt"_qs);
        // The file lies in the fixture's folder, which init() does not empty. Left over from the
        // row before, it would turn the dangling link into a good one.
        QFile::remove(outside);
        if (targetExists)
            writeBytes(outside, "not the program's");
        // The link stands in the download folder under a delivery's name and points out of it, so
        // opening that name for writing would reach the file outside.
        QVERIFY(QFile::link(outside, m_dat + u"/MatOrder1.txt"_qs));
        QString rtnMsg;
        QString list;
        QVERIFY(ZMFTPGet(m_dat, u"MatOrder*.txt"_qs, list, rtnMsg));
        QCOMPARE(list, u"MatOrder1.txt,MatOrder2.txt,"_qs);
        QVERIFY(!QFileInfo(m_dat + u"/MatOrder1.txt"_qs).isSymLink());
        QCOMPARE(readBytes(m_dat + u"/MatOrder1.txt"_qs), kDelivery1);
        // In the dangling case, writing through the link would have created the target; it must
        // still be missing.
        QCOMPARE(QFile::exists(outside), targetExists);
        if (targetExists)
            QCOMPARE(readBytes(outside), QByteArray("not the program's"));
        // QDir::System is asked for too, because a broken symbolic link is listed only with it; a
        // link moved aside and left there would be seen.
        QCOMPARE(QDir(m_dat).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 (QStringList{u"MatOrder1.txt"_qs, u"MatOrder2.txt"_qs}));
    }

    // Both matching files come in name order with the trailing comma; the other file stays away.
    // A second call fetches them again and replaces the local copies.
    void getFetchesEveryMatchAndReplacesCopies()
    {
        ScriptedUi ui;
        writeBytes(m_dat + u"/MatOrder2.txt"_qs, "an older and longer copy of the second file");
        QString rtnMsg = u"before"_qs;
        QString list;
        QStringList status;
        QVERIFY(ZMFTPGet(m_dat, u"MatOrder*.txt"_qs, list, rtnMsg, [&](const QString &s) { status << s; }));
        QCOMPARE(list, u"MatOrder1.txt,MatOrder2.txt,"_qs);
        QCOMPARE(rtnMsg, u"before"_qs);
        QCOMPARE(readBytes(m_dat + u"/MatOrder1.txt"_qs), kDelivery1);
        QCOMPARE(readBytes(m_dat + u"/MatOrder2.txt"_qs), kDelivery2);
        QVERIFY(!QFile::exists(m_dat + u"/Other.txt"_qs));
        // Each file named as it starts, and shown whole at its end.
        // Each file as it starts and whole at its end, in turn.
        const QStringList edges{u"接收檔案: MatOrder1.txt"_qs, u"接收檔案: MatOrder1.txt 100%"_qs,
                                u"接收檔案: MatOrder2.txt"_qs, u"接收檔案: MatOrder2.txt 100%"_qs};
        QStringList shownEdges = status;
        // Drops the percentages in between and any waiting lines, whose number depends on timing.
        // What is left must equal the four expected lines, which checks their order and that each
        // was shown just once.
        shownEdges.removeIf([&](const QString &text) { return !edges.contains(text); });
        QCOMPARE(shownEdges, edges);
        // The filtered list cannot show a line that comes after the last 100%, so this looks at
        // the full one.
        QCOMPARE(status.last(), edges.last());

        QVERIFY(m_ftp->writeFile(u"down/MatOrder1.txt"_qs, "headquarters changed it"));
        // The names are added to what the list holds, so without clearing it the second call would
        // leave each name in it twice.
        list.clear();
        QVERIFY(ZMFTPGet(m_dat, u"MatOrder*.txt"_qs, list, rtnMsg));
        QCOMPARE(list, u"MatOrder1.txt,MatOrder2.txt,"_qs);
        QCOMPARE(readBytes(m_dat + u"/MatOrder1.txt"_qs), QByteArray("headquarters changed it"));
        // Nothing but the copies: no temporary file is left behind.
        QCOMPARE(QDir(m_dat).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{u"MatOrder1.txt"_qs, u"MatOrder2.txt"_qs}));
        QVERIFY(ui.shownTexts().isEmpty());
    }

    // A listed name that is not a plain file name is skipped and logged; it never reaches a
    // path outside the local folder.
    void unsafeListedNamesAreSkipped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent path") << "../x";
        QTest::newRow("parent") << "..";
        QTest::newRow("absolute") << "/x";
        QTest::newRow("backslash") << "..\\x";
        QTest::newRow("control character") << "x\x01y";
    }

    void unsafeListedNamesAreSkipped()
    {
        QFETCH(QString, name);
        ScriptedUi ui;
        // Puts a real file where "../x" and "/x" lead on the server. If the client did ask for it,
        // the fetch could succeed, so the test does not pass merely because nothing was there.
        QVERIFY(m_ftp->writeFile(u"x"_qs, "outside the download folder"));
        QVERIFY(m_ftp->setExtraNames(u"down"_qs, {name}));
        QString rtnMsg;
        QString list;
        // "*" fits any name, so only the check of the name itself can keep the extra one out. The
        // call still succeeds: a skipped name is no failure.
        QVERIFY(ZMFTPGet(m_dat, u"*"_qs, list, rtnMsg));
        QCOMPARE(list, u"MatOrder1.txt,MatOrder2.txt,Other.txt,"_qs);
        // The download folder lies directly in the fixture's folder, so this is where "../x" would
        // have been written.
        QVERIFY(!QFile::exists(m_fixture.filePath(u"x"_qs)));
        QCOMPARE(QDir(m_dat).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 (QStringList{u"MatOrder1.txt"_qs, u"MatOrder2.txt"_qs, u"Other.txt"_qs}));
        // Here a successful call does write to the run log, so that the skipped name leaves a
        // trace.
        QVERIFY2(runLog().contains(u"略過不合法的下載檔名: "_qs), qPrintable(runLog()));
        // It lies in the server's root, outside the two folders that init() renews.
        QFile::remove(m_ftp->path(u"x"_qs));
    }

    // Only unsafe names match: nothing to fetch.
    void onlyUnsafeNamesMatchNothing()
    {
        ScriptedUi ui;
        // None of the laid-out files ends in "x.txt", so the listed path is the only candidate.
        // Once it is skipped, the call fails as with an empty folder instead of succeeding with an
        // empty list.
        QVERIFY(m_ftp->setExtraNames(u"down"_qs, {u"MatOrder/../../x.txt"_qs}));
        QString rtnMsg;
        QString list = u"keep,"_qs;
        QVERIFY(!ZMFTPGet(m_dat, u"*x.txt"_qs, list, rtnMsg));
        QCOMPARE(rtnMsg, u"沒有下載檔案.."_qs);
        QCOMPARE(list, u"keep,"_qs);
    }

    void getFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // The name is what follows the last separator, and a slash and a backslash count alike.
        QTest::newRow("slash") << "a/b.txt" << "b.txt";
        QTest::newRow("backslash") << "a\\b.txt" << "b.txt";
        QTest::newRow("bare name") << "b.txt" << "b.txt";
        QTest::newRow("empty") << "" << "";
        // The backslash before "b.txt" is the last of three separators; stopping at the last slash
        // would give "y\b.txt".
        QTest::newRow("last of mixed") << "c:\\x/y\\b.txt" << "b.txt";
        // Nothing follows the separator, so the name is empty; the folder's name is not given in
        // its place.
        QTest::newRow("ends in separator") << "a/" << "";
    }

    void getFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(GetFileName(path), name);
    }

    void pattern_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star") << "MatOrder20240131.txt" << "MatOrder*.txt" << true;
        // A star may stand for no characters at all.
        QTest::newRow("empty star") << "MatOrder.txt" << "MatOrder*.txt" << true;
        QTest::newRow("letter case") << "MATORDER1.TXT" << "MatOrder*.txt" << true;
        // The pattern has to cover the whole name: ".bak" is left over after ".txt", so this is no
        // match.
        QTest::newRow("other extension") << "MatOrder1.txt.bak" << "MatOrder*.txt" << false;
        QTest::newRow("dot is literal") << "MatOrder1xtxt" << "MatOrder*.txt" << false;
        QTest::newRow("question mark") << "MatOrder1.txt" << "MatOrder?.txt" << true;
        // The plus sign and the brackets stand for themselves, and the star between the brackets
        // takes the "1".
        QTest::newRow("regex characters literal") << "a+b(1).txt" << "a+b(*).txt" << true;
    }

    void pattern()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(FtpClient::matchesPattern(name, pattern), matches);
    }
};

// A core application without a GUI is enough here. The .moc file has to be included after the
// class, because a class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TstZmFtp)
#include "tst_zmftp.moc"
