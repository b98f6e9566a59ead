/*
 * Checks that storeConnection() returns a reference to the connection held by the station and
 * throws ObjectNotSet when there is none.
 */
#include <QtTest>

#include "platform/dbconnection.h"
#include "platform/zhqerror.h"
#include "station/station.h"
#include "support/processstate.h"

// Every routine that needs the store database gets it, or the one failure, from storeConnection().
class TestStoreConnection : public QObject
{
    Q_OBJECT
private slots:
    // The last test leaves its DbConnection in the station, so the state is reset once more at the
    // end.
    void cleanupTestCase() { resetProcessState(); }

    void noConnectionIsObjectNotSet()
    {
        resetProcessState();
        try {
            storeConnection();
            QFAIL("no error without a store connection");
        } catch (const ZhqError &e) {
            QCOMPARE(e.number(), ErrNo::ObjectNotSet);
            QCOMPARE(e.description(), QStringLiteral("沒有設定物件變數: 資料庫連線不存在"));
        }
    }

    void givesTheStationsConnection()
    {
        resetProcessState();
        st().StoreConn = std::make_unique<DbConnection>();
        // Compares addresses, so a copy or a second connection would fail; the connection need not
        // be open for this.
        QCOMPARE(&storeConnection(), st().StoreConn.get());
    }
};

QTEST_GUILESS_MAIN(TestStoreConnection)
#include "tst_storeconnection.moc"
