/*
 * Shows one month as a grid of days in a modal dialog and returns the day that is tapped or
 * entered. PickDate empties m_pick, redraws the month if a date was given, and runs the dialog;
 * tryPick fills m_pick and accepts, so an empty m_pick afterwards means the user left. DoCalendar
 * draws the month and records it twice: m_shownDate is where the arrows step from, and the sheet's
 * tag holds the "yyyy/MM" that tryPick joins to the day in the tapped cell. Both must therefore
 * change together. Errors are reported inside the dialog's own methods and do not reach the
 * caller.
 */
#include "dialogs/frmfgdate.h"

#include "controls/placement.h"
#include "controls/sheet.h"
#include "controls/twips.h"
#include "database/sqltext.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace {
// The month arrows: a yellow triangle on the window's blue, pointing left or right.
QIcon drawArrowIcon(bool left, int size)
{
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The margin is 18% of the side on all edges, so a 50-pixel icon has its triangle between 9
    // and 41.
    const qreal m = size * 0.18;
    if (left) {
        path.moveTo(m, size / 2.0);
        path.lineTo(size - m, m);
        path.lineTo(size - m, size - m);
    } else {
        path.moveTo(size - m, size / 2.0);
        path.lineTo(m, m);
        path.lineTo(m, size - m);
    }
    path.closeSubpath();
    p.setPen(QPen(Qt::white, size / 20.0));
    p.setBrush(QColor(255, 255, 0));
    p.drawPath(path);
    return QIcon(pix);
}

// Made once for the process: each new icon's scaled pictures would go into Qt's pixmap cache
// under a key of their own at every calendar.
QIcon arrowIcon(bool left, int size)
{
    static QHash<int, QIcon> made;
    // Pixmaps go before the application does.
    [[maybe_unused]] static const bool cleared = (qAddPostRoutine([] { made.clear(); }), true);
    // The sign carries the direction, so one table serves both arrows: size 44 is kept under 44
    // for left and -44 for right.
    const int key = left ? size : -size;
    auto it = made.find(key);
    if (it == made.end())
        it = made.insert(key, drawArrowIcon(left, size));
    return *it;
}

QToolButton *monthButton(QWidget *parent, bool left, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    // The title label fills the space between the arrows exactly: the left one ends at 60 + 720 =
    // 780 twips, and the right one starts at 780 + 2640 = 3420.
    b->setGeometry(TwipsRect(left ? 60 : 3420, 15, 720, 720));
    // Read back after setGeometry, because the size in pixels depends on the twips conversion; the
    // 4 leaves two pixels free on each side.
    const int size = qMin(b->width(), b->height()) - 4;
    b->setIcon(arrowIcon(left, size));
    b->setIconSize(QSize(size, size));
    // A tap on an arrow must not take the focus from the grid, where Enter and Esc are handled.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
}

