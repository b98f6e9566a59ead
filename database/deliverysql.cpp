/*
 * Posts a checked delivery as order rows and receipts. PostDelivery first reads the date, cleans
 * the names and checks every row without touching the database, then hands ReplaceDayRows two
 * callbacks: one that yields the order rows and one that updates or inserts the receipts in the
 * same transaction. Both use the list of cleaned names, which runs parallel to the rows by index.
 */
#include "database/deliverysql.h"

#include "database/dayrows.h"
#include "database/sqltext.h"
#include "platform/dbconnection.h"
#include "platform/dialect.h"
#include "platform/numval.h"
#include "platform/recordset.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QDate>
#include <QHash>
#include <QSet>

namespace {

// The names of one UPDATE ... CASE: long enough to save round trips, short enough for any
// statement size limit.
constexpr int kNamesPerUpdate = 500;

// The receipt lookup and the updates share this condition, so a name found by the one is matched
// within the same day and store by the other.
QString dayWhere(const QString &storageDate, const QString &rowStoreID)
{
    return QStringLiteral(" Where ") + QuotDay(QStringLiteral("OPDate"), storageDate) + QStringLiteral("   And StoreID = ")
        + QuotStr(rowStoreID);
}

} // namespace

QString CleanDeliveryName(const QString &name)
{
    QString clean;
    clean.reserve(name.size());
    for (QChar c : name) {
        if (c.category() != QChar::Other_Control)
            clean += c;
    }
    // Trimming comes last: in a NUL, a blank and "A", the blank is an outer one only after the NUL
    // is gone.
    return TrimBlanks(clean);
}

namespace {
QString rowFault(const QString &qty, const QString &cleanName)
{
    if (!QuantityFits(qty))
        return QStringLiteral("數量超出範圍");
    // Counted in code points, not QChars: a rare character stored as a surrogate pair counts once.
    // 50 characters pass, 51 are refused.
    if (cleanName.toUcs4().size() > kDeliveryNameChars)
        return QStringLiteral("物料名稱超過 %1 個字").arg(kDeliveryNameChars);
    return QString();
}
} // namespace

QString DeliveryRowFault(const DeliveryPosting &row)
{
    return rowFault(row.qty, CleanDeliveryName(row.matName));
}

QString DeliveryOrderDeleteSql(const QString &opDate)
{
    return QStringLiteral("Delete from matorder ") + QStringLiteral(" Where ") + QuotDay(QStringLiteral("OrderDate"), opDate);
}

