/*
 * Builds the SQL texts for reading, deleting and inserting a day's order rows, without running
 * them. The load and the delete use the same pair of conditions, the day through QuotDay and the
 * store mark through QuotStr, so a save removes the very rows a load would show. An insert is the
 * fixed head followed by one row's values. Those two parts are written separately and must list
 * the columns in the same order.
 */
#include "database/ordersql.h"

#include "database/sqltext.h"
#include "station/station.h"

QString OrderMaterialsSql()
{
    return QStringLiteral("Select MatNo , MatName , MatUnit From MatList ") + QStringLiteral(" Order by MatNo ");
}

QString OrderRowsSql(const QString &orderDate, const QString &rowStoreID)
{
    // By RNo: when two rows fall on one sheet row, the later written one shows, on every engine.
    return QStringLiteral("Select MatName , Qty , Remark , FileDate , MatNo  From MatOrder ")
        + QStringLiteral(" Where ") + QuotDay(QStringLiteral("OrderDate"), orderDate) + QStringLiteral("    And StoreID = ")
        + QuotStr(rowStoreID) + QStringLiteral(" Order By RNo ");
}

QString OrderDeleteSql(const QString &orderDate, const QString &rowStoreID)
{
    return QStringLiteral("DELETE FROM MatOrder") + QStringLiteral(" WHERE ") + QuotDay(QStringLiteral("OrderDate"), orderDate)
        + QStringLiteral("    And StoreID =  ") + QuotStr(rowStoreID);
}

const QString &MatOrderInsertHead()
{
    // Built on the first call and shared from then on, so a batch pays for the joining once. A
    // column added here needs its value at the same place in AppendMatOrderValues.
    static const QString head = QStringLiteral("INSERT INTO MATORDER ( ") + QStringLiteral(" StoreID, ")
        + QStringLiteral(" OrderDate, ") + QStringLiteral(" OrderNo, ") + QStringLiteral(" MatNo, ")
        + QStringLiteral(" MatName, ") + QStringLiteral(" Qty, ") + QStringLiteral(" MatPrice, ")
        + QStringLiteral(" Remark, ") + QStringLiteral(" FileDate ") + QStringLiteral(" ) VALUES ( ");
    return head;
}

QString MatOrderInsertValues(const MatOrderRecord &rec, const QString &dateLiteral)
{
    QString values;
    AppendMatOrderValues(values, rec, dateLiteral);
    return values;
}

void AppendMatOrderValues(QString &out, const MatOrderRecord &rec, const QString &dateLiteral)
{
    AppendTextValue(out, rec.StoreID);
    // The date comes ready as a literal and is not quoted again; the Append helpers add their own
    // ", ", so here it is added by hand.
    out += dateLiteral;
    out += u", ";
    AppendTextValue(out, rec.OrderNo);
    AppendTextValue(out, rec.MatNo);
    AppendTextValue(out, rec.MatName);
    AppendNumberValue(out, rec.Qty);
    AppendNumberValue(out, rec.MatPrice);
    AppendTextValue(out, rec.Remark);
    out += st().DBNowFunc;
    out += u") ";
}
