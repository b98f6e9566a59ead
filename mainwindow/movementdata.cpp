#include "movementdata.h"

#include "dbconnection.h"
#include "dbtransaction.h"
#include "dialect.h"
#include "errlog.h"
#include "movementcolumns.h"
#include "movementsql.h"
#include "numval.h"
#include "sheet.h"
#include "sqltext.h"
#include "station.h"
#include "uihost.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {

using namespace MovementColumns;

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

} // namespace

QList<QStringList> ReadMovementRows(DbConnection &conn, const QString &opDate, const QString &matType,
                                    const QString &rowStoreID, const std::function<void()> &firstRow)
{
    QList<QStringList> rows;
    // The rows of one save share their change time: each run of equal values is formatted once.
    QVariant lastTime;
    QString lastTimeText;
    // Straight from the query: a whole result held as values first would double the memory
    // of a large list and slow every row of it.
    conn.queryEach(MovementRowsSql(opDate, matType, rowStoreID), [&](const QSqlQuery &q) {
        QStringList cells;
        cells.reserve(ColCount);
        cells << text(q.value(0)) << text(q.value(1)) << text(q.value(2));
        const bool moved = !q.isNull(3);
        for (int i = 3; i <= 6; ++i)
            cells << (moved ? NumText(NumVal(q.value(i))) : QString());
        cells << text(q.value(7));
        const QVariant time = q.value(8);
        if (time.isNull() || time != lastTime) {
            lastTime = time;
            lastTimeText = changeTime(lastTime);
        }
        cells << lastTimeText;
        if (rows.isEmpty() && firstRow)
            firstRow();
        rows.append(std::move(cells));
    });
    return rows;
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
        const Dialect &dialect = st().dialect();
        const bool batched = dialect.rowsPerInsert() > 1;
        MatIOInsertBatch batch(dialect, QuotDate(storageDate));

        // Either the whole sheet is written or the date's rows stay as they were.
        DbTransaction tx(conn);
        conn.execute(MovementDeleteSql(storageDate, matType, rowStoreID));

        inserting = true;
        // The cursor and the view stay where the user left them: moving them along would leave
        // the view on the last row after every save.
        auto flush = [&] {
            const QString sql = batch.take();
            if (sql.isEmpty())
                return;
            conn.execute(sql);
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
            if (batch.add(rec))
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
