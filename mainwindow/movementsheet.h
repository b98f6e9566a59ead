#pragma once
#include <QObject>
#include <QString>

#include "mainwindow/entrysheet.h"

class QLineEdit;
class QPushButton;

// The widgets of the main window the movement entry drives.
struct MovementWidgets
{
    EntryWidgets entry;
    QLineEdit *opDate = nullptr;     // the date chooser
    QLineEdit *matType = nullptr;    // the category chooser
    QPushButton *load = nullptr;     // loads the sheet and opens its page
};

// The movement entry of the main window: the date and category choosers and the load into the
// sheet; its columns, editing and save are an EntrySheet's. The sheet belongs to the date and
// category it was loaded for: the save and the window's copies of it use those, whatever the
// page-0 boxes say later. A scanned material number in the find box opens the keypad for the
// material's first quantity: scan, digits and OK are the whole entry. Connects itself to the
// widgets it is given.
class MovementSheet : public EntrySheet
{
    Q_OBJECT
public:
    MovementSheet(const MovementWidgets &widgets, QObject *parent);

    // What the sheet holds: the date in storage form, the date box's text and the category
    // (blanks trimmed) it was loaded from. Empty before the first load.
    const QString &sheetDate() const { return loadedDate(); }
    const QString &sheetDateText() const { return loadedDateText(); }
    const QString &sheetMatType() const { return m_sheetMatType; }

    void txtOPDate_DblClick();
    void txtMatType_DblClick();
    void cmdEXEC_Click();
    void cmdAddNew_Click() { saveSheet(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_opDate;
    QLineEdit *m_matType;
    QPushButton *m_load;
    QString m_sheetMatType;
};
