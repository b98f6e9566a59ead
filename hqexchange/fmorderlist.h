#pragma once
#include <QDialog>
#include <QString>

#include "database/matrecords.h"

#include <QColor>
#include <QList>
#include <memory>

class DesignLayout;
class ElasticPanel;
class FindBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Sheet;

// "配送量檢查": this store's lines of a delivery file with the delivered quantity and a
// confirmed one the staff may correct (keypad or typing), posted on "確定" as the day's order
// rows and receipts (PostDelivery). One reused window: ShowForm sets it up afresh each time.
// The list shows each name and confirmed quantity as they will be posted, and marks in
// kFaultColour every name or quantity that was not clean in the file; clicking a marked row
// tells why. A row that cannot be posted (DeliveryRowFault) stops 確定, named with its reason.
// The window zooms with the screen as the main window does (ScreenZoom), and lays its controls
// out again at any size it is given; the quantity columns stay in view, the name gives way.
class fmOrderList : public QDialog
{
    Q_OBJECT

public:
    // rowStoreID: the store mark the posted rows carry.
    explicit fmOrderList(const QString &rowStoreID = kRowStoreID, QWidget *parent = nullptr);
    static inline const QColor kFaultColour{0xFF, 0xB0, 0xB0};
    ~fmOrderList() override;

    // Lists the file's lines of the station's StoreID and shows the window modally, centred,
    // until it is hidden; with no line of the store only the notice "本日無配送資料" shows.
    // True when the window was closed by a confirmation that posted.
    bool ShowForm(const QString &pvSendFile);
    // An empty list (headers, alignment, fixed columns), an empty date box and message line.
    void InitForm();
    // Adds the file's lines of the store to the list and sets the date box; true when the file
    // was read to its end.
    bool LoadTextToDB(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct RowNote
    {
        QString nameFault;
        QString qtyFault;
        qsizetype fileLine = 0;
    };

    void relayout();
    // Narrows the name column (its text elides) so the quantity columns fit the list's width.
    void fitNameColumn();
    void fixQty();
    void qtyCorrected(int row);
    void showFault(int row);
    void post();
    void beforeEdit(int row, int col, bool *cancel);
    void validateEdit(int row, int col, bool *cancel);
    void keyPress(int *keyAscii);
    void keyDown(int *keyCode, Qt::KeyboardModifiers modifiers);

    QString m_rowStoreID;
    QString m_sendDate;   // the delivery date as the file gives it
    QList<RowNote> m_notes;   // per data row
    std::unique_ptr<DesignLayout> m_layout;
    ElasticPanel *m_vsElastic1;
    QLabel *m_label1;
    QLineEdit *m_txtSendDate;
    FindBox *m_findList;
    Sheet *m_fgList;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdFixQty;
    QPushButton *m_cmdCancel;
    ElasticPanel *m_elaSBar;
    ElasticPanel *m_elaMsg;
};
