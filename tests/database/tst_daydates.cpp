#include <QTest>

#include "database/deliverysql.h"
#include "database/movementsql.h"
#include "database/ordersql.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/storedb.h"

// Every statement that picks a day's rows finds the rows of that day whether their date was
// written with its time ('2024/03/06 00:00:00', as this program writes it) or without it
// ('2024/03/06', as another tool or a migration writes it), and no row of the days around it.
class TstDayDates : public QObject
{
    Q_OBJECT
    StoreDb m_store;

    static constexpr const char *kDay = "2024/03/06";

    // Materials 洋蔥 and 高麗菜 (category V) and 鮮奶 (D). The day has a movement and an order
    // row of 洋蔥 without a time, of 高麗菜 with one, a movement of 鮮奶 without; the days
    // before and after have one row of 洋蔥 each, one form each.
    DbConnection &seeded(const QString &backend)
    {
        resetProcessState();
        DbConnection &conn = m_store.open(backend);
        conn.execute(u"INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType) VALUES ('A01', '洋蔥', '斤', 'V'), "
                     "('A02', '高麗菜', '顆', 'V'), ('B01', '鮮奶', '瓶', 'D')"_qs);
        const auto io = [&](const char *date, const char *no, const char *name, int qty) {
            conn.execute(QStringLiteral("INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, "
                                        "StoreID) VALUES ('%1', 'x', '%2', '%3', %4, 0, 0, 0, 'ZHQ')")
                             .arg(QString::fromUtf8(date), QString::fromUtf8(no), QString::fromUtf8(name))
                             .arg(qty));
        };
        io("2024/03/05 00:00:00", "A01", "洋蔥", 1);
        io("2024/03/06", "A01", "洋蔥", 10);
        io("2024/03/06 00:00:00", "A02", "高麗菜", 20);
        io("2024/03/06", "B01", "鮮奶", 30);
        io("2024/03/07", "A01", "洋蔥", 2);
        const auto order = [&](const char *date, const char *name, int qty) {
            conn.execute(QStringLiteral("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatNo, MatName, Qty, MatPrice) "
                                        "VALUES ('ZHQ', '%1', 'x', '', '%2', %3, 0)")
                             .arg(QString::fromUtf8(date), QString::fromUtf8(name))
                             .arg(qty));
        };
        order("2024/03/05 00:00:00", "洋蔥", 8);
        order("2024/03/06", "洋蔥", 5);
        order("2024/03/06 00:00:00", "高麗菜", 6);
        order("2024/03/07", "洋蔥", 7);
        return conn;
    }

    static void backends_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << u"sqlite"_qs;
        QTest::newRow("PostgreSQL") << u"pg"_qs;
    }

    // "name qty" of each row a query returns, in its order.
    static QStringList pairs(DbConnection &conn, const QString &sql)
    {
        QStringList out;
        const Recordset rs = conn.query(sql);
        for (const QVariantList &r : rs.rows())
            out << r[0].toString() + u' ' + r[1].toString();
        return out;
    }

    static QStringList movementsLeft(DbConnection &conn)
    {
        return pairs(conn, u"SELECT MatName, InQty FROM MATIO ORDER BY RNo"_qs);
    }

    static QStringList ordersLeft(DbConnection &conn)
    {
        return pairs(conn, u"SELECT MatName, Qty FROM MATORDER ORDER BY RNo"_qs);
    }

private slots:
    void movementSheetShowsRowsOfBothForms_data() { backends_data(); }
    void movementSheetShowsRowsOfBothForms()
    {
        QFETCH(QString, backend);
        if (backend == u"pg")
            REQUIRE_PG();
        DbConnection &conn = seeded(backend);
        QStringList shown;
        const Recordset rs = conn.query(MovementRowsSql(QString::fromLatin1(kDay), QString()));
        for (const QVariantList &r : rs.rows())
            shown << r[1].toString() + u' ' + (r[3].isNull() ? u"-"_qs : QString::number(r[3].toDouble()));
        QCOMPARE(shown, (QStringList{u"洋蔥 10"_qs, u"高麗菜 20"_qs, u"鮮奶 30"_qs}));
    }

    void movementDeleteTakesRowsOfBothForms_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("left");
        const QStringList neighbours{u"洋蔥 1"_qs, u"洋蔥 2"_qs};
        for (const char *backend : {"sqlite", "pg"}) {
            QTest::addRow("%s, every category", backend) << QString::fromLatin1(backend) << QString() << neighbours;
            QTest::addRow("%s, one category", backend)
                << QString::fromLatin1(backend) << u"V"_qs << QStringList{u"洋蔥 1"_qs, u"鮮奶 30"_qs, u"洋蔥 2"_qs};
        }
    }
    void movementDeleteTakesRowsOfBothForms()
    {
        QFETCH(QString, backend);
        QFETCH(QString, category);
        if (backend == u"pg")
            REQUIRE_PG();
        DbConnection &conn = seeded(backend);
        conn.execute(MovementDeleteSql(QString::fromLatin1(kDay), category));
        QTEST(movementsLeft(conn), "left");
    }

    void orderLoadAndDeleteTakeRowsOfBothForms_data() { backends_data(); }
    void orderLoadAndDeleteTakeRowsOfBothForms()
    {
        QFETCH(QString, backend);
        if (backend == u"pg")
            REQUIRE_PG();
        DbConnection &conn = seeded(backend);
        QCOMPARE(pairs(conn, OrderRowsSql(QString::fromLatin1(kDay))), (QStringList{u"洋蔥 5"_qs, u"高麗菜 6"_qs}));
        conn.execute(OrderDeleteSql(QString::fromLatin1(kDay)));
        QCOMPARE(ordersLeft(conn), (QStringList{u"洋蔥 8"_qs, u"洋蔥 7"_qs}));
    }

    // The posting replaces the day's order rows and sets the receipt on the day's movement row
    // of each name, whichever form its date has: no second row beside an old one.
    void deliveryPostingMeetsRowsOfBothForms_data() { backends_data(); }
    void deliveryPostingMeetsRowsOfBothForms()
    {
        QFETCH(QString, backend);
        if (backend == u"pg")
            REQUIRE_PG();
        DbConnection &conn = seeded(backend);
        const QList<DeliveryPosting> rows{{u"洋蔥"_qs, u"40"_qs}, {u"高麗菜"_qs, u"50"_qs}};
        for (int pass = 0; pass < 2; ++pass) {
            QVERIFY(PostDelivery(conn, QString::fromLatin1(kDay), rows));
            QCOMPARE(movementsLeft(conn),
                     (QStringList{u"洋蔥 1"_qs, u"洋蔥 40"_qs, u"高麗菜 50"_qs, u"鮮奶 30"_qs, u"洋蔥 2"_qs}));
            QCOMPARE(ordersLeft(conn), (QStringList{u"洋蔥 8"_qs, u"洋蔥 7"_qs, u"洋蔥 40"_qs, u"高麗菜 50"_qs}));
        }
    }
};

QTEST_GUILESS_MAIN(TstDayDates)
#include "tst_daydates.moc"
