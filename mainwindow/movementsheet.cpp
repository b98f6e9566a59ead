#include "movementsheet.h"

#include "dbconnection.h"
#include "dispelamsg.h"
#include "errlog.h"
#include "findbox.h"
#include "indextab.h"
#include "movementcolumns.h"
#include "movementdata.h"
#include "recordset.h"
#include "sheet.h"
#include "sheeteditor.h"
#include "sqltext.h"
#include "station.h"
#include "twips.h"
#include "uihost.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace MovementColumns;

SheetEditorSettings editorSettings()
{
    SheetEditorSettings s;
    s.quantities = {{ColIn, QStringLiteral("輸入入庫數量")},
                    {ColSIn, QStringLiteral("輸入轉入數量")},
                    {ColSOut, QStringLiteral("輸入轉出數量")},
                    {ColScrap, QStringLiteral("輸入損耗數量")}};
    s.noteCol = ColRemark;
    s.noteMaxLength = kRemarkMaxLength;
    s.blockedCol = ColFileDate;
    s.clickLocation = QStringLiteral("fmZM0217_fgEdit_Click");
    s.beforeEditLocation = QStringLiteral("fmZM0215_fgEdit_BeforeEdit");
    s.validateLocation = QStringLiteral("fmZM0215_fgEdit_ValidateEdit");
    s.upLocation = QStringLiteral("fmZM0217_cmdUP_Click");
    s.downLocation = QStringLiteral("fmZM0217_cmdDown_Click");
    return s;
}

} // namespace

MovementSheet::MovementSheet(const MovementWidgets &widgets, QObject *parent)
    : QObject(parent),
      m_w(widgets),
      m_editor(new SheetEditor({widgets.sheet, widgets.up, widgets.down, widgets.message}, editorSettings(), this))
{
    setObjectName(QStringLiteral("movementSheet"));
    m_w.opDate->installEventFilter(this);
    m_w.matType->installEventFilter(this);
    connect(m_w.load, &QPushButton::clicked, this, &MovementSheet::cmdEXEC_Click);
    connect(m_w.save, &QPushButton::clicked, this, &MovementSheet::cmdAddNew_Click);
    if (m_w.find) {
        m_w.find->setTarget(m_w.sheet, ColMatNo, ColMatName, ColIn, m_w.message);
        connect(m_w.find, &FindBox::found, this, [this](int, bool exactNumber) {
            if (exactNumber && m_w.sheet->isEditable())
                m_editor->enterQuantity();
        });
    }
}

QColor MovementSheet::loadedColor()
{
    return WinColor(0x80FFFF);
}

QColor MovementSheet::savedColor()
{
    return WinColor(0xE0E0E0);
}

void MovementSheet::InitSheet()
{
    Sheet *fg = m_w.sheet;
    fg->setEditable(false);
    fg->setCols(ColCount);
    fg->setRows(1);
    fg->setFixedRows(1);
    fg->setFixedCols(ColIn);   // number, name and unit stay in view
    fg->setFormatString(QStringLiteral("物料編號|物料名稱|單位|入庫量|轉入|轉出|損耗|備註|異動日期"));
    fg->setCellAlignment(0, 0, 0, fg->cols() - 1, Sheet::Align::Centre);
    for (int c = 0; c < ColCount; ++c)
        fg->setColWidthTwips(c, kWidthTwips[c]);
    m_editor->applyColumnLimits();
}

bool MovementSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_w.opDate) {
            txtOPDate_DblClick();
            return true;
        }
        if (watched == m_w.matType) {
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
            m_w.opDate->setText(picked);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0215_txtOPDate_DblClick"), e);
    }
}

void MovementSheet::txtMatType_DblClick()
{
    try {
        Recordset rs = storeConnection().query(QStringLiteral("Select Distinct MatType From MatList")
                                         + QStringLiteral(" Order By MatType"));
        QString item;
        if (ui().pickItem(rs, item))
            m_w.matType->setText(item);
        else
            m_w.matType->clear();
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0217_txtMatType_DblClick"), e);
    }
}

void MovementSheet::cmdEXEC_Click()
{
    QPushButton *button = m_w.load;
    try {
        const QString dateText = m_w.opDate->text();
        const QString opDate = DBDateSave(dateText);
        const QString matType = TrimBlanks(m_w.matType->text());
        if (opDate.isEmpty()) {
            ui().messageBox(QStringLiteral("請指定檢查日期"), MsgIcon::Exclamation, MsgButtons::Ok);
            // The clerk corrects the date next: the date box takes the keyboard, its text selected.
            m_w.opDate->setFocus(Qt::OtherFocusReason);
            m_w.opDate->selectAll();
        } else {
            button->hide();
            ui().setWaitCursor(true);
            ui().processEvents();

            Sheet *fg = m_w.sheet;
            // The former rows go as soon as there are new ones: two large lists held at once
            // would double the memory of a load and slow every row of it.
            QList<QStringList> rows
                = ReadMovementRows(storeConnection(), opDate, matType, m_rowStoreID, [&] {
                      fg->setRedraw(false);
                      fg->setRows(fg->fixedRows());
                      // From here on the sheet holds this date's rows, whatever comes of the rest.
                      m_sheetDate = opDate;
                      m_sheetDateText = dateText;
                      m_sheetMatType = matType;
                  });
            if (rows.isEmpty()) {
                ui().messageBox(QStringLiteral("沒有設定物料主檔(MATLIST)") + QStringLiteral("\r\n")
                                    + QStringLiteral("無法作業!"),
                                MsgIcon::Exclamation, MsgButtons::Ok);
            } else {
                fg->addItems(std::move(rows));
                fg->setEditable(true);
                fg->setBackColor(loadedColor());
                // A new sheet starts at its top-left corner, ready for the first quantity to be typed.
                fg->setCurrentCell(fg->fixedRows(), ColIn);
                fg->setTopRow(fg->fixedRows());
                fg->setLeftCol(0);
                fg->setRedraw(true);
                IndexTab *tab = m_w.tabs;
                tab->setPageAvailable(m_w.sheetPage, true);
                tab->setCurrentPage(m_w.sheetPage);
                fg->setFocus();
            }
        }
    } catch (const std::exception &e) {
        m_w.sheet->setRedraw(true);
        ErrReport(QStringLiteral("fmZM0215_cmdEXEC_Click"), e);
    }
    button->show();
    ui().setWaitCursor(false);
}

void MovementSheet::cmdAddNew_Click()
{
    QPushButton *button = m_w.save;
    try {
        // The date boxes may show another day by now; the rows are the loaded day's.
        const QString &opDate = m_sheetDate;
        const QString &matType = m_sheetMatType;
        Sheet *fg = m_w.sheet;
        if (opDate.isEmpty()) {
            DispElaMsg(*m_w.message, QStringLiteral("請輸入本次出入庫日期"));
        } else if (fg->rows() <= 1) {
            DispElaMsg(*m_w.message, QStringLiteral("沒有資料.."));
        } else if (fg->finishEdit()) {
            button->setEnabled(false);
            // The window repaints during the save but takes no input: nothing may leave, reload
            // or save again while the day's rows are half written and the store is locked.
            ui().setWaitCursor(true);
            ui().processEvents();
            const bool saved = SaveMATIO(fg, opDate, matType, m_rowStoreID);
            if (saved) {
                fg->setEditable(false);
                fg->setBackColor(savedColor());
                ui().processEvents();
            }
            ui().setWaitCursor(false);
        }
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0215_cmdAddNew_Click"), e);
    }
    ui().setWaitCursor(false);
    button->setEnabled(true);
}
