#pragma once
#include "platform/uihost.h"

#include <QPointer>
#include <memory>

class QWidget;
class frmSure;
class frmNumKey;
class frmPickF1;
class frmFgDate;

// The program's UI host: Qt message boxes, the beep, the wait pointer and the program's own
// dialogs (one reused instance each, made on first use; a fresh notice window each time).
//
// Every modal window belongs to the window the user works in (the active one, else the main
// window) and makes that window active again when it closes: without a window manager nothing
// else would, and the keyboard would be left to the root window. It takes input even when that
// window is disabled, on every use of a reused one.
// While the wait pointer shows, the windows take no user input (it is dropped, the window
// manager's close included); a box shown meanwhile still answers.
class QtUiHost final : public UiHost
{
public:
    QtUiHost();
    ~QtUiHost() override;

    // Qt's own texts (standard buttons and dialogs) in Traditional Chinese, from the Qt
    // translations folder. False when the translation is not installed.
    static bool installTranslations();

    // Chinese buttons (是/否, 確定/取消), the Ming face at a readable size, finger-sized buttons.
    MsgAnswer messageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                         const QString &title = QString()) override;
    void beep() override;
    void setWaitCursor(bool wait) override;
    // Repaints only: input that is waiting stays for later (while the wait pointer shows it is
    // dropped), and input posted meanwhile is dropped.
    void processEvents() override;
    bool showSure(const SureArgs &args) override;
    bool showInput2(QString &inputText, const QString &head,
                    const std::optional<QString> &defaultText = std::nullopt) override;
    bool pickItem(Recordset &rst, QString &item) override;
    bool pickDate(const std::optional<QVariant> &date, QString &datePicked) override;
    void showNotice(const QString &msg, int seconds = 3) override;
    // A fresh frmFileList each time.
    void showFileList(const QString &title, const QString &heading, const QStringList &names) override;
    QString openFileName(const QString &title, const QString &filter, const QString &start) override;
    // ErrReport: beep, error-log record, warning box.
    void reportCaught(const QString &location, const std::exception &e) override;
    // WriteLog: a line in LogFile.
    void writeRunLog(const QString &line) override;
    // Leaves the process at once with code, after flushing the standard streams.
    [[noreturn]] void endProgram(int code = 0) override;

    frmSure &sure();
    frmNumKey &numKey();
    frmPickF1 &pickF1();
    frmFgDate &fgDate();

private:
    class InputBlock;
    class ModalScope;

    void blockInput(bool block);

    // Owned here; a window that a deleted owner took with it is made again on next use.
    QPointer<frmSure> m_sure;
    QPointer<frmNumKey> m_numKey;
    QPointer<frmPickF1> m_pickF1;
    QPointer<frmFgDate> m_fgDate;
    std::unique_ptr<InputBlock> m_block;
    bool m_wait = false;
};
