/*
 * Shows a message for a set number of seconds and blocks its caller until the window has gone.
 * SHOWMSG builds the window on the stack and hands over to run(), which resets the count, starts a
 * one-second timer, puts in the text and enters the modal loop. From there the window ends by the
 * count in Timer1_Timer, or by a key or a click seen in eventFilter or keyPressEvent. These ways
 * out stop the timer and call done(Accepted), so the result does not tell them apart.
 */
#include "dialogs/frmmsg.h"

#include "controls/placement.h"
#include "controls/twips.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

namespace {
// The notice's small fixed picture: a round emblem with an exclamation mark.
QPixmap logoPicture(const QSize &size)
{
    QPixmap pix(size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2 pixel pen straddles the outline, so half of it lies outside r; without the inset the
    // ring would be cut off at the edges of the picture.
    const QRectF r = QRectF(pix.rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(255, 200, 0));
    p.drawEllipse(r);
    QFont f(QStringLiteral("Times New Roman"));
    f.setBold(true);
    f.setPixelSize(int(r.height() * 0.7));
    p.setFont(f);
    p.setPen(QColor(0xC0, 0, 0));
    p.drawText(r, Qt::AlignCenter, QStringLiteral("!"));
    return pix;
}

QLabel *transparentLabel(QWidget *parent, const char *name, const QRect &geometry, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(WinColor(0xFFFF80).name()));
    return label;
}
}

frmMsg::frmMsg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmMsg"));
    // SHOWMSG keeps the window in a local variable, so Qt must not delete it on closing.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Taken off the window, the panel and the text box alike, so that they stay nested: 3810, 3600
    // and 2685 twips high. Change it in one place only and the panel or the text would run over
    // its parent.
    const int frameTwips = 510;
    setFixedSize(TwipsToPixelsX(7065 - 120), TwipsToPixelsY(4320 - frameTwips));
    setAutoFillBackground(true);
    // The class's palette, one for every notice: a palette set on each new window is new to the
    // style, which caches what it draws under the palette's key for good.
    if (QApplication::palette("frmMsg").color(QPalette::Window) != WinColor(0xC00000)) {
        QPalette pal = QApplication::palette();
        pal.setColor(QPalette::Window, WinColor(0xC00000));
        pal.setResolveMask(0);
        QApplication::setPalette(pal, "frmMsg");
    }

    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(TwipsRect(60, 60, 6960 - 120, 4110 - frameTwips));
    m_frame1->setFrameShape(QFrame::Box);
    m_frame1->setStyleSheet(QStringLiteral("QFrame#Frame1 { background-color: %1; border: 1px solid #8080FF; }")
                                .arg(WinColor(0xC00000).name()));

    QFont nameFont(QStringLiteral("Arial"));
    nameFont.setPointSizeF(14.25);
    m_lblCustName = transparentLabel(m_frame1, "lblCustName", TwipsRect(150, 210, 2625 + 1500, 375), nameFont);
    m_lblCustName->setText(st().CustName);

    m_imgLogo = new QLabel(m_frame1);
    m_imgLogo->setObjectName(QStringLiteral("imgLogo"));
    m_imgLogo->setGeometry(TwipsRect(180, 750, 615, 585));
    m_imgLogo->setScaledContents(true);
    m_imgLogo->setPixmap(logoPicture(m_imgLogo->size()));

    QFont descFont(QStringLiteral("Times New Roman"));
    descFont.setPointSize(18);
    descFont.setBold(true);
    // The program's version information carries no file description, so this stays empty.
    m_lblMsg = transparentLabel(m_frame1, "lblMsg", TwipsRect(5670, 150, 1065, 390), descFont);
    m_lblMsg->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_txtMsg = new QPlainTextEdit(m_frame1);
    m_txtMsg->setObjectName(QStringLiteral("txtMsg"));
    m_txtMsg->setGeometry(TwipsRect(780, 600, 5445, 3195 - frameTwips));
    m_txtMsg->setReadOnly(true);
    QFont msgFont(QStringLiteral("Times New Roman"));
    msgFont.setPointSizeF(15.75);
    msgFont.setBold(true);
    m_txtMsg->setFont(msgFont);
    m_txtMsg->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background-color: %2; }")
                                .arg(WinColor(0x0000C0).name(), WinColor(0xC0FFFF).name()));
    m_txtMsg->clear();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &QTimer::timeout, this, &frmMsg::Timer1_Timer);

    // Every key and a click on the panel or the text close the notice.
    for (QWidget *w : {static_cast<QWidget *>(m_frame1), static_cast<QWidget *>(m_txtMsg), m_txtMsg->viewport()})
        w->installEventFilter(this);
    // A key goes to whichever child has the focus, so the search takes in children at every depth.
    // Widgets met in the loop above are not filtered twice: Qt moves a filter that is already
    // installed.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

QString frmMsg::messageText() const
{
    return m_txtMsg->toPlainText();
}

void frmMsg::SHOWMSG(const QString &pvMsg, int pvSeconds, QWidget *parent)
{
    try {
        frmMsg window(parent);
        window.run(pvMsg, pvSeconds);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("frmMsg_ShowMsg"), e);
    }
}

void frmMsg::run(const QString &msg, int seconds)
{
    hide();
    // The count is reset before the timer starts. The first tick can arrive only once exec() runs
    // the event loop, so the text is in place by then.
    m_seconds = seconds;
    m_ticks = 0;
    m_timer->start(1000);
    QString shown = msg;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_txtMsg->setPlainText(shown);
    setEnabled(true);
    PlaceAtCentre(this);
    exec();
    m_timer->stop();
}

void frmMsg::Timer1_Timer()
{
    try {
        // With 3 seconds, ticks 1 and 2 beep and tick 3 closes the window. With 1, 0 or a negative
        // number the first tick closes it without a beep.
        ++m_ticks;
        if (m_ticks < m_seconds) {
            ui().beep();
            setEnabled(true);
            activateWindow();
            setFocus();
        } else {
            m_timer->stop();
            done(QDialog::Accepted);
        }
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("frmMsg_Timer1_Timer"), e);
    }
}

bool frmMsg::eventFilter(QObject *watched, QEvent *e)
{
    // Once done() has hidden the window, events still on their way pass through and cannot close
    // it a second time.
    if (isVisible()) {
        if (e->type() == QEvent::KeyPress) {
            m_timer->stop();
            done(QDialog::Accepted);
            return true;
        }
        // The text box gets its mouse presses through its viewport, hence the third test.
        if (e->type() == QEvent::MouseButtonPress
            && (watched == m_frame1 || watched == m_txtMsg || watched == m_txtMsg->viewport())) {
            m_timer->stop();
            done(QDialog::Accepted);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void frmMsg::keyPressEvent(QKeyEvent *e)
{
    // Takes keys that reach the dialog itself, which has no filter on it. QDialog's handler is not
    // called, so Esc ends in Accepted too.
    e->accept();
    m_timer->stop();
    done(QDialog::Accepted);
}
