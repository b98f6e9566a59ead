/*
 * Compares the stored material rows with the file's entries and writes only the differences. One
 * pass over MATLIST marks each entry as new, changed or equal and collects the numbers the file
 * lacks. The entries then go through an insert and an update batch, each sent whenever it is full
 * and once more at the end. Reading and writing share one transaction, committed last.
 */
#include "database/matlistload.h"

#include "database/dbtransaction.h"
#include "database/matlistfile.h"
#include "database/matlistsql.h"
#include "platform/dbconnection.h"
#include "platform/numval.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {

// A null text counts as empty, so a stored null and an empty field in the file are equal.
QString textOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// Unlike text, a null number is never equal, not even to 0: such a row is updated and gets a real
// 0.
bool same(const MatListEntry &e, const QString &column, const QVariant &stored)
{
    if (column == QLatin1String("MatName"))
        return textOf(stored) == e.MatName;
    if (column == QLatin1String("MatUnit"))
        return textOf(stored) == e.MatUnit;
    if (column == QLatin1String("MatType"))
        return textOf(stored) == e.MatType;
    if (column == QLatin1String("Remark"))
        return textOf(stored) == e.Remark;
    if (column == QLatin1String("MatPrice"))
        return !stored.isNull() && NumVal(stored) == e.MatPrice;
    if (column == QLatin1String("SafeQty"))
        return !stored.isNull() && NumVal(stored) == e.SafeQty;
    if (column == QLatin1String("StandardQty"))
        return !stored.isNull() && NumVal(stored) == e.StandardQty;
    // Reached for MatNo, which already matched when the row was looked up.
    return true;
}

} // namespace

MatListLoadCount LoadMatList(DbConnection &conn, const MatListFile &file, bool removeOthers)
{
    QHash<QString, int> indexOf;
    indexOf.reserve(file.entries.size());
    for (qsizetype i = 0; i < file.entries.size(); ++i)
        indexOf.insert(file.entries[i].MatNo, int(i));

    MatListLoadCount count;
    DbTransaction tx(conn);
    // What each material of the file needs, from the rows as they stand (read inside the
    // transaction, so they are the rows the writes meet).
    enum Need : char { Add, Update, Keep };
    // Every entry starts as Add; one that no stored row matches keeps that mark.
    QList<char> need(file.entries.size(), Add);
    QStringList others;
    QSet<QString> otherSet;
    conn.queryEach(MatListCurrentSql(file.columns), [&](const QSqlQuery &q) {
        const QString matNo = textOf(q.value(0));
        const auto at = indexOf.constFind(matNo);
        if (at == indexOf.constEnd()) {
            if (!otherSet.contains(matNo)) {
                otherSet.insert(matNo);
                others << matNo;
            }
            return;
        }
        const MatListEntry &e = file.entries[*at];
        bool equal = true;
        // Result column 0 is the leading MatNo, so the file's column c is read at c + 1.
        for (qsizetype c = 0; c < file.columns.size() && equal; ++c)
            equal = same(e, file.columns[c], q.value(int(c + 1)));
        // One differing row of a MatNo held twice updates them all.
        char &n = need[*at];
        n = (!equal || n == Update) ? Update : Keep;
    });

    MatListInsertBatch inserts(conn.dialect(), file.columns);
    MatListUpdateBatch updates(conn.dialect(), file.columns);
    for (qsizetype i = 0; i < file.entries.size(); ++i) {
        switch (need[i]) {
        case Add:
            ++count.added;
            if (inserts.add(file.entries[i]))
                conn.execute(inserts.take());
            break;
        case Update:
            ++count.updated;
            if (updates.add(file.entries[i]))
                conn.execute(updates.take());
            break;
        default:
            ++count.unchanged;
        }
    }
    // Sends the part-filled statements; a batch that was just taken, or never used, gives an empty
    // text and is passed over.
    for (QString sql : {inserts.take(), updates.take()}) {
        if (!sql.isEmpty())
            conn.execute(sql);
    }
    if (removeOthers) {
        for (const QString &sql : MatListDeleteSql(others))
            conn.execute(sql);
        // Counts distinct numbers, not rows: a MatNo stored twice counts once.
        count.removed = int(others.size());
    }
    tx.commit();
    return count;
}
