/*
 * Lets the clerk check this store's lines of a delivery file, correct the confirmed quantities and
 * post them. ShowForm drives one run: it empties the list, has the file read into the sheet, and
 * runs the dialog until post accepts it or the clerk cancels. The sheet holds the values that are
 * posted, while m_notes holds, in the same order, each row's faults and file line. Entry i of
 * m_notes therefore belongs to row i + fixedRows, and rows and notes must be added and cleared
 * together. The date is kept apart from its display, in m_sendDate.
 */
#include "hqexchange/fmorderlist.h"

#include "controls/designlayout.h"
#include "controls/dispelamsg.h"
#include "controls/elastic.h"
#include "controls/findbox.h"
#include "controls/placement.h"
#include "controls/sheet.h"
#include "controls/twips.h"
#include "database/deliverysql.h"
#include "database/msgcatalog.h"
#include "database/sqltext.h"
#include "hqexchange/deliveryfile.h"
#include "platform/uihost.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>

namespace {
// The design size is in twips, 15 to a pixel at 96 dpi, so the form is 487 by 529 pixels before
// zooming. The two panels placed below share the height: 7380 + 555 = 7935.
constexpr int kClientWidth = 7305;
constexpr int kClientHeight = 7935;
constexpr int kColName = 0;
constexpr int kColConfirmed = 2;

QFont mingFont()
{
    QFont f(QStringLiteral("新細明體"));
    f.setPointSizeF(12);
    return f;
}

// Gives the widget its design place and registers the same rectangle with the layout, which
// relayout later applies at the window's real size. A widget that skips this function would not
// follow a resize.
template <class W>
W *placed(DesignLayout &layout, W *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(TwipsRect(left, top, width, height));
    layout.add(widget, QRect(left, top, width, height));
    return widget;
}
} // namespace

fmOrderList::fmOrderList(const QString &rowStoreID, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_rowStoreID(rowStoreID),
      m_layout(std::make_unique<DesignLayout>(QSize(kClientWidth, kClientHeight), mingFont().pointSizeF()))
{
    setObjectName(QStringLiteral("fmOrderList"));
    setWindowTitle(QStringLiteral("配送量檢查"));
    setFont(mingFont());
    // Zoomed as the main window is, but kept on the screen above the task bar.
    const QSizeF zoom = ScreenZoom();
    // With no primary screen the height stays unlimited; otherwise the available height less 375
    // twips is the ceiling.
    int room = QWIDGETSIZE_MAX;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        room = screen->availableGeometry().height() - TwipsToPixelsY(375);
    resize(qRound(TwipsToPixelsX(kClientWidth) * zoom.width()),
           qMin(qRound(TwipsToPixelsY(kClientHeight) * zoom.height()), room));

    m_vsElastic1 = placed(*m_layout, new ElasticPanel(this), "vsElastic1", 0, 0, 7305, 7380);
    m_label1 = placed(*m_layout, new QLabel(QStringLiteral("配送日期"), m_vsElastic1), "Label1", 210, 240, 1065, 285);
    m_label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_txtSendDate = placed(*m_layout, new QLineEdit(m_vsElastic1), "txtSendDate", 1500, 180, 2745, 405);
    m_txtSendDate->setReadOnly(true);
    // A material's name, typed or scanned, finds its line; beside the date, a finger tall.
    m_findList = placed(*m_layout, new FindBox(QStringLiteral("txtFindList"), m_vsElastic1), "txtFindListBox", 4320, 60, 2895, 735);
    m_fgList = placed(*m_layout, new Sheet(m_vsElastic1), "fgList", 300, 810, 4725, 6435);
    m_fgList->setFont(mingFont());
    m_fgList->setBackColor(WinColor(0x0080FFFF));
    m_fgList->setEditable(true);
    m_cmdOK = placed(*m_layout, new QPushButton(QStringLiteral("確定"), m_vsElastic1), "cmdOK", 5130, 1980, 1965, 645);
    m_cmdFixQty = placed(*m_layout, new QPushButton(QStringLiteral("修改數量"), m_vsElastic1), "cmdFixQty", 5160, 3090, 1965, 645);
    m_cmdCancel = placed(*m_layout, new QPushButton(QStringLiteral("取消"), m_vsElastic1), "cmdCancel", 5160, 4680, 1965, 645);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in the list
    // or the find box could then click one of them.
    for (QPushButton *b : {m_cmdOK, m_cmdFixQty, m_cmdCancel})
        b->setAutoDefault(false);
    m_elaSBar = placed(*m_layout, new ElasticPanel(this), "elaSBar", 0, 7380, 7305, 555);
    m_elaMsg = placed(*m_layout, new ElasticPanel(m_elaSBar), "elaMsg", 60, 90, 7170, 360);
    // Needs the sheet and the message panel, so it comes after both have been created.
    m_findList->setTarget(m_fgList, -1, kColName, kColConfirmed, m_elaMsg);

    m_fgList->setTouchScrolling(true);
    relayout();

    connect(m_cmdOK, &QPushButton::clicked, this, &fmOrderList::post);
    connect(m_cmdFixQty, &QPushButton::clicked, this, &fmOrderList::fixQty);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_fgList, &Sheet::dblClick, this, &fmOrderList::fixQty);
    connect(m_fgList, &Sheet::click, this, [this](int row, int) {
        // The name and the delivered quantity are fixed cells, which never become current by
        // themselves: a tap anywhere on a line chooses its confirmed quantity.
        const bool line = row >= m_fgList->fixedRows() && row < m_fgList->rows();
        if (line && (m_fgList->row() != row || m_fgList->col() != kColConfirmed))
            m_fgList->setCurrentCell(row, kColConfirmed);
        // A click on the heading row is harmless here: showFault finds no note for it and returns.
        showFault(row);
    });
    connect(m_fgList, &Sheet::afterEdit, this, [this](int row, int) { qtyCorrected(row); });
    // Direct connections: the handlers answer through the flags the sheet passes.
    connect(m_fgList, &Sheet::beforeEdit, this, &fmOrderList::beforeEdit, Qt::DirectConnection);
    connect(m_fgList, &Sheet::validateEdit, this, &fmOrderList::validateEdit, Qt::DirectConnection);
    connect(m_fgList, &Sheet::keyPress, this, &fmOrderList::keyPress, Qt::DirectConnection);
    connect(m_fgList, &Sheet::keyDown, this, &fmOrderList::keyDown, Qt::DirectConnection);
}

