#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "codepage.h"
#include "dbconnection.h"
#include "deliveryfile.h"
#include "deliverysql.h"
#include "processstate.h"
#include "recordset.h"
#include "scriptedui.h"
#include "sqltext.h"
#include "station.h"
#include "storedb.h"

// Headquarters' delivery file read for this store, and the posting of the checked quantities.
class TestDeliveryFile : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    StoreDb m_store;
    int m_files = 0;

    // A delivery file in the legacy code page; lines joined with CR LF, the last one ended too.
    QString writeFile(const QStringList &lines, bool endLast = true)
    {
        const QString path = m_dir.filePath(QStringLiteral("MatOrder%1.txt").arg(++m_files));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        QString text = lines.join(QStringLiteral("\r\n"));
        if (endLast && !lines.isEmpty())
            text += QStringLiteral("\r\n");
        f.write(CodePage::toLegacy(text));
        return path;
    }

    static QString header() { return QStringLiteral("StoreID,OrderDate,OrderNo,MatName,Qty,Remark"); }

    static QStringList rowTexts(const DeliveryList &list)
    {
        QStringList out;
        for (const QStringList &r : list.rows)
            out << r.join(u'|');
        return out;
    }

    bool openStore(const QString &backend)
    {
        if (backend == QLatin1String("pg") && !PgServer::require())
            return false;
        m_store.open(backend);
        return true;
    }

    static DbConnection &db() { return *st().StoreConn; }

    // "name|qty|MatNo|StoreID" of the date's rows of a table, by name then RNo.
    static QStringList movementRows(const QString &date = QStringLiteral("2024/03/05"))
    {
        const Recordset rs = db().query(QStringLiteral("SELECT MatName, InQty, MatNo, StoreID, SInQty, MatIONo FROM MATIO "
                                                       "WHERE OPDate = %1 ORDER BY MatName, RNo").arg(QuotDate(date)));
        QStringList out;
        for (const QVariantList &r : rs.rows())
            out << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(r[0].toString(), QString::number(r[1].toDouble()), r[2].toString(),
                                                          r[3].toString(), QString::number(r[4].toDouble()), r[5].toString());
        return out;
    }

    static QStringList orderRows(const QString &date = QStringLiteral("2024/03/05"))
    {
        const Recordset rs = db().query(QStringLiteral("SELECT MatName, Qty, OrderNo, StoreID, MatNo, Remark FROM MATORDER "
                                                       "WHERE OrderDate = %1 ORDER BY RNo").arg(QuotDate(date)));
        QStringList out;
        for (const QVariantList &r : rs.rows())
            out << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(r[0].toString(), QString::number(r[1].toDouble()), r[2].toString(),
                                                          r[3].toString(), r[4].toString(), r[5].toString());
        return out;
    }

