// Filling the movement sheet: 2,000 rows of nine cells, shown, against building the same
// row texts alone (the floor). Prints the ratio; not a test.
#include "sheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

namespace {
QStringList rowTexts(int rows)
{
    QStringList texts;
    texts.reserve(rows);
    for (int r = 0; r < rows; ++r)
        texts.append(QStringLiteral("M%1\t物料名稱%1\t包\t%2\t0\t0\t1.5\t備註\t2024/03/05 10:00\t").arg(r).arg(r % 17));
    return texts;
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = 2000;

    QElapsedTimer floorTimer;
    floorTimer.start();
    const QStringList texts = rowTexts(rows);
    const qint64 floorNs = qMax<qint64>(1, floorTimer.nsecsElapsed());

    Sheet sheet;
    sheet.setCols(9);
    sheet.setFixedCols(3);
    sheet.setFormatString(QStringLiteral("物料編號|物料名稱|單位|入庫量|轉入|轉出|損耗|備註|異動日期"));
    sheet.resize(900, 600);
    sheet.show();
    QCoreApplication::processEvents();

    QElapsedTimer fillTimer;
    fillTimer.start();
    sheet.setRedraw(false);
    sheet.setRows(1);
    for (const QString &t : texts)
        sheet.addItem(t);
    sheet.setEditable(true);
    sheet.setBackColor(QColor(255, 255, 128));
    sheet.setRedraw(true);
    QCoreApplication::processEvents();
    const qint64 fillNs = fillTimer.nsecsElapsed();

    std::printf("sheet fill %d rows: %.1f ms, floor %.1f ms, ratio %.1f\n", rows, fillNs / 1e6, floorNs / 1e6,
                double(fillNs) / double(floorNs));
    return 0;
}
