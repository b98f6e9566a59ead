#pragma once
#include <QObject>
#include <QString>

#include "mainwindow/entrysheet.h"

class QLineEdit;
class QPushButton;

// The widgets of the main window the order entry drives.
struct OrderWidgets
{
    EntryWidgets entry;
    QWidget *window = nullptr;       // disabled while the sheet loads
    QLineEdit *opDate = nullptr;     // the page-0 date a load reads
    QPushButton *load = nullptr;     // loads the sheet and opens its page
    QLineEdit *orderDate = nullptr;  // shows the date the sheet was loaded for
};

// The order entry of the main window: the load of every material with the date's stored
// order; its columns, editing and save are an EntrySheet's. The sheet belongs to the date it
// was loaded for: the save and its copies use that date, whatever the page-0 date box says
// later. Connects itself to the widgets it is given.
class OrderSheet : public EntrySheet
{
    Q_OBJECT
public:
    OrderSheet(const OrderWidgets &widgets, QObject *parent);

    // The date the sheet holds: storage form, and the date box's text it was loaded from.
    // Empty before the first load.
    const QString &orderDate() const { return loadedDate(); }
    const QString &orderDateText() const { return loadedDateText(); }

    void cmdOrder_Click();
    void cmdSaveOrder_Click() { saveSheet(); }

private:
    QWidget *m_window;
    QLineEdit *m_opDate;
    QLineEdit *m_orderDate;
};
