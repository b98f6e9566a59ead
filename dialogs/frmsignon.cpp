/*
 * Lets a user sign on with an id and password checked against the menu database, then starts the
 * main program and passes the sign-on to it through the settings store. load() must succeed first:
 * it opens the connection that signOn() needs and fills the user list. The id may be typed or
 * tapped and the password typed or keyed on the keypad; all of these end in signOn(), which calls
 * handOver() when the answer is good. m_outcome starts as Open and is settled by finish() or
 * reject(), and once it is settled signOn() does nothing.
 */
#include "dialogs/frmsignon.h"

#include "controls/fonts.h"
#include "controls/placement.h"
#include "controls/twips.h"
#include "database/basadodb.h"
#include "database/menuusers.h"
#include "dialogs/frmnumkey.h"
#include "platform/dbconnection.h"
#include "platform/processinfo.h"
#include "platform/settingsstore.h"
#include "platform/uihost.h"
#include "platform/wait.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>

#include <signal.h>

namespace {
// Serves both as the file name beside this program and as the program name whose run right is
// checked.
const QString kProgram = QStringLiteral("ZHQ701");
using namespace HandOver;

constexpr int kClientWidth = 9600;
constexpr int kClientHeight = 6600;
constexpr int kMargin = 180;

// Shared by all sign-on windows of the process. While it is empty, handOver() uses
// startDetached().
frmSignOn::Starter g_starter;

// The program starts in its own folder. A failed start gives 0, which handOver() takes, like any
// pid not above zero, as not started.
qint64 startDetached(const QString &program)
{
    qint64 pid = 0;
    return QProcess::startDetached(program, {}, QFileInfo(program).absolutePath(), &pid) ? pid : 0;
}

QFont mingFont(qreal points, bool bold)
{
    QFont f = ScreenFont(QStringLiteral("新細明體"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void tell(const QString &text, MsgIcon icon = MsgIcon::Exclamation)
{
    ui().messageBox(text, icon, MsgButtons::Ok);
}
} // namespace

frmSignOn::frmSignOn(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSignOn"));
    setWindowTitle(QStringLiteral("總部進貨入庫作業 - 使用者登入"));
    setFixedSize(TwipsToPixelsX(kClientWidth), TwipsToPixelsY(kClientHeight));
    DrawOwnFrame(this);

    const int margin = TwipsToPixelsX(kMargin);
    const int rowHeight = qMax(kFingerPixels, TwipsToPixelsY(720));
    const int gap = TwipsToPixelsY(120);
    // Two equal columns with three margins: left, between and right. With a width of 640 and a
    // margin of 12, half is (640 - 36) / 2 = 302 and right is 326, and 326 + 302 + 12 is 640
    // again.
    const int half = (width() - 3 * margin) / 2;
    const int right = 2 * margin + half;

    auto *title = new QLabel(QStringLiteral("請選擇或輸入使用者代號, 再輸入密碼"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setFont(mingFont(14.25, true));
    title->setGeometry(margin, margin, width() - 2 * margin, rowHeight);

    const auto label = [&](const QString &text, const char *name, int top) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setFont(mingFont(14.25, true));
        l->setGeometry(right, top, half, rowHeight);
    };
    const auto edit = [&](const char *name, int top, int width) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setFont(mingFont(18, false));
        e->setGeometry(right, top, width, rowHeight);
        return e;
    };
    const auto button = [&](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setFont(mingFont(14.25, true));
        // Enter belongs to the boxes: no button takes it.
        b->setAutoDefault(false);
        return b;
    };

    // Made first, so the keys reach the user-id box before anything else.
    int top = margin + rowHeight + gap;
    label(QStringLiteral("使用者代號"), "lblUserID", top);
    top += rowHeight;
    m_txtUserID = edit("txtUserID", top, half);
    m_txtUserID->setMaxLength(20);
    top += rowHeight + gap;
    label(QStringLiteral("密碼"), "lblPassword", top);
    top += rowHeight;
    // The keypad button gets its width first, at least two fingertips; the password box takes what
    // is left of the column after the gap.
    const int keypadWidth = qMax(2 * kFingerPixels, TwipsToPixelsX(1200));
    m_txtPassword = edit("txtPassword", top, half - keypadWidth - gap);
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_cmdKeypad = button(QStringLiteral("數字鍵"), "cmdKeypad");
    m_cmdKeypad->setGeometry(right + half - keypadWidth, top, keypadWidth, rowHeight);
    top += rowHeight + 2 * gap;
    const int buttonWidth = (half - gap) / 2;
    const int buttonHeight = qMax(kFingerPixels, TwipsToPixelsY(900));
    m_cmdSignOn = button(QStringLiteral("登入"), "cmdSignOn");
    m_cmdSignOn->setGeometry(right, top, buttonWidth, buttonHeight);
    m_cmdExit = button(QStringLiteral("結束"), "cmdExit");
    m_cmdExit->setGeometry(right + buttonWidth + gap, top, buttonWidth, buttonHeight);

    m_lstUsers = new QListWidget(this);
    m_lstUsers->setObjectName(QStringLiteral("lstUsers"));
    m_lstUsers->setFont(mingFont(14.25, false));
    // A finger picks from the list; the keyboard types the id.
    m_lstUsers->setFocusPolicy(Qt::NoFocus);
    m_lstUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lstUsers->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    const int listTop = margin + rowHeight + gap;
    m_lstUsers->setGeometry(margin, listTop, half, height() - margin - listTop);

    setTabOrder(m_txtUserID, m_txtPassword);
    setTabOrder(m_txtPassword, m_cmdSignOn);
    setTabOrder(m_cmdSignOn, m_cmdExit);
    setTabOrder(m_cmdExit, m_cmdKeypad);

    // Wraps a step so that an exception is reported and does not escape into Qt's event loop. The
    // wrapper keeps only the pointer to the name, so where must be a string literal or live as
    // long as the connection.
    const auto guarded = [this](const char *where, void (frmSignOn::*step)()) {
        return [this, where, step] {
            try {
                (this->*step)();
            } catch (const std::exception &e) {
                ErrReport(QLatin1String(where), e);
            }
        };
    };
    connect(m_txtUserID, &QLineEdit::returnPressed, this, guarded("frmSignOn_txtUserID_KeyPress", &frmSignOn::userEntered));
    connect(m_txtPassword, &QLineEdit::returnPressed, this, guarded("frmSignOn_txtPassword_KeyPress", &frmSignOn::signOn));
    connect(m_cmdSignOn, &QPushButton::clicked, this, guarded("frmSignOn_cmdSignOn_Click", &frmSignOn::signOn));
    connect(m_cmdKeypad, &QPushButton::clicked, this, guarded("frmSignOn_cmdKeypad_Click", &frmSignOn::keypad));
    connect(m_cmdExit, &QPushButton::clicked, this, &frmSignOn::reject);
    connect(m_lstUsers, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        try {
            userPicked(item);
        } catch (const std::exception &e) {
            ErrReport(QStringLiteral("frmSignOn_lstUsers_Click"), e);
        }
    });
}

frmSignOn::~frmSignOn() = default;

void frmSignOn::setStarterForTest(Starter starter)
{
    g_starter = std::move(starter);
}

QString frmSignOn::programPath()
{
    return ProcessInfo::programFolder() + u'/' + kProgram;
}

// Returns false only after the user has been told why. m_menu and its connection text are stored
// once the users have been listed, so a failure up to there drops the new connection with the
// local pointer and leaves the members as they were.
bool frmSignOn::load(const QString &menuConnText)
{
    m_apid = SettingsStore::get(kApp, kSection, QStringLiteral("APID"));
    if (m_apid.isEmpty())
        m_apid = QStringLiteral("ZM");
    if (menuConnText.isEmpty()) {
        tell(QStringLiteral("未設定主選單資料庫!\n請系統管理人員以 zhq701-setup-station 設定本站台。"), MsgIcon::Critical);
        return false;
    }
    std::unique_ptr<DbConnection> menu;
    if (!ConnectADO(menuConnText, menu)) {
        tell(QStringLiteral("無法連接主選單資料庫!\n") + MaskConnStr(menuConnText), MsgIcon::Critical);
        return false;
    }
    QList<MenuUser> users;
    try {
        users = ListMenuUsers(*menu);
    } catch (const ZhqError &e) {
        ErrLog(QStringLiteral("frmSignOn_Load"), e);
        tell(QStringLiteral("無法連接主選單資料庫!\n") + e.description(), MsgIcon::Critical);
        return false;
    }
    m_menu = std::move(menu);
    m_menuConnText = menuConnText;

    m_lstUsers->clear();
    const QFontMetrics fm(m_lstUsers->font());
    const int rowHeight = qMax(kFingerPixels, fm.height() + TwipsToPixelsY(240));
    for (const MenuUser &u : users) {
        auto *item = new QListWidgetItem(u.name.isEmpty() ? u.id : u.id + QStringLiteral("　") + u.name, m_lstUsers);
        // The row's text may hold the name as well, so the bare id is kept as data for userPicked
        // to read.
        item->setData(Qt::UserRole, u.id);
        item->setSizeHint(QSize(fm.horizontalAdvance(item->text()) + 2 * fm.averageCharWidth(), rowHeight));
    }
    return true;
}

void frmSignOn::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; position and focus then stay as the user left them.
    if (!e->spontaneous()) {
        PlaceAtCentre(this);
        m_txtUserID->setFocus();
    }
}

// The exit button, Esc and the close button of the frame all arrive here. Only an open outcome
// turns into Quit; one already decided is kept.
void frmSignOn::reject()
{
    m_txtPassword->clear();
    if (m_outcome == Outcome::Open)
        m_outcome = Outcome::Quit;
    QDialog::reject();
}

// Ends the window with a decided outcome. The password is emptied and the menu connection released
// before the modal loop ends. QDialog::reject() is called directly because the outcome is already
// set and the override has nothing to add.
void frmSignOn::finish(Outcome outcome)
{
    m_txtPassword->clear();
    m_outcome = outcome;
    m_menu.reset();
    if (outcome == Outcome::SignedOn)
        accept();
    else
        QDialog::reject();
}

void frmSignOn::userEntered()
{
    // Blanks alone count as no id, the same as in signOn().
    if (m_txtUserID->text().trimmed().isEmpty()) {
        ui().beep();
        return;
    }
    m_txtPassword->setFocus();
    m_txtPassword->selectAll();
}

void frmSignOn::userPicked(QListWidgetItem *item)
{
    if (!item)
        return;
    m_txtUserID->setText(item->data(Qt::UserRole).toString());
    // What was typed may belong to the user chosen before.
    m_txtPassword->clear();
    m_txtPassword->setFocus();
    // A finger goes on to the keypad; typing goes on in the password box.
    keypad();
}

void frmSignOn::keypad()
{
    const QString user = m_txtUserID->text().trimmed();
    // Made at the first use and then kept; this window is its parent and deletes it. ShowSecret
    // sets it up afresh each time.
    if (!m_keypad)
        m_keypad = new frmNumKey(this);
    QString keyed;
    // A cancelled keypad leaves the password box as it was. A confirmed empty entry goes on to
    // signOn(), which asks for a password.
    if (!m_keypad->ShowSecret(keyed, user.isEmpty() ? QStringLiteral("輸入密碼") : QStringLiteral("輸入 %1 的密碼").arg(user)))
        return;
    m_txtPassword->setText(keyed);
    signOn();
}

void frmSignOn::signOn()
{
    // Stops a second sign-on once the window has been settled, and any attempt before load() has
    // opened the database.
    if (m_outcome != Outcome::Open || !m_menu)
        return;
    const QString userId = m_txtUserID->text().trimmed();
    if (userId.isEmpty()) {
        tell(QStringLiteral("請先選擇或輸入使用者代號。"));
        m_txtUserID->setFocus();
        return;
    }
    // Unlike the id, the password is not trimmed: blanks at either end are part of it.
    const QString password = m_txtPassword->text();
    if (password.isEmpty()) {
        tell(QStringLiteral("請輸入密碼。"));
        m_txtPassword->setFocus();
        return;
    }
    QString group;
    const SignOnAnswer answer = CheckSignOn(*m_menu, userId, password, m_apid, kProgram, group);
    // Emptied before the answer is handled, so the box is already blank behind the messages below
    // and the next try starts from nothing.
    m_txtPassword->clear();
    switch (answer) {
    // An unknown id does not count as a failure; only wrongPassword() raises the number held
    // against kTries.
    case SignOnAnswer::UnknownUser:
        tell(QStringLiteral("查無使用者代號「%1」, 請重新選擇或輸入。").arg(userId));
        m_txtUserID->setFocus();
        m_txtUserID->selectAll();
        return;
    case SignOnAnswer::WrongPassword:
        wrongPassword(userId);
        return;
    case SignOnAnswer::NoRunRight:
        tell(QStringLiteral("使用者「%1」沒有執行本程式 (%2) 的權限。\n請洽系統管理人員。").arg(userId, kProgram), MsgIcon::Critical);
        m_txtUserID->setFocus();
        m_txtUserID->selectAll();
        return;
    case SignOnAnswer::SignedOn:
        break;
    }
    // When the hand-over fails, the outcome stays Open and the connection is kept, so the user can
    // try again in the same window.
    if (handOver(userId, group))
        finish(Outcome::SignedOn);
}

// The program blanks the hand-over once it has read it. Left behind, it would sign the next
// start on without a password.
bool frmSignOn::handOverTaken(qint64 pid)
{
    QElapsedTimer clock;
    clock.start();
    // processEvents() below lets taps through during the wait, and a second sign-on could start
    // from one. The guard makes the window usable again on every return.
    setEnabled(false);
    const auto enable = qScopeGuard([this] { setEnabled(true); });
    for (;;) {
        try {
            // Asked before the process is looked at, so a program that took the hand-over and
            // ended soon after still counts as having taken it.
            if (SettingsStore::get(kApp, kSection, kConnKey).isEmpty())
                return true;
        } catch (const ZhqError &e) {
            ErrLog(QStringLiteral("frmSignOn_HandOver"), e);
            return false;
        }
        // Signal 0 sends nothing and only tests whether the process can be reached. A program that
        // has ended stops the wait at once; one that runs but does not answer is given
        // kTakeSeconds.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 || clock.elapsed() > kTakeSeconds * 1000)
            return false;
        ui().processEvents();
        Wait(0.1);
    }
}

// Clears all three values together. A store error is logged and goes no further, because the
// callers are already dealing with a failure and still have to tell the user about it.
void frmSignOn::blankHandOver()
{
    try {
        SettingsStore::blank(kApp, kSection, {kConnKey, kGrpKey, kUserKey});
    } catch (const ZhqError &e) {
        ErrLog(QStringLiteral("frmSignOn_HandOver"), e);
    }
}

void frmSignOn::wrongPassword(const QString &userId)
{
    // Failures add up over the whole life of the window, whatever id was entered. Two under one id
    // and one under another make three, while the log names each id once.
    ++m_failures;
    if (!m_failedUsers.contains(userId))
        m_failedUsers << userId;
    if (m_failures < kTries) {
        tell(QStringLiteral("密碼錯誤, 請重新輸入。\n(已錯 %1 次, 錯 %2 次將關閉登入視窗)").arg(m_failures).arg(kTries));
        m_txtPassword->setFocus();
        return;
    }
    WriteLog(QStringLiteral("登入失敗: 使用者 %1 密碼錯誤 %2 次, 登入視窗關閉").arg(m_failedUsers.join(QStringLiteral(", "))).arg(kTries));
    tell(QStringLiteral("密碼錯誤已達 %1 次, 登入視窗將關閉。\n請洽門市主管或系統管理人員。").arg(kTries), MsgIcon::Critical);
    finish(Outcome::Refused);
}

bool frmSignOn::handOver(const QString &userId, const QString &group)
{
    const QString program = programPath();
    try {
        // All three values must be stored before the program starts, since it may read them at
        // once. If a later save fails, the earlier ones are blanked again, so no partial sign-on
        // stays behind.
        SettingsStore::save(kApp, kSection, kConnKey, m_menuConnText);
        SettingsStore::save(kApp, kSection, kGrpKey, group);
        SettingsStore::save(kApp, kSection, kUserKey, userId);
    } catch (const ZhqError &e) {
        ErrLog(QStringLiteral("frmSignOn_HandOver"), e);
        blankHandOver();
        tell(QStringLiteral("無法寫入登入資料, 無法啟動 %1:\n%2").arg(kProgram, e.description()), MsgIcon::Critical);
        return false;
    }
    const qint64 pid = g_starter ? g_starter(program) : startDetached(program);
    if (pid <= 0) {
        blankHandOver();
        ErrLog(QStringLiteral("frmSignOn_Start"), ErrNo::FileAccess, QStringLiteral("無法啟動 ") + program);
        tell(QStringLiteral("無法啟動 %1:\n%2").arg(kProgram, program), MsgIcon::Critical);
        return false;
    }
    // A started process is not enough: success means that the connection value was seen to be
    // blank. Otherwise the values are cleared here, so a later start does not find them.
    if (!handOverTaken(pid)) {
        blankHandOver();
        WriteLog(QStringLiteral("使用者 %1 登入, 但 %2 未接受登入資料").arg(userId, kProgram));
        tell(QStringLiteral("%1 未接受登入: 程式可能已在執行中, 或無法連接資料庫。\n請查看已開啟的視窗, 或洽系統管理人員。").arg(kProgram),
             MsgIcon::Critical);
        return false;
    }
    WriteLog(QStringLiteral("使用者 %1 (群組 %2) 登入, 啟動 %3").arg(userId, group, kProgram));
    return true;
}
