/*
 * Nested instances form a stack: the constructor links to the one before and installs itself, and
 * the destructor puts that one back. A test fills the answer queues before it runs a flow; the
 * flow's calls take answers from the front, one a call, and the test then reads the recorded
 * lists. Out parameters are written only when an answer confirms, so a cancel leaves the caller's
 * text as it was.
 */
#include "platform/recordset.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"
#include "support/scriptedui.h"

namespace {
UiHost *g_current = nullptr;
}

ScriptedUi::ScriptedUi()
{
    m_previous = g_current;
    g_current = this;
    setUiHost(this);
}

// Instances must die in reverse order of construction. With A made before B, destroying A first
// would uninstall B while it lives, and B's destructor would then reinstall the dead A.
ScriptedUi::~ScriptedUi()
{
    g_current = m_previous;
    setUiHost(m_previous);
}

MsgAnswer ScriptedUi::messageBox(const QString &text, MsgIcon icon, MsgButtons buttons, const QString &title)
{
    boxes.append({text, icon, buttons, title});
    if (!boxAnswers.isEmpty())
        return boxAnswers.takeFirst();
    return buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
}

void ScriptedUi::processEvents()
{
    if (onProcessEvents)
        onProcessEvents();
}

bool ScriptedUi::showSure(const SureArgs &args)
{
    SureArgs kept = args;
    // The list is read after the call has returned, when the recordset behind this pointer may be
    // gone.
    kept.rst = nullptr;
    sures.append(kept);
    return sureAnswers.isEmpty() ? true : sureAnswers.takeFirst();
}

bool ScriptedUi::showInput2(QString &inputText, const QString &head, const std::optional<QString> &)
{
    keypadHeads.append(head);
    if (keypadAnswers.isEmpty())
        return false;
    const auto answer = keypadAnswers.takeFirst();
    // A queued empty string is not a cancel: it passes this test and is returned as confirmed
    // text.
    if (!answer)
        return false;
    inputText = *answer;
    return true;
}

bool ScriptedUi::pickItem(Recordset &rst, QString &item)
{
    // An empty recordset is tested before the queue, so it uses up no answer: with one answer
    // queued, a pick on no rows returns false and the next pick still gets it.
    if (rst.eof() || pickAnswers.isEmpty())
        return false;
    const auto answer = pickAnswers.takeFirst();
    if (!answer)
        return false;
    item = *answer;
    return true;
}

bool ScriptedUi::pickDate(const std::optional<QVariant> &, QString &datePicked)
{
    if (dateAnswers.isEmpty())
        return false;
    const auto answer = dateAnswers.takeFirst();
    if (!answer)
        return false;
    datePicked = *answer;
    return true;
}

void ScriptedUi::showNotice(const QString &msg, int)
{
    notices.append(msg);
}

void ScriptedUi::showFileList(const QString &title, const QString &heading, const QStringList &names)
{
    fileLists.append({title, heading, names});
}

QString ScriptedUi::openFileName(const QString &, const QString &filter, const QString &)
{
    fileFilters.append(filter);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

void ScriptedUi::writeRunLog(const QString &line)
{
    runLog << line;
    WriteLog(line);
}

void ScriptedUi::reportCaught(const QString &location, const std::exception &e)
{
    ErrReport(location, e);
}

void ScriptedUi::endProgram(int code)
{
    endCode = code;
    // The throw keeps the noreturn promise while letting the test go on; the code is stored first
    // because nothing after this runs.
    throw ProgramEnded{code};
}

QStringList ScriptedUi::shownTexts() const
{
    // Grouped by kind, so the order of showing is lost. Notices and keypad heads are left out.
    QStringList out;
    for (const auto &b : boxes)
        out << b.text;
    for (const auto &s : sures)
        out << s.msg;
    for (const auto &f : fileLists)
        out << (QStringList{f.heading} + f.names).join(u'\n');
    return out;
}
