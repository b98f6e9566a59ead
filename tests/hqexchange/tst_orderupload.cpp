#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "hqexchange/orderupload.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/ftpclient.h"
#include "platform/processinfo.h"
#include "platform/recordset.h"
#include "platform/settingsstore.h"
#include "station/station.h"
#include "support/filesizelimit.h"
#include "support/ftpserver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"
#include "support/storedb.h"

namespace {
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kFile = QStringLiteral("DDMO20240131_S001.txt");

// The order file of the three orders of 31 January, with its Big5 bytes written out: 鮮奶 is
// C2 41 A5 A4, the full-width comma A1 41.
QByteArray expectedFile(const QByteArray &header, const QByteArray &firstQty = "12")
{
    return header + "\r\n"
           "'S001','2024/01/31 00:00:00','20240131','O''Brien''s Milk'," + firstQty + ",''\r\n"
           "'S001','2024/01/31 00:00:00','20240131','\xC2\x41\xA5\xA4',1.5,'cold\xA1\x41" "fresh'\r\n"
           "'S001','2024/01/31 00:00:00','20240131','Milk\xA1\x41Whole',0,'line1 line2'\r\n";
}
} // namespace

class TstOrderUpload : public QObject
{
    Q_OBJECT
    StationFixture m_fixture;
    StoreDb m_store;
    std::unique_ptr<FtpServer> m_ftp;

    QString dat() const { return DatFolder(); }

