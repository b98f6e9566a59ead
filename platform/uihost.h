#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <optional>

class Recordset;

enum class MsgIcon { None, Critical, Exclamation, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// Arguments of the confirmation box (frmSure.SHOWMSG).
struct SureArgs
{
    QString msg;
    QString title;
    QString ret = QStringLiteral("N");
    Recordset *rst = nullptr;
    QString okTitle = QStringLiteral("確定");
    QString cancelTitle = QStringLiteral("取消");
    bool shortSize = false;
};

// Everything a routine does to the user goes through here: boxes, beeps, the
// pointer, the program's own modal dialogs and the end of the program; and, for the floors
// below the station, its error report and run log. The program installs the Qt host; flow
// tests install a scripted one.
class UiHost
{
public:
    virtual ~UiHost() = default;

    // A message box; an empty title means the program title.
    virtual MsgAnswer messageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                                 const QString &title = QString()) = 0;
    virtual void beep() = 0;
    virtual void setWaitCursor(bool wait) = 0;
    // Let windows repaint (pending events run).
    virtual void processEvents() = 0;

    // frmSure.SHOWMSG: true for OK.
    virtual bool showSure(const SureArgs &args) = 0;
    // frmNumKey.ShowInput2: on true inputText holds the display's text.
    virtual bool showInput2(QString &inputText, const QString &head,
                            const std::optional<QString> &defaultText = std::nullopt) = 0;
    // frmPickF1.PickItem: on true item holds the picked row.
    virtual bool pickItem(Recordset &rst, QString &item) = 0;
    // frmFgDate.PickDate: on true datePicked holds DATEPICKED (display form).
    virtual bool pickDate(const std::optional<QVariant> &date, QString &datePicked) = 0;
    // frmMsg.SHOWMSG: a notice that closes itself.
    virtual void showNotice(const QString &msg, int seconds = 3) = 0;
    // A box of a heading and a scrolling list below it, one name a line, closed by OK, Enter
    // or Esc. A host without a list of its own shows the heading and the names, one a line, in
    // the confirmation box.
    virtual void showFileList(const QString &title, const QString &heading, const QStringList &names);
    // The file-open dialog: the chosen file's full path, or empty when cancelled. filter in
    // Qt's form ("配送檔 (*.txt)").
    virtual QString openFileName(const QString &title, const QString &filter, const QString &start) = 0;

    // A failure a routine below the station caught, reported under its location name as
    // ErrReport does (the Qt host calls it). By default: a beep and a warning box.
    virtual void reportCaught(const QString &location, const std::exception &e);

    // A run-log line from a floor below the station's logs (the Qt host writes it to LogFile,
    // as WriteLog does). By default: the Qt warning log.
    virtual void writeRunLog(const QString &line);

    // Ends the program at once. The Qt host exits the process; a test host throws ProgramEnded.
    [[noreturn]] virtual void endProgram(int code = 0) = 0;
};

// The host in use. Before one is installed a silent host answers OK and throws ProgramEnded on end.
UiHost &ui();
void setUiHost(UiHost *host);
