#pragma once
#include <QString>
#include <QWidget>
#include <memory>

class DesignLayout;
class ElasticPanel;
class FindBox;
class IndexTab;
class MovementSheet;
class OrderSheet;
class fmOrderList;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class Sheet;

// The program's main window: header band, the four pages of the tab control and the status
// band. Laid out at the design size in twips and scaled to the window. The widgets stay
// private (tests find them by object name); the movement entry is handed the ones it drives.
class fmZHQ701 : public QWidget
{
    Q_OBJECT
public:
    // Pages of tabPage.
    enum Page { PageSetup = 0, PageMovement = 1, PageOrder = 2, PageDelivery = 3 };

    explicit fmZHQ701(QWidget *parent = nullptr);
    ~fmZHQ701() override;

    // Runs the window's load once: on first show, or earlier when a caller needs the window
    // set up before it is shown.
    void ensureLoaded();
    bool isLoaded() const { return m_loaded; }

    // The store mark of the rows this window writes and reads.
    const QString &RowStoreID() const { return m_rowStoreID; }

public slots:
    // Asks "確定要離開嗎?" and ends the program on Yes.
    void cmdExit_Click();

    // Movement page outputs: the report, its remembered option and the CSV copy.
    void cmdPrint_Click();
    void chkSkipIdleMat_Click();
    void cmdSaveFGEdit_Click();
    // Order page output: the CSV copy of the order sheet, named for the date it was loaded for.
    void cmdSaveFGOrder_Click();
    // The order report of the date the order sheet holds.
    void cmdPrintOrder_Click();

    // The exchange with headquarters: fetch the delivery files and send the day's order; the
    // delivery file's box, its file dialog and its import into the quantity check.
    void cmdSendZHQ_Click();
    void cmdSelectFile_Click();
    void cmdImportSendFile_Click();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildHeader();
    void buildPages();
    void buildStatusBand();
    void fitHeaderFonts();
    // Places the controls for the window's size and zooms the sheets with them.
    void relayout();

    void Form_Load();
    void InitForm();
    void tabPage_Switch(int oldPage, int newPage);

    // Set-up of the sheets and of the delivery page, filled in by their own modules.
    void InitMovementSheet();
    void InitOrderSheet();
    void InitSendFileDir();

    void connectSheetOutputs();

    std::unique_ptr<DesignLayout> m_layout;
    bool m_loaded = false;
    QString m_rowStoreID;

    ElasticPanel *m_elaHead = nullptr;
    QLabel *m_lblHead[3] = {};
    IndexTab *m_tabPage = nullptr;

    QLineEdit *m_txtOPDate = nullptr;
    QLineEdit *m_txtMatType = nullptr;
    QPushButton *m_cmdEXEC = nullptr;
    QPushButton *m_cmdOrder = nullptr;
    QPushButton *m_cmdSendZHQ = nullptr;

    QCheckBox *m_chkSkipIdleMat = nullptr;
    QPushButton *m_cmdAddNew = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdSaveFGEdit = nullptr;
    FindBox *m_findEdit = nullptr;
    Sheet *m_fgEdit = nullptr;
    QPushButton *m_cmdUP = nullptr;
    QPushButton *m_cmdDown = nullptr;

    QLineEdit *m_txtOrderDate = nullptr;
    QPushButton *m_cmdSaveOrder = nullptr;
    QPushButton *m_cmdPrintOrder = nullptr;
    QPushButton *m_cmdSaveFGOrder = nullptr;
    FindBox *m_findOrder = nullptr;
    Sheet *m_fgOrder = nullptr;
    QPushButton *m_cmdUP2 = nullptr;
    QPushButton *m_cmdDown2 = nullptr;

    QLineEdit *m_txtSendFileDir = nullptr;
    QPushButton *m_cmdSelectFile = nullptr;
    QPushButton *m_cmdImportSendFile = nullptr;

    ElasticPanel *m_elaSBar = nullptr;
    QLabel *m_lblMode = nullptr;
    ElasticPanel *m_elaMsg = nullptr;
    QLabel *m_lblStatus = nullptr;
    QPushButton *m_cmdExit = nullptr;

    QMenu *m_pupFGMenu = nullptr;
    MovementSheet *m_movement = nullptr;
    OrderSheet *m_order = nullptr;
    fmOrderList *m_orderList = nullptr;  // made at the first import, then reused
};
