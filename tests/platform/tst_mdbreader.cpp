/*
 * Checks MdbReader against a real Access database, damaged copies of it and files that are not
 * Access at all. Failures have to arrive as ZhqError exceptions, so those tests run open and
 * readTable inside a try block, fail if nothing is thrown, and compare the error's number in the
 * catch. The files they write live in a QTemporaryDir local to the test and vanish with it.
 */
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/mdbreader.h"
#include "platform/recordset.h"
#include "platform/zhqerror.h"

class TstMdbReader : public QObject
{
    Q_OBJECT

    const QString monitor = QStringLiteral(ZHQ_FIXTURES_DIR "/access/Monitor.mdb");

    // Writes the first keep bytes of the real file into dir and returns the copy's path, or an
    // empty string if reading or writing fails. A negative zeroAt skips the zeroing.
    static QString damagedCopy(const QTemporaryDir &dir, qint64 keep, qint64 zeroAt)
    {
        QFile in(QStringLiteral(ZHQ_FIXTURES_DIR "/access/Monitor.mdb"));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = in.read(keep);
        // Equal lengths out and in, so that later bytes keep their offsets: zeroAt 108800 clears
        // bytes 108800 to 108821 and moves nothing.
        if (zeroAt >= 0)
            bytes.replace(zeroAt, 22, QByteArray(22, '\0'));
        const QString path = dir.filePath(QStringLiteral("damaged.mdb"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {};
        // Leaving the function destroys out, which flushes and closes the file before the caller
        // opens it.
        return path;
    }

private slots:
    // Limits are set on the class, not on one reader, so a row that tightens them would otherwise
    // affect the tests after it. Qt Test calls init before every data row as well.
    void init() { MdbReader::setLimits({}); }

    void readsRealAccessTable()
    {
        MdbReader r;
        r.open(monitor);
        QVERIFY(r.isOpen());
        QCOMPARE(r.tableNames(), QStringList{QStringLiteral("Monitor_Authenticate")});

        // Table names match without regard to case, as Jet's do.
        Recordset rs = r.readTable(QStringLiteral("monitor_authenticate"));
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.fieldCount(), 12);
        QCOMPARE(rs.fields().first(), QStringLiteral("ID"));
        QCOMPARE(rs.value("EMail_Address").toString(), QStringLiteral("nobody@sunnyline.co.za"));
        QCOMPARE(rs.value("EMail_Address").typeId(), QMetaType::QString);
        QCOMPARE(rs.value("LinePassword").toString(), QStringLiteral("12345678"));
        QCOMPARE(rs.value("ID").typeId(), QMetaType::LongLong);
        QCOMPARE(rs.value("ID").toLongLong(), 1);
        QCOMPARE(rs.value("LineNumber").toDouble(), 1234567890.0);
        QCOMPARE(rs.value("LineSpeed").toDouble(), 33600.0);
        QCOMPARE(rs.value("Graph_Day").toBool(), true);
        // The type is checked too, because toBool() also gives false for a null or invalid value.
        QCOMPARE(rs.value("Graph_EMail").typeId(), QMetaType::Bool);
        QCOMPARE(rs.value("Graph_EMail").toBool(), false);
        QCOMPARE(rs.value("LastVisit").toDateTime(), QDateTime(QDate(2000, 6, 17), QTime(20, 36, 24)));
        QVERIFY(rs.value("Comment").toString().startsWith(QStringLiteral("Example Circuit")));

        // The file stays readable: a second read gives the same rows.
        QCOMPARE(r.readTable(QStringLiteral("Monitor_Authenticate")).rows(), rs.rows());
    }

    // The kind picks a branch in failures(). "closed" has no branch of its own and falls to the
    // last else, which reads from a reader that was never opened.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("number");
        QTest::newRow("missing file") << "missing" << 3024;
        QTest::newRow("folder") << "folder" << 3024;
        QTest::newRow("not an Access file") << "sqlite" << 3343;
        QTest::newRow("unknown table") << "table" << 3078;
        QTest::newRow("not open") << "closed" << 3704;
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(int, number);
        QTemporaryDir dir;
        MdbReader r;
        try {
            if (kind == "missing") {
                r.open(dir.filePath("none.mdb"));
            } else if (kind == "folder") {
                r.open(dir.path());
            } else if (kind == "sqlite") {
                QFile f(dir.filePath("x.mdb"));
                QVERIFY(f.open(QIODevice::WriteOnly));
                // The explicit length 16 keeps the zero that ends the SQLite header. With the
                // padding the file is 4096 bytes long, so it is not refused merely for being tiny.
                f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0'));
                f.close();
                r.open(f.fileName());
            } else if (kind == "table") {
                r.open(monitor);
                r.readTable(QStringLiteral("Msg"));
            } else {
                r.readTable(QStringLiteral("Monitor_Authenticate"));
            }
            QFAIL("no error thrown");
        } catch (const ZhqError &e) {
            QCOMPARE(e.number(), number);
            QVERIFY(!e.description().isEmpty());
        }
        // With an unknown table, open itself succeeded and only readTable threw, so that row makes
        // no claim about isOpen.
        if (kind != "table")
            QVERIFY(!r.isOpen());
    }