frmFgDate::frmFgDate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFgDate"));
    setWindowTitle(QStringLiteral("選取日期"));
    // Every control is a finger high: a strip of 750 twips over a month of six 720-twip weeks.
    setFixedSize(TwipsToPixelsX(7050), TwipsToPixelsY(5730));
    setAutoFillBackground(true);
    // The class's palette, one for every calendar: a palette set on each new window is new to the
    // style, which caches what it draws under the palette's key for good.
    if (QApplication::palette("frmFgDate").color(QPalette::Window) != WinColor(0xFF0000)) {
        // Reached only while the class palette lacks the blue, so later calendars find it in place
        // and set nothing.
        QPalette pal = QApplication::palette();
        pal.setColor(QPalette::Window, WinColor(0xFF0000));
        pal.setResolveMask(0);
        QApplication::setPalette(pal, "frmFgDate");
    }

    m_imgPrev = monthButton(this, true, "imgPrev");
    m_imgNext = monthButton(this, false, "imgNext");
    connect(m_imgPrev, &QToolButton::clicked, this, &frmFgDate::previousMonth);
    connect(m_imgNext, &QToolButton::clicked, this, &frmFgDate::nextMonth);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(TwipsRect(780, 120, 2640, 465));
    m_label1->setAlignment(Qt::AlignCenter);
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    m_label1->setFont(titleFont);
    m_label1->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; }")
                                .arg(WinColor(0x00FFFF).name(), WinColor(0xFF0000).name()));

    m_lblDate = new QLabel(this);
    m_lblDate->setObjectName(QStringLiteral("lblDate"));
    m_lblDate->setGeometry(TwipsRect(4140, 270, 2010, 345));
    m_lblDate->setAlignment(Qt::AlignCenter);
    QFont dateFont(QStringLiteral("Tahoma"));
    dateFont.setPointSize(12);
    m_lblDate->setFont(dateFont);
    m_lblDate->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; }")
                                 .arg(WinColor(0xFF00FF).name(), WinColor(0xFFFF80).name()));

    m_cmdExit = new QPushButton(QStringLiteral("離開"), this);
    m_cmdExit->setObjectName(QStringLiteral("cmdExit"));
    m_cmdExit->setGeometry(TwipsRect(6150, 15, 885, 720));
    // Kept from acting as the dialog's default button, so that Enter belongs to the grid and does
    // not leave the calendar.
    m_cmdExit->setAutoDefault(false);
    m_cmdExit->setFocusPolicy(Qt::NoFocus);
    QFont exitFont(QStringLiteral("新細明體"));
    exitFont.setPointSize(12);
    m_cmdExit->setFont(exitFont);
    // Rejecting leaves m_pick empty, which PickDate returns as false.
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);

    m_fgCal = new Sheet(this);
    m_fgCal->setObjectName(QStringLiteral("fgCal"));
    m_fgCal->setGeometry(TwipsRect(30, 750, 6975, 4860));
    QFont calFont(QStringLiteral("Times New Roman"));
    calFont.setPointSizeF(15.75);
    m_fgCal->setFont(calFont);
    m_fgCal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fgCal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fgCal->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_fgCal->horizontalHeader()->setFixedHeight(TwipsToPixelsY(420));
    m_fgCal->setCols(7);
    m_fgCal->setFixedRows(1);
    // One heading row and six week rows, the most a month can touch.
    m_fgCal->setRows(7);
    // The filter sees Esc before the sheet can use the key itself.
    m_fgCal->installEventFilter(this);
    connect(m_fgCal, &Sheet::click, this, [this](int row, int col) { tryPick(row, col, QStringLiteral("fgCal_Click")); });
    connect(m_fgCal, &Sheet::keyPress, this, [this](int *keyAscii) {
        // 13 is the code of Enter. The empty location passed on tells tryPick to drop an error
        // instead of reporting it.
        if (*keyAscii == 13) {
            *keyAscii = 0;
            tryPick(m_fgCal->row(), m_fgCal->col(), QString());
        }
    });

    // The first use opens on the current month.
    DoCalendar(QDate::currentDate());
}

QString frmFgDate::titleText() const
{
    return m_label1->text();
}

QString frmFgDate::dateText() const
{
    return m_lblDate->text();
}

// Esc in the grid leaves without a pick; returning true ends the key's handling here. All other
// events go on as usual.
bool frmFgDate::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_fgCal && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void frmFgDate::DoCalendar(const QDate &D)
{
    try {
        // Checked before anything is changed, so a bad date leaves the month, the tag and
        // m_shownDate as they were.
        if (!D.isValid())
            throw ZhqError(ErrNo::TypeMismatch, QStringLiteral("型態不符合"));
        m_shownDate = D;
        m_lblDate->setText(D.toString(QStringLiteral("yyyy/MM/dd")));
        const QDate first(D.year(), D.month(), 1);
        const int days = int(first.daysTo(first.addMonths(1)));
        // Qt numbers Monday 1 to Sunday 7, and the remainder turns Sunday into column 0. 1 May
        // 2004, a Saturday, gives 6; 1 February 2015, a Sunday, gives 0.
        const int lead = first.dayOfWeek() % 7;

        m_fgCal->setRedraw(false);
        m_fgCal->clear();
        m_fgCal->setFormatString(QStringLiteral("^週日|^週一|^週二|^週三|^週四|^週五|^週六"));
        m_fgCal->setRows(7);
        // tryPick builds the picked date from this text, so it must keep the "yyyy/MM" form.
        m_fgCal->setTag(D.toString(QStringLiteral("yyyy/MM")));

        int row = 1, col = lead, dayRow = 1, dayCol = lead, lastRow = 1;
        for (int day = 1; day <= days; ++day) {
            m_fgCal->setTextMatrix(row, col, QString::number(day));
            if (day == D.day()) {
                dayRow = row;
                dayCol = col;
            }
            // Noted before the step to the next row, so a month that ends on a Saturday does not
            // count an empty week. February 2015 uses 4 rows; May 2004, with only its first day in
            // row 1, uses 6.
            lastRow = row;
            if (++col > 6) {
                col = 0;
                ++row;
            }
        }
        m_weekRows = lastRow;

        // A pattern beginning with C shows the era year, 1911 less than the western one: 2004
        // becomes 93. Only the title changes; the date label and the tag stay western.
        const bool republican = st().Calendar.startsWith(QLatin1Char('C'), Qt::CaseInsensitive);
        m_label1->setText(QStringLiteral("%1年 %2月").arg(republican ? D.year() - 1911 : D.year()).arg(D.month()));

        const QRect inside = m_fgCal->contentsRect();
        for (int c = 0; c < 7; ++c)
            m_fgCal->setColumnWidth(c, inside.width() / 7);
        // A five-week month fills the grid; its empty sixth row lies below the visible area.
        const int body = inside.height() - m_fgCal->horizontalHeader()->height();
        // Months of four or five weeks share one row height. With a body of 300 pixels they get
        // rows of 60, a six-week month rows of 50.
        const int rowHeight = body / (lastRow <= 5 ? 5 : 6);
        // Row heights count the first week as 0, while setTextMatrix and setCurrentCell count the
        // heading as row 0 and the first week as 1.
        for (int r = 0; r < 6; ++r)
            m_fgCal->setRowHeight(r, rowHeight);
        m_fgCal->setCurrentCell(dayRow, dayCol);
        // Follows setCurrentCell so that the first week is at the top even when the current day
        // lies in the last one.
        m_fgCal->setTopRow(1);
        m_fgCal->setRedraw(true);
    } catch (const std::exception &e) {
        // The error may have come while redrawing was off; without this the grid would stay
        // frozen.
        m_fgCal->setRedraw(true);
        ErrReport(QStringLiteral("DoCalendar"), e);
    }
}