    // A row written with its date as this program writes it, or (time false) as another tool
    // writes it, without the time.
    void order(DbConnection &conn, const QString &storeId, const QString &date, const QString &name,
               const QVariant &qty, const QVariant &remark, bool time = true)
    {
        QSqlQuery q(conn.database());
        QVERIFY(q.prepare(u"INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatName, Qty, Remark) "
                          u"VALUES (?, ?, ?, ?, ?, ?)"_qs));
        q.addBindValue(storeId);
        q.addBindValue(time ? date + u" 00:00:00"_qs : date);
        q.addBindValue(QString(date).remove(u'/'));
        q.addBindValue(name);
        q.addBindValue(qty);
        q.addBindValue(remark);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // A store with three orders of 31 January (one under an empty StoreID, one under another
    // store's) and one of 1 February; the station's FTP settings name the test server, whose
    // download folder holds one delivery file.
    DbConnection &openStore(const QString &backend)
    {
        resetProcessState();
        FtpClient::setDefaultTimeoutsForTest(FtpTimeouts{3000, 5000, 3000, 1, 5});
        ProcessInfo::setProgramFolderForTest(m_fixture.filePath(u"PROG"_qs));
        QDir().mkpath(m_fixture.filePath(u"PROG"_qs));
        QDir(dat()).removeRecursively();
        QDir().mkpath(dat());
        DbConnection &conn = m_store.open(backend);
        st().Calendar = u"YYYY/MM/DD"_qs;
        st().DateSep = u"/"_qs;
        st().StoreID = u"S001"_qs;
        order(conn, u""_qs, u"2024/01/31"_qs, u" O'Brien's Milk "_qs, 12, QVariant(QMetaType::fromType<QString>()));
        order(conn, u"S001"_qs, u"2024/01/31"_qs, u"鮮奶"_qs, 1.5, u"cold,fresh"_qs, false);
        order(conn, u"X9"_qs, u"2024/01/31"_qs, u"Milk,Whole"_qs, QVariant(QMetaType::fromType<double>()),
              u"line1\r\nline2"_qs);
        order(conn, u"S001"_qs, u"2024/02/01"_qs, u"Bread"_qs, 3, u""_qs);
        ftpSettings(m_ftp->host());
        QDir(m_ftp->path(u"up"_qs)).removeRecursively();
        m_ftp->mkdir(u"up"_qs);
        m_ftp->writeFile(u"down/MatOrder1.txt"_qs, "StoreID\r\n'S001'\r\n");
        return conn;
    }

    void ftpSettings(const QString &host)
    {
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, u"FtpHostIP"_qs, host);
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, u"FtpUserName"_qs, m_ftp->user());
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, u"FtpPassword"_qs, m_ftp->password());
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, u"SendDir"_qs, u"/up"_qs);
        SettingsStore::save(kFtpSettingsApp, kFtpSettingsSection, u"GetDir"_qs, u"/down"_qs);
    }

    QStringList run(DbConnection &conn, ScriptedUi &ui, const QString &date = u"2024/01/31"_qs,
                    const QString &folder = QString())
    {
        QStringList notices;
        SendOrderToHq(conn, date, st().StoreID, folder.isEmpty() ? dat() : folder,
                      [&](const QString &text) { notices << text; });
        for (const SureArgs &s : std::as_const(ui.sures)) {
            // Every box of the exchange is the plain information box.
            if (s.title != u"訊息視窗" || s.okTitle != u"確定" || s.cancelTitle != u"取消" || s.shortSize || s.rst)
                notices << u"unexpected box arguments"_qs;
        }
        for (const ScriptedUi::FileList &f : std::as_const(ui.fileLists))
            if (f.title != u"訊息視窗")
                notices << u"unexpected list title"_qs;
        return notices;
    }

    // The file list (shown first, as the fetch comes first), then the boxes.
    static QStringList sures(const ScriptedUi &ui)
    {
        QStringList out;
        for (const ScriptedUi::FileList &f : ui.fileLists)
            out << u"list: "_qs + (QStringList{f.heading} + f.names).join(u" | "_qs);
        for (const SureArgs &s : ui.sures)
            out << s.ret + u": "_qs + s.msg;
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        m_ftp = FtpServer::require();
    }

    void cleanupTestCase() { resetProcessState(); }

    // The whole exchange: delivery file fetched and shown, the order file written in Big5 with
    // CR LF and sent; the copy on the server is the local file byte for byte.
    void sendsOrderFile_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("sqlite") << "sqlite" << QByteArray("StoreID,OrderDate,OrderNo,MatName,Qty,Remark");
        QTest::newRow("pg") << "pg" << QByteArray("storeid,orderdate,orderno,matname,qty,remark");
    }

    void sendsOrderFile()
    {
        QFETCH(QString, backend);
        QFETCH(QByteArray, header);
        if (backend == u"pg")
            REQUIRE_PG();
        DbConnection &conn = openStore(backend);
        ScriptedUi ui;
        QCOMPARE(run(conn, ui), QStringList());
        QCOMPARE(sures(ui), (QStringList{u"list: 收到配送檔: 1 個 | MatOrder1.txt"_qs, u"N: 傳送訂貨檔完成:"_qs + kFile}));
        QCOMPARE(readBytes(dat() + u'/' + kFile), expectedFile(header));
        QCOMPARE(m_ftp->readFile(u"up/"_qs + kFile), expectedFile(header));
        QCOMPARE(readBytes(dat() + u"/MatOrder1.txt"_qs), QByteArray("StoreID\r\n'S001'\r\n"));
        QVERIFY(ui.boxes.isEmpty());
    }

    // No server: no delivery box, the order file is still written, the upload's failure shown.
    void noServerStillWritesTheFile()
    {
        DbConnection &conn = openStore(u"sqlite"_qs);
        ftpSettings(QString());
        ScriptedUi ui;
        QCOMPARE(run(conn, ui), QStringList());
        QCOMPARE(sures(ui), QStringList{u"N: 無法登入FTP"_qs});
        QCOMPARE(readBytes(dat() + u'/' + kFile), expectedFile("StoreID,OrderDate,OrderNo,MatName,Qty,Remark"));
    }

    void noRowsShowsNoticeAndSendsNothing()
    {
        DbConnection &conn = openStore(u"sqlite"_qs);
        ScriptedUi ui;
        QCOMPARE(run(conn, ui, u"2024/03/01"_qs), QStringList{u"沒有當日訂貨資料"_qs});
        QCOMPARE(sures(ui), QStringList{u"list: 收到配送檔: 1 個 | MatOrder1.txt"_qs});
        QCOMPARE(QDir(dat()).entryList(QDir::Files), QStringList{u"MatOrder1.txt"_qs});
        QCOMPARE(QDir(m_ftp->path(u"up"_qs)).entryList(QDir::Files), QStringList());
    }

    // Every fetched delivery file is listed whole, one a line, under the count: a comma in a
    // name does not split it.
    void deliveryFilesListedUnderTheirCount()
    {
        DbConnection &conn = openStore(u"sqlite"_qs);
        const QStringList added{u"MatOrder20261212_S001.txt"_qs, u"MatOrder20261213_S001.txt"_qs,
                                u"MatOrder,20261214.txt"_qs};
        for (const QString &name : added)
            QVERIFY(m_ftp->writeFile(u"down/"_qs + name, "StoreID\r\n"));
        const auto clear = qScopeGuard([&] {
            for (const QString &name : added)
                QFile::remove(m_ftp->path(u"down/"_qs + name));
        });
        QStringList names = added + QStringList{u"MatOrder1.txt"_qs};
        ScriptedUi ui;
        QCOMPARE(run(conn, ui), QStringList());
        QCOMPARE(ui.fileLists.size(), 1);
        QCOMPARE(ui.fileLists[0].heading, u"收到配送檔: 4 個"_qs);
        QStringList shown = ui.fileLists[0].names;
        shown.sort();
        names.sort();
        QCOMPARE(shown, names);
    }

    // The second click sends the same name again; both copies become the second file.
    void secondClickReplacesTheFile()
    {
        DbConnection &conn = openStore(u"sqlite"_qs);
        ScriptedUi ui;
        run(conn, ui);
        conn.execute(u"UPDATE MATORDER SET Qty = 20 WHERE MatName = ' O''Brien''s Milk '"_qs);
        run(conn, ui);
        QCOMPARE(sures(ui).last(), u"N: 傳送訂貨檔完成:"_qs + kFile);
        const QByteArray second = expectedFile("StoreID,OrderDate,OrderNo,MatName,Qty,Remark", "20");
        QCOMPARE(readBytes(dat() + u'/' + kFile), second);
        QCOMPARE(m_ftp->readFile(u"up/"_qs + kFile), second);
        QCOMPARE(QDir(dat()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{kFile, u"MatOrder1.txt"_qs}));
    }

    void datFolderMissing()
    {
        DbConnection &conn = openStore(u"sqlite"_qs);
        ScriptedUi ui;
        const QString missing = m_fixture.filePath(u"NODAT"_qs);
        run(conn, ui, u"2024/01/31"_qs, missing);
        QCOMPARE(sures(ui), QStringList{u"Y: 資料夾不存在!\r\n"_qs + missing});
        QCOMPARE(QDir(m_ftp->path(u"up"_qs)).entryList(QDir::Files), QStringList());
    }

    void writerFailureIsShown()
    {
        DbConnection &conn = openStore(u"sqlite"_qs);
        QVERIFY(QDir().mkpath(dat() + u'/' + kFile));
        ScriptedUi ui;
        run(conn, ui);
        QCOMPARE(sures(ui).last(), u"Y: 分店訂貨資料檔產生失敗!"_qs);
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.contains(u"(SaveRST2CSV)"_qs));
        QCOMPARE(QDir(m_ftp->path(u"up"_qs)).entryList(QDir::Files), QStringList());
    }

    // The link drops in the middle of every file: the cut delivery file is not announced nor
    // left in DAT, and the cut order file is reported as not sent.
    void linkDroppedMidFile()
    {
        DbConnection &conn = openStore(u"sqlite"_qs);
        QVERIFY(m_ftp->writeFile(u"up/"_qs + kFile, "yesterday's whole upload"));
        QVERIFY(m_ftp->cutTransfersAfter(10));
        const auto whole = qScopeGuard([&] { m_ftp->cutTransfersAfter(-1); });
        ScriptedUi ui;
        run(conn, ui);
        QCOMPARE(sures(ui), QStringList{u"N: 無法存取檔案"_qs});
        QCOMPARE(QDir(dat()).entryList(QDir::Files | QDir::Hidden), QStringList{kFile});
        // Headquarters never finds part of an order under the order file's name.
        QCOMPARE(m_ftp->readFile(u"up/"_qs + kFile), QByteArray("yesterday's whole upload"));
        QVERIFY(ui.boxes.isEmpty());
    }

    // An order file in DAT that is a symbolic link is replaced itself; its target stays as it was.
    void orderFileReplacesALinkNotItsTarget_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("written") << false;
        QTest::newRow("disk full: the link stays") << true;
    }
    void orderFileReplacesALinkNotItsTarget()
    {
        QFETCH(bool, diskFull);
        DbConnection &conn = openStore(u"sqlite"_qs);
        const QString outside = m_fixture.filePath(u"outside.txt"_qs);
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not the program's");
        f.close();
        QVERIFY(QFile::link(outside, dat() + u'/' + kFile));
        ScriptedUi ui;
        if (diskFull) {
            FileSizeLimit full(8);
            QVERIFY(full.isActive());
            run(conn, ui);
            QCOMPARE(sures(ui).last(), u"Y: 分店訂貨資料檔產生失敗!"_qs);
            QCOMPARE(readBytes(outside), QByteArray("not the program's"));
            QCOMPARE(QFileInfo(dat() + u'/' + kFile).symLinkTarget(), outside);
            return;
        }
        run(conn, ui);
        QCOMPARE(sures(ui).last(), u"N: 傳送訂貨檔完成:"_qs + kFile);
        QCOMPARE(readBytes(outside), QByteArray("not the program's"));
        QVERIFY(!QFileInfo(dat() + u'/' + kFile).isSymLink());
        QCOMPARE(readBytes(dat() + u'/' + kFile), expectedFile("StoreID,OrderDate,OrderNo,MatName,Qty,Remark"));
    }

    // The disk fills up while the order file is written: the user is told, the file written
    // before stays as it was (here and on the server) and nothing is reported as sent.
    void fullDiskKeepsTheEarlierFile()
    {
        DbConnection &conn = openStore(u"sqlite"_qs);
        ScriptedUi ui;
        run(conn, ui);
        const QByteArray first = expectedFile("StoreID,OrderDate,OrderNo,MatName,Qty,Remark");
        QCOMPARE(readBytes(dat() + u'/' + kFile), first);
        conn.execute(u"UPDATE MATORDER SET Qty = 20 WHERE MatName = ' O''Brien''s Milk '"_qs);
        ui.sures.clear();
        {
            FileSizeLimit full(rlim_t(first.size() / 2));
            QVERIFY(full.isActive());
            run(conn, ui);
        }
        QCOMPARE(sures(ui).last(), u"Y: 分店訂貨資料檔產生失敗!"_qs);
        QVERIFY(!sures(ui).join(u'\n').contains(u"傳送訂貨檔完成"_qs));
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.contains(u"(SaveRST2CSV)"_qs));
        QCOMPARE(readBytes(dat() + u'/' + kFile), first);
        QCOMPARE(m_ftp->readFile(u"up/"_qs + kFile), first);
        QCOMPARE(QDir(dat()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{kFile, u"MatOrder1.txt"_qs}));
    }

    // The writer by column type, on SQLite, whose driver reports dates as text.
    void saveRst2Csv_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("text"); // empty: no rows, no file
        const QString where = u" FROM MATORDER WHERE OrderDate = '2024/02/01 00:00:00'"_qs;
        QTest::newRow("leading RNO left out") << u"SELECT RNo, MatName"_qs + where << QByteArray("MatName\r\n'Bread'\r\n");
        QTest::newRow("rno in any case") << u"SELECT RNo AS rno, Qty"_qs + where << QByteArray("Qty\r\n3\r\n");
        QTest::newRow("RNO further on kept") << u"SELECT Qty, RNo"_qs + where << QByteArray("Qty,RNo\r\n3,4\r\n");
        QTest::newRow("missing date NULL") << u"SELECT FileDate"_qs + where << QByteArray("FileDate\r\nNULL\r\n");
        QTest::newRow("date with time") << u"SELECT UpdDate"_qs + where << QByteArray("UpdDate\r\n'2024/02/01 13:05:09'\r\n");
        QTest::newRow("missing number 0") << u"SELECT MatPrice"_qs + where << QByteArray("MatPrice\r\n0\r\n");
        QTest::newRow("empty text") << u"SELECT Remark, MatNo"_qs + where << QByteArray("Remark,MatNo\r\n'',''\r\n");
        QTest::newRow("no rows") << u"SELECT MatName FROM MATORDER WHERE 1 = 0"_qs << QByteArray();
    }

    void saveRst2Csv()
    {
        QFETCH(QString, sql);
        QFETCH(QByteArray, text);
        DbConnection &conn = openStore(u"sqlite"_qs);
        conn.execute(u"UPDATE MATORDER SET UpdDate = '2024-02-01 13:05:09' WHERE MatName = 'Bread'"_qs);
        Recordset rst = conn.query(sql);
        const QString path = dat() + u"/out.txt"_qs;
        ScriptedUi ui;
        QCOMPARE(SaveRST2CSV(rst, path), !text.isEmpty());
        QCOMPARE(readBytes(path), text);
        QCOMPARE(QFile::exists(path), !text.isEmpty());
        QVERIFY(rst.eof());
        QVERIFY(ui.shownTexts().isEmpty());
    }

    void folderExists_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exists");
        QTest::newRow("folder") << "DAT" << true;
        QTest::newRow("file") << "DAT/f.txt" << false;
        QTest::newRow("missing") << "NOSUCH" << false;
        QTest::newRow("empty") << "" << false;
    }

    void folderExists()
    {
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QDir().mkpath(m_fixture.filePath(u"DAT"_qs));
        QFile f(m_fixture.filePath(u"DAT/f.txt"_qs));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(FolderExists(path.isEmpty() ? QString() : m_fixture.filePath(path)), exists);
    }
};

QTEST_GUILESS_MAIN(TstOrderUpload)
#include "tst_orderupload.moc"
