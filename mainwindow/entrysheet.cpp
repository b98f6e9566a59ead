/*
 * Runs one data-entry sheet from a configuration: the constructor wires the save button and find
 * box, InitSheet lays out an empty grid, showRows fills and unlocks it, and saveSheet hands it to
 * the configured save function. A subclass records the loaded date through setLoadedDate, and that
 * date, not the one on screen, goes to the save. Whether the sheet is editable marks its state:
 * off after set-up, on after a load, off again after a successful save.
 */
#include "mainwindow/entrysheet.h"

#include "controls/dispelamsg.h"
#include "controls/findbox.h"
#include "controls/indextab.h"
#include "controls/twips.h"
#include "platform/uihost.h"
#include "station/errlog.h"

#include <QPushButton>

EntrySheet::EntrySheet(const EntryWidgets &widgets, EntrySheetConfig config, QObject *parent)
    : QObject(parent),
      m_w(widgets),
      m_config(std::move(config)),
      m_editor(new SheetEditor({widgets.sheet, widgets.up, widgets.down, widgets.message}, m_config.editor, this))
{
    connect(m_w.save, &QPushButton::clicked, this, &EntrySheet::saveSheet);
    if (m_w.find) {
        // constFirst needs at least one quantity column in the configuration; showRows relies on
        // the same.
        m_w.find->setTarget(m_w.sheet, m_config.matNoCol, m_config.matNameCol, m_config.editor.quantities.constFirst().col,
                            m_w.message);
        if (m_config.scanOpensKeypad)
            connect(m_w.find, &FindBox::found, this, [this](int, bool exactNumber) {
                // A partial match, or a sheet not yet loaded or already saved, leaves the keypad
                // closed.
                if (exactNumber && m_w.sheet->isEditable())
                    m_editor->enterQuantity();
            });
    }
}

QColor EntrySheet::loadedColor()
{
    return WinColor(0x80FFFF);
}

QColor EntrySheet::savedColor()
{
    return WinColor(0xE0E0E0);
}

void EntrySheet::InitSheet()
{
    Sheet *fg = m_w.sheet;
    const int cols = int(m_config.columns.size());
    fg->setEditable(false);
    fg->setCols(cols);
    // Only the header row remains, which is why saveSheet takes a row count of 1 as empty.
    fg->setRows(1);
    fg->setFixedRows(1);
    fg->setFixedCols(m_config.fixedCols);
    QStringList headers;
    for (const EntryColumn &c : std::as_const(m_config.columns))
        headers << c.header;
    // The bar separates columns, so a header text must not contain one.
    fg->setFormatString(headers.join(u'|'));
    for (int c = 0; c < cols; ++c) {
        const EntryColumn &column = m_config.columns[c];
        fg->setColWidthTwips(c, column.widthTwips);
        if (column.align)
            fg->setColAlignment(c, *column.align);
        fg->setFixedAlignment(c, Sheet::Align::Centre);
    }
    m_editor->applyColumnLimits();
}

void EntrySheet::setLoadedDate(const QString &date, const QString &dateText)
{
    m_date = date;
    m_dateText = dateText;
}

// An empty load returns before the sheet, its redraw state or the pages are touched; beforeMessage
// runs only then, ahead of the message box.
bool EntrySheet::showRows(QList<QStringList> rows, const std::function<void()> &beforeMessage)
{
    Sheet *fg = m_w.sheet;
    if (rows.isEmpty()) {
        if (beforeMessage)
            beforeMessage();
        ui().messageBox(QStringLiteral("沒有設定物料主檔(MATLIST)") + QStringLiteral("\r\n") + QStringLiteral("無法作業!"),
                        MsgIcon::Exclamation, MsgButtons::Ok);
        return false;
    }
    fg->addItems(std::move(rows));
    fg->setEditable(true);
    fg->setBackColor(loadedColor());
    // A new sheet starts at its top-left corner, ready for the first quantity to be typed.
    fg->setCurrentCell(fg->fixedRows(), m_config.editor.quantities.constFirst().col);
    fg->setTopRow(fg->fixedRows());
    fg->setLeftCol(0);
    fg->setRedraw(true);
    m_w.tabs->setPageAvailable(m_w.sheetPage, true);
    m_w.tabs->setCurrentPage(m_w.sheetPage);
    return true;
}

void EntrySheet::saveSheet()
{
    QPushButton *button = m_w.save;
    try {
        // The date boxes may show another day by now; the rows are the loaded day's.
        Sheet *fg = m_w.sheet;
        // An empty date means setLoadedDate has not yet recorded a load.
        if (m_date.isEmpty()) {
            DispElaMsg(*m_w.message, m_config.noDateMessage);
        } else if (fg->rows() <= 1) {
            DispElaMsg(*m_w.message, QStringLiteral("沒有資料.."));
        } else if (fg->finishEdit()) {
            // The window repaints during the save but takes no input: nothing may leave, reload
            // or save again while the day's rows are half written and the store is locked.
            if (m_config.holdsSaveButton)
                button->setEnabled(false);
            ui().setWaitCursor(true);
            if (m_config.holdsSaveButton)
                ui().processEvents();
            // When the save returns false the sheet stays editable in its loaded colour, so the
            // entries can be corrected and saved again.
            if (m_config.save(fg, m_date, m_rowStoreID)) {
                fg->setEditable(false);
                fg->setBackColor(savedColor());
                if (m_config.holdsSaveButton)
                    ui().processEvents();
            }
            ui().setWaitCursor(false);
        }
    } catch (const std::exception &e) {
        ui().setWaitCursor(false);
        ErrReport(m_config.saveLocation, e);
    }
    // Reached after a save, a refusal or a caught exception alike, so the button comes back each
    // time.
    ui().setWaitCursor(false);
    if (m_config.holdsSaveButton)
        button->setEnabled(true);
}
