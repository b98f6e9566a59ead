#pragma once
#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The touch keypad through which one quantity is entered. It only collects text; the
// caller reads the number. A digit that would take the number past what the store's quantity
// columns hold (QuantityFits) is refused with a beep. One instance is reused; every call sets it
// up afresh.
class frmNumKey : public QDialog
{
    Q_OBJECT

public:
    explicit frmNumKey(QWidget *parent = nullptr);

    // True on confirm, with pvInputText set to the display's text; on cancel, Esc or closing
    // the frame pvInputText is left as it was.
    bool ShowInput2(QString &pvInputText, const QString &pvHead,
                    const std::optional<QString> &pvDefault = std::nullopt);

    // The keypad for a password: the display masked and no limit of a quantity. True on
    // confirm with text set to what was keyed; the display is emptied on every close.
    bool ShowSecret(QString &text, const QString &head);

    QString displayText() const;
    QString promptText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void append(const QString &text, bool focusEnter);
    void backspace();
    void confirm();
    void cancel();
    // True when the key was the keypad's.
    bool handleKey(int key, const QString &text);

    QLineEdit *m_txtDisp;
    QPushButton *m_cmdEnter;
    QLabel *m_elaMsg;
    bool m_confirmed = false;
    bool m_secret = false;
};
