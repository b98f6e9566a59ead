// Filling the movement sheet: 2,000 rows of nine cells, shown, against building the same
// row texts alone (the floor). Then finding a material on sheets of 2,000 and 200,000 (the
// find box's search, its index built once per load) against a plain scan of the names with
// contains(). Prints the ratios; not a test.
#include "controls/sheet.h"
#include "controls/sheetfind.h"
#include "support/materialrows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
QStringList rowTexts(int rows)
{
    QStringList texts;
    texts.reserve(rows);
    for (int r = 0; r < rows; ++r)
        texts.append(QStringLiteral("M%1\t物料名稱%1\t包\t%2\t0\t0\t1.5\t備註\t2024/03/05 10:00\t").arg(r).arg(r % 17));
    return texts;
}

// Median time of runs calls, in nanoseconds.
qint64 medianNs(int runs, const std::function<void()> &work)
{
    QList<qint64> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.append(qMax<qint64>(1, t.nsecsElapsed()));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void benchFind(int materials)
{
    Sheet sheet;
    sheet.setCols(9);
    sheet.setFixedCols(3);
    sheet.addItems(materialRows(materials));
    QStringList names;
    names.reserve(materials);
    for (int r = 1; r < sheet.rows(); ++r)
        names.append(sheet.textMatrix(r, 1));

    const auto scan = [&names](const QString &needle) {
        int hit = -1;
        for (qsizetype i = 0; i < names.size() && hit < 0; ++i)
            if (names[i].contains(needle, Qt::CaseInsensitive))
                hit = int(i);
        return hit;
    };
    volatile int sink = 0;
    SheetFind find(&sheet, 0, 1);
    const QString lastName = QStringLiteral("物料名稱%1").arg(materials - 1);
    // The index costs one scan's worth of work per load, and no more however many finds follow.
    const qint64 buildNs = medianNs(5, [&] {
        find.invalidate();
        sink = find.find(lastName, 1).row;
    });
    const qint64 scanNs = medianNs(9, [&] { sink = scan(lastName); });
    std::printf("find %d materials: index build (with a first find) %.2f ms, plain scan %.2f ms, ratio %.2f\n",
                materials, buildNs / 1e6, scanNs / 1e6, double(buildNs) / double(scanNs));
    const struct
    {
        const char *what;
        QString needle;
    } cases[] = {
        {"last name", lastName},
        {"last number", QStringLiteral("M%1").arg(materials - 1)},
        {"no match", QStringLiteral("XYZ")},
        // Every character common, in an order no name has: the search reads the whole index.
        {"no match of common characters", QStringLiteral("稱名1")},
    };
    for (const auto &c : cases) {
        const qint64 findNs = medianNs(9, [&] { sink = find.find(c.needle, 1).row; });
        const qint64 floorNs = medianNs(9, [&] { sink = scan(c.needle); });
        std::printf("find %d materials, %s: find %.3f ms, plain scan %.3f ms, ratio %.3f\n", materials, c.what,
                    findNs / 1e6, floorNs / 1e6, double(findNs) / double(floorNs));
    }
    Q_UNUSED(sink);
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
    for (int materials : {2000, 200000})
        benchFind(materials);
    return 0;
}
