/*
 * Brings a station's settings and tables into a usable state. InitZM3 runs the helpers in turn
 * over the parameter table, the local settings and the store database: some correct a value, some
 * only warn or log. An exception that leaves a helper skips the remaining steps and is reported
 * once, whereas statements sent through tryExecute and tryQuery may fail without stopping the
 * sequence. Results that outlast the run go into the station state.
 */
#include "database/fdzm3.h"

#include "database/paramtable.h"
#include "database/sqltext.h"
#include "platform/comport.h"
#include "platform/dbconnection.h"
#include "platform/processinfo.h"
#include "platform/recordset.h"
#include "platform/settingsstore.h"
#include "platform/uihost.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QDate>

namespace {


// A missing row and an empty value read alike: empty text.
QString param(const QString &name)
{
    QString value;
    getParamValue(name, value);
    return value;
}

void showSure(const QString &msg)
{
    st().MsgBuf = msg;
    SureArgs args;
    args.msg = st().MsgBuf;
    args.ret = QStringLiteral("N");
    ui().showSure(args);
}

// Works in one direction only: a local InvE of "dt" with UseInvE "N" writes "Y", but a local "N"
// leaves an existing "Y" alone.
void invoiceInStep()
{
    const QString useInvE = param(QStringLiteral("UseInvE")).toUpper();
    const QString invE = SettingsStore::get(kSettingsApp, QStringLiteral("SYS"), QStringLiteral("InvE")).toUpper();
    if ((invE == QLatin1String("Y") || invE == QLatin1String("DT")) && useInvE != QLatin1String("Y"))
        SetParamValue(QStringLiteral("UseInvE"), QStringLiteral("Y"));
}

void customerDisplayPort()
{
    QString type = SettingsStore::get(kSettingsApp, QStringLiteral("CD"), QStringLiteral("CDtype")).trimmed();
    QString port = SettingsStore::get(kSettingsApp, QStringLiteral("CD"), QStringLiteral("CDport")).trimmed();
    if (type == QLatin1String("SCREEN"))
        port = QStringLiteral("SCREEN");
    // Type and port count only together: COM1 without a type ends as an empty port, and the
    // function returns before opening anything.
    if (port.isEmpty())
        type.clear();
    if (type.isEmpty())
        port.clear();
    if (!port.startsWith(QLatin1String("COM")))
        return;
    // The port is tried first, so one that cannot be opened costs a log line and not the rest of
    // the start. LED8N is reset at 2400, other types at the default of ResetComPort.
    if (!PortCheck(port))
        WriteLog(QStringLiteral("CD連接埠:") + port + QStringLiteral("無法開啟"));
    else if (type == QLatin1String("LED8N"))
        ResetComPort(port, 2400);
    else
        ResetComPort(port);
}

void businessDate()
{
    // A readable date is kept even if it is not today's; otherwise today is stored before the user
    // is told.
    if (ReadDate(param(QStringLiteral("OPDATE"))))
        return;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    SetParamValue(QStringLiteral("OPDATE"), today);
    ui().messageBox(QStringLiteral("營業日期設定錯誤\r\n重設為: ") + today, MsgIcon::Exclamation,
                    MsgButtons::Ok, kProgramTitle);
}

void payTypeCheck(DbConnection &conn)
{
    const Dialect &dialect = st().dialect();
    // Column and value are both folded by the dialect, so the match ignores case; folding just one
    // side could miss rows.
    const QString where = QStringLiteral(" WHERE ") + dialect.caseFoldColumn(QStringLiteral("CodeType"))
        + QStringLiteral(" = ") + QuotStr(dialect.caseFoldValue(QStringLiteral("PayType"))) + u' ';
    Recordset rs = conn.query(QStringLiteral(" Select * From xxCode ") + where
                              + QStringLiteral(" And Dscp = '悠遊卡' "));
    if (rs.eof())
        return;
    const QString code = rs.value(QStringLiteral("Code")).toString().trimmed();
    // The empty entry lets a blank or NULL code pass without a warning, while "5" brings one up.
    // Only the first matching row is looked at.
    static const QStringList allowed = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                        QStringLiteral("4"), QString()};
    if (!allowed.contains(code))
        showSure(QStringLiteral("悠遊卡付款別設定錯誤!\r\n需設為1/2/3/4(主要付款別)"));
}

// A statement the database may refuse (another dialect, already done): refusal is no failure.
bool tryExecute(DbConnection &conn, const QString &sql)
{
    try {
        conn.execute(sql);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Used as a probe: the result is dropped, and what counts is whether the database accepts the
// table and column names.
bool tryQuery(DbConnection &conn, const QString &sql)
{
    try {
        conn.query(sql);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void schemaUpgrades(DbConnection &conn)
{
    const Dialect &dialect = st().dialect();
    tryExecute(conn, dialect.upgradeSql(Dialect::SchemaUpgrade::WidenMatType));
    // The condition 1 <> 1 fetches no rows. The column is added only when the table answers and
    // oldvipno does not, so a database without the table, or with the column in place, is left as
    // it is.
    if (tryQuery(conn, QStringLiteral("Select * from vippointi ") + QStringLiteral(" Where 1 <> 1 "))
        && !tryQuery(conn, QStringLiteral("Select oldvipno from vippointi ") + QStringLiteral(" Where 1 <> 1 "))) {
        tryExecute(conn, dialect.upgradeSql(Dialect::SchemaUpgrade::AddVipOldNo));
    }
}

} // namespace

void InitZM3()
{
    try {
        DbConnection &conn = storeConnection();

        invoiceInStep();
        customerDisplayPort();
        businessDate();

        QString storeId;
        // The customer name stands in when getParamValue returns false.
        st().StoreID = getParamValue(QStringLiteral("StoreID"), storeId) ? storeId : st().CustName;

        // Written only when empty, so a station that has its own POSID keeps it.
        if (SettingsStore::get(kSettingsApp, QStringLiteral("SYS"), QStringLiteral("POSID")).isEmpty())
            SettingsStore::save(kSettingsApp, QStringLiteral("SYS"), QStringLiteral("POSID"), QStringLiteral("WS01"));

        QString logo;
        // Without the parameter LogoFile keeps its earlier value; otherwise the name is taken
        // relative to the DAT folder beside the program's.
        if (getParamValue(QStringLiteral("LogoFile"), logo))
            st().LogoFile = ProcessInfo::programFolder() + QStringLiteral("/../DAT/") + logo;

        payTypeCheck(conn);

        if (param(QStringLiteral("UseNatecCard")).toUpper() == QLatin1String("FLM"))
            showSure(QStringLiteral("UseNatecCard參數已不再支援!"));

        schemaUpgrades(conn);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fdZM3_InitZM3"), e);
    }
}
