#pragma once
#include <QList>
#include <QObject>
#include <QString>

class ElasticPanel;
class QPushButton;
class Sheet;

// The editing rules a data-entry sheet of the main window follows, set up per sheet.
struct SheetEditorSettings
{
    // A column typed as a quantity, with the keypad's prompt for it.
    struct Quantity
    {
        int col;
        QString prompt;
    };
    QList<Quantity> quantities;
    // The free-text column and the most characters it takes (-1: none).
    int noteCol = -1;
    int noteMaxLength = 0;
    // A column the user may not change (-1: none).
    int blockedCol = -1;
    // A tap opens the keypad only when the pointer is over the current column itself; otherwise
    // over any column right of the fixed ones.
    bool keypadNeedsPointerOnColumn = false;

    // Where a failure of each handler is logged.
    QString clickLocation;
    QString beforeEditLocation;
    QString validateLocation;
    QString upLocation;
    QString downLocation;
};

// The widgets a sheet editor drives.
struct SheetEditorWidgets
{
    Sheet *sheet = nullptr;
    QPushButton *up = nullptr;
    QPushButton *down = nullptr;
    ElasticPanel *message = nullptr;   // the status line's notices
};

// Editing of one sheet: a click on a quantity cell opens the keypad with the column's prompt, a
// typed quantity must be a number the store keeps as entered, the note is held to its length,
// the blocked column refuses its editor, Enter moves on as Tab does and the up and down buttons
// scroll the view a row. Connects itself to the widgets; the sheet's owner shapes the sheet.
class SheetEditor : public QObject
{
    Q_OBJECT
public:
    SheetEditor(const SheetEditorWidgets &widgets, SheetEditorSettings settings, QObject *parent);
    // A held up or down button moves a row after the delay, then one each interval.
    static constexpr int kRepeatDelayMs = 400;
    static constexpr int kRepeatIntervalMs = 80;

    // Sets the note column's length; run after the sheet's columns are set.
    void applyColumnLimits();

    bool isQuantityCol(int col) const;

    void sheetClick();
    // The keypad for the current cell, when it is a quantity cell of a body row; its answer is
    // written as a tap on the cell writes it.
    void enterQuantity();
    void beforeEdit(int row, int col, bool *cancel);
    void validateEdit(int row, int col, bool *cancel);
    void keyPress(int *keyAscii);
    void scrollUp();
    void scrollDown();

private:
    void scrollBy(int rows, const QString &location);

    SheetEditorWidgets m_w;
    SheetEditorSettings m_settings;
};
