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

// The widgets of the main window the order entry drives.
struct OrderWidgets
{
    QWidget *window = nullptr;       // disabled while the sheet loads
    QLineEdit *opDate = nullptr;     // the page-0 date a load reads
    QPushButton *load = nullptr;     // loads the sheet and opens its page
    QLineEdit *orderDate = nullptr;  // shows the date the sheet was loaded for
    IndexTab *tabs = nullptr;
    int sheetPage = 0;               // the page of tabs the sheet is on
    Sheet *sheet = nullptr;
    QPushButton *save = nullptr;
    QPushButton *up = nullptr;
    QPushButton *down = nullptr;
    ElasticPanel *message = nullptr; // the status line's notices
    FindBox *find = nullptr;         // finds a material on the sheet
};

// The order entry of the main window: the load of every material with the date's stored
// order, its editing (a SheetEditor) and the save. The sheet belongs to the date it was loaded
// for: the save and its copies use that date, whatever the page-0 date box says later.
// Connects itself to the widgets it is given.
class OrderSheet : public QObject
{
    Q_OBJECT
public:
    OrderSheet(const OrderWidgets &widgets, QObject *parent);

    // Columns, header, widths and alignments; run once by the window's set-up.
    void InitSheet();
    // The store mark of the rows the sheet reads and writes.
    void setRowStoreID(const QString &rowStoreID) { m_rowStoreID = rowStoreID; }

    // The date the sheet holds: storage form, and the date box's text it was loaded from.
    // Empty before the first load.
    const QString &orderDate() const { return m_orderDate; }
    const QString &orderDateText() const { return m_orderDateText; }

    void cmdOrder_Click();
    void cmdSaveOrder_Click();

private:
    OrderWidgets m_w;
    SheetEditor *m_editor;
    QString m_rowStoreID;
    QString m_orderDate;
    QString m_orderDateText;
};
