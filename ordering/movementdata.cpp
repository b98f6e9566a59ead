#include "ordering/movementdata.h"

#include "controls/sheet.h"
#include "database/dayrows.h"
#include "database/movementsql.h"
#include "database/sqltext.h"
#include "ordering/movementcolumns.h"
#include "platform/dbconnection.h"
#include "platform/numval.h"
#include "station/station.h"

#include <QDateTime>
#include <QHash>

namespace {

using namespace MovementColumns;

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
    QByteArray lastTime;
    QString lastTimeText;
    // So do most rows' unit and remark: a text equal to the row before's shares its string.
    QByteArray lastUnit, lastRemark;
    QString unitText, remarkText;
    // A day holds few distinct quantities: each is formatted once and its text shared, which
    // also makes the cells cheaper to let go of. Capped, so an unusual day stays bounded.
    QHash<double, QString> qtyTexts;
    const auto qtyText = [&](double value) {
        const auto it = qtyTexts.constFind(value);
        if (it != qtyTexts.cend())
            return *it;
        QString text = NumText(value);
        if (qtyTexts.size() < 256)
            qtyTexts.insert(value, text);
        return text;
    };
    // Straight from the query: a whole result held as values first would double the memory
    // of a large list and slow every row of it.
    conn.queryRows(MovementRowsSql(opDate, matType, rowStoreID), [&](const RowView &row) {
        QStringList cells;
        cells.reserve(ColCount);
        if (!row.sameRaw(2, lastUnit))
            unitText = row.text(2);
        cells << row.text(0) << row.text(1) << unitText;
        const bool moved = !row.isNull(3);
        for (int i = 3; i <= 6; ++i)
            cells << (moved ? qtyText(row.number(i)) : QString());
        if (!row.sameRaw(7, lastRemark))
            remarkText = row.text(7);
        cells << remarkText;
        if (!row.sameRaw(8, lastTime))
            lastTimeText = changeTime(row.variant(8));
        cells << lastTimeText;
        if (rows.isEmpty() && firstRow)
            firstRow();
        rows.append(std::move(cells));
    });
    return rows;
}

bool SaveMATIO(Sheet *sheet, const QString &opDate, const QString &matType, const QString &rowStoreID)
{
    const auto day = ReadRowDay(opDate);
    if (!day)
        return false;
    const QString &storageDate = day->date;
    const QString &ioNo = day->number;
    // The cursor and the view stay where the user left them: moving them along would leave
    // the view on the last row after every save.
    const int rows = sheet->rows();
    int r = 1;
    const RowSource<MatIORecord> moved = [&](MatIORecord &rec) {
        for (; r < rows; ++r) {
            const double in = NumVal(sheet->textMatrix(r, ColIn));
            const double sIn = NumVal(sheet->textMatrix(r, ColSIn));
            const double sOut = NumVal(sheet->textMatrix(r, ColSOut));
            const double scrap = NumVal(sheet->textMatrix(r, ColScrap));
            if (in == 0 && sIn == 0 && sOut == 0 && scrap == 0)
                continue;
            rec.OPDate = storageDate;
            rec.MatIONo = ioNo;
            rec.MatNo = sheet->textMatrix(r, ColMatNo);
            rec.MatName = sheet->textMatrix(r, ColMatName);
            rec.InQty = in;
            rec.SInQty = sIn;
            rec.SOutQty = sOut;
            rec.ScrapQty = scrap;
            rec.Remark = sheet->textMatrix(r, ColRemark);
            rec.StoreID = rowStoreID;
            ++r;
            return true;
        }
        return false;
    };
    // Either the whole sheet is written or the date's rows stay as they were.
    return ReplaceDayRows(DayReplace{nullptr, MovementDeleteSql(storageDate, matType, rowStoreID), QStringLiteral("SaveMATIO"), true},
                          MatIOTable(), moved);
}
