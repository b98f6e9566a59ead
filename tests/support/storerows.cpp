/*
 * Inserts test rows for materials, stock movements and orders by building SQL text and running it
 * on the Station's store connection. That connection must be open, with the store tables made,
 * before any of these calls.
 */
#include "support/storerows.h"

#include <QStringList>

#include "platform/dbconnection.h"
#include "station/station.h"

namespace {
DbConnection &db()
{
    return *st().StoreConn;
}

// Brings its own quotes, so its placeholders stand bare in the SQL: a null gives NULL, abc gives
// 'abc'.
QString literal(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("NULL") : u'\'' + v.toString() + u'\'';
}
} // namespace

void material(const QString &no, const QString &name, const QVariant &type, const QVariant &remark, const QString &unit)
{
    db().execute(QStringLiteral("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType, Remark) VALUES ('%1', '%2', '%3', %4, %5)")
                     .arg(no, name, unit, literal(type), literal(remark)));
}

// Sends one INSERT for all rows, so count must be at least 1. With digits 3, row 7 gets the number
// M007, as the first arg() fills both %1 places.
void materials(int count, int digits, const QVariant &remark)
{
    QStringList values;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values << QStringLiteral("('M%1', '料%1', '包', '雜貨', %2)").arg(i, digits, 10, QChar(u'0')).arg(literal(remark));
    db().execute(QStringLiteral("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType, Remark) VALUES ") + values.join(u','));
}

// qty goes in unquoted and fills four columns, InQty to ScrapQty, so it must be four
// comma-separated numbers such as "5, 0, 0, 0".
void movement(const QString &no, const QString &name, const QString &qty, const QString &remark, const QString &date,
              const QString &store, const QString &fileDate)
{
    db().execute(QStringLiteral("INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, "
                                "Remark, StoreID, FileDate) VALUES ('%1 00:00:00', '20240305', '%2', '%3', %4, '%5', '%6', '%7')")
                     .arg(date, no, name, qty, remark, store, fileDate));
}

// Here qty is a single number, unlike in movement(); the price is always 0.
void order(const QString &name, const QString &qty, const QString &remark, const QString &date, const QString &store,
           const QString &no, const QString &fileDate)
{
    db().execute(QStringLiteral("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatNo, MatName, Qty, MatPrice, Remark, "
                                "FileDate) VALUES ('%1', '%2 00:00:00', '20240305', '%3', '%4', %5, 0, '%6', '%7')")
                     .arg(store, date, no, name, qty, remark, fileDate));
}
