#include "mainwindow/ordersheet.h"

#include "controls/sheet.h"
#include "database/sqltext.h"
#include "ordering/ordercolumns.h"
#include "ordering/orderdata.h"
#include "platform/dbconnection.h"
#include "platform/uihost.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace OrderColumns;

EntrySheetConfig config()
{
    EntrySheetConfig s;
    const char16_t *headers[ColCount] = {u"物料編號", u"物料名稱", u"單位", u"訂貨量", u"備註", u"異動日期"};
    for (int c = 0; c < ColCount; ++c)
        s.columns.append({QString::fromUtf16(headers[c]), kWidthTwips[c], c == ColQty ? Sheet::Align::Centre : Sheet::Align::Left});
    s.matNoCol = ColMatNo;
    s.matNameCol = ColMatName;
    s.fixedCols = ColQty;   // number, name and unit stay in view
    SheetEditorSettings &e = s.editor;
    e.quantities = {{ColQty, QStringLiteral("輸入訂貨數量")}};
    e.noteCol = ColRemark;
    e.noteMaxLength = kRemarkMaxLength;
    e.blockedCol = ColFileDate;
    e.keypadNeedsPointerOnColumn = true;
    e.clickLocation = QStringLiteral("fmZM0217_fgOrder_Click");
    e.beforeEditLocation = QStringLiteral("fmZM0217_fgOrder_BeforeEdit");
    e.validateLocation = QStringLiteral("fmZM0217_fgOrder_ValidateEdit");
    e.upLocation = QStringLiteral("fmZM0217_cmdUP2_Click");
    e.downLocation = QStringLiteral("fmZM0217_cmdDown2_Click");
    s.save = SaveMatOrder;
    s.noDateMessage = QStringLiteral("請輸入本次出訂貨日期");
    s.saveLocation = QStringLiteral("fmZM0217_cmdSaveOrder_Click");
    return s;
}

} // namespace

OrderSheet::OrderSheet(const OrderWidgets &widgets, QObject *parent)
    : EntrySheet(widgets.entry, config(), parent),
      m_window(widgets.window),
      m_opDate(widgets.opDate),
      m_orderDate(widgets.orderDate)
{
    setObjectName(QStringLiteral("orderSheet"));
    connect(widgets.load, &QPushButton::clicked, this, &OrderSheet::cmdOrder_Click);
}

void OrderSheet::cmdOrder_Click()
{
    QWidget *window = m_window;
    Sheet *fg = widgets().sheet;
    bool opened = false;
    // Boxes belong to the window, so it takes input again before one is shown.
    auto release = [&] {
        fg->setRedraw(true);
        ui().setWaitCursor(false);
        window->setEnabled(true);
    };
    try {
        window->setEnabled(false);
        const QString dateText = m_opDate->text();
        const QString orderDate = DBDateSave(dateText);
        if (orderDate.isEmpty()) {
            release();
            ui().messageBox(QStringLiteral("請指定檢查日期"), MsgIcon::Exclamation, MsgButtons::Ok);
            // The clerk corrects the date next: the date box takes the keyboard, its text selected.
            m_opDate->setFocus(Qt::OtherFocusReason);
            m_opDate->selectAll();
        } else {
            ui().setWaitCursor(true);
            // Both queries run before the sheet changes: a failure leaves the sheet with the
            // date it holds, never half of another date's order that a save would write back.
            QList<QStringList> rows = ReadOrderRows(storeConnection(), orderDate, rowStoreID());
            m_orderDate->setText(dateText);
            setLoadedDate(orderDate, dateText);
            fg->setRedraw(false);
            fg->setRows(fg->fixedRows());
            opened = showRows(std::move(rows), release);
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
