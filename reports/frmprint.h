#pragma once
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPrinter;
class QPushButton;
class PrintDoc;
class PrintDocView;

// The report preview window. A report creates one, sets fvHeader and fvProgID, builds its
// document on vsp between StartDoc and EndDoc and shows the window; ending the document
// puts the page header and footer on every page. Each report has its own window, which is
// deleted when it is closed.
class frmPrint : public QWidget
{
    Q_OBJECT

public:
    explicit frmPrint(QWidget *parent = nullptr);
    ~frmPrint() override;

    QString fvHeader;   // report title, at the top of every page
    QString fvProgID;   // after "程式編號:" in the footer of every page
    QString fvDate;     // the report's date ("YYYY/MM/DD"), for the PDF file's name

    PrintDoc *vsp = nullptr;
    PrintDocView *vspView = nullptr;
    QFrame *vsFrame = nullptr;
    QWidget *elaMin = nullptr;
    QPushButton *cmdSetupPrinter = nullptr;
    QPushButton *cmdFirst = nullptr;
    QPushButton *cmdPrevious = nullptr;
    QPushButton *cmdNext = nullptr;
    QPushButton *cmdLast = nullptr;
    QLabel *lblPage = nullptr;
    QPushButton *cmdPrintPage = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdSavePdf = nullptr;
    QPushButton *cmdExit = nullptr;
    QImage imgLogo;     // the logo drawn on every page

    // Stand-ins for the printer list and the two dialogs, so that tests can answer them.
    std::function<bool()> printerInstalled;
    std::function<bool(QPrinter &)> printerDialog;
    // Given the suggested path, returns the chosen one (empty when cancelled).
    std::function<QString(const QString &)> pdfFileDialog;

    // The printer the print buttons use; the printer dialog sets it up.
    QPrinter &printer();
    // The DAT folder and a name made of the title and the report's date (today's without one).
    QString DefaultPdfPath() const;
    // The print time of the page header: the locale's short date (year/month/day under the C
    // locale) and the time as HH:mm:ss.
    static QString PrintTimeText(const QDateTime &when);
    // The logo when the logo file is missing or unreadable: 480 x 480 twips.
    static QImage BuiltInLogo();
    // A picture's size in twips, from its own resolution.
    static QSizeF PictureTwips(const QImage &picture);

public slots:
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdPrint_Click();
    void cmdPrintPage_Click();
    void cmdSetupPrinter_Click();
    void cmdSavePdf_Click();
    void cmdExit_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void Form_Load();
    void vsp_EndDoc();
    void updatePageLabel();
    bool canPrint();

    std::unique_ptr<QPrinter> m_printer;
};
