#include "orderdata.h"

#include "dbconnection.h"
#include "dbtransaction.h"
#include "dialect.h"
#include "errlog.h"
#include "fdmattables.h"
#include "numval.h"
#include "ordercolumns.h"
#include "ordersql.h"
#include "sheet.h"
#include "sqltext.h"
#include "station.h"
#include "uihost.h"

#include <QDateTime>
#include <QHash>
#include <QSqlQuery>

namespace {

using namespace OrderColumns;

// An insert that failed; ADD_MATORDER has logged it already.
struct InsertFailed : std::exception
{
};

QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

QString changeTime(const QVariant &fileDate)
{
    if (fileDate.isNull())
        return QString();
    const auto dt = ReadDate(fileDate);
    return dt ? dt->toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : fileDate.toString();
}

} // namespace

QList<QStringList> ReadOrderRows(DbConnection &conn, const QString &orderDate, const QString &rowStoreID)
{
    QList<QStringList> rows;
    // The first row of each name, found once rather than by a search per order row; stored
    // one higher, so that the default 0 of a first lookup means "none yet".
    QHash<QString, qsizetype> rowOfName;
    // Straight from the queries: a whole result held as values first would double the memory
    // of a large list and slow every row of it.
    conn.queryEach(OrderMaterialsSql(), [&](const QSqlQuery &q) {
        QStringList cells{text(q.value(0)), text(q.value(1)), text(q.value(2)), QString(), QString(), QString()};
        qsizetype &at = rowOfName[cells[ColMatName]];
        if (!at)   // the first of a name takes its order
            at = rows.size() + 1;
        rows.append(std::move(cells));
    });
    if (rows.isEmpty())
        return rows;

    // The rows of one save share their change time: each run of equal values is formatted once.
    QVariant lastTime;
    QString lastTimeText;
    conn.queryEach(OrderRowsSql(orderDate, rowStoreID), [&](const QSqlQuery &q) {
        const QString name = text(q.value(0));
        qsizetype &at = rowOfName[name];
        if (!at) {
            rows.append(QStringList{QString(), name, QString(), QString(), QString(), QString()});
            at = rows.size();
        }
        QStringList &cells = rows[at - 1];
        cells[ColQty] = NumText(NumVal(q.value(1)));
        cells[ColRemark] = text(q.value(2));
        const QVariant time = q.value(3);
        if (time.isNull() || time != lastTime) {
            lastTime = time;
            lastTimeText = changeTime(lastTime);
        }
        cells[ColFileDate] = lastTimeText;
    });
    return rows;
}

bool SaveMatOrder(Sheet *sheet, const QString &orderDate, const QString &rowStoreID)
{
    bool result = false;
    bool inserting = false;
    try {
        const auto date = ReadDate(orderDate);
        if (!date)
            return result;
        DbConnection &conn = storeConnection();
        const QString storageDate = date->date().toString(QStringLiteral("yyyy/MM/dd"));
        const QString orderNo = date->date().toString(QStringLiteral("yyyyMMdd"));
        const Dialect &dialect = st().dialect();
        const bool batched = dialect.rowsPerInsert() > 1;
        MatOrderInsertBatch batch(dialect, QuotDate(storageDate));

        // Either the whole sheet is written or the date's order stays as it was.
        DbTransaction tx(conn);
        conn.execute(OrderDeleteSql(storageDate, rowStoreID));

        inserting = true;
        // The window repaints after each statement; the cursor and the view stay where the
        // user left them.
        auto flush = [&] {
            const QString sql = batch.take();
            if (sql.isEmpty())
                return;
            conn.execute(sql);
            ui().processEvents();
        };
        const int rows = sheet->rows();
        for (int r = 1; r < rows; ++r) {
            const double qty = NumVal(sheet->textMatrix(r, ColQty));
            if (qty == 0)
                continue;
            MatOrderRecord rec;
            rec.StoreID = rowStoreID;
            rec.OrderDate = storageDate;
            rec.OrderNo = orderNo;
            rec.MatNo = sheet->textMatrix(r, ColMatNo);
            rec.MatName = sheet->textMatrix(r, ColMatName);
            rec.Qty = qty;
            rec.Remark = sheet->textMatrix(r, ColRemark);
            if (!batched) {
                if (!ADD_MATORDER(rec, conn))
                    throw InsertFailed();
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
    } catch (const InsertFailed &) {
        ui().messageBox(QStringLiteral("無法存檔"), MsgIcon::Critical, MsgButtons::Ok);
    } catch (const std::exception &e) {
        // An insert's failure is only logged, as ADD_MATORDER logs its own.
        if (inserting)
            ErrLog(QStringLiteral("ADD_MATORDER"), e);
        else
            ErrReport(QStringLiteral("fmZM0217_SaveMatOrder"), e);
        ui().messageBox(QStringLiteral("無法存檔"), MsgIcon::Critical, MsgButtons::Ok);
    }
    return result;
}
