#include "platform/dbconnection.h"
#include "platform/platformstate.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"
#include "station/station.h"

Station::Station() = default;
Station::~Station() = default;

void Station::setDialect(const Dialect &dialect)
{
    m_dialect = &dialect;
    DBType = dialect.name();
    DBNowFunc = dialect.nowFunction();
    DBDateQuote = dialect.dateQuote();
    DBIdentitySQL = dialect.identitySql();
}

namespace {
// Deliberately never destroyed at process exit: the program ends without clean-up, and a
// connection closed after Qt's SQL registry has gone crashes the exit.
Station *g_station = nullptr;
}

Station &st()
{
    if (!g_station)
        g_station = new Station;
    return *g_station;
}

DbConnection &storeConnection()
{
    if (!st().StoreConn)
        throw ZhqError(ErrNo::ObjectNotSet, QStringLiteral("沒有設定物件變數: 資料庫連線不存在"));
    return *st().StoreConn;
}

void resetStation()
{
    delete g_station;
    g_station = new Station;
}

void resetStationForTests()
{
    resetStation();
    setLogClockForTest(nullptr);
    resetPlatformForTests();
}