fmOrderList::~fmOrderList() = default;

void fmOrderList::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    relayout();
}

// The order matters: the layout first sets the zoom factors, then the font and the sheet's scale
// follow them, then the columns are measured at that scale, and last the name column gives way to
// the quantities.
void fmOrderList::relayout()
{
    m_layout->apply(size());
    setFont(m_layout->zoomed(mingFont(), this));
    m_fgList->setScale(m_layout->zoomX(), m_layout->zoomY());
    if (m_fgList->rows() > m_fgList->fixedRows())
        m_fgList->autoSize(0, 2);
    fitNameColumn();
}

void fmOrderList::fitNameColumn()
{
    // The constructor calls relayout before InitForm has named the columns, so there may be
    // nothing to fit yet.
    if (m_fgList->cols() <= kColConfirmed)
        return;
    // Room for a scroll bar is kept whether or not one shows, so nothing moves when it comes.
    const int room = m_fgList->contentsRect().width() - m_fgList->verticalScrollBar()->sizeHint().width();
    int quantities = 0;
    for (int c = kColName + 1; c < m_fgList->cols(); ++c)
        quantities += m_fgList->columnWidth(c);
    // The name column gets what the quantities leave: with room for 400 pixels and quantities of
    // 90 and 110, a name column wider than 200 is cut to 200, and a narrower one stays. The floor
    // of four average characters keeps it visible when the quantities take nearly everything.
    const int name = room - quantities;
    if (m_fgList->columnWidth(kColName) > name)
        m_fgList->setColumnWidth(kColName, qMax(name, m_fgList->fontMetrics().averageCharWidth() * 4));
}

void fmOrderList::InitForm()
{
    try {
        m_fgList->setFixedCols(0);
        m_fgList->setFixedRows(1);
        // Only the heading row survives, which is why m_notes is cleared below as well: a note
        // left over would be matched to a new row.
        m_fgList->setRows(1);
        m_fgList->setFormatString(QStringLiteral("^物料名稱|^配送量|^確認配送"));
        m_fgList->setColAlignment(0, Sheet::Align::Left);
        m_fgList->setColAlignment(1, Sheet::Align::Right);
        m_fgList->setColAlignment(2, Sheet::Align::Right);
        // Fixing the first two columns waits until the format string has named all three; only the
        // confirmed quantity then stays outside the fixed cells.
        m_fgList->setFixedCols(2);
        m_txtSendDate->clear();
        m_sendDate.clear();
        m_notes.clear();
        m_elaMsg->setCaption(QString());
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmOrderList_InitForm"), e);
    }
}

