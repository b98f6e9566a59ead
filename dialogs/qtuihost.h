#pragma once
#include "uihost.h"

#include <memory>

class frmSure;
class frmNumKey;
class frmPickF1;
class frmFgDate;

// The program's UI host: Qt message boxes, the beep, the wait pointer and the program's own
// dialogs (one reused instance each, made on first use; a fresh notice window each time).
class QtUiHost final : public UiHost
{
public:
    QtUiHost();
    ~QtUiHost() override;

    MsgAnswer messageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                         const QString &title = QString()) override;
    void beep() override;
    void setWaitCursor(bool wait) override;
    void processEvents() override;
    bool showSure(const SureArgs &args) override;
    bool showInput2(QString &inputText, const QString &head,
                    const std::optional<QString> &defaultText = std::nullopt) override;
    bool pickItem(Recordset &rst, QString &item) override;
    bool pickDate(const std::optional<QVariant> &date, QString &datePicked) override;
    void showNotice(const QString &msg, int seconds = 3) override;
    // Leaves the process at once with code, after flushing the standard streams.
    [[noreturn]] void endProgram(int code = 0) override;

    frmSure &sure();
    frmNumKey &numKey();
    frmPickF1 &pickF1();
    frmFgDate &fgDate();

private:
    std::unique_ptr<frmSure> m_sure;
    std::unique_ptr<frmNumKey> m_numKey;
    std::unique_ptr<frmPickF1> m_pickF1;
    std::unique_ptr<frmFgDate> m_fgDate;
    bool m_wait = false;
};
