/*
 * Collects a number or a password as text from touch keys and a real keyboard. Both ways of typing
 * meet in append(), backspace(), confirm() and cancel(): the buttons through their clicked
 * signals, the keyboard through eventFilter and handleKey. ShowInput2 and ShowSecret set up the
 * mode, prompt and display, run the modal loop and then read m_confirmed, which confirm() alone
 * sets to true. m_secret decides whether append() applies the quantity limit, so both entry points
 * must set it before the window opens.
 */
#include "dialogs/frmnumkey.h"

#include "controls/placement.h"
#include "controls/twips.h"
#include "platform/numval.h"
#include "platform/uihost.h"
#include "station/errlog.h"

#include <QApplication>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {
const QString kDefaultHead = QStringLiteral("數字輸入視窗");

QFont keyFont(qreal points)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

// The backspace key's picture: a key cap pointing left with a cross in it.
QIcon drawBackspaceIcon(int size)
{
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // With size 100 the cap is 60 high and starts at 20: its tip lies at (5, 50), its slanted
    // edges end at x 35 and its right side at x 95. The cross is centred on (62, 50) with arms
    // reaching 13.2 each way.
    const qreal w = size, h = size * 0.6, top = (size - h) / 2;
    QPainterPath path;
    path.moveTo(w * 0.05, top + h / 2);
    path.lineTo(w * 0.35, top);
    path.lineTo(w * 0.95, top);
    path.lineTo(w * 0.95, top + h);
    path.lineTo(w * 0.35, top + h);
    path.closeSubpath();
    p.setPen(QPen(Qt::black, size / 16.0));
    p.setBrush(Qt::white);
    p.drawPath(path);
    const qreal cx = w * 0.62, cy = top + h / 2, r = h * 0.22;
    p.setPen(QPen(Qt::red, size / 12.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx - r, cy - r), QPointF(cx + r, cy + r));
    p.drawLine(QPointF(cx - r, cy + r), QPointF(cx + r, cy - r));
    return QIcon(pix);
}

// Made once for the process: each new icon's scaled pictures would go into Qt's pixmap cache
// under a key of their own at every keypad.
QIcon backspaceIcon(int size)
{
    // Keyed by pixel size, so a keypad at another scale gets a picture of its own. The comma
    // expression below registers the clean-up just once, when the static is first initialised.
    static QHash<int, QIcon> made;
    // Pixmaps go before the application does.
    [[maybe_unused]] static const bool cleared = (qAddPostRoutine([] { made.clear(); }), true);
    auto it = made.find(size);
    if (it == made.end())
        it = made.insert(size, drawBackspaceIcon(size));
    return *it;
}

// Keys look raised and turn darker and sunken while pressed.
const char *kKeyStyle = "QPushButton { background-color: #E0E0E0; border: 3px outset #F4F4F4; border-radius: 4px; }"
                        "QPushButton:pressed { background-color: #A8A8A8; border: 3px inset #808080; }"
                        "QPushButton:focus { border-color: #4060C0; }";
}