// Fills the sheet and m_notes from the file; nothing is written to the database until post runs.
// The result tells whether the file was read to its end.
bool fmOrderList::LoadTextToDB(const QString &path)
{
    DeliveryList list;
    const bool complete = ReadDeliveryFile(path, st().StoreID, list);
    // What was read before a failure is listed all the same.
    QList<QStringList> rows;
    rows.reserve(list.lines.size());
    // Taken before the rows are added, so line i of the file list lands in row first + i. With
    // only the heading present, first is 1.
    const int first = m_fgList->rows();
    int marked = 0;
    for (const DeliveryLine &line : std::as_const(list.lines)) {
        rows.append({line.name, line.fileQty, line.qty});
        m_notes.append({line.nameFault, line.qtyFault, line.fileLine});
        // Counts lines, not faults: a line with both a bad name and a bad quantity adds one.
        marked += !line.nameFault.isEmpty() || !line.qtyFault.isEmpty();
    }
    m_fgList->addItems(std::move(rows));
    for (qsizetype i = 0; i < list.lines.size(); ++i) {
        if (!list.lines[i].nameFault.isEmpty())
            m_fgList->setCellBackColor(first + int(i), kColName, first + int(i), kColName, kFaultColour);
        if (!list.lines[i].qtyFault.isEmpty())
            m_fgList->setCellBackColor(first + int(i), kColConfirmed, first + int(i), kColConfirmed, kFaultColour);
    }
    if (!list.lines.isEmpty()) {
        // The text from the file is what post sends; the box shows only its display form. With no
        // lines taken, both stay empty.
        m_sendDate = list.date;
        m_txtSendDate->setText(DBDateDisp(list.date));
    }
    if (marked)
        DispElaMsg(*m_elaMsg, QStringLiteral("%1 筆名稱或數量與檔案不同（紅色標示），點選可看原因").arg(marked));
    return complete;
}

bool fmOrderList::ShowForm(const QString &pvSendFile)
{
    bool posted = false;
    try {
        InitForm();
        // A path that is not a file leaves the list empty and ends in the same notice as a file
        // without lines for this store.
        if (QFileInfo(pvSendFile).isFile())
            LoadTextToDB(pvSendFile);
        if (m_fgList->rows() <= m_fgList->fixedRows()) {
            ui().showNotice(QStringLiteral("本日無配送資料"));
            return false;
        }
        m_fgList->autoSize(0, 2);
        fitNameColumn();
        // The window belongs to the one the user works in, as the UI host's modal windows do.
        QPointer<QWidget> owner = ModalOwner();
        if (owner == this)
            owner = nullptr;
        if (owner && parentWidget() != owner)
            setParent(owner, windowFlags());
        PlaceAtCentre(this);
        setModal(true);
        // Opened on the first line's quantity, with the keyboard: 修改數量 and typing work at once.
        m_fgList->setCurrentCell(m_fgList->fixedRows(), kColConfirmed);
        m_fgList->setTopRow(m_fgList->fixedRows());
        m_fgList->setFocus(Qt::OtherFocusReason);
        // Accepted comes only from post, after the database took the rows; 取消 gives false.
        posted = exec() == QDialog::Accepted;
        if (owner && owner->isVisible())
            owner->activateWindow();
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmOrderList_ShowForm"), e);
    }
    return posted;
}

void fmOrderList::fixQty()
{
    try {
        const int row = m_fgList->row();
        if (row < m_fgList->fixedRows() || row >= m_fgList->rows())
            return;
        QString entered;
        // A dismissed input box leaves the quantity and its mark untouched.
        if (!ui().showInput2(entered, QStringLiteral("修改配送量"), QString()))
            return;
        m_fgList->setTextMatrix(row, kColConfirmed, entered);
        qtyCorrected(row);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmOrderList_cmdFixQty_Click"), e);
    }
}

// Reached from afterEdit and from fixQty. It drops the quantity's fault and red mark, while a
// fault in the name keeps both. Rows without a quantity fault return early.
void fmOrderList::qtyCorrected(int row)
{
    const int i = row - m_fgList->fixedRows();
    if (i < 0 || i >= m_notes.size() || m_notes[i].qtyFault.isEmpty())
        return;
    // The clerk has seen the quantity and set it.
    m_notes[i].qtyFault.clear();
    m_fgList->setCellBackColor(row, kColConfirmed, row, kColConfirmed, QColor());
}

void fmOrderList::showFault(int row)
{
    // The heading row gives -1 and is refused by the range check.
    const int i = row - m_fgList->fixedRows();
    if (i < 0 || i >= m_notes.size())
        return;
    QStringList faults;
    for (const QString &f : {m_notes[i].nameFault, m_notes[i].qtyFault})
        if (!f.isEmpty())
            faults << f;
    // The file line counts the header and other stores' lines, so it usually differs from the
    // row's place in the list.
    if (!faults.isEmpty())
        DispElaMsg(*m_elaMsg, QStringLiteral("檔案第 %1 行: %2").arg(m_notes[i].fileLine).arg(faults.join(QStringLiteral("；"))));
}

