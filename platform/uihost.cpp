/*
 * Keeps the one UI host that ui() hands out, with a silent host behind it until setUiHost() is
 * called. The UiHost defaults here are built from the host's own showSure(), beep() and
 * messageBox(), so a host that overrides those gets working versions of them.
 */
#include "platform/uihost.h"
#include "platform/zhqerror.h"

namespace {
// Answers every question with its first button and ends by throwing, so nothing exits
// before a real host is installed.
class SilentHost final : public UiHost
{
public:
    MsgAnswer messageBox(const QString &, MsgIcon, MsgButtons buttons, const QString &) override
    {
        // OkCancel gets Ok, as a plain Ok box does.
        return buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    }
    void beep() override {}
    void setWaitCursor(bool) override {}
    void processEvents() override {}
    bool showSure(const SureArgs &) override { return true; }
    // Input and picking dialogs answer as cancelled and leave the caller's text untouched.
    bool showInput2(QString &, const QString &, const std::optional<QString> &) override { return false; }
    bool pickItem(Recordset &, QString &) override { return false; }
    bool pickDate(const std::optional<QVariant> &, QString &) override { return false; }
    void showNotice(const QString &, int) override {}
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    [[noreturn]] void endProgram(int code) override { throw ProgramEnded{code}; }
};

SilentHost g_silent;
// Not owned: the installer keeps the host alive while it is set. Null goes back to the silent
// host.
UiHost *g_host = nullptr;
}

void UiHost::showFileList(const QString &title, const QString &heading, const QStringList &names)
{
    SureArgs args;
    args.title = title;
    args.msg = heading;
    // Each name brings its own line break, so an empty list shows the heading alone.
    for (const QString &name : names)
        args.msg += u'\n' + name;
    showSure(args);
}

void UiHost::reportCaught(const QString &location, const std::exception &e)
{
    beep();
    messageBox(location + QStringLiteral(": ") + QString::fromUtf8(e.what()), MsgIcon::Exclamation, MsgButtons::Ok);
}

void UiHost::writeRunLog(const QString &line)
{
    qWarning("%s", qUtf8Printable(line));
}

UiHost &ui()
{
    return g_host ? *g_host : g_silent;
}

void setUiHost(UiHost *host)
{
    g_host = host;
}