frmNumKey::frmNumKey(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    try {
        setObjectName(QStringLiteral("frmNumKey"));
        setFixedSize(TwipsToPixelsX(4935), TwipsToPixelsY(6015));
        setAutoFillBackground(true);
        // The class's palette, one for every keypad: a palette set on each new window is new to the
        // style, which caches what it draws under the palette's key for good.
        if (QApplication::palette("frmNumKey").color(QPalette::Window) != WinColor(0xC0C0C0)) {
            QPalette pal = QApplication::palette();
            pal.setColor(QPalette::Window, WinColor(0xC0C0C0));
            pal.setResolveMask(0);
            QApplication::setPalette(pal, "frmNumKey");
        }

        m_txtDisp = new QLineEdit(this);
        m_txtDisp->setObjectName(QStringLiteral("txtDisp"));
        m_txtDisp->setGeometry(TwipsRect(30, 150, 4875, 765));
        m_txtDisp->setReadOnly(true);
        // The display never holds the focus and is read-only, so its text changes only through
        // this class, where append() can check it.
        m_txtDisp->setFocusPolicy(Qt::NoFocus);
        m_txtDisp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_txtDisp->setFont(keyFont(36));
        m_txtDisp->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: black; }")
                                     .arg(WinColor(0x80FFFF).name()));

        const int lefts[3] = {180, 1350, 2520};
        auto makeKey = [this](const QString &caption, const QRect &geometry, qreal points, const char *name) {
            auto *b = new QPushButton(caption, this);
            b->setObjectName(QLatin1String(name));
            b->setGeometry(geometry);
            b->setFont(keyFont(points));
            // An auto-default button becomes the dialog's default as it gains the focus; that role
            // is kept for cmdEnter.
            b->setAutoDefault(false);
            b->setStyleSheet(QLatin1String(kKeyStyle));
            return b;
        };
        for (int digit = 0; digit <= 9; ++digit) {
            int left = 180, top = 4200;
            // Digits 1 to 9 fill three rows from the bottom up. For 5, (5 - 1) % 3 = 1 gives left
            // 1350 and (5 - 1) / 3 = 1 gives top 3150 - 1050 = 2100; for 7 they are 180 and 1050.
            // 0 keeps the starting values, in the row beneath 1.
            if (digit > 0) {
                left = lefts[(digit - 1) % 3];
                top = 3150 - ((digit - 1) / 3) * 1050;
            }
            const QByteArray name = "cmdNum" + QByteArray::number(digit);
            QPushButton *b = makeKey(QString::number(digit), TwipsRect(left, top, 1000, 1000), 24, name.constData());
            connect(b, &QPushButton::clicked, this, [this, digit] { append(QString::number(digit), true); });
        }
        QPushButton *b00 = makeKey(QStringLiteral("00"), TwipsRect(1350, 4200, 1000, 1000), 24, "cmdNum10");
        // Both zeros go in as one text, so they are accepted or refused together: where only one
        // more would fit, neither is added.
        connect(b00, &QPushButton::clicked, this, [this] { append(QStringLiteral("00"), true); });
        QPushButton *dot = makeKey(QStringLiteral("."), TwipsRect(2520, 4200, 1000, 1000), 24, "cmdDot");
        connect(dot, &QPushButton::clicked, this, [this] { append(QStringLiteral("."), false); });

        QPushButton *back = makeKey(QString(), TwipsRect(3780, 1080, 1000, 795), 18, "cmdBack");
        const int iconSize = TwipsToPixelsX(700);
        back->setIcon(backspaceIcon(iconSize));
        back->setIconSize(QSize(iconSize, iconSize));
        connect(back, &QPushButton::clicked, this, [this] {
            try {
                backspace();
            } catch (const std::exception &e) {
                ErrReport(QStringLiteral("frmNumKey_cmdBack_Click"), e);
            }
        });
        QPushButton *del = makeKey(QStringLiteral("清除"), TwipsRect(3780, 1950, 1000, 795), 18, "cmdDel");
        connect(del, &QPushButton::clicked, m_txtDisp, &QLineEdit::clear);
        QPushButton *exitKey = makeKey(QStringLiteral("離開"), TwipsRect(3780, 2820, 1000, 795), 18, "cmdExit");
        connect(exitKey, &QPushButton::clicked, this, [this] {
            try {
                cancel();
            } catch (const std::exception &e) {
                ErrReport(QStringLiteral("frmNumKey_cmdExit_Click"), e);
            }
        });
        m_cmdEnter = makeKey(QStringLiteral("確定"), TwipsRect(3750, 3690, 1035, 1515), 18, "cmdEnter");
        m_cmdEnter->setDefault(true);
        connect(m_cmdEnter, &QPushButton::clicked, this, [this] {
            try {
                confirm();
            } catch (const std::exception &e) {
                ErrReport(QStringLiteral("frmNumKey_cmdEnter_Click"), e);
            }
        });

        auto *sbar = new QFrame(this);
        sbar->setObjectName(QStringLiteral("elaSBar"));
        sbar->setGeometry(TwipsRect(0, 5370, 4935, 645));
        sbar->setFrameShape(QFrame::Panel);
        sbar->setFrameShadow(QFrame::Raised);
        m_elaMsg = new QLabel(kDefaultHead, sbar);
        m_elaMsg->setObjectName(QStringLiteral("elaMsg"));
        m_elaMsg->setGeometry(TwipsRect(300, 120, 4290, 420));
        m_elaMsg->setAlignment(Qt::AlignCenter);
        QFont promptFont(QStringLiteral("新細明體"));
        promptFont.setPointSize(12);
        m_elaMsg->setFont(promptFont);

        // The window sees every key before its controls.
        installEventFilter(this);
        // Covers children at every depth, so whichever button has the focus, the key reaches
        // handleKey before that button can act on it.
        for (QWidget *child : findChildren<QWidget *>())
            child->installEventFilter(this);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("frmNumKey_Form_Load"), e);
    }
}

QString frmNumKey::displayText() const
{
    return m_txtDisp->text();
}

QString frmNumKey::promptText() const
{
    return m_elaMsg->text();
}

