#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "mdbreader.h"
#include "recordset.h"
#include "zhqerror.h"

class TstMdbReader : public QObject
{
    Q_OBJECT

    const QString monitor = QStringLiteral(ZHQ_FIXTURES_DIR "/access/Monitor.mdb");

private slots:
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
        QCOMPARE(rs.value("Graph_EMail").typeId(), QMetaType::Bool);
        QCOMPARE(rs.value("Graph_EMail").toBool(), false);
        QCOMPARE(rs.value("LastVisit").toDateTime(), QDateTime(QDate(2000, 6, 17), QTime(20, 36, 24)));
        QVERIFY(rs.value("Comment").toString().startsWith(QStringLiteral("Example Circuit")));

        // The file stays readable: a second read gives the same rows.
        QCOMPARE(r.readTable(QStringLiteral("Monitor_Authenticate")).rows(), rs.rows());
    }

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
        if (kind != "table")
            QVERIFY(!r.isOpen());
    }

    void detectsAccessHeader()
    {
        QVERIFY(MdbReader::looksLikeAccess(monitor));
        QTemporaryDir dir;
        QFile f(dir.filePath("s.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SQLite format 3");
        f.close();
        QVERIFY(!MdbReader::looksLikeAccess(f.fileName()));
        QVERIFY(!MdbReader::looksLikeAccess(dir.filePath("absent")));
    }
};

QTEST_GUILESS_MAIN(TstMdbReader)
#include "tst_mdbreader.moc"
