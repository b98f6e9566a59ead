#include "movementsheet.h"

#include "dbconnection.h"
#include "dispelamsg.h"
#include "elastic.h"
#include "errlog.h"
#include "fmzhq701.h"
#include "indextab.h"
#include "movementdata.h"
#include "numval.h"
#include "recordset.h"
#include "sheet.h"
#include "sqltext.h"
#include "station.h"
#include "uihost.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

enum Col { ColIn = 3, ColSIn = 4, ColSOut = 5, ColScrap = 6, ColRemark = 7, ColFileDate = 8 };

bool isQuantityCol(int col)
{
    return col >= ColIn && col <= ColScrap;
}

// A quantity the store's NUMERIC(18,4) columns cannot keep as entered.
QString tooLongText()
{
    return QStringLiteral("數字太大: 最多14位整數, 共15位數字..");
}

} // namespace

MovementSheet::MovementSheet(fmZHQ701 *window)
    : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("movementSheet"));
    Sheet *fg = window->fgEdit();
    window->txtOPDate()->installEventFilter(this);
    window->txtMatType()->installEventFilter(this);
    connect(window->cmdEXEC(), &QPushButton::clicked, this, &MovementSheet::cmdEXEC_Click);
    connect(fg, &Sheet::click, this, &MovementSheet::fgEdit_Click);
    // Direct connections: the handlers answer through the flags the sheet passes.
    connect(fg, &Sheet::beforeEdit, this, &MovementSheet::fgEdit_BeforeEdit, Qt::DirectConnection);
    connect(fg, &Sheet::validateEdit, this, &MovementSheet::fgEdit_ValidateEdit, Qt::DirectConnection);
    connect(fg, &Sheet::afterEdit, this, &MovementSheet::fgEdit_AfterEdit);
    connect(fg, &Sheet::keyPress, this, &MovementSheet::fgEdit_KeyPress, Qt::DirectConnection);
    connect(window->cmdUP(), &QPushButton::clicked, this, &MovementSheet::cmdUP_Click);
    connect(window->cmdDown(), &QPushButton::clicked, this, &MovementSheet::cmdDown_Click);
    connect(window->cmdAddNew(), &QPushButton::clicked, this, &MovementSheet::cmdAddNew_Click);
}

void MovementSheet::InitSheet()
{
    Sheet *fg = m_window->fgEdit();
    fg->setEditable(false);
    fg->setCols(9);
    fg->setRows(1);
    fg->setFixedRows(1);
    fg->setFixedCols(3);
    fg->setFormatString(QStringLiteral("物料編號|物料名稱|單位|入庫量|轉入|轉出|損耗|備註|異動日期"));
    fg->setCellAlignment(0, 0, 0, fg->cols() - 1, Sheet::Align::Centre);
    // At the design size every column is in view and clear of 上移/下移 (which stand over the
    // sheet's right edge from 9870 twips): number, unit and change time as wide as their headers,
    // "公斤" and "2024/03/05 10:00" need, the quantities as wide as "入庫量" and "-1250.25", the
    // name for six characters and the rest for the note (its editor shows all of it). The window
    // zooms them.
    const int widths[9] = {1050, 1500, 650, 850, 850, 850, 850, 1000, 1950};
    for (int c = 0; c < 9; ++c)
        fg->setColWidthTwips(c, widths[c]);
    // MATIO.Remark is VARCHAR(100): a longer note would fail the whole day's save.
    fg->setColMaxLength(ColRemark, 100);
}

bool MovementSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_window->txtOPDate()) {
            txtOPDate_DblClick();
            return true;
        }
        if (watched == m_window->txtMatType()) {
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
            m_window->txtOPDate()->setText(picked);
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
            m_window->txtMatType()->setText(item);
        else
            m_window->txtMatType()->clear();
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0217_txtMatType_DblClick"), e);
    }
}

void MovementSheet::cmdEXEC_Click()
{
    QPushButton *button = m_window->cmdEXEC();
    try {
        const QString opDate = DBDateSave(m_window->txtOPDate()->text());
        const QString matType = TrimBlanks(m_window->txtMatType()->text());
        if (opDate.isEmpty()) {
            ui().messageBox(QStringLiteral("請指定檢查日期"), MsgIcon::Exclamation, MsgButtons::Ok);
        } else {
            button->hide();
            ui().setWaitCursor(true);
            ui().processEvents();

            const QList<QStringList> rows = ReadMovementRows(storeConnection(), opDate, matType, m_window->RowStoreID());
            if (rows.isEmpty()) {
                ui().messageBox(QStringLiteral("沒有設定物料主檔(MATLIST)") + QStringLiteral("\r\n")
                                    + QStringLiteral("無法作業!"),
                                MsgIcon::Exclamation, MsgButtons::Ok);
            } else {
                Sheet *fg = m_window->fgEdit();
                fg->setRedraw(false);
                fg->setRows(fg->fixedRows());
                fg->addItems(rows);
                fg->setEditable(true);
                fg->setBackColor(loadedColor());
                // A new sheet starts at its top-left corner, ready for the first quantity to be typed.
                fg->setCurrentCell(fg->fixedRows(), ColIn);
                fg->setTopRow(fg->fixedRows());
                fg->setLeftCol(0);
                fg->setRedraw(true);
                IndexTab *tab = m_window->tabPage();
                tab->setPageAvailable(fmZHQ701::PageMovement, true);
                tab->setCurrentPage(fmZHQ701::PageMovement);
                fg->setFocus();
            }
        }
    } catch (const std::exception &e) {
        m_window->fgEdit()->setRedraw(true);
        ErrReport(QStringLiteral("fmZM0215_cmdEXEC_Click"), e);
    }
    button->show();
    ui().setWaitCursor(false);
}

