#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The movement sheet's rows of count materials as bench/bench_sheet fills them: number
// "M<i>", name "物料名稱<i>", unit, quantities, note and change time, i from 0.
inline QList<QStringList> materialRows(int count)
{
    QList<QStringList> rows;
    rows.reserve(count);
    for (int r = 0; r < count; ++r)
        rows.append({QStringLiteral("M%1").arg(r), QStringLiteral("物料名稱%1").arg(r), QStringLiteral("包"),
                     QString::number(r % 17), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1.5"),
                     QStringLiteral("備註"), QStringLiteral("2024/03/05 10:00")});
    return rows;
}
