#pragma once
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class DesignLayout;
class QFrame;
class QLabel;
class QPrinter;
class QPushButton;
class PrintDoc;
class PrintDocView;

// The report preview window. A report creates one, names the report (setReport), builds its
// document between StartDoc and EndDoc and shows the window; ending the document puts the
// page header and footer on every page. Each report has its own window, which is deleted when
// it is closed. The widgets are private; tests find them by object name.
class frmPrint : public QWidget
{
    Q_OBJECT

public:
    explicit frmPrint(QWidget *parent = nullptr);
    ~frmPrint() override;

    // The report's title (at the top of every page), its program number (after "程式編號:" in
    // the footer of every page) and its date ("YYYY/MM/DD", for the PDF file's name).
    void setReport(const QString &title, const QString &progID, const QString &date = QString());
    const QString &reportTitle() const { return m_title; }
    const QString &progID() const { return m_progID; }
    const QString &reportDate() const { return m_date; }

    // The document the report is built on.
    PrintDoc *document() const { return m_vsp; }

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
    void showEvent(QShowEvent *event) override;

    // The printer list and the two dialogs; a test's window answers them itself.
    virtual bool printerInstalled() const;
    // The printer dialog: sets printer up, true for OK.
    virtual bool printerDialog(QPrinter &printer);
    // Given the suggested path, returns the chosen one (empty when cancelled).
    virtual QString pdfFileDialog(const QString &suggested);

private:
    void buildWindow();
    // Without a window manager nobody hands a window the keyboard: the preview takes it so
    // that Esc and the keys work at once.
    void takeKeyboard();
    void Form_Load();
    void vsp_EndDoc();
    void updatePageLabel();
    bool canPrint();
    // The tool bar zooms with the window as the main window does with the screen.
    void layoutToolBar();

    QString m_title;
    QString m_progID;
    QString m_date;
    QImage m_imgLogo;   // the logo drawn on every page

    PrintDoc *m_vsp = nullptr;
    PrintDocView *m_vspView = nullptr;
    QFrame *m_vsFrame = nullptr;
    QWidget *m_elaMin = nullptr;
    QPushButton *m_cmdSetupPrinter = nullptr;
    QPushButton *m_cmdFirst = nullptr;
    QPushButton *m_cmdPrevious = nullptr;
    QPushButton *m_cmdNext = nullptr;
    QPushButton *m_cmdLast = nullptr;
    QLabel *m_lblPage = nullptr;
    QPushButton *m_cmdPrintPage = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdSavePdf = nullptr;
    QPushButton *m_cmdExit = nullptr;

    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<DesignLayout> m_toolLayout;
};
