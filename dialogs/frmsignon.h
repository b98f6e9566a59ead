#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class DbConnection;
class frmNumKey;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The sign-on of a station without the store's menu program. It lists the menu database's
// users for a finger to pick, or takes a typed user id; the password is typed or keyed on the
// numeric keypad (its own frmNumKey, masked; a picked user goes on to it at once). A user whose group may run the program is handed over as the menu does it
// (per-user SYS/ID: IDMENUCNTSTR, GrpID, UserID) and the program beside the sign-on is
// started; then the window closes. The password is kept nowhere: not in the hand-over, a log
// or the started program's arguments.
//
// Keys: the user-id box has the focus at first; Enter there moves to the password box, Enter
// in the password box signs on; Esc or 結束 closes with nothing handed over. The third wrong
// password is logged in the run log (user ids, never the password) and closes the window: the
// terminal is not left open to guessing, and support sees in the log why it closed.
class frmSignOn : public QDialog
{
    Q_OBJECT

public:
    enum class Outcome { Open, SignedOn, Quit, Refused };

    explicit frmSignOn(QWidget *parent = nullptr);
    ~frmSignOn() override;

    // Opens the menu database of menuConnText (password included; empty when none is
    // recorded) and lists its users. False after telling the user why there is none.
    bool load(const QString &menuConnText);

    // How the signed-on program is started: its process id, 0 when it did not start. The
    // default starts it detached in its own folder, without arguments. An empty function
    // restores it. The sign-on then waits, up to kTakeSeconds, for the program to take the
    // hand-over; a program that ends first (one already running, a database it cannot reach)
    // or never takes it has it blanked and is told, as a start that failed.
    using Starter = std::function<qint64(const QString &program)>;
    static void setStarterForTest(Starter starter);
    static constexpr int kTakeSeconds = 60;

    // The program that is started: ZHQ701 in the sign-on's own folder.
    static QString programPath();

    Outcome outcome() const { return m_outcome; }

    static constexpr int kTries = 3;

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;

private:
    void userEntered();
    void userPicked(QListWidgetItem *item);
    void keypad();
    void signOn();
    void wrongPassword(const QString &userId);
    bool handOver(const QString &userId, const QString &group);
    bool handOverTaken(qint64 pid);
    void blankHandOver();
    void finish(Outcome outcome);

    QListWidget *m_lstUsers;
    QLineEdit *m_txtUserID;
    QLineEdit *m_txtPassword;
    QPushButton *m_cmdKeypad;
    QPushButton *m_cmdSignOn;
    QPushButton *m_cmdExit;
    frmNumKey *m_keypad = nullptr;
    std::unique_ptr<DbConnection> m_menu;
    QString m_menuConnText;
    QString m_apid;
    QStringList m_failedUsers;
    int m_failures = 0;
    Outcome m_outcome = Outcome::Open;
};
