/*
 * Reads and writes single named values in the table xxPARAM over the store connection. Both
 * functions catch standard exceptions and answer false, but a failed read is only logged while a
 * failed write goes through ErrReport.
 */
#include "database/paramtable.h"

#include "database/sqltext.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "station/errlog.h"
#include "station/station.h"

bool getParamValue(const QString &name, QString &value)
{
    bool found = false;
    try {
        QString sql = QStringLiteral("Select * ") + QStringLiteral(" from xxPARAM");
        const Dialect &dialect = st().dialect();
        // Column and value are both folded by the same dialect; folding only one side would make
        // names that differ in letter case miss each other.
        sql += QStringLiteral(" WHERE ") + dialect.caseFoldColumn(QStringLiteral("ParamID")) + QStringLiteral(" = ")
            + QuotStr(dialect.caseFoldValue(name));
        Recordset rs = storeConnection().query(sql);
        if (!rs.eof()) {
            value = rs.value(QStringLiteral("ParamValue")).toString();
            // Set after value has been overwritten, so an empty stored value clears the caller's
            // text and still answers false.
            found = !value.isEmpty();
        }
    } catch (const std::exception &e) {
        ErrLog(QStringLiteral("getParamValue"), e);
        found = false;
    }
    return found;
}

bool SetParamValue(const QString &name, const QString &value)
{
    try {
        DbConnection &conn = storeConnection();
        const QString update = QStringLiteral("Update xxPARAM ") + QStringLiteral(" Set ParamValue = ")
            + QuotStr(value) + QStringLiteral(" , UpdDate = ") + st().DBNowFunc
            + QStringLiteral(" WHERE ParamID = ") + QuotStr(name);
        // The count of changed rows tells whether the parameter exists: zero leads on to the
        // insert, and a throw skips it.
        if (conn.execute(update) > 0)
            return true;
        const QString insert = QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) ")
            + QStringLiteral(" VALUES ( ") + QuotStr(name) + QStringLiteral(" , ") + QuotStr(value)
            + QStringLiteral(" , ") + st().DBNowFunc + QStringLiteral(")");
        return conn.execute(insert) > 0;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("SetParamValue"), e);
    }
    return false;
}