private slots:
    void init()
    {
        resetProcessState();
        st().StoreID = QStringLiteral("S001");
        st().Calendar = QStringLiteral("YYYY/MM/DD");
        st().DateSep = QStringLiteral("/");
    }

    void stripQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("apostrophes") << "'abc'" << "abc";
        QTest::newRow("double quotes") << "\"abc\"" << "abc";
        QTest::newRow("leading only") << "'abc" << "abc";
        QTest::newRow("trailing only") << "abc\"" << "abc";
        QTest::newRow("mixed ends") << "\"abc'" << "abc";
        QTest::newRow("two apostrophes: empty") << "''" << "";
        QTest::newRow("two double quotes: nothing left, unchanged") << "\"\"" << "\"\"";
        QTest::newRow("one quote: too short") << "'" << "'";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one each end only") << "''abc''" << "'abc'";
        QTest::newRow("blank outside the quote stays") << " 'S001'" << " 'S001";
    }
    void stripQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(StripQuotes(text), expected);
    }

    // Fields as the order file writes them (QuotStr) read back as written; others are cut at
    // every comma and left for StripQuotes.
    void splitLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("unquoted") << "S001,2024/03/05,x,Milk,12" << QStringList{"S001", "2024/03/05", "x", "Milk", "12"};
        QTest::newRow("order file line") << "'S001','2024/03/05 00:00:00','20240305','Milk',12,''"
                                         << QStringList{"S001", "2024/03/05 00:00:00", "20240305", "Milk", "12", ""};
        QTest::newRow("comma inside apostrophes") << "'a, b',1" << QStringList{"a, b", "1"};
        QTest::newRow("comma inside double quotes") << "\"a,b\",1" << QStringList{"a,b", "1"};
        QTest::newRow("doubled apostrophe") << "'O''Brien',2" << QStringList{"O'Brien", "2"};
        QTest::newRow("only an apostrophe") << "'''',2" << QStringList{"'", "2"};
        QTest::newRow("empty fields") << ",," << QStringList{"", "", ""};
        QTest::newRow("no closing quote: cut at the comma") << "'ab,c" << QStringList{"'ab", "c"};
        QTest::newRow("blank after the closing quote: not enclosed") << "'S001' ,x" << QStringList{"'S001' ", "x"};
        QTest::newRow("empty line: no fields") << "" << QStringList{};
    }
    void splitLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(SplitDeliveryLine(line), fields);
    }

    void storeField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("taken");
        QTest::newRow("bare") << "S001" << true;
        QTest::newRow("apostrophes") << "'S001'" << true;
        QTest::newRow("double quotes") << "\"S001\"" << true;
        QTest::newRow("blank before") << " S001" << false;
        QTest::newRow("blank after") << "S001 " << false;
        QTest::newRow("blank inside the quotes") << "' S001'" << false;
        QTest::newRow("letter case") << "s001" << false;
        QTest::newRow("other store") << "S002" << false;
    }
    void storeField()
    {
        QFETCH(QString, field);
        QFETCH(bool, taken);
        ScriptedUi ui;
        DeliveryList list;
        const QString path = writeFile({header(), field + QStringLiteral(",2024/03/05,x,Milk,12")});
        QVERIFY(ReadDeliveryFile(path, QStringLiteral("S001"), list));
        QCOMPARE(list.rows.size(), taken ? 1 : 0);
        QVERIFY(ui.boxes.isEmpty());
    }

    void readsStoreLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("date");
        QTest::newRow("header never read, other stores skipped")
            << QStringList{"S001,2024/01/01,x,Header,1", "S002,2024/03/05,x,Tea,3", "S001,2024/03/05,x,鮮奶,12",
                           "S003"}
            << QStringList{"鮮奶|12|12"} << "2024/03/05";
        QTest::newRow("two dates: the last line's")
            << QStringList{header(), "S001,2024/03/05,x,Milk,1", "S001,2024/03/06,x,Tea,2.5", "S002,2024/03/07,x,Egg,1"}
            << QStringList{"Milk|1|1", "Tea|2.5|2.5"} << "2024/03/06";
        QTest::newRow("order file's quoting")
            << QStringList{header(), "'S001','2024/03/05 00:00:00','20240305','Milk, whole',12,''",
                           "'S001','2024/03/05 00:00:00','20240305','O''Brien 茶',,''"}
            << QStringList{"Milk, whole|12|12", "O'Brien 茶||"} << "2024/03/05 00:00:00";
        QTest::newRow("only the header") << QStringList{header()} << QStringList{} << "";
    }
    void readsStoreLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rows);
        QFETCH(QString, date);
        ScriptedUi ui;
        DeliveryList list;
        QVERIFY(ReadDeliveryFile(writeFile(lines), QStringLiteral("S001"), list));
        QCOMPARE(rowTexts(list), rows);
        QCOMPARE(list.date, date);
        QVERIFY(ui.boxes.isEmpty());
    }

    // Reading stops at the fault; what was read stays and the failure is reported.
    void stopsAtFault_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("endLast");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("empty file") << QStringList{} << false << QStringList{};
        QTest::newRow("empty line")
            << QStringList{header(), "S001,2024/03/05,x,Milk,1", "", "S001,2024/03/05,x,Tea,2"} << true
            << QStringList{"Milk|1|1"};
        QTest::newRow("store line of four fields")
            << QStringList{header(), "S001,2024/03/05,x,Milk,1", "S001,2024/03/05,x,Tea", "S001,2024/03/05,x,Egg,3"}
            << true << QStringList{"Milk|1|1"};
    }
    void stopsAtFault()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, endLast);
        QFETCH(QStringList, rows);
        ScriptedUi ui;
        DeliveryList list;
        QVERIFY(!ReadDeliveryFile(writeFile(lines, endLast), QStringLiteral("S001"), list));
        QCOMPARE(rowTexts(list), rows);
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.contains(QStringLiteral("(LoadTextToDB)")));
    }

    void lastLineNeedsNoEnd()
    {
        ScriptedUi ui;
        DeliveryList list;
        QVERIFY(ReadDeliveryFile(writeFile({header(), "S001,2024/03/05,x,Milk,1"}, false), QStringLiteral("S001"), list));
        QCOMPARE(rowTexts(list), QStringList{"Milk|1|1"});
    }

    void unreadableFileIsReported()
    {
        ScriptedUi ui;
        DeliveryList list;
        QVERIFY(!ReadDeliveryFile(m_dir.path(), QStringLiteral("S001"), list));
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.contains(QStringLiteral("(LoadTextToDB)")));
    }

    void posts_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "pg";
    }
    // Order rows replace the date's (whatever their mark); receipts set InQty of the marked
    // movement row or make one with the master's number; all rows carry the mark.
    void posts()
    {
        QFETCH(QString, backend);
        if (!openStore(backend))
            return;
        ScriptedUi ui;
        db().execute("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType) VALUES ('M01', 'Milk', '瓶', 'A'), "
                     "('M02', 'Tea', '包', 'A'), ('M09', 'Tea', '包', 'A')");
        db().execute("INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, StoreID) VALUES "
                     "('2024/03/05 00:00:00', '20240305', 'M01', 'Milk', 7, 4, 0, 0, 'ZHQ'), "
                     "('2024/03/05 00:00:00', '20240305', 'X', 'Milk', 9, 0, 0, 0, 'OTHER')");
        db().execute("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatName, Qty) VALUES "
                     "('', '2024/03/05 00:00:00', '20240305', 'Old', 1), ('ZHQ', '2024/03/06 00:00:00', '20240306', 'Next', 1)");
        const QList<DeliveryPosting> rows{{"Milk", "12.5"}, {"Tea", ""}, {" 新品 ", "3"}, {"Tea", "2"}};
        QVERIFY(PostDelivery(db(), QStringLiteral("2024/03/05"), rows));
        const QStringList orders{"Milk|12.5|20240305|ZHQ||", "Tea|0|20240305|ZHQ||", "新品|3|20240305|ZHQ||",
                                 "Tea|2|20240305|ZHQ||"};
        const QStringList movements{"Milk|12.5|M01|ZHQ|4|20240305", "Milk|9|X|OTHER|0|20240305",
                                    "Tea|2|M02|ZHQ|0|20240305", "新品|3||ZHQ|0|20240305"};
        QCOMPARE(orderRows(), orders);
        QCOMPARE(movementRows(), movements);
        QCOMPARE(orderRows(QStringLiteral("2024/03/06")), QStringList{"Next|1|20240306|ZHQ||"});

        // Again: the same rows, not added to.
        QVERIFY(PostDelivery(db(), QStringLiteral("2024/03/05"), rows));
        QCOMPARE(orderRows(), orders);
        QCOMPARE(movementRows(), movements);
        QVERIFY(ui.boxes.isEmpty());
    }

    void failureWritesNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("location");
        QTest::newRow("sqlite, receipt") << "sqlite" << "MATIO" << "(ADD_MATIO)";
        QTest::newRow("sqlite, order row") << "sqlite" << "MATORDER" << "";
        QTest::newRow("postgresql, receipt") << "pg" << "MATIO" << "(ADD_MATIO)";
        QTest::newRow("postgresql, order row") << "pg" << "MATORDER" << "";
    }
    void failureWritesNothing()
    {
        QFETCH(QString, backend);
        QFETCH(QString, table);
        QFETCH(QString, location);
        if (!openStore(backend))
            return;
        ScriptedUi ui;
        db().execute("INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, StoreID) VALUES "
                     "('2024/03/05 00:00:00', '20240305', 'M01', 'Milk', 7, 0, 0, 0, 'ZHQ')");
        db().execute("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatName, Qty) VALUES "
                     "('ZHQ', '2024/03/05 00:00:00', '20240305', 'Old', 1)");
        if (backend == QLatin1String("sqlite"))
            db().execute(QStringLiteral("CREATE TRIGGER no_bad BEFORE INSERT ON %1 WHEN NEW.MatName = 'Bad' "
                                        "BEGIN SELECT RAISE(ABORT, 'no Bad'); END").arg(table));
        else
            db().execute(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT no_bad CHECK (MatName <> 'Bad')").arg(table));
        const QStringList orders = orderRows();
        const QStringList movements = movementRows();
        QVERIFY(!PostDelivery(db(), QStringLiteral("2024/03/05"), {{"Milk", "1"}, {"New", "2"}, {"Bad", "3"}, {"Egg", "4"}}));
        QCOMPARE(orderRows(), orders);
        QCOMPARE(movementRows(), movements);
        // An order row's builder only logs its failure; a receipt's tells the user.
        QCOMPARE(ui.boxes.size(), location.isEmpty() ? 0 : 1);
        if (!location.isEmpty())
            QVERIFY(ui.boxes[0].text.contains(location));
    }
};

QTEST_MAIN(TestDeliveryFile)
#include "tst_deliveryfile.moc"
