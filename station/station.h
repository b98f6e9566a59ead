#pragma once
#include <QString>
#include <memory>

#include "platform/dialect.h"

class DbConnection;

inline const QString kProgramTitle = QStringLiteral("總部進貨入庫作業");
// The per-user settings application that the store programs share (POS id, display port,
// the main window's check boxes).
inline const QString kSettingsApp = QStringLiteral("ZM3");

// The program-wide station state, filled at start-up by groups and read afterwards.
struct Station
{
    // Paths and display settings (InitGlobal).
    QString IniFile, LogFile, ErrFile;
    QString CustName, CorpName, Calendar, DateSep, LogoFile;
    // [ZHQ701] Ordering=Y: the main window offers the store's ordering.
    bool Ordering = false;
    // [ZHQ701] HQExchange=Y: the exchange with headquarters (FTP and the delivery import).
    bool HQExchange = false;
    // [ZHQ701] DeliveryDir: the folder of the store's file-server share that holds the delivery
    // file; empty means the station's own DAT folder, where the exchange fetches it.
    QString DeliveryDir;

    // Store connection and dialect (InitGCNT, SetDBType). The four texts are the dialect's
    // answers as the logs and older code read them; setDialect fills them.
    QString APID, StoreConnStr;
    std::unique_ptr<DbConnection> StoreConn;
    QString DBType, DBNowFunc, DBDateQuote, DBIdentitySQL;
    // The general SQL_DB dialect until one is set.
    const Dialect &dialect() const { return *m_dialect; }
    void setDialect(const Dialect &dialect);

    // Store id (InitZM3) and the signed-in user (SetRight).
    QString StoreID;
    QString UserID, GrpID;

    // The one shared message text.
    QString MsgBuf;

    Station();
    ~Station();

private:
    const Dialect *m_dialect = &Dialect::forKey(QStringView());
};

// The station state.
Station &st();
// The open store connection; without one, ZhqError ErrNo::ObjectNotSet
// ("沒有設定物件變數: 資料庫連線不存在").
DbConnection &storeConnection();
// A fresh station state only (the store connection closed).
void resetStation();
// Everything this floor and the platform keep for the process back as at start: a fresh station
// state, the system clock for log stamps, and resetPlatformForTests(). For tests.
void resetStationForTests();