void MovementSheet::fgEdit_Click()
{
    try {
        Sheet *fg = m_window->fgEdit();
        const int col = fg->col();
        const int row = fg->row();
        if (!isQuantityCol(col))
            return;
        if (row < 1 || row > fg->rows() - 1)
            return;
        // A click on a fixed column or on the header leaves the cursor where it was.
        if (fg->mouseCol() < ColIn || fg->mouseRow() < 1)
            return;
        static const QString heads[4] = {QStringLiteral("輸入入庫數量"), QStringLiteral("輸入轉入數量"),
                                          QStringLiteral("輸入轉出數量"), QStringLiteral("輸入損耗數量")};
        QString entered;
        if (!ui().showInput2(entered, heads[col - ColIn]))
            return;
        if (!QuantityFits(entered)) {
            DispElaMsg(m_window->elaMsg(), tooLongText());
            return;
        }
        fg->setTextMatrix(row, col, NumText(NumVal(entered)));
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0217_fgEdit_Click"), e);
    }
}

void MovementSheet::fgEdit_BeforeEdit(int /*row*/, int col, bool *cancel)
{
    try {
        if (col == ColFileDate) {
            m_window->elaMsg()->setCaption(QStringLiteral("無法修改本欄位"));
            *cancel = true;
        } else {
            m_window->elaMsg()->setCaption(QString());
        }
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0215_fgEdit_BeforeEdit"), e);
    }
}

void MovementSheet::fgEdit_ValidateEdit(int /*row*/, int col, bool *cancel)
{
    try {
        // Only the blanks the save skips: any other space before the digits would save as 0.
        const QString typed = TrimBlanks(m_window->fgEdit()->editText());
        if (typed.isEmpty() || !isQuantityCol(col))
            return;
        static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
        if (!number.match(typed).hasMatch()) {
            DispElaMsg(m_window->elaMsg(), QStringLiteral("請輸入正確數字.."));
            *cancel = true;
        } else if (!QuantityFits(typed)) {
            DispElaMsg(m_window->elaMsg(), tooLongText());
            *cancel = true;
        }
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0215_fgEdit_ValidateEdit"), e);
    }
}

void MovementSheet::fgEdit_AfterEdit(int /*row*/, int /*col*/)
{
    // Nothing marks an edited row.
}

void MovementSheet::fgEdit_KeyPress(int *keyAscii)
{
    // Enter moves on as Tab does.
    if (*keyAscii == 13)
        *keyAscii = 9;
}

void MovementSheet::scrollBy(int rows, const QString &location)
{
    try {
        Sheet *fg = m_window->fgEdit();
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

void MovementSheet::cmdUP_Click()
{
    scrollBy(-1, QStringLiteral("fmZM0217_cmdUP_Click"));
}

void MovementSheet::cmdDown_Click()
{
    scrollBy(1, QStringLiteral("fmZM0217_cmdDown_Click"));
}

void MovementSheet::cmdAddNew_Click()
{
    QPushButton *button = m_window->cmdAddNew();
    try {
        const QString opDate = DBDateSave(m_window->txtOPDate()->text());
        const QString matType = TrimBlanks(m_window->txtMatType()->text());
        Sheet *fg = m_window->fgEdit();
        if (opDate.isEmpty()) {
            DispElaMsg(m_window->elaMsg(), QStringLiteral("請輸入本次出入庫日期"));
        } else if (fg->rows() <= 1) {
            DispElaMsg(m_window->elaMsg(), QStringLiteral("沒有資料.."));
        } else if (fg->finishEdit()) {
            button->setEnabled(false);
            // The window repaints during the save but takes no input: nothing may leave, reload
            // or save again while the day's rows are half written and the store is locked.
            ui().setWaitCursor(true);
            ui().processEvents();
            const bool saved = SaveMATIO(fg, opDate, matType, m_window->RowStoreID());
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
