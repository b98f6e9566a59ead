#pragma once
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "controls/sheet.h"
#include "mainwindow/sheeteditor.h"

class ElasticPanel;
class FindBox;
class IndexTab;
class QPushButton;

// One column of an entry sheet: its header, its width at the design size and, when set, the
// alignment of its body cells. Headers are centred.
struct EntryColumn
{
    QString header;
    int widthTwips = 0;
    std::optional<Sheet::Align> align;
};

// What makes an entry sheet what it is: its columns, its editing rules (quantity columns with
// their prompts, the note and its length, the blocked column, the handlers' error locations)
// and its save.
struct EntrySheetConfig
{
    QList<EntryColumn> columns;
    int matNoCol = 0;                // the find reads these two
    int matNameCol = 1;
    int fixedCols = 0;               // the columns left of it stay in view
    SheetEditorSettings editor;      // the first quantity column is where a load puts the cursor
    bool scanOpensKeypad = false;    // a scanned number in the find box opens the keypad
    // The save: the loaded sheet's rows written for its date (storage form) and the store mark;
    // false when nothing was written (the save has told why).
    std::function<bool(Sheet *sheet, const QString &date, const QString &rowStoreID)> save;
    QString noDateMessage;           // a save before any load
    QString saveLocation;            // where a failure of the save's handler is reported
    // The save button is off and the window repaints around the write (else only the wait
    // cursor shows).
    bool holdsSaveButton = false;
};

// The widgets every entry sheet drives.
struct EntryWidgets
{
    IndexTab *tabs = nullptr;
    int sheetPage = 0;               // the page of tabs the sheet is on
    Sheet *sheet = nullptr;
    QPushButton *save = nullptr;
    QPushButton *up = nullptr;
    QPushButton *down = nullptr;
    ElasticPanel *message = nullptr; // the status line's notices
    FindBox *find = nullptr;         // finds a material on the sheet
};

// A data-entry sheet of the main window, driven by its configuration: the set-up of its columns, its
// editing (a SheetEditor), showing loaded rows and the save. The sheet belongs to the date it
// was loaded for; a subclass loads it and records that date (setLoadedDate).
class EntrySheet : public QObject
{
    Q_OBJECT
public:
    EntrySheet(const EntryWidgets &widgets, EntrySheetConfig config, QObject *parent);

    // Cell colours of a loaded and of a saved sheet (&H80FFFF, &HE0E0E0).
    static QColor loadedColor();
    static QColor savedColor();

    // Columns, header, widths and alignments; run once by the window's set-up.
    void InitSheet();
    // The store mark of the rows the sheet reads and writes.
    void setRowStoreID(const QString &rowStoreID) { m_rowStoreID = rowStoreID; }

    // Saves the loaded rows; refused with a notice before a load, on an empty sheet or while
    // an entry the sheet refuses is open.
    void saveSheet();

protected:
    // The date (storage form) and the date box's text the sheet now holds.
    void setLoadedDate(const QString &date, const QString &dateText);
    const QString &loadedDate() const { return m_date; }
    const QString &loadedDateText() const { return m_dateText; }
    const QString &rowStoreID() const { return m_rowStoreID; }

    // The rows after the fixed ones, editable, the cursor on the first quantity of the first
    // row and the sheet's page opened; with no rows "沒有設定物料主檔(MATLIST)" instead and
    // false. Redraw is left on.
    bool showRows(QList<QStringList> rows, const std::function<void()> &beforeMessage = {});

    const EntryWidgets &widgets() const { return m_w; }

private:
    EntryWidgets m_w;
    EntrySheetConfig m_config;
    SheetEditor *m_editor;
    QString m_rowStoreID;
    QString m_date;
    QString m_dateText;
};
