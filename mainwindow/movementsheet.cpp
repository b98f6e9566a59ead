/*
 * Turns a date and a category into rows on the movement sheet, and hands the sheet's columns,
 * editing rules and save routine to the EntrySheet base as one configuration. A load reads both
 * boxes, streams the stored rows from the database and passes them to showRows. The date and
 * category are recorded at the first row that arrives, and a save works from that record, not from
 * the boxes. A load that finds no row therefore leaves the record as it was.
 */
#include "mainwindow/movementsheet.h"

#include "controls/sheet.h"
#include "database/sqltext.h"
#include "ordering/movementcolumns.h"
#include "ordering/movementdata.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "platform/uihost.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace MovementColumns;

// Takes a pointer because the category is not known yet: this runs once, while the sheet is being
// constructed, and the category changes with later loads.
EntrySheetConfig config(const QString *matType)
{
    EntrySheetConfig s;
    const char16_t *headers[ColCount] = {u"物料編號", u"物料名稱", u"單位", u"入庫量", u"轉入", u"轉出", u"損耗", u"備註", u"異動日期"};
    for (int c = 0; c < ColCount; ++c)
        s.columns.append({QString::fromUtf16(headers[c]), kWidthTwips[c], std::nullopt});
    s.matNoCol = ColMatNo;
    s.matNameCol = ColMatName;
    // ColIn is 3, so columns 0 to 2 are the fixed ones.
    s.fixedCols = ColIn;   // number, name and unit stay in view
    SheetEditorSettings &e = s.editor;
    e.quantities = {{ColIn, QStringLiteral("輸入入庫數量")},
                    {ColSIn, QStringLiteral("輸入轉入數量")},
                    {ColSOut, QStringLiteral("輸入轉出數量")},
                    {ColScrap, QStringLiteral("輸入損耗數量")}};
    e.noteCol = ColRemark;
    e.noteMaxLength = kRemarkMaxLength;
    e.blockedCol = ColFileDate;
    e.clickLocation = QStringLiteral("fmZM0217_fgEdit_Click");
    e.beforeEditLocation = QStringLiteral("fmZM0215_fgEdit_BeforeEdit");
    e.validateLocation = QStringLiteral("fmZM0215_fgEdit_ValidateEdit");
    e.upLocation = QStringLiteral("fmZM0217_cmdUP_Click");
    e.downLocation = QStringLiteral("fmZM0217_cmdDown_Click");
    s.scanOpensKeypad = true;
    // The category is read through the pointer at save time. After a load for category A, typing B
    // in the box still saves under A.
    s.save = [matType](Sheet *sheet, const QString &date, const QString &rowStoreID) {
        return SaveMATIO(sheet, date, *matType, rowStoreID);
    };
    s.noDateMessage = QStringLiteral("請輸入本次出入庫日期");
    s.saveLocation = QStringLiteral("fmZM0215_cmdAddNew_Click");
    s.holdsSaveButton = true;
    return s;
}

} // namespace

// The base is constructed before m_sheetMatType, so config may only store its address here;
// reading the text this early would be undefined.
MovementSheet::MovementSheet(const MovementWidgets &widgets, QObject *parent)
    : EntrySheet(widgets.entry, config(&m_sheetMatType), parent),
      m_opDate(widgets.opDate),
      m_matType(widgets.matType),
      m_load(widgets.load)
{
    setObjectName(QStringLiteral("movementSheet"));
    m_opDate->installEventFilter(this);
    m_matType->installEventFilter(this);
    connect(m_load, &QPushButton::clicked, this, &MovementSheet::cmdEXEC_Click);
}

// Returning true ends the double-click here, so the line edit doesn't also select a word in the
// box.
bool MovementSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_opDate) {
            txtOPDate_DblClick();
            return true;
        }
        if (watched == m_matType) {
            txtMatType_DblClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void MovementSheet::txtOPDate_DblClick()
{
    try {
        QString picked;
        if (ui().pickDate(std::nullopt, picked))
            m_opDate->setText(picked);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0215_txtOPDate_DblClick"), e);
    }
}

// Declining the list empties the category box, whereas declining the date picker keeps the date.
void MovementSheet::txtMatType_DblClick()
{
    try {
        Recordset rs = storeConnection().query(QStringLiteral("Select Distinct MatType From MatList")
                                         + QStringLiteral(" Order By MatType"));
        QString item;
        if (ui().pickItem(rs, item))
            m_matType->setText(item);
        else
            m_matType->clear();
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0217_txtMatType_DblClick"), e);
    }
}

void MovementSheet::cmdEXEC_Click()
{
    QPushButton *button = m_load;
    Sheet *fg = widgets().sheet;
    try {
        const QString dateText = m_opDate->text();
        const QString opDate = DBDateSave(dateText);
        const QString matType = TrimBlanks(m_matType->text());
        if (opDate.isEmpty()) {
            ui().messageBox(QStringLiteral("請指定檢查日期"), MsgIcon::Exclamation, MsgButtons::Ok);
            // The clerk corrects the date next: the date box takes the keyboard, its text selected.
            m_opDate->setFocus(Qt::OtherFocusReason);
            m_opDate->selectAll();
        } else {
            // Hidden before events are processed, so a second tap can't start another load inside
            // this one.
            button->hide();
            ui().setWaitCursor(true);
            ui().processEvents();

            // The former rows go as soon as there are new ones: two large lists held at once
            // would double the memory of a load and slow every row of it.
            QList<QStringList> rows
                = ReadMovementRows(storeConnection(), opDate, matType, rowStoreID(), [&] {
                      // Runs inside the query, once, just before the first row is kept. Cutting
                      // the sheet to its fixed rows drops the former body.
                      fg->setRedraw(false);
                      fg->setRows(fg->fixedRows());
                      // From here on the sheet holds this date's rows, whatever comes of the rest.
                      setLoadedDate(opDate, dateText);
                      // Set together with the date, since a save deletes stored rows by both
                      // before writing the sheet's.
                      m_sheetMatType = matType;
                  });
            if (showRows(std::move(rows)))
                fg->setFocus();
        }
    } catch (const std::exception &e) {
        // The read may fail after the first row has switched redrawing off.
        fg->setRedraw(true);
        ErrReport(QStringLiteral("fmZM0215_cmdEXEC_Click"), e);
    }
    // Outside the try, so success, a missing date and a failure all end with the button shown and
    // the normal cursor.
    button->show();
    ui().setWaitCursor(false);
}