// Tests the text as it would be after the key, so a refused key leaves display and focus as they
// were. Only added text is checked: a default set by ShowInput2 does not pass through here.
// focusEnter moves the focus back to the confirm key after a digit button was tapped; typed
// characters and the point leave it where it is.
void frmNumKey::append(const QString &text, bool focusEnter)
{
    // A key that would make a number the store cannot keep as entered only beeps.
    if (!m_secret && !QuantityFits(m_txtDisp->text() + text)) {
        ui().beep();
        return;
    }
    m_txtDisp->setText(m_txtDisp->text() + text);
    if (focusEnter)
        m_cmdEnter->setFocus();
}

void frmNumKey::backspace()
{
    const QString text = m_txtDisp->text();
    if (!text.isEmpty())
        m_txtDisp->setText(text.left(text.size() - 1));
}

// The flag is set before accept() ends the modal loop, because the waiting ShowInput2 or
// ShowSecret reads it next. An empty display can be confirmed as well; the caller then gets True
// with an empty text.
void frmNumKey::confirm()
{
    m_confirmed = true;
    accept();
}

// m_confirmed needs no reset: it has been false since the keypad was set up, and closing the frame
// relies on the same.
void frmNumKey::cancel()
{
    reject();
}

bool frmNumKey::handleKey(int key, const QString &text)
{
    // Named keys are settled by key code first, since Enter, Backspace and Esc may also carry a
    // control character as their text.
    switch (key) {
    case Qt::Key_Escape:
        cancel();
        return true;
    case Qt::Key_Delete:
        m_txtDisp->clear();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        confirm();
        return true;
    case Qt::Key_Backspace:
        backspace();
        return true;
    default:
        break;
    }
    if (text.size() == 1) {
        const QChar c = text.at(0);
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            append(QString(c), false);
        // Any other character does nothing, not even press the focused key.
        return c.isPrint();
    }
    return false;
}

bool frmNumKey::eventFilter(QObject *watched, QEvent *e)
{
    // A key that is not the keypad's can come by again as it travels from a child up to the
    // window, which does no harm, as handleKey refuses it again. A handled key stops here and so
    // is added only once.
    if (e->type() == QEvent::KeyPress && isVisible()) {
        const auto *ke = static_cast<QKeyEvent *>(e);
        // Used only to choose the name an error is reported under; it has no part in how the key
        // is handled.
        const bool keyDown = ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Delete
                          || ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        try {
            if (handleKey(ke->key(), ke->text()))
                return true;
        } catch (const std::exception &ex) {
            ErrReport(keyDown ? QStringLiteral("frmNumKey_Form_KeyDown") : QStringLiteral("frmNumKey_Form_KeyPress"), ex);
            // The key counts as used even after an error, so the focused button does not act on it
            // as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

bool frmNumKey::ShowInput2(QString &pvInputText, const QString &pvHead, const std::optional<QString> &pvDefault)
{
    try {
        m_elaMsg->setText(kDefaultHead);
        if (pvHead.isEmpty()) {
            setWindowTitle(kDefaultHead);
        } else {
            setWindowTitle(pvHead);
            m_elaMsg->setText(pvHead);
        }
        // Undoes what ShowSecret may have set on this same instance, before the default text is
        // shown: the limit applies again and the digits are readable.
        m_secret = false;
        m_txtDisp->setEchoMode(QLineEdit::Normal);
        m_txtDisp->setText(pvDefault.value_or(QString()));
        m_confirmed = false;
        PlaceAtBottomRight(this);
        m_cmdEnter->setFocus();
        exec();
        // Reached after every kind of closing; the caller's text is touched only past this test.
        if (!m_confirmed)
            return false;
        pvInputText = m_txtDisp->text();
        return true;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("frmNumKey_ShowInput2"), e);
        return false;
    }
}

bool frmNumKey::ShowSecret(QString &text, const QString &head)
{
    try {
        setWindowTitle(head.isEmpty() ? kDefaultHead : head);
        m_elaMsg->setText(head.isEmpty() ? kDefaultHead : head);
        // Lifts the quantity check in append(), so leading zeros, several points or a long row of
        // digits are taken as keyed.
        m_secret = true;
        m_txtDisp->setEchoMode(QLineEdit::Password);
        m_txtDisp->clear();
        m_confirmed = false;
        PlaceAtBottomRight(this);
        m_cmdEnter->setFocus();
        exec();
        // The text has to be copied out before the display is emptied below. Without a confirm the
        // caller's variable keeps its old value.
        if (m_confirmed)
            text = m_txtDisp->text();
        // The reused keypad keeps no password once closed.
        m_txtDisp->clear();
        m_secret = false;
        return m_confirmed;
    } catch (const std::exception &e) {
        // Repeats the clean-up of the normal way out, so an error in the middle leaves neither the
        // password nor the secret mode behind.
        m_txtDisp->clear();
        m_secret = false;
        ErrReport(QStringLiteral("frmNumKey_ShowSecret"), e);
        return false;
    }
}
