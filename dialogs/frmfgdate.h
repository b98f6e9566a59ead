#pragma once
#include <QDate>
#include <QDialog>
#include <QString>
#include <QVariant>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class Sheet;

// A month calendar from which a day is picked with one tap. One instance is reused: a call
// without a date opens on the month last shown.
class frmFgDate : public QDialog
{
    Q_OBJECT

public:
    explicit frmFgDate(QWidget *parent = nullptr);

    // True when a day was picked; DATEPICKED then holds it in the station's display form.
    // A given date that does not read as one draws today's month.
    bool PickDate(const std::optional<QVariant> &pvDate = std::nullopt);
    // Draws the month of D with D's day current.
    void DoCalendar(const QDate &D);

    // The picked date in the station's display form; kept when the user leaves without a pick.
    QString DATEPICKED;

    Sheet *calendar() const { return m_fgCal; }
    QString titleText() const;
    QString dateText() const;
    QDate shownDate() const { return m_shownDate; }
    // Week rows the drawn month uses (4 to 6).
    int weekRowsUsed() const { return m_weekRows; }
    void previousMonth();
    void nextMonth();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void tryPick(int row, int col, const QString &location);

    QToolButton *m_imgPrev;
    QLabel *m_label1;
    QToolButton *m_imgNext;
    QLabel *m_lblDate;
    QPushButton *m_cmdExit;
    Sheet *m_fgCal;
    QDate m_shownDate;
    QString m_pick;
    int m_weekRows = 0;
};
