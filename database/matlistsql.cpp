/*
 * Writes the SQL text for reading, adding, updating and deleting materials and executes none of
 * it. The two batch classes collect rows until add() returns true; the caller must then call
 * take(), and once more after the last row for the remainder. The column list fixes the order of
 * the values, so names and values must come from the same list.
 */
#include "database/matlistsql.h"

#include "database/matlistfile.h"
#include "database/sqltext.h"
#include "platform/dialect.h"
#include "platform/numval.h"

#include <utility>

namespace {

constexpr int kNumbersPerDelete = 500;
// Each material adds a WHEN to every column's CASE, so the text grows with rows times columns.
constexpr int kRowsPerUpdate = 100;

// Any name not tested here is written as the remark, so a new column needs its own branch.
void appendValue(QString &out, const MatListEntry &e, const QString &column)
{
    if (column == QLatin1String("MatNo"))
        AppendQuotStr(out, e.MatNo);
    else if (column == QLatin1String("MatName"))
        AppendQuotStr(out, e.MatName);
    else if (column == QLatin1String("MatUnit"))
        AppendQuotStr(out, e.MatUnit);
    else if (column == QLatin1String("MatType"))
        AppendQuotStr(out, e.MatType);
    else if (column == QLatin1String("MatPrice"))
        AppendNumText(out, e.MatPrice);
    else if (column == QLatin1String("SafeQty"))
        AppendNumText(out, e.SafeQty);
    else if (column == QLatin1String("StandardQty"))
        AppendNumText(out, e.StandardQty);
    else
        AppendQuotStr(out, e.Remark);
}

} // namespace

QString MatListCurrentSql(const QStringList &columns)
{
    return QStringLiteral("SELECT MatNo, ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM MATLIST");
}

MatListInsertBatch::MatListInsertBatch(const Dialect &dialect, const QStringList &columns)
    : m_columns(columns), m_now(dialect.nowFunction()),
      m_batch(dialect, QStringLiteral("INSERT INTO MATLIST (") + columns.join(QStringLiteral(", "))
                           + QStringLiteral(", FileDate, UpdDate) VALUES ( "))
{
}

bool MatListInsertBatch::add(const MatListEntry &entry)
{
    return m_batch.add([&](QString &sql) {
        for (const QString &c : std::as_const(m_columns)) {
            appendValue(sql, entry, c);
            sql += u", ";
        }
        // These two values fill FileDate and UpdDate, the last columns of the head, and the
        // parenthesis closes the one that the head or the row separator opened.
        sql += m_now + QStringLiteral(", ") + m_now + u')';
    });
}

QString MatListInsertBatch::take()
{
    return m_batch.take();
}

MatListUpdateBatch::MatListUpdateBatch(const Dialect &dialect, const QStringList &columns)
    : m_columns(columns), m_now(dialect.nowFunction())
{
    // MatNo is the key the CASE compares and is not set itself; m_cases then runs parallel to the
    // remaining columns.
    m_columns.removeAll(QStringLiteral("MatNo"));
    m_cases.resize(m_columns.size());
}

bool MatListUpdateBatch::add(const MatListEntry &entry)
{
    // The quoted number is made once and used both in the IN list and in each column's WHEN.
    QString number;
    AppendQuotStr(number, entry.MatNo);
    if (m_rows > 0)
        m_numbers += u", ";
    m_numbers += number;
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        m_cases[c] += QStringLiteral(" WHEN ") + number + QStringLiteral(" THEN ");
        appendValue(m_cases[c], entry, m_columns[c]);
    }
    return ++m_rows >= kRowsPerUpdate;
}

QString MatListUpdateBatch::take()
{
    if (m_rows == 0)
        return QString();
    // One row with a price of 220 gives SET MatPrice = CASE MatNo WHEN 'A0101' THEN 220 END,
    // UpdDate = now, WHERE MatNo IN ('A0101'). A CASE without ELSE yields null for an unmatched
    // row, so the IN list must hold exactly the numbers of the WHEN parts.
    QString sql = QStringLiteral("UPDATE MATLIST SET ");
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        sql += m_columns[c] + QStringLiteral(" = CASE MatNo") + m_cases[c] + QStringLiteral(" END, ");
        m_cases[c].clear();
    }
    sql += QStringLiteral("UpdDate = ") + m_now + QStringLiteral(" WHERE MatNo IN (") + m_numbers + u')';
    m_numbers.clear();
    m_rows = 0;
    return sql;
}

QStringList MatListDeleteSql(const QStringList &matNos)
{
    QStringList out;
    // 1200 numbers give three statements of 500, 500 and 200; an empty list gives none.
    for (qsizetype from = 0; from < matNos.size(); from += kNumbersPerDelete) {
        QString sql = QStringLiteral("DELETE FROM MATLIST WHERE MatNo IN (");
        const qsizetype to = std::min(matNos.size(), from + kNumbersPerDelete);
        for (qsizetype i = from; i < to; ++i) {
            if (i > from)
                sql += u", ";
            AppendQuotStr(sql, matNos[i]);
        }
        out << sql + u')';
    }
    return out;
}
