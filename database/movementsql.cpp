#include "database/movementsql.h"

#include "database/sqltext.h"
#include "station/station.h"

QString MovementRowsSql(const QString &opDate, const QString &matType, const QString &rowStoreID)
{
    // The first row of each name is picked in the database, so names compare there exactly as
    // a lookup "MatName = <literal>" would (collation, trailing blanks, letter case). A
    // material without a row gives NULL quantities; a row gives its quantities, NULL as 0.
    auto qty = [](const char *column) {
        return QStringLiteral(" CASE WHEN mo.RNo IS NULL THEN NULL ELSE COALESCE(mo.%1, 0) END, ")
            .arg(QLatin1String(column));
    };
    QString sql = QStringLiteral("SELECT ml.MatNo, ml.MatName, ml.MatUnit, ") + qty("InQty") + qty("SInQty")
        + qty("SOutQty") + qty("ScrapQty")
        + QStringLiteral(" CASE WHEN mo.RNo IS NULL THEN ml.Remark ELSE mo.Remark END, mo.FileDate ")
        + QStringLiteral(" FROM MATLIST ml ");
    // Each dialect picks the first rows in its cheapest form; a plain sub-select per material
    // would scan the whole day each time where the date is a range.
    sql += st().dialect().firstRowJoin(FirstRowJoin{
        QStringLiteral("MATIO"), QStringLiteral("mo"),
        QStringLiteral("RNo, InQty, SInQty, SOutQty, ScrapQty, Remark, FileDate"), QStringLiteral("MatName"),
        QStringLiteral("LTRIM(RTRIM(COALESCE(ml.MatName, '')))"), QStringLiteral("OPDate"),
        QuotDay(QStringLiteral("OPDate"), opDate), QStringLiteral("StoreID = ") + QuotStr(rowStoreID)});
    sql += QStringLiteral(" WHERE ml.MatType <> ") + QuotStr(QStringLiteral("PM"));
    if (!matType.isEmpty())
        sql += QStringLiteral("  AND ml.MatType = ") + QuotStr(matType);
    sql += QStringLiteral(" ORDER BY ml.MatNo ");
    return sql;
}

QString MovementCategoryFilter(const QString &opDate, const QString &matType, const QString &rowStoreID)
{
    return QStringLiteral("  AND RNo in (") + QStringLiteral("   select mo.RNo ")
        + QStringLiteral("   from matio mo left join matlist ml ")
        // The rows were written with their name and number trimmed of blanks (QuotStr), the
        // material master may keep blanks around them.
        + QStringLiteral("    on mo.matname = LTRIM(RTRIM(ml.matname)) and mo.matno = LTRIM(RTRIM(ml.matno)) ")
        + QStringLiteral("   where ") + QuotDay(QStringLiteral("mo.opdate"), opDate) + QStringLiteral("   And mo.StoreID = ")
        + QuotStr(rowStoreID) + QStringLiteral("   and ml.mattype = ") + QuotStr(matType) + QStringLiteral(" ) ");
}

QString MovementDeleteSql(const QString &opDate, const QString &matType, const QString &rowStoreID)
{
    QString sql = QStringLiteral("DELETE FROM MATIO ") + QStringLiteral(" WHERE ") + QuotDay(QStringLiteral("OPDate"), opDate)
        + QStringLiteral("   And StoreID = ") + QuotStr(rowStoreID);
    if (!matType.isEmpty())
        sql += MovementCategoryFilter(opDate, matType, rowStoreID);
    return sql;
}

const QString &MatIOInsertHead()
{
    static const QString head = QStringLiteral("INSERT INTO MATIO ( ") + QStringLiteral(" OPDate, ")
        + QStringLiteral(" MatIONo, ") + QStringLiteral(" MatNo, ") + QStringLiteral(" MatName, ")
        + QStringLiteral(" InQty, ") + QStringLiteral(" SInQty, ") + QStringLiteral(" SOutQty, ")
        + QStringLiteral(" ScrapQty, ") + QStringLiteral(" Remark, ") + QStringLiteral(" StoreID, ")
        + QStringLiteral(" FileDate ") + QStringLiteral(" ) VALUES ( ");
    return head;
}

QString MatIOInsertValues(const MatIORecord &rec, const QString &dateLiteral)
{
    QString values;
    AppendMatIOValues(values, rec, dateLiteral);
    return values;
}

void AppendMatIOValues(QString &out, const MatIORecord &rec, const QString &dateLiteral)
{
    out += dateLiteral;
    out += u", ";
    AppendTextValue(out, rec.MatIONo);
    AppendTextValue(out, rec.MatNo);
    AppendTextValue(out, rec.MatName);
    AppendNumberValue(out, rec.InQty);
    AppendNumberValue(out, rec.SInQty);
    AppendNumberValue(out, rec.SOutQty);
    AppendNumberValue(out, rec.ScrapQty);
    AppendTextValue(out, rec.Remark);
    AppendTextValue(out, rec.StoreID);
    out += st().DBNowFunc;
    out += u") ";
}
