#pragma once
#include <QColor>
#include <QObject>
#include <QString>

class ElasticPanel;
class FindBox;
class IndexTab;
class QLineEdit;
class QPushButton;
class Sheet;
class SheetEditor;

// The widgets of the main window the movement entry drives.
struct MovementWidgets
{
    QLineEdit *opDate = nullptr;     // the date chooser
    QLineEdit *matType = nullptr;    // the category chooser
    QPushButton *load = nullptr;     // loads the sheet and opens its page
    IndexTab *tabs = nullptr;
    int sheetPage = 0;               // the page of tabs the sheet is on
    Sheet *sheet = nullptr;
    QPushButton *save = nullptr;
    QPushButton *up = nullptr;
    QPushButton *down = nullptr;
    ElasticPanel *message = nullptr; // the status line's notices
    FindBox *find = nullptr;         // finds a material on the sheet
};

// The movement entry of the main window: the date and category choosers, the load into the
// sheet, its editing (a SheetEditor) and the save. The sheet belongs to the date and category
// it was loaded for: the save and the window's copies of it use those, whatever the page-0
// boxes say later. A scanned material number in the find box opens the keypad for the
// material's first quantity: scan, digits and OK are the whole entry. Connects itself to the
// widgets it is given.
class MovementSheet : public QObject
{
    Q_OBJECT
public:
    MovementSheet(const MovementWidgets &widgets, QObject *parent);

    // Cell colours of a loaded and of a saved sheet (&H80FFFF, &HE0E0E0).
    static QColor loadedColor();
    static QColor savedColor();

    // Columns, header and widths; run once by the window's set-up.
    void InitSheet();
    // The store mark of the rows the sheet reads and writes.
    void setRowStoreID(const QString &rowStoreID) { m_rowStoreID = rowStoreID; }

    // What the sheet holds: the date in storage form, the date box's text and the category
    // (blanks trimmed) it was loaded from. Empty before the first load.
    const QString &sheetDate() const { return m_sheetDate; }
    const QString &sheetDateText() const { return m_sheetDateText; }
    const QString &sheetMatType() const { return m_sheetMatType; }

    void txtOPDate_DblClick();
    void txtMatType_DblClick();
    void cmdEXEC_Click();
    void cmdAddNew_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MovementWidgets m_w;
    SheetEditor *m_editor;
    QString m_rowStoreID;
    QString m_sheetDate;
    QString m_sheetDateText;
    QString m_sheetMatType;
};
