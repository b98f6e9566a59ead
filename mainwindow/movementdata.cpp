#include "movementdata.h"

#include "dbconnection.h"
#include "dbtransaction.h"
#include "errlog.h"
#include "numval.h"
#include "recordset.h"
#include "sheet.h"
#include "sqltext.h"
#include "station.h"
#include "uihost.h"

#include <QDateTime>

namespace {

// Sheet columns.
enum Col { ColMatNo, ColMatName, ColMatUnit, ColIn, ColSIn, ColSOut, ColScrap, ColRemark, ColFileDate, ColCount };

// Rows per INSERT where the dialect takes several rows in one VALUES list (SQL Server's
// limit is 1,000).
constexpr int kRowsPerInsert = 500;

// A failure its routine has reported already.
struct Reported : std::exception
{
};

QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

QString changeTime(const QVariant &fileDate)
{
    const auto dt = ReadDate(fileDate);
    if (!dt)
        return QString();
    return DBDateDisp(*dt) + dt->toString(QStringLiteral(" hh:mm"));
}

bool multiRowInsert()
{
    const QString &type = st().DBType;
    return type == u"SQLITE" || type == u"PG_SQL" || type == u"MS_SQL";
}

const QString &insertHead()
{
    static const QString head = QStringLiteral("INSERT INTO MATIO ( ") + QStringLiteral(" OPDate, ")
        + QStringLiteral(" MatIONo, ") + QStringLiteral(" MatNo, ") + QStringLiteral(" MatName, ")
        + QStringLiteral(" InQty, ") + QStringLiteral(" SInQty, ") + QStringLiteral(" SOutQty, ")
        + QStringLiteral(" ScrapQty, ") + QStringLiteral(" Remark, ") + QStringLiteral(" StoreID, ")
        + QStringLiteral(" FileDate ") + QStringLiteral(" ) VALUES ( ");
    return head;
}

// One row's values as ADD_MATIO writes them, up to and including the closing ") ".
QString insertValues(const MatIORecord &rec, const QString &dateLiteral)
{
    const QString sep = QStringLiteral(", ");
    return dateLiteral + sep + QuotStr(rec.MatIONo) + sep + QuotStr(rec.MatNo) + sep + QuotStr(rec.MatName) + sep
        + NumText(NumVal(rec.InQty)) + sep + NumText(NumVal(rec.SInQty)) + sep + NumText(NumVal(rec.SOutQty)) + sep
        + NumText(NumVal(rec.ScrapQty)) + sep + QuotStr(rec.Remark) + sep + QuotStr(rec.StoreID) + sep
        + st().DBNowFunc + QStringLiteral(") ");
}

} // namespace

QString MovementRowsSql(const QString &opDate, const QString &matType, const QString &rowStoreID)
{
    // The first row of each name is picked in the database, so names compare there exactly as
    // a lookup "MatName = <literal>" would (collation, trailing blanks, letter case). A
    // material without a row gives NULL quantities; a row gives its quantities, NULL as 0.
    auto qty = [](const char *column) {
        return QStringLiteral(" CASE WHEN mo.RNo IS NULL THEN NULL ELSE COALESCE(mo.%1, 0) END, ")
            .arg(QLatin1String(column));
    };
    const QString name = QStringLiteral("LTRIM(RTRIM(COALESCE(ml.MatName, '')))");
    const QString day = QStringLiteral(" OPDate = ") + QuotDate(opDate) + QStringLiteral("  And StoreID = ")
        + QuotStr(rowStoreID);
    QString sql = QStringLiteral("SELECT ml.MatNo, ml.MatName, ml.MatUnit, ") + qty("InQty") + qty("SInQty")
        + qty("SOutQty") + qty("ScrapQty")
        + QStringLiteral(" CASE WHEN mo.RNo IS NULL THEN ml.Remark ELSE mo.Remark END, mo.FileDate ")
        + QStringLiteral(" FROM MATLIST ml ");
    // The same rows either way; each engine plans one of the two forms well.
    if (st().DBType == u"SQLITE")
        sql += QStringLiteral(" LEFT JOIN MATIO mo ON mo.RNo = ( SELECT MIN(RNo) FROM MATIO WHERE ") + day
            + QStringLiteral("  AND MatName = ") + name + QStringLiteral(" ) ");
    else
        sql += QStringLiteral(" LEFT JOIN ( SELECT MatName, MIN(RNo) AS FirstRNo FROM MATIO WHERE ") + day
            + QStringLiteral("  GROUP BY MatName ) f ON f.MatName = ") + name
            + QStringLiteral(" LEFT JOIN MATIO mo ON mo.RNo = f.FirstRNo ");
    sql += QStringLiteral(" WHERE ml.MatType <> ") + QuotStr(QStringLiteral("PM"));
    if (!matType.isEmpty())
        sql += QStringLiteral("  AND ml.MatType = ") + QuotStr(matType);
    sql += QStringLiteral(" ORDER BY ml.MatNo ");
    return sql;
}

