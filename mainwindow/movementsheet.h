#pragma once
#include <QColor>
#include <QObject>

class fmZHQ701;

// The movement entry of the main window: the date and category choosers on page 0, the load
// into fgEdit, its editing and the save. Connects itself to the window's controls.
class MovementSheet : public QObject
{
    Q_OBJECT
public:
    explicit MovementSheet(fmZHQ701 *window);

    // Cell colours of a loaded and of a saved sheet (&H80FFFF, &HE0E0E0).
    static QColor loadedColor() { return QColor(0xFF, 0xFF, 0x80); }
    static QColor savedColor() { return QColor(0xE0, 0xE0, 0xE0); }

    // Columns, header and widths; run once by the window's set-up.
    void InitSheet();

    void txtOPDate_DblClick();
    void txtMatType_DblClick();
    void cmdEXEC_Click();

    void fgEdit_Click();
    void fgEdit_BeforeEdit(int row, int col, bool *cancel);
    void fgEdit_ValidateEdit(int row, int col, bool *cancel);
    void fgEdit_AfterEdit(int row, int col);
    void fgEdit_KeyPress(int *keyAscii);
    void cmdUP_Click();
    void cmdDown_Click();

    void cmdAddNew_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scrollBy(int rows, const QString &location);

    fmZHQ701 *m_window;
};