bool PostDelivery(DbConnection &conn, const QString &opDate, const QList<DeliveryPosting> &rows,
                  const QString &rowStoreID, const QString &location)
{
    QString storageDate;
    QString orderNo;
    // Each name cleaned once, for the check, the order rows, the lookup and the receipts.
    QStringList cleanNames;
    try {
        const auto day = ReadRowDay(opDate);
        if (!day)
            throw ZhqError(ErrNo::TypeMismatch, QStringLiteral("配送日期不正確: %1").arg(opDate));
        storageDate = day->date;
        orderNo = day->number;
        cleanNames.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            cleanNames << CleanDeliveryName(rows[i].matName);
            // Name and reason are filled in by one two-argument arg(), so a "%3" inside a material
            // name is not replaced by the reason.
            if (const QString fault = rowFault(rows[i].qty, cleanNames.constLast()); !fault.isEmpty())
                throw ZhqError(ErrNo::DataOverflow, QStringLiteral("第 %1 筆 %2: %3")
                                   .arg(i + 1)
                                   .arg(cleanNames.constLast(), fault));
        }
    } catch (const std::exception &e) {
        ErrReport(location, e);
        return false;
    }
    // A dialect that takes one row per INSERT is also given one name per UPDATE.
    const bool batched = st().dialect().rowsPerInsert() > 1;

    // The order rows, one per list row.
    qsizetype next = 0;
    const RowSource<MatOrderRecord> orderRows = [&](MatOrderRecord &rec) {
        // The position is captured by reference and moves on with each call, so this source can be
        // run through only once.
        if (next >= rows.size())
            return false;
        rec.StoreID = rowStoreID;
        rec.OrderDate = storageDate;
        rec.OrderNo = orderNo;
        rec.MatName = cleanNames[next];
        rec.Qty = NumVal(rows[next].qty);
        rec.Remark = QString();
        ++next;
        return true;
    };

    // The receipts: one quantity per material, the last one listed, under the cleaned name
    // that the lookup, the update and the insert all use.
    auto receipts = [&](DayRowsWriter &writer) {
        QStringList names;
        QHash<QString, double> qtyOf;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString &name = cleanNames[i];
            // names keeps the order of first appearance while qtyOf is overwritten: A 5, B 2, A 7
            // leaves A and B, with 7 for A.
            if (!qtyOf.contains(name))
                names << name;
            qtyOf.insert(name, NumVal(rows[i].qty));
        }
        QSet<QString> moved;
        {
            // One query fetches the day's names for the whole list, instead of one lookup per
            // material. The inner block drops the recordset before the updates begin.
            const Recordset rs = conn.query(QStringLiteral("Select MatName from MatIO ") + dayWhere(storageDate, rowStoreID));
            for (const QVariantList &r : rs.rows())
                moved.insert(r[0].toString());
        }
        QStringList toUpdate;
        QStringList toInsert;
        for (const QString &name : std::as_const(names))
            (moved.contains(name) ? toUpdate : toInsert) << name;

        // With batching, 1200 names go out as 500, 500 and 200; without it, one at a time.
        for (qsizetype i = 0; i < toUpdate.size(); i += batched ? kNamesPerUpdate : 1) {
            const QStringList part = toUpdate.mid(i, batched ? kNamesPerUpdate : 1);
            QString update = QStringLiteral("Update MatIO set Inqty = ");
            QString in;
            if (part.size() == 1) {
                update += NumText(qtyOf.value(part.front()));
                in = QStringLiteral(" = ") + QuotStr(part.front());
            } else {
                // The CASE has no ELSE and would give NULL for a name it does not list. The IN
                // condition built from the same names keeps such rows out of the update, so the
                // two lists must stay identical.
                update += QStringLiteral("CASE MatName");
                QStringList quoted;
                for (const QString &name : part) {
                    const QString q = QuotStr(name);
                    update += QStringLiteral(" WHEN ") + q + QStringLiteral(" THEN ") + NumText(qtyOf.value(name));
                    quoted << q;
                }
                update += QStringLiteral(" END");
                in = QStringLiteral(" IN (") + quoted.join(u',') + u')';
            }
            writer.execute(update + dayWhere(storageDate, rowStoreID) + QStringLiteral("   And MatName") + in);
        }

        // When every material has its receipt row, the master list need not be read.
        if (toInsert.isEmpty())
            return;
        // The material number of a new movement row: the first master row of the name.
        QHash<QString, QString> matNo;
        // The order by RNo decides which number wins: the first row of a name is kept and later
        // ones are passed over.
        const Recordset rs = conn.query(QStringLiteral("Select MatName, MatNo From MatList Order By RNo"));
        for (const QVariantList &r : rs.rows()) {
            const QString name = r[0].toString();
            if (!matNo.contains(name))
                matNo.insert(name, r[1].isNull() ? QString() : r[1].toString());
        }
        qsizetype nextNew = 0;
        // The record type is spelled out because a lambda does not let the compiler deduce it
        // through RowSource.
        writer.insert<MatIORecord>(MatIOTable(), [&](MatIORecord &rec) {
            if (nextNew >= toInsert.size())
                return false;
            const QString &name = toInsert[nextNew++];
            rec.OPDate = storageDate;
            rec.MatIONo = orderNo;
            rec.MatNo = matNo.value(name);
            rec.MatName = name;
            rec.InQty = qtyOf.value(name);
            rec.SInQty = 0;
            rec.SOutQty = 0;
            rec.ScrapQty = 0;
            rec.Remark = QString();
            rec.StoreID = rowStoreID;
            return true;
        });
    };

    // The receipts run after the order rows and before the commit, so an exception in them takes
    // back the order rows too. tellUser stays false: no message box is shown from here, and the
    // caller has the result to act on.
    return ReplaceDayRows(DayReplace{&conn, DeliveryOrderDeleteSql(storageDate), location}, MatOrderTable(), orderRows,
                          receipts);
}
