#include "qtuihost.h"

#include "frmfgdate.h"
#include "frmmsg.h"
#include "frmnumkey.h"
#include "frmpickf1.h"
#include "frmsure.h"
#include "station.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

QtUiHost::QtUiHost() = default;
QtUiHost::~QtUiHost() = default;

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
    QMessageBox box(qicon, title.isEmpty() ? kProgramTitle : title, shown, qbuttons, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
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

void QtUiHost::beep()
{
    QApplication::beep();
}

void QtUiHost::setWaitCursor(bool wait)
{
    if (wait == m_wait)
        return;
    m_wait = wait;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtUiHost::processEvents()
{
    QCoreApplication::processEvents();
}

frmSure &QtUiHost::sure()
{
    if (!m_sure)
        m_sure = std::make_unique<frmSure>();
    return *m_sure;
}

frmNumKey &QtUiHost::numKey()
{
    if (!m_numKey)
        m_numKey = std::make_unique<frmNumKey>();
    return *m_numKey;
}

frmPickF1 &QtUiHost::pickF1()
{
    if (!m_pickF1)
        m_pickF1 = std::make_unique<frmPickF1>();
    return *m_pickF1;
}

frmFgDate &QtUiHost::fgDate()
{
    if (!m_fgDate)
        m_fgDate = std::make_unique<frmFgDate>();
    return *m_fgDate;
}

bool QtUiHost::showSure(const SureArgs &args)
{
    return sure().SHOWMSG(args.msg, args.title, args.ret, args.rst, args.okTitle, args.cancelTitle, args.shortSize);
}

bool QtUiHost::showInput2(QString &inputText, const QString &head, const std::optional<QString> &defaultText)
{
    return numKey().ShowInput2(inputText, head, defaultText);
}

bool QtUiHost::pickItem(Recordset &rst, QString &item)
{
    return pickF1().PickItem(rst, item);
}

bool QtUiHost::pickDate(const std::optional<QVariant> &date, QString &datePicked)
{
    frmFgDate &calendar = fgDate();
    if (!calendar.PickDate(date))
        return false;
    datePicked = calendar.DATEPICKED;
    return true;
}

void QtUiHost::showNotice(const QString &msg, int seconds)
{
    frmMsg::SHOWMSG(msg, seconds);
}

void QtUiHost::endProgram(int code)
{
    std::fflush(nullptr);
    std::exit(code);
}
