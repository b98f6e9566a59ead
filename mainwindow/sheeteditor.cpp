#include "mainwindow/sheeteditor.h"

#include "controls/dispelamsg.h"
#include "controls/elastic.h"
#include "controls/sheet.h"
#include "database/sqltext.h"
#include "platform/numval.h"
#include "platform/uihost.h"
#include "station/errlog.h"

#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

namespace {

// A quantity the store's NUMERIC(18,4) columns cannot keep as entered.
QString tooLongText()
{
    return QStringLiteral("數字太大: 最多14位整數, 共15位數字..");
}

} // namespace

SheetEditor::SheetEditor(const SheetEditorWidgets &widgets, SheetEditorSettings settings, QObject *parent)
    : QObject(parent), m_w(widgets), m_settings(std::move(settings))
{
    Sheet *fg = m_w.sheet;
    connect(fg, &Sheet::click, this, &SheetEditor::sheetClick);
    // Direct connections: the handlers answer through the flags the sheet passes.
    connect(fg, &Sheet::beforeEdit, this, &SheetEditor::beforeEdit, Qt::DirectConnection);
    connect(fg, &Sheet::validateEdit, this, &SheetEditor::validateEdit, Qt::DirectConnection);
    connect(fg, &Sheet::keyPress, this, &SheetEditor::keyPress, Qt::DirectConnection);
    if (m_w.up)
        connect(m_w.up, &QPushButton::clicked, this, &SheetEditor::scrollUp);
    if (m_w.down)
        connect(m_w.down, &QPushButton::clicked, this, &SheetEditor::scrollDown);
    // Long sheets by touch: a held scroll button repeats a row at a time, a drag flicks the
    // sheet, and its scroll bar is a finger wide and clear of the buttons.
    for (QPushButton *b : {m_w.up, m_w.down}) {
        if (!b)
            continue;
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(kRepeatDelayMs);
        b->setAutoRepeatInterval(kRepeatIntervalMs);
    }
    fg->setTouchScrolling(true);
    fg->keepScrollBarClearOf(m_w.up, m_w.down);
}

void SheetEditor::applyColumnLimits()
{
    if (m_settings.noteCol >= 0)
        m_w.sheet->setColMaxLength(m_settings.noteCol, m_settings.noteMaxLength);
}

bool SheetEditor::isQuantityCol(int col) const
{
    for (const SheetEditorSettings::Quantity &q : m_settings.quantities)
        if (q.col == col)
            return true;
    return false;
}

void SheetEditor::sheetClick()
{
    try {
        Sheet *fg = m_w.sheet;
        if (!isQuantityCol(fg->col()))
            return;
        // A click on a fixed column or on the header leaves the cursor where it was.
        if (fg->mouseCol() < fg->fixedCols() || fg->mouseRow() < fg->fixedRows())
            return;
        if (m_settings.keypadNeedsPointerOnColumn && fg->mouseCol() != fg->col())
            return;
        enterQuantity();
    } catch (const std::exception &e) {
        ErrReport(m_settings.clickLocation, e);
    }
}

void SheetEditor::enterQuantity()
{
    try {
        Sheet *fg = m_w.sheet;
        const int col = fg->col();
        const int row = fg->row();
        const auto quantity = std::find_if(m_settings.quantities.cbegin(), m_settings.quantities.cend(),
                                           [col](const SheetEditorSettings::Quantity &q) { return q.col == col; });
        if (quantity == m_settings.quantities.cend())
            return;
        if (row < fg->fixedRows() || row > fg->rows() - 1)
            return;
        QString entered;
        if (!ui().showInput2(entered, quantity->prompt))
            return;
        if (!QuantityFits(entered)) {
            DispElaMsg(*m_w.message, tooLongText());
            return;
        }
        fg->setTextMatrix(row, col, NumText(NumVal(entered)));
    } catch (const std::exception &e) {
        ErrReport(m_settings.clickLocation, e);
    }
}

void SheetEditor::beforeEdit(int /*row*/, int col, bool *cancel)
{
    try {
        if (col == m_settings.blockedCol) {
            m_w.message->setCaption(QStringLiteral("無法修改本欄位"));
            *cancel = true;
        } else {
            m_w.message->setCaption(QString());
        }
    } catch (const std::exception &e) {
        ErrReport(m_settings.beforeEditLocation, e);
    }
}

void SheetEditor::validateEdit(int /*row*/, int col, bool *cancel)
{
    try {
        // Only the blanks the save skips: any other space before the digits would save as 0.
        const QString typed = TrimBlanks(m_w.sheet->editText());
        if (typed.isEmpty() || !isQuantityCol(col))
            return;
        static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
        if (!number.match(typed).hasMatch()) {
            DispElaMsg(*m_w.message, QStringLiteral("請輸入正確數字.."));
            *cancel = true;
        } else if (!QuantityFits(typed)) {
            DispElaMsg(*m_w.message, tooLongText());
            *cancel = true;
        }
    } catch (const std::exception &e) {
        ErrReport(m_settings.validateLocation, e);
    }
}

void SheetEditor::keyPress(int *keyAscii)
{
    // Enter moves on as Tab does.
    if (*keyAscii == 13)
        *keyAscii = 9;
}

void SheetEditor::scrollBy(int rows, const QString &location)
{
    try {
        Sheet *fg = m_w.sheet;
        const int first = fg->fixedRows();
        const int last = qMax(first, fg->rows() - 1);
        const int top = fg->topRow() + rows;
        // At an edge the view stays as it is.
        if (top >= first && top <= last)
            fg->setTopRow(top);
    } catch (const std::exception &e) {
        ErrReport(location, e);
    }
}

void SheetEditor::scrollUp()
{
    scrollBy(-1, m_settings.upLocation);
}

void SheetEditor::scrollDown()
{
    scrollBy(1, m_settings.downLocation);
}
