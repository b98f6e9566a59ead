/*
 * Puts the program's questions, pickers, notices and file dialogs on screen, and holds back user
 * input while a long step runs. Each dialog is opened inside a ModalScope, which finds its owner,
 * lifts the wait cursor and input block for as long as the dialog is up, and puts both back
 * afterwards. setWaitCursor starts and ends the wait state in m_wait, with an InputBlock on the
 * application doing the blocking. The larger dialogs are created at first use and kept for later
 * calls.
 */
#include "dialogs/qtuihost.h"

#include "controls/filedialog.h"
#include "controls/placement.h"
#include "controls/twips.h"
#include "dialogs/frmfgdate.h"
#include "dialogs/frmfilelist.h"
#include "dialogs/frmmsg.h"
#include "dialogs/frmnumkey.h"
#include "dialogs/frmpickf1.h"
#include "dialogs/frmsure.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

namespace {
// Paint, timer and focus events are not listed and so still reach their targets during a block;
// Close is handled apart, because it has to be refused, not just dropped.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

QFont boxFont()
{
    QFont f(QStringLiteral("新細明體"));
    f.setPointSizeF(14.25);
    return f;
}
}

// Drops user input to every window and widget; a window's close is refused.
class QtUiHost::InputBlock final : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Other objects, such as timers, keep getting their events. Windows are checked as well as
        // widgets because native input reaches the QWindow first.
        if (!watched->isWidgetType() && !watched->isWindowType())
            return false;
        if (isUserInput(e->type())) {
            // Qt offers an unaccepted key or mouse event to the parent widget, so it is accepted
            // as well as filtered out.
            e->accept();
            return true;
        }
        if (e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
        return false;
    }
};

// One modal window of the host, from before it opens until it has closed.
class QtUiHost::ModalScope
{
public:
    // With a null dialog only the owner and the wait state are handled; the caller then passes
    // owner() on as the parent.
    ModalScope(QtUiHost &host, QWidget *dialog)
        : m_host(host), m_owner(ModalOwner()), m_busy(host.m_wait)
    {
        // A window cannot be its own parent, so it keeps the one it has.
        if (m_owner == dialog)
            m_owner = nullptr;
        // The flags are passed again because setParent without them would turn the dialog into a
        // child embedded in its owner.
        if (dialog && m_owner && dialog->parentWidget() != m_owner)
            dialog->setParent(m_owner, dialog->windowFlags());
        // A reused window stays a child of its owner, and so is greyed whenever a long step
        // disables the owner (the exchange does, and asks meanwhile). A window takes its own
        // enabled state; the owner only places it and gets the keys back.
        if (dialog)
            dialog->setEnabled(true);
        // Dropping the filter directly, without blockInput(false), handles no pending events here.
        // The one cursor restored is the one setWaitCursor pushed; m_wait stays true.
        if (m_busy) {
            m_host.m_block.reset();
            QApplication::restoreOverrideCursor();
        }
    }
    ~ModalScope()
    {
        // Pushes the cursor and the block again, so the step that asked continues in its wait
        // state and the later setWaitCursor(false) finds one cursor to pop.
        if (m_busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_host.blockInput(true);
        }
        if (m_owner && m_owner->isVisible())
            m_owner->activateWindow();
    }
    QWidget *owner() const { return m_owner; }

private:
    QtUiHost &m_host;
    // Guarded, because the owner may be destroyed while the dialog is open; the pointer then reads
    // null and nothing is activated.
    QPointer<QWidget> m_owner;
    bool m_busy;
};

QtUiHost::QtUiHost() = default;

// A kept window that was given an owner has been deleted if that owner was; its pointer is then
// null and delete does nothing.
QtUiHost::~QtUiHost()
{
    delete m_sure.data();
    delete m_numKey.data();
    delete m_pickF1.data();
    delete m_fgDate.data();
    if (m_wait)
        QApplication::restoreOverrideCursor();
}

bool QtUiHost::installTranslations()
{
    // Lives as long as the application.
    static QTranslator *translator = nullptr;
    // Set only after a successful load, so a failed attempt can be repeated and a second success
    // never installs the translator twice.
    if (translator)
        return true;
    auto *loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

MsgAnswer QtUiHost::messageBox(const QString &text, MsgIcon icon, MsgButtons buttons, const QString &title)
{
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case MsgIcon::Critical: qicon = QMessageBox::Critical; break;
    case MsgIcon::Exclamation: qicon = QMessageBox::Warning; break;
    case MsgIcon::Information: qicon = QMessageBox::Information; break;
    case MsgIcon::Question: qicon = QMessageBox::Question; break;
    case MsgIcon::None: break;
    }
    QMessageBox::StandardButtons qbuttons = QMessageBox::Ok;
    if (buttons == MsgButtons::OkCancel)
        qbuttons = QMessageBox::Ok | QMessageBox::Cancel;
    else if (buttons == MsgButtons::YesNo)
        qbuttons = QMessageBox::Yes | QMessageBox::No;
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ModalScope scope(*this, nullptr);
    // Declared after scope, so the box is gone before the wait state returns and the owner is
    // activated.
    QMessageBox box(qicon, title.isEmpty() ? kProgramTitle : title, shown, qbuttons, scope.owner());
    box.setTextFormat(Qt::PlainText);
    box.setFont(boxFont());
    DrawOwnFrame(&box);
    // As a Traditional Chinese Windows labels them, whether or not Qt's translation is there.
    const std::pair<QMessageBox::StandardButton, const char16_t *> captions[] = {
        {QMessageBox::Yes, u"是"}, {QMessageBox::No, u"否"}, {QMessageBox::Ok, u"確定"}, {QMessageBox::Cancel, u"取消"}};
    // button() returns null for a button the box does not have: with YesNo, only 是 and 否 are set.
    for (const auto &[which, caption] : captions)
        if (QAbstractButton *b = box.button(which))
            b->setText(QString::fromUtf16(caption));
    for (QAbstractButton *b : box.buttons())
        b->setMinimumSize(TwipsToPixelsX(1500), TwipsToPixelsY(720));
    switch (box.exec()) {
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Ok: return MsgAnswer::Ok;
    default:
        // Closed by its frame: the safe answer of the buttons shown.
        return buttons == MsgButtons::YesNo ? MsgAnswer::No
             : buttons == MsgButtons::OkCancel ? MsgAnswer::Cancel
                                              : MsgAnswer::Ok;
    }
}

