#pragma once
#include <QDialog>
#include <QString>

class QPushButton;
class Recordset;
class Sheet;

// A touch list from which one value is picked with a single tap. One instance is reused.
class frmPickF1 : public QDialog
{
    Q_OBJECT

public:
    explicit frmPickF1(QWidget *parent = nullptr);

    // Lists the first field of every record from the current one (the recordset is read to
    // its end). False without a window when there is nothing to list; false on cancel, with
    // pvItem left as it was.
    bool PickItem(Recordset &pRST, QString &pvItem);

    Sheet *list() const { return m_fgCode; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void tapped(int row, int col);

    Sheet *m_fgCode;
    QPushButton *m_cmdCancel;
    bool m_picked = false;
    bool m_placed = false;
};
