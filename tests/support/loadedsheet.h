#pragma once
#include <QLineEdit>
#include <QString>
#include <memory>

#include "controls/sheet.h"
#include "mainwindow/fmzhq701.h"
#include "mainwindow/movementsheet.h"
#include "mainwindow/ordersheet.h"
#include "support/childnamed.h"

// A shown main window with one of its entry sheets loaded through the sheet's own load, as a
// click on its button loads it; for the tests of the main window's floor. What the load shows
// (boxes, a refusal) is the test's to check.
//
//     auto [w, fg] = loadedMovementSheet(QStringLiteral("2024/03/05"), QStringLiteral("肉類"));
struct LoadedSheet
{
    std::unique_ptr<fmZHQ701> w;
    Sheet *fg = nullptr;
};

// The movement sheet for the date box's text and the category box's text.
inline LoadedSheet loadedMovementSheet(const QString &date = QStringLiteral("2024/03/05"), const QString &matType = QString())
{
    LoadedSheet s{std::make_unique<fmZHQ701>()};
    s.w->show();
    child<QLineEdit>(*s.w, "txtOPDate")->setText(date);
    child<QLineEdit>(*s.w, "txtMatType")->setText(matType);
    child<MovementSheet>(*s.w, "movementSheet")->cmdEXEC_Click();
    s.fg = child<Sheet>(*s.w, "fgEdit");
    return s;
}

// The order sheet for the date box's text.
inline LoadedSheet loadedOrderSheet(const QString &date = QStringLiteral("2024/03/05"))
{
    LoadedSheet s{std::make_unique<fmZHQ701>()};
    s.w->show();
    child<QLineEdit>(*s.w, "txtOPDate")->setText(date);
    child<OrderSheet>(*s.w, "orderSheet")->cmdOrder_Click();
    s.fg = child<Sheet>(*s.w, "fgOrder");
    return s;
}
