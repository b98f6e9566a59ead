/*
 * Inserts a single movement or order row and fetches the number the database gave it. Each
 * function joins the table's insert head with the record's values, executes that, then asks for
 * the identity over the same connection; an exception in any of these steps becomes a false
 * result.
 */
#include "database/fdmattables.h"

#include "database/movementsql.h"
#include "database/ordersql.h"
#include "database/sqltext.h"
#include "platform/dbconnection.h"
#include "platform/numval.h"
#include "platform/recordset.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"
#include "station/station.h"

namespace {

// The number the database gave the row just inserted: first column of the identity query's
// first row, whatever that column is called (PostgreSQL answers "newrno").
QVariant readIdentity(DbConnection &conn)
{
    Recordset rs = conn.query(st().DBIdentitySQL);
    // An identity query without an answer is thrown as an error, so the ADD_ function returns
    // false although its INSERT was executed.
    if (rs.eof() || rs.fieldCount() < 1)
        throw ZhqError(ErrNo::NoCurrentRecord, QStringLiteral("無法讀取新增資料的序號"));
    // Read as text and converted, so RNo holds a number whatever type the driver delivers.
    return NumVal(rs.value(0).toString());
}

} // namespace

bool ADD_MATIO(MatIORecord &rec, DbConnection &conn)
{
    try {
        const QString sql = MatIOInsertHead() + MatIOInsertValues(rec, QuotDate(rec.OPDate));
        conn.execute(sql);
        // Must directly follow the insert on this connection, since the query asks for the latest
        // number; RNo is untouched if either step throws.
        rec.RNo = readIdentity(conn);
        return true;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("ADD_MATIO"), e);
    }
    return false;
}

bool ADD_MATORDER(MatOrderRecord &rec, DbConnection &conn)
{
    try {
        const QString sql = MatOrderInsertHead() + MatOrderInsertValues(rec, QuotDate(rec.OrderDate));
        conn.execute(sql);
        rec.RNo = readIdentity(conn);
        return true;
    } catch (const std::exception &e) {
        ErrLog(QStringLiteral("ADD_MATORDER"), e);
    }
    return false;
}
