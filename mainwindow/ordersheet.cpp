#include "ordersheet.h"

#include "dbconnection.h"
#include "dispelamsg.h"
#include "errlog.h"
#include "findbox.h"
#include "indextab.h"
#include "movementsheet.h"
#include "ordercolumns.h"
#include "orderdata.h"
#include "sheet.h"
#include "sheeteditor.h"
#include "sqltext.h"
#include "station.h"
#include "uihost.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace OrderColumns;

SheetEditorSettings editorSettings()
{
    SheetEditorSettings s;
    s.quantities = {{ColQty, QStringLiteral("輸入訂貨數量")}};
    s.noteCol = ColRemark;
    s.noteMaxLength = kRemarkMaxLength;
    s.blockedCol = ColFileDate;
    s.keypadNeedsPointerOnColumn = true;
    s.clickLocation = QStringLiteral("fmZM0217_fgOrder_Click");
    s.beforeEditLocation = QStringLiteral("fmZM0217_fgOrder_BeforeEdit");
    s.validateLocation = QStringLiteral("fmZM0217_fgOrder_ValidateEdit");
    s.upLocation = QStringLiteral("fmZM0217_cmdUP2_Click");
    s.downLocation = QStringLiteral("fmZM0217_cmdDown2_Click");
    return s;
}

} // namespace

OrderSheet::OrderSheet(const OrderWidgets &widgets, QObject *parent)
    : QObject(parent),
      m_w(widgets),
      m_editor(new SheetEditor({widgets.sheet, widgets.up, widgets.down, widgets.message}, editorSettings(), this))
{
    setObjectName(QStringLiteral("orderSheet"));
    connect(m_w.load, &QPushButton::clicked, this, &OrderSheet::cmdOrder_Click);
    connect(m_w.save, &QPushButton::clicked, this, &OrderSheet::cmdSaveOrder_Click);
    if (m_w.find)
        m_w.find->setTarget(m_w.sheet, ColMatNo, ColMatName, ColQty, m_w.message);
}

void OrderSheet::InitSheet()
{
    Sheet *fg = m_w.sheet;
    fg->setEditable(false);
    fg->setCols(ColCount);
    fg->setRows(1);
    fg->setFixedRows(1);
    fg->setFixedCols(ColQty);   // number, name and unit stay in view
    fg->setFormatString(QStringLiteral("物料編號|物料名稱|單位|訂貨量|備註|異動日期"));
    for (int c = 0; c < ColCount; ++c) {
        fg->setColWidthTwips(c, kWidthTwips[c]);
        fg->setColAlignment(c, Sheet::Align::Left);
        fg->setFixedAlignment(c, Sheet::Align::Centre);
    }
    fg->setColAlignment(ColQty, Sheet::Align::Centre);
    m_editor->applyColumnLimits();
}

void OrderSheet::cmdOrder_Click()
{
    QWidget *window = m_w.window;
    Sheet *fg = m_w.sheet;
    bool opened = false;
    // Boxes belong to the window, so it takes input again before one is shown.
    auto release = [&] {
        fg->setRedraw(true);
        ui().setWaitCursor(false);
        window->setEnabled(true);
    };
    try {
        window->setEnabled(false);
        const QString dateText = m_w.opDate->text();
        const QString orderDate = DBDateSave(dateText);
        if (orderDate.isEmpty()) {
            release();
            ui().messageBox(QStringLiteral("請指定檢查日期"), MsgIcon::Exclamation, MsgButtons::Ok);
            // The clerk corrects the date next: the date box takes the keyboard, its text selected.
            m_w.opDate->setFocus(Qt::OtherFocusReason);
            m_w.opDate->selectAll();
        } else {
            ui().setWaitCursor(true);
            // Both queries run before the sheet changes: a failure leaves the sheet with the
            // date it holds, never half of another date's order that a save would write back.
            QList<QStringList> rows = ReadOrderRows(storeConnection(), orderDate, m_rowStoreID);
            m_w.orderDate->setText(dateText);
            m_orderDate = orderDate;
            m_orderDateText = dateText;
            fg->setRedraw(false);
            fg->setRows(fg->fixedRows());
            if (rows.isEmpty()) {
                release();
                ui().messageBox(QStringLiteral("沒有設定物料主檔(MATLIST)") + QStringLiteral("\r\n")
                                    + QStringLiteral("無法作業!"),
                                MsgIcon::Exclamation, MsgButtons::Ok);
            } else {
                fg->addItems(std::move(rows));
                fg->setEditable(true);
                fg->setBackColor(MovementSheet::loadedColor());
                // A new sheet starts at its top-left corner, ready for the first quantity.
                fg->setCurrentCell(fg->fixedRows(), ColQty);
                fg->setTopRow(fg->fixedRows());
                fg->setLeftCol(0);
                IndexTab *tab = m_w.tabs;
                tab->setPageAvailable(m_w.sheetPage, true);
                tab->setCurrentPage(m_w.sheetPage);
                opened = true;
            }
        }
    } catch (const std::exception &e) {
        release();
        ErrReport(QStringLiteral("fmZM0217_cmdOrder_Click"), e);
    }
    release();
    // Only an enabled window gives its sheet the keys.
    if (opened)
        fg->setFocus();
}

void OrderSheet::cmdSaveOrder_Click()
{
    try {
        Sheet *fg = m_w.sheet;
        if (m_orderDate.isEmpty()) {
            DispElaMsg(*m_w.message, QStringLiteral("請輸入本次出訂貨日期"));
        } else if (fg->rows() <= 1) {
            DispElaMsg(*m_w.message, QStringLiteral("沒有資料.."));
        } else if (fg->finishEdit()) {
            // The window repaints during the save but takes no input: nothing may reload or
            // save again while the transaction is open.
            ui().setWaitCursor(true);
            if (SaveMatOrder(fg, m_orderDate, m_rowStoreID)) {
                fg->setEditable(false);
                fg->setBackColor(MovementSheet::savedColor());
            }
            ui().setWaitCursor(false);
        }
    } catch (const std::exception &e) {
        ui().setWaitCursor(false);
        ErrReport(QStringLiteral("fmZM0217_cmdSaveOrder_Click"), e);
    }
    ui().setWaitCursor(false);
}
