#pragma once
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QTimer;

// A notice that needs no answer: it beeps once a second while it is up and closes after the
// given seconds, or at once on a key or a click. Each notice is a freshly made window.
class frmMsg : public QDialog
{
    Q_OBJECT

public:
    explicit frmMsg(QWidget *parent = nullptr);

    // Shows pvMsg (CR LF breaks lines) in a new window over parent and returns when it has closed.
    static void SHOWMSG(const QString &pvMsg, int pvSeconds = 3, QWidget *parent = nullptr);

    // One second of the notice: beeps while time is left, closes when it is up.
    void Timer1_Timer();

    QString messageText() const;
    int seconds() const { return m_seconds; }
    int ticks() const { return m_ticks; }
    QTimer *timer() const { return m_timer; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void run(const QString &msg, int seconds);

    QFrame *m_frame1;
    QLabel *m_lblCustName;
    QLabel *m_imgLogo;
    QLabel *m_lblMsg;
    QPlainTextEdit *m_txtMsg;
    QTimer *m_timer;
    int m_seconds = 3;
    int m_ticks = 0;
};