    // Damaged copies of the real file: reading ends with an error, whatever libmdb makes of
    // them (some send it into an endless, ever-allocating loop).
    void damagedFileEndsWithAnError_data()
    {
        QTest::addColumn<qint64>("keep");    // bytes kept from the start
        QTest::addColumn<qint64>("zeroAt");  // 22 bytes zeroed from there; -1 for none
        QTest::addColumn<int>("number");
        // Offsets follow 4096-byte pages: 110592 is 27 pages, so a cut at 110000 falls 592 bytes
        // short of the last page's end, and 108800 and 109312 lie in that page too.
        QTest::newRow("cut inside the last page (loops)") << qint64(110000) << qint64(-1) << 3049;
        QTest::newRow("22 bytes zeroed at 108800 (loops)") << qint64(110592) << qint64(108800) << 3049;
        QTest::newRow("22 bytes zeroed at 109312 (loops)") << qint64(110592) << qint64(109312) << 3049;
        QTest::newRow("cut inside the catalogue") << qint64(20000) << qint64(-1) << 3343;
        QTest::newRow("cut after the header page") << qint64(4096) << qint64(-1) << 3343;
        QTest::newRow("22 bytes zeroed in the catalogue") << qint64(110592) << qint64(8192) << 3343;
        QTest::newRow("22 bytes zeroed in the table's definition") << qint64(110592) << qint64(61440) << 3078;
    }
    void damagedFileEndsWithAnError()
    {
        QFETCH(qint64, keep);
        QFETCH(qint64, zeroAt);
        QFETCH(int, number);
        QTemporaryDir dir;
        const QString path = damagedCopy(dir, keep, zeroAt);
        MdbReader r;
        // Either call may throw, depending on where the damage lies; only the number matters.
        try {
            r.open(path);
            r.readTable(QStringLiteral("Monitor_Authenticate"));
            QFAIL("no error thrown");
        } catch (const ZhqError &e) {
            QCOMPARE(e.number(), number);
        }
    }

    // Either limit alone ends a read that would never end.
    void eachLimitEndsALoopingRead_data()
    {
        QTest::addColumn<int>("timeMs");
        QTest::addColumn<qint64>("memoryBytes");
        QTest::addColumn<QString>("reason");
        // Each row sets one limit low and the other out of reach: 1 second with 64 GiB, then 10
        // minutes with 64 MiB. The cast comes before the shift because 64 << 30 does not fit in an
        // int.
        QTest::newRow("time") << 1000 << (qint64(64) << 30) << QStringLiteral("秒");
        QTest::newRow("memory") << 600000 << (qint64(64) << 20) << QStringLiteral("信號");
    }
    void eachLimitEndsALoopingRead()
    {
        QFETCH(int, timeMs);
        QFETCH(qint64, memoryBytes);
        QFETCH(QString, reason);
        MdbReader::setLimits({timeMs, memoryBytes});
        QTemporaryDir dir;
        MdbReader r;
        try {
            // The looping copy already fails in open, so no table is read here.
            r.open(damagedCopy(dir, 110000, -1));
            QFAIL("no error thrown");
        } catch (const ZhqError &e) {
            QCOMPARE(e.number(), 3049);
            // Both limits give 3049, so only the description tells which of them ended the read.
            QVERIFY2(e.description().contains(reason), qPrintable(e.description()));
        }
        QVERIFY(!r.isOpen());
    }

    void detectsAccessHeader()
    {
        QVERIFY(MdbReader::looksLikeAccess(monitor));
        QTemporaryDir dir;
        QFile f(dir.filePath("s.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written without its ending zero, the file holds just 15 bytes. Like an absent file, it
        // must give false, not an exception.
        f.write("SQLite format 3");
        f.close();
        QVERIFY(!MdbReader::looksLikeAccess(f.fileName()));
        QVERIFY(!MdbReader::looksLikeAccess(dir.filePath("absent")));
    }
};

QTEST_GUILESS_MAIN(TstMdbReader)
#include "tst_mdbreader.moc"
