#include "ordering/orderdata.h"

#include "controls/sheet.h"
#include "database/dayrows.h"
#include "database/ordersql.h"
#include "database/sqltext.h"
#include "ordering/ordercolumns.h"
#include "platform/dbconnection.h"
#include "platform/numval.h"
#include "station/station.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using namespace OrderColumns;

QString changeTime(const QVariant &fileDate)
{
    if (fileDate.isNull())
        return QString();
    const auto dt = ReadDate(fileDate);
    return dt ? dt->toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : fileDate.toString();
}

// A name or number as an order row stores it: QuotStr dropped its outer blanks on the way in.
QStringView stored(const QString &text)
{
    return TrimmedBlanks(text);
}

// The first sheet row of each material name (byNumber false) or of each number and name
// (byNumber true), as stored. Open addressing over (hash, row) pairs: a probe reads a row's
// cells only when the hashes agree, where QHash reads the stored key of every entry it passes.
// At a large list those cells lie all over the heap, and each read is a cache miss.
class FirstRowOf
{
public:
    FirstRowOf(const QList<QStringList> &rows, bool byNumber) : m_rows(rows), m_byNumber(byNumber) {}

    // The row index of the first row with this number and name; -1 when there is none.
    qsizetype find(QStringView number, QStringView name) const
    {
        if (m_slots.isEmpty())
            return -1;
        const quint32 h = hashOf(number, name);
        for (size_t i = h & mask();; i = (i + 1) & mask()) {
            const Slot &s = m_slots[i];
            if (!s.rowPlusOne)
                return -1;
            if (s.hash == h && matches(s.rowPlusOne - 1, number, name))
                return s.rowPlusOne - 1;
        }
    }

    // The same; row, recorded as the first, when there is none yet. A recorded row must be in
    // the list before the next call, which may read its cells.
    qsizetype findOrAdd(QStringView number, QStringView name, qsizetype row)
    {
        if (m_used * 2 >= m_slots.size())
            grow();
        const quint32 h = hashOf(number, name);
        for (size_t i = h & mask();; i = (i + 1) & mask()) {
            Slot &s = m_slots[i];
            if (!s.rowPlusOne) {
                s = Slot{h, quint32(row + 1)};
                ++m_used;
                return row;
            }
            if (s.hash == h && matches(s.rowPlusOne - 1, number, name))
                return s.rowPlusOne - 1;
        }
    }

private:
    struct Slot
    {
        quint32 hash = 0;
        quint32 rowPlusOne = 0;   // 0: free; a list of 2^32 rows would not fit in memory anyway
    };

    bool matches(qsizetype row, QStringView number, QStringView name) const
    {
        const QStringList &cells = m_rows[row];
        return stored(cells[ColMatName]) == name && (!m_byNumber || stored(cells[ColMatNo]) == number);
    }

    quint32 hashOf(QStringView number, QStringView name) const
    {
        // Seeded as QHash is, so that names made to collide cannot be prepared in advance.
        const size_t seed = QHashSeed::globalSeed();
        const size_t h = m_byNumber ? qHashMulti(seed, number, name) : qHash(name, seed);
        return quint32(h ^ (quint64(h) >> 32));
    }
    size_t mask() const { return size_t(m_slots.size()) - 1; }

    void grow()
    {
        QList<Slot> old = std::exchange(m_slots, QList<Slot>(std::max<qsizetype>(1024, m_slots.size() * 2)));
        for (const Slot &s : std::as_const(old)) {
            if (!s.rowPlusOne)
                continue;
            size_t i = s.hash & mask();
            while (m_slots[i].rowPlusOne)
                i = (i + 1) & mask();
            m_slots[i] = s;
        }
    }

    const QList<QStringList> &m_rows;
    const bool m_byNumber;
    QList<Slot> m_slots;
    qsizetype m_used = 0;
};

} // namespace

QList<QStringList> ReadOrderRows(DbConnection &conn, const QString &orderDate, const QString &rowStoreID)
{
    QList<QStringList> rows;
    FirstRowOf byNumberAndName(rows, true);
    FirstRowOf byName(rows, false);
    std::vector<bool> repeated;   // rows whose number and name an earlier row has
    // Straight from the queries: a whole result held as values first would double the memory
    // of a large list and slow every row of it.
    conn.queryRows(OrderMaterialsSql(), [&](const RowView &q) {
        rows.append(QStringList{q.text(0), q.text(1), q.text(2), QString(), QString(), QString()});
        const qsizetype row = rows.size() - 1;
        const QStringView number = stored(rows.constLast()[ColMatNo]);
        const QStringView name = stored(rows.constLast()[ColMatName]);
        repeated.push_back(byNumberAndName.findOrAdd(number, name, row) != row);
        byName.findOrAdd(QStringView(), name, row);
    });
    if (rows.isEmpty())
        return rows;
    const qsizetype materials = rows.size();
    // A saved order comes back in sheet order: the row after the last one filled is tried first.
    qsizetype next = 0;

    // The rows of one save share their change time: each run of equal stored texts is read and
    // formatted once.
    QByteArray lastTime;
    QString lastTimeText;
    conn.queryRows(OrderRowsSql(orderDate, rowStoreID), [&](const RowView &q) {
        // The material the row was saved from: its number and name, else the first of its
        // name (a row posted from a delivery has no number), else a row of its own that keeps
        // the number it was saved with.
        const QString name = q.text(0);
        const QString number = q.text(4);
        const QStringView storedName = stored(name);
        const QStringView storedNumber = stored(number);
        qsizetype at = next;
        if (at >= materials || repeated[at] || stored(rows.at(at).at(ColMatName)) != storedName
            || stored(rows.at(at).at(ColMatNo)) != storedNumber)
            at = byNumberAndName.find(storedNumber, storedName);
        if (at < 0)
            at = byName.findOrAdd(QStringView(), storedName, rows.size());
        next = at + 1;
        if (at == rows.size())
            rows.append(QStringList{number, name, QString(), QString(), QString(), QString()});
        QStringList &cells = rows[at];
        cells[ColQty] = NumText(q.number(1));
        cells[ColRemark] = q.text(2);
        if (!q.sameRaw(3, lastTime))
            lastTimeText = changeTime(q.variant(3));
        cells[ColFileDate] = lastTimeText;
    });
    return rows;
}

bool SaveMatOrder(Sheet *sheet, const QString &orderDate, const QString &rowStoreID)
{
    const auto day = ReadRowDay(orderDate);
    if (!day)
        return false;
    const QString &storageDate = day->date;
    const QString &orderNo = day->number;
    // The window repaints after each statement; the cursor and the view stay where the user
    // left them.
    const int rows = sheet->rows();
    int r = 1;
    const RowSource<MatOrderRecord> ordered = [&](MatOrderRecord &rec) {
        for (; r < rows; ++r) {
            const double qty = NumVal(sheet->textMatrix(r, ColQty));
            if (qty == 0)
                continue;
            rec.StoreID = rowStoreID;
            rec.OrderDate = storageDate;
            rec.OrderNo = orderNo;
            rec.MatNo = sheet->textMatrix(r, ColMatNo);
            rec.MatName = sheet->textMatrix(r, ColMatName);
            rec.Qty = qty;
            rec.Remark = sheet->textMatrix(r, ColRemark);
            ++r;
            return true;
        }
        return false;
    };
    // Either the whole sheet is written or the date's order stays as it was.
    return ReplaceDayRows(DayReplace{nullptr, OrderDeleteSql(storageDate, rowStoreID), QStringLiteral("fmZM0217_SaveMatOrder"), true},
                          MatOrderTable(), ordered);
}