QList<QStringList> ReadMovementRows(DbConnection &conn, const QString &opDate, const QString &matType,
                                    const QString &rowStoreID)
{
    const Recordset rs = conn.query(MovementRowsSql(opDate, matType, rowStoreID));
    QList<QStringList> rows;
    rows.reserve(rs.recordCount());
    // The rows of one save share their change time: each run of equal values is formatted once.
    QVariant lastTime;
    QString lastTimeText;
    for (const QVariantList &r : rs.rows()) {
        QStringList cells;
        cells.reserve(ColCount);
        cells << text(r[0]) << text(r[1]) << text(r[2]);
        const bool moved = !r[3].isNull();
        for (int i = 3; i <= 6; ++i)
            cells << (moved ? NumText(NumVal(r[i])) : QString());
        cells << text(r[7]);
        if (r[8].isNull() || r[8] != lastTime) {
            lastTime = r[8];
            lastTimeText = changeTime(lastTime);
        }
        cells << lastTimeText;
        rows.append(std::move(cells));
    }
    return rows;
}

QString MovementDeleteSql(const QString &opDate, const QString &matType, const QString &rowStoreID)
{
    QString sql = QStringLiteral("DELETE FROM MATIO ") + QStringLiteral(" WHERE OPDate = ") + QuotDate(opDate)
        + QStringLiteral("   And StoreID = ") + QuotStr(rowStoreID);
    if (!matType.isEmpty())
        sql += QStringLiteral("  AND Rno in (") + QStringLiteral("   select mo.RNo ")
            + QStringLiteral("   from matio mo left join matlist ml ")
            // The rows were written with their name and number trimmed of blanks (QuotStr),
            // the material master may keep blanks around them.
            + QStringLiteral("    on mo.matname = LTRIM(RTRIM(ml.matname)) and mo.matno = LTRIM(RTRIM(ml.matno)) ")
            + QStringLiteral("   where opdate = ") + QuotDate(opDate) + QStringLiteral("   And mo.StoreID = ")
            + QuotStr(rowStoreID) + QStringLiteral("   and ml.mattype = ") + QuotStr(matType)
            + QStringLiteral(" ) ");
    return sql;
}

bool SaveMATIO(Sheet *sheet, const QString &opDate, const QString &matType, const QString &rowStoreID)
{
    bool result = false;
    bool inserting = false;
    try {
        const auto date = ReadDate(opDate);
        if (!date)
            return result;
        DbConnection &conn = storeConnection();
        const QString storageDate = date->date().toString(QStringLiteral("yyyy/MM/dd"));
        const QString ioNo = date->date().toString(QStringLiteral("yyyyMMdd"));
        const bool batched = multiRowInsert();
        const QString dateLiteral = QuotDate(storageDate);

        // Either the whole sheet is written or the date's rows stay as they were.
        DbTransaction tx(conn);
        conn.execute(MovementDeleteSql(storageDate, matType, rowStoreID));

        inserting = true;
        QString batch;
        int batchRows = 0;
        // The cursor and the view stay where the user left them: moving them along would leave
        // the view on the last row after every save.
        auto flush = [&] {
            if (batchRows == 0)
                return;
            conn.execute(batch);
            batch.clear();
            batchRows = 0;
            ui().processEvents();
        };
        const int rows = sheet->rows();
        for (int r = 1; r < rows; ++r) {
            MatIORecord rec;
            rec.OPDate = storageDate;
            rec.MatIONo = ioNo;
            rec.MatNo = sheet->textMatrix(r, ColMatNo);
            rec.MatName = sheet->textMatrix(r, ColMatName);
            rec.InQty = NumVal(sheet->textMatrix(r, ColIn));
            rec.SInQty = NumVal(sheet->textMatrix(r, ColSIn));
            rec.SOutQty = NumVal(sheet->textMatrix(r, ColSOut));
            rec.ScrapQty = NumVal(sheet->textMatrix(r, ColScrap));
            rec.Remark = sheet->textMatrix(r, ColRemark);
            rec.StoreID = rowStoreID;
            if (rec.InQty.toDouble() == 0 && rec.SInQty.toDouble() == 0 && rec.SOutQty.toDouble() == 0
                && rec.ScrapQty.toDouble() == 0)
                continue;
            if (!batched) {
                // ADD_MATIO reports its failure; the transaction rolls back on the way out.
                if (!ADD_MATIO(rec, conn))
                    throw Reported();
                ui().processEvents();
                continue;
            }
            batch += batchRows == 0 ? insertHead() : QStringLiteral(", ( ");
            batch += insertValues(rec, dateLiteral);
            if (++batchRows == kRowsPerInsert)
                flush();
        }
        flush();
        inserting = false;
        tx.commit();
        result = true;
    } catch (const Reported &) {
        ui().messageBox(QStringLiteral("無法存檔"), MsgIcon::Critical, MsgButtons::Ok);
    } catch (const std::exception &e) {
        ErrReport(inserting ? QStringLiteral("ADD_MATIO") : QStringLiteral("SaveMATIO"), e);
        ui().messageBox(QStringLiteral("無法存檔"), MsgIcon::Critical, MsgButtons::Ok);
    }
    return result;
}
