#include "ordersql.h"

#include "dialect.h"
#include "numval.h"
#include "sqltext.h"
#include "station.h"

#include <utility>

QString OrderMaterialsSql()
{
    return QStringLiteral("Select MatNo , MatName , MatUnit From MatList ") + QStringLiteral(" Order by MatNo ");
}

QString OrderRowsSql(const QString &orderDate, const QString &rowStoreID)
{
    // By RNo: when two rows fall on one sheet row, the later written one shows, on every engine.
    return QStringLiteral("Select MatName , Qty , Remark , FileDate  From MatOrder ")
        + QStringLiteral(" Where OrderDate = ") + QuotDate(orderDate) + QStringLiteral("    And StoreID = ")
        + QuotStr(rowStoreID) + QStringLiteral(" Order By RNo ");
}

QString OrderDeleteSql(const QString &orderDate, const QString &rowStoreID)
{
    return QStringLiteral("DELETE FROM MatOrder") + QStringLiteral(" WHERE OrderDate = ") + QuotDate(orderDate)
        + QStringLiteral("    And StoreID =  ") + QuotStr(rowStoreID);
}

const QString &MatOrderInsertHead()
{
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
    // A number column's literal: the leading number of the value, plain decimal text.
    auto num = [&out](const QVariant &value) {
        AppendNumText(out, NumVal(value));
        out += u", ";
    };
    auto text = [&out](const QVariant &value) {
        AppendQuotStr(out, value);
        out += u", ";
    };
    text(rec.StoreID);
    out += dateLiteral;
    out += u", ";
    text(rec.OrderNo);
    text(rec.MatNo);
    text(rec.MatName);
    num(rec.Qty);
    num(rec.MatPrice);
    text(rec.Remark);
    out += st().DBNowFunc;
    out += u") ";
}

MatOrderInsertBatch::MatOrderInsertBatch(const Dialect &dialect, const QString &dateLiteral)
    : m_dateLiteral(dateLiteral), m_limit(dialect.rowsPerInsert())
{
}

bool MatOrderInsertBatch::add(const MatOrderRecord &rec)
{
    m_sql += m_rows == 0 ? MatOrderInsertHead() : QStringLiteral(", ( ");
    AppendMatOrderValues(m_sql, rec, m_dateLiteral);
    return ++m_rows >= m_limit;
}

QString MatOrderInsertBatch::take()
{
    m_rows = 0;
    return std::exchange(m_sql, QString());
}
