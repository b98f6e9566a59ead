#pragma once
#include <QTest>

#include "controls/sheet.h"

// A click on a sheet's cell, as a finger or the mouse gives it: the cell is scrolled into view
// first. row counts as textMatrix counts it on a sheet with one header row: 1 is the model's row 0.
inline void clickCell(Sheet *fg, int row, int col)
{
    const QModelIndex at = fg->model()->index(row - 1, col);
    fg->scrollTo(at);
    QTest::mouseClick(fg->viewport(), Qt::LeftButton, {}, fg->visualRect(at).center());
}