void fmOrderList::post()
{
    // Disabled so that a second click cannot start another posting while this one runs; the line
    // after the catch enables the window again on failure as well as on success.
    setEnabled(false);
    try {
        // An entry still open in the list counts, or stops the posting when it is refused.
        if (m_fgList->finishEdit()) {
            // The date as the file gave it: the display form need not read back (a three-digit
            // era year does not), and the box is read-only anyway.
            QList<DeliveryPosting> rows;
            rows.reserve(m_fgList->rows());
            // Read from the sheet and not from the loaded list, so the clerk's corrections are
            // what gets posted.
            for (int r = m_fgList->fixedRows(); r < m_fgList->rows(); ++r)
                rows.append({m_fgList->textMatrix(r, kColName), m_fgList->textMatrix(r, kColConfirmed)});
            // A row the tables cannot take stops the posting here, named, rather than failing
            // the whole of it in the database.
            QString fault;
            // Stops at the first bad row, so the message and the current cell point to the same
            // one.
            for (qsizetype i = 0; i < rows.size() && fault.isEmpty(); ++i) {
                const QString why = DeliveryRowFault(rows[i]);
                if (why.isEmpty())
                    continue;
                const int row = m_fgList->fixedRows() + int(i);
                // The reason before the name: a long name is what the message line cuts off.
                fault = QStringLiteral("第 %1 筆").arg(i + 1);
                if (i < m_notes.size())
                    fault += QStringLiteral("（檔案第 %1 行）").arg(m_notes[i].fileLine);
                fault += why + QStringLiteral("：「%1」").arg(rows[i].matName);
                m_fgList->setCurrentCell(row, kColConfirmed);
            }
            if (!fault.isEmpty()) {
                DispElaMsg(*m_elaMsg, fault);
            } else if (!ReadDate(m_sendDate)) {
                DispElaMsg(*m_elaMsg, QStringLiteral("配送日期不正確: ") + m_sendDate);
            } else if (PostDelivery(storeConnection(), m_sendDate, rows, m_rowStoreID)) {
                ui().showNotice(QStringLiteral("轉入配送資料完成"));
                accept();
            } else {
                DispElaMsg(*m_elaMsg, QStringLiteral("轉入配送資料失敗"));
            }
        }
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmOrderList_cmdOK_Click"), e);
    }
    setEnabled(true);
}

void fmOrderList::beforeEdit(int /*row*/, int col, bool *cancel)
{
    try {
        if (col != kColConfirmed) {
            *cancel = true;
            m_elaMsg->setCaption(IDMSG(QStringLiteral("CanNotEditThisCol")));
        }
    } catch (const std::exception &e) {
        *cancel = true;
        ErrReport(QStringLiteral("fmOrderList_fgList_BeforeEdit"), e);
    }
}

void fmOrderList::validateEdit(int /*row*/, int /*col*/, bool *cancel)
{
    try {
        // Accepts "12", "1.", ".5", "-3" and "2e3", the last because the text is put in upper case
        // first. Empty text, a lone "." and "1,000" are refused.
        static const QRegularExpression number(
            QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)(E[+-]?[0-9]+)?$"));
        const QString typed = m_fgList->editText().trimmed().toUpper();
        if (!number.match(typed).hasMatch()) {
            *cancel = true;
            DispElaMsg(*m_elaMsg, QStringLiteral("一定要是數字"));
        }
    } catch (const std::exception &e) {
        *cancel = true;
        ErrReport(QStringLiteral("fmOrderList_fgList_ValidateEdit"), e);
    }
}

void fmOrderList::keyPress(int *keyAscii)
{
    // Enter (13) is handed back to the sheet as Tab (9) through the pointer, which works because
    // the connection is direct.
    if (*keyAscii == 13)
        *keyAscii = 9;
}

void fmOrderList::keyDown(int *keyCode, Qt::KeyboardModifiers /*modifiers*/)
{
    try {
        if (*keyCode == Qt::Key_F1) {
            *keyCode = 0;
            // F1 is replaced by Alt+Down. The event is posted, not sent, so the sheet gets it
            // after finishing the current key; Qt deletes it after delivery. It carries another
            // key, so it does not come back into this branch.
            QCoreApplication::postEvent(m_fgList, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier));
        }
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmOrderList_fgList_KeyDown"), e);
    }
}