void QtUiHost::reportCaught(const QString &location, const std::exception &e)
{
    ErrReport(location, e);
}

void QtUiHost::writeRunLog(const QString &line)
{
    WriteLog(line);
}

void QtUiHost::beep()
{
    QApplication::beep();
}

// Calls do not nest: blocking twice installs one filter, and a single blockInput(false) removes
// it.
void QtUiHost::blockInput(bool block)
{
    if (block) {
        if (!m_block) {
            m_block = std::make_unique<InputBlock>();
            qApp->installEventFilter(m_block.get());
        }
        return;
    }
    if (!m_block)
        return;
    // What arrived during the step goes now, before input is taken again.
    QCoreApplication::processEvents();
    // The filter had to stay in place through processEvents, so that clicks made during the step
    // were dropped, not delivered. Destroying it also takes it off the application.
    m_block.reset();
}

void QtUiHost::setWaitCursor(bool wait)
{
    // Keeps cursor pushes and pops in balance: after two calls with true, one with false ends the
    // wait.
    if (wait == m_wait)
        return;
    m_wait = wait;
    if (wait) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        blockInput(true);
    } else {
        blockInput(false);
        QApplication::restoreOverrideCursor();
    }
}

// Lets the screen and timers catch up without acting on input. Under a block, input is taken from
// the queue and dropped; otherwise window-system input stays queued for later.
void QtUiHost::processEvents()
{
    if (m_block) {
        QCoreApplication::processEvents();
        return;
    }
    // ExcludeUserInputEvents does not hold back events already posted within Qt, so this filter
    // drops such input, and refuses a close, during the call.
    InputBlock posted;
    qApp->installEventFilter(&posted);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    qApp->removeEventFilter(&posted);
}

frmSure &QtUiHost::sure()
{
    // Also true once an owner has deleted the window along with itself; a new one is then made.
    // The other three getters work alike.
    if (!m_sure)
        m_sure = new frmSure;
    return *m_sure;
}

frmNumKey &QtUiHost::numKey()
{
    if (!m_numKey)
        m_numKey = new frmNumKey;
    return *m_numKey;
}

frmPickF1 &QtUiHost::pickF1()
{
    if (!m_pickF1)
        m_pickF1 = new frmPickF1;
    return *m_pickF1;
}

frmFgDate &QtUiHost::fgDate()
{
    if (!m_fgDate)
        m_fgDate = new frmFgDate;
    return *m_fgDate;
}

bool QtUiHost::showSure(const SureArgs &args)
{
    frmSure &box = sure();
    ModalScope scope(*this, &box);
    return box.SHOWMSG(args.msg, args.title, args.ret, args.rst, args.okTitle, args.cancelTitle, args.shortSize);
}

void QtUiHost::showFileList(const QString &title, const QString &heading, const QStringList &names)
{
    frmFileList box;
    // Declared after box, so the wait state is back before the list window is destroyed.
    ModalScope scope(*this, &box);
    box.SHOWLIST(title, heading, names);
}

bool QtUiHost::showInput2(QString &inputText, const QString &head, const std::optional<QString> &defaultText)
{
    frmNumKey &keypad = numKey();
    ModalScope scope(*this, &keypad);
    return keypad.ShowInput2(inputText, head, defaultText);
}

bool QtUiHost::pickItem(Recordset &rst, QString &item)
{
    frmPickF1 &picker = pickF1();
    ModalScope scope(*this, &picker);
    return picker.PickItem(rst, item);
}

bool QtUiHost::pickDate(const std::optional<QVariant> &date, QString &datePicked)
{
    frmFgDate &calendar = fgDate();
    ModalScope scope(*this, &calendar);
    // When no date is picked, the caller's datePicked is left as it was.
    if (!calendar.PickDate(date))
        return false;
    datePicked = calendar.DATEPICKED;
    return true;
}

void QtUiHost::showNotice(const QString &msg, int seconds)
{
    ModalScope scope(*this, nullptr);
    frmMsg::SHOWMSG(msg, seconds, scope.owner());
}

QString QtUiHost::openFileName(const QString &title, const QString &filter, const QString &start)
{
    ModalScope scope(*this, nullptr);
    return RunFileDialog(scope.owner(), {title, filter, start, QFileDialog::AcceptOpen, QString()});
}

void QtUiHost::endProgram(int code)
{
    // Flushes all C output streams first. std::exit then runs static destructors but does not
    // unwind the stack, so a ModalScope still open in a caller is not destroyed.
    std::fflush(nullptr);
    std::exit(code);
}