// Takes the day in the given cell as the pick and closes the dialog. The heading, cells out of
// range and the blank cells around the month do nothing, and the calendar stays open.
void frmFgDate::tryPick(int row, int col, const QString &location)
{
    try {
        if (row < 1 || row >= m_fgCal->rows() || col < 0 || col >= m_fgCal->cols())
            return;
        const QString day = m_fgCal->textMatrix(row, col);
        if (day.isEmpty())
            return;
        // The day is padded to two digits to fit the format read below: "2004/05" and "7" give
        // "2004/05/07".
        const QString pick = m_fgCal->tag().toString() + QLatin1Char('/') + day.rightJustified(2, QLatin1Char('0'));
        m_lblDate->setText(pick);
        const QDate picked = QDate::fromString(pick, QStringLiteral("yyyy/MM/dd"));
        // Keeps the arrows stepping from the picked day if the dialog is used again without a
        // date.
        if (picked.isValid())
            m_shownDate = picked;
        m_pick = pick;
        accept();
    } catch (const std::exception &e) {
        // Enter in the grid ignores errors.
        if (!location.isEmpty())
            ErrReport(location, e);
    }
}

void frmFgDate::previousMonth()
{
    try {
        // addMonths shortens a day the target month lacks: 2004/03/31 goes back to 2004/02/29. The
        // shortened day is then the one kept, so going forward again gives 2004/03/29.
        DoCalendar(m_shownDate.addMonths(-1));
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("imgPrev_Click"), e);
    }
}

void frmFgDate::nextMonth()
{
    try {
        DoCalendar(m_shownDate.addMonths(1));
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("imgNext_Click"), e);
    }
}

bool frmFgDate::PickDate(const std::optional<QVariant> &pvDate)
{
    try {
        // The instance is reused, so a pick left from the last call would otherwise count as this
        // one's.
        m_pick.clear();
        if (pvDate) {
            const std::optional<QDateTime> read = ReadDate(*pvDate);
            DoCalendar(read && read->date().isValid() ? read->date() : QDate::currentDate());
        }
        PlaceAtCentre(this);
        // The Esc filter and the Enter handler work only while the grid has the focus.
        m_fgCal->setFocus();
        exec();
        // The pick itself decides, not the result of exec.
        if (m_pick.isEmpty())
            return false;
        const QDate picked = QDate::fromString(m_pick, QStringLiteral("yyyy/MM/dd"));
        if (!picked.isValid())
            throw ZhqError(ErrNo::TypeMismatch, QStringLiteral("型態不符合"));
        // Assigned only after a valid pick, so every other way out keeps the earlier value.
        DATEPICKED = DBDateDisp(QVariant(picked));
        return true;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("frmFgDate_PickDate"), e);
        return false;
    }
}
