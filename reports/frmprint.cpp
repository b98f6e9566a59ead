/*
 * Shows a report in a maximised preview window, with a tool bar to turn its pages, print them or
 * save them as a PDF. The constructor builds the widgets and then puts the defaults into m_vsp,
 * the document that the page view, the page label and the output commands share. When that
 * document signals its end, vsp_EndDoc goes back over the finished pages and lays heading, footer
 * and logo on them. It uses the texts from setReport(), which therefore has to be called before
 * the document ends. The page and output handlers pass a std::exception to the error reporting
 * instead of letting it out into Qt's event loop.
 */
#include "reports/frmprint.h"

#include <QDate>
#include <QDateTime>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QShortcut>
#include <QVBoxLayout>

#include "controls/designlayout.h"
#include "controls/filedialog.h"
#include "controls/printdoc.h"
#include "controls/printdocview.h"
#include "controls/twips.h"
#include "platform/uihost.h"
#include "station/errlog.h"
#include "station/initglobal.h"
#include "station/station.h"

namespace {
// Design size of the tool bar in twips; its buttons are a finger high once zoomed.
constexpr int kToolBarWidth = 11070;
// Both sizes leave 90 twips at the edge: the last button ends at 9870 + 1110 = 10980 of 11070, and
// the buttons end at 90 + 540 = 630 of 720.
constexpr int kToolBarHeight = 720;
// The logo's upper left corner on the page, in twips. The top also decides how tall a logo may be
// before vsp_EndDoc shrinks it.
constexpr int kLogoLeft = 800, kLogoTop = 500;

// arrowIcon() uses the value as an index into its list, so the order here and there must agree.
enum class Arrow { First, Previous, Next, Last };

QIcon drawArrowIcon(Arrow arrow)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x00, 0x80));
    const bool left = arrow == Arrow::First || arrow == Arrow::Previous;
    QPainterPath tri;
    if (left) {
        tri.moveTo(17, 5);
        tri.lineTo(7, 12);
        tri.lineTo(17, 19);
    } else {
        tri.moveTo(7, 5);
        tri.lineTo(17, 12);
        tri.lineTo(7, 19);
    }
    tri.closeSubpath();
    p.drawPath(tri);
    // The bar covers x 4 to 6, just outside the tip at 7. For the last page it covers 18 to 20,
    // beside the tip at 17.
    if (arrow == Arrow::First)
        p.drawRect(4, 5, 2, 14);
    if (arrow == Arrow::Last)
        p.drawRect(18, 5, 2, 14);
    return QIcon(pm);
}

// One icon of each for the process: an icon's scaled pictures are cached under its own key, so
// a new icon for every preview would add its pictures to Qt's pixmap cache each time.
QIcon arrowIcon(Arrow arrow)
{
    static QList<QIcon> icons;
    // Filled on first use, because pixmaps need the application object to exist.
    if (icons.isEmpty()) {
        icons = {drawArrowIcon(Arrow::First), drawArrowIcon(Arrow::Previous), drawArrowIcon(Arrow::Next),
                 drawArrowIcon(Arrow::Last)};
        // Pixmaps go before the application does.
        qAddPostRoutine([] { icons.clear(); });
    }
    return icons[int(arrow)];
}

// Replaces each character that Windows forbids in file names, and each control character, with an
// underscore: "A/B:C" becomes "A_B_C". The length stays the same, so a title made of nothing but
// such characters does not come back empty.
QString safeFileName(QString name)
{
    static const QString bad = QStringLiteral("\\/:*?\"<>|");
    for (QChar &c : name)
        if (bad.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    return name;
}
}

frmPrint::frmPrint(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // Closing deletes the window, so it must be created with new, and a caller must not use its
    // pointer after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Must come first: Form_Load() works on the document and the label made here.
    buildWindow();
    Form_Load();
}

frmPrint::~frmPrint() = default;

void frmPrint::setReport(const QString &title, const QString &progID, const QString &date)
{
    // The title serves as page heading, PDF title, suggested file name and print job name.
    // printer() takes it over when the printer is first made, so a later call does not rename the
    // job.
    m_title = title;
    m_progID = progID;
    m_date = date;
}

bool frmPrint::printerInstalled() const
{
    // Asked on each call and not remembered, so the answer is not tied to the moment the window
    // opened.
    return !QPrinterInfo::availablePrinters().isEmpty();
}

bool frmPrint::printerDialog(QPrinter &printer)
{
    return m_vsp->PrintDialog(printer, this);
}

QString frmPrint::pdfFileDialog(const QString &suggested)
{
    return RunFileDialog(this, {QStringLiteral("存PDF檔"), QStringLiteral("PDF 檔 (*.pdf)"), suggested,
                                QFileDialog::AcceptSave, QStringLiteral("pdf")});
}

void frmPrint::buildWindow()
{
    // A fixed frame: a close button and nothing to minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Opened maximised; without a window manager the maximised state alone does not size it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
    // Navy as the class's palette, one for every preview: a palette set on each new window is new
    // to the style, which caches what it draws under the palette's key, so Qt's pixmap cache
    // would fill with each preview's buttons and keep their keys for good.
    const QColor navy(0x00, 0x00, 0x80);   // &H00800000&
    // With no entry for this class, Qt answers with the application's palette. The first preview
    // therefore finds another colour and sets the entry, and later ones find navy and skip it.
    if (QApplication::palette("frmPrint").color(QPalette::Window) != navy) {
        QPalette pal = QApplication::palette();
        pal.setColor(QPalette::Window, navy);
        // As a natural palette, which windows and their children take without a copy of their own.
        pal.setResolveMask(0);
        QApplication::setPalette(pal, "frmPrint");
    }
    setAutoFillBackground(true);

    // Made before the buttons, which register their design rectangles with it. layoutToolBar()
    // then places them for the actual size.
    m_toolLayout = std::make_unique<DesignLayout>(QSize(kToolBarWidth, kToolBarHeight), 11.25);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_vsFrame = new QFrame(this);
    m_vsFrame->setObjectName(QStringLiteral("vsFrame"));
    // The tool bar keeps the ordinary face (the buttons' colour, which is the window colour of
    // the program's palette); only the window around the pages is navy.
    m_vsFrame->setBackgroundRole(QPalette::Button);
    m_vsFrame->setAutoFillBackground(true);
    m_vsFrame->setFrameShape(QFrame::StyledPanel);
    // A starting height only; layoutToolBar() sets it again at the end of the tool bar's set-up
    // and on each resize.
    m_vsFrame->setFixedHeight(TwipsToPixelsY(kToolBarHeight));
    // eventFilter() gets the bar's mouse presses through this and the window's own resizes through
    // the next line.
    m_vsFrame->installEventFilter(this);
    installEventFilter(this);
    layout->addWidget(m_vsFrame);

    QFont textFont(QStringLiteral("Times New Roman"));
    textFont.setPointSizeF(11.25);
    // Positions and sizes are in twips of the design. Without a font of its own a button gets
    // textFont.
    auto button = [&](const QString &name, const QString &caption, int left, int top, int width, int height,
                      const QFont *font = nullptr) {
        auto *b = new QPushButton(caption, m_vsFrame);
        b->setObjectName(name);
        m_toolLayout->add(b, {left, top, width, height}, font ? *font : textFont);
        // Reached by Tab but not by a click, so clicking a button leaves the keyboard with the
        // page view.
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    // These buttons have no caption, so the tool tip is the only text that names them.
    auto pageButton = [&](const QString &name, Arrow arrow, const QString &tip, int left) {
        QPushButton *b = button(name, QString(), left, 90, 570, 540);
        b->setIcon(arrowIcon(arrow));
        b->setToolTip(tip);
        return b;
    };
    m_cmdSetupPrinter = button(QStringLiteral("cmdSetupPrinter"), QStringLiteral("指定印表機"), 90, 90, 1335, 540);
    // First and previous touch (1950 + 570 = 2520), and so do next and last (3180 + 570 = 3750);
    // 90 twips part the two pairs.
    m_cmdFirst = pageButton(QStringLiteral("cmdFirst"), Arrow::First, QStringLiteral("第一頁"), 1950);
    m_cmdPrevious = pageButton(QStringLiteral("cmdPrevious"), Arrow::Previous, QStringLiteral("上一頁"), 2520);
    m_cmdNext = pageButton(QStringLiteral("cmdNext"), Arrow::Next, QStringLiteral("下一頁"), 3180);
    m_cmdLast = pageButton(QStringLiteral("cmdLast"), Arrow::Last, QStringLiteral("最後一頁"), 3750);
    m_lblPage = new QLabel(m_vsFrame);
    m_lblPage->setObjectName(QStringLiteral("lblPage"));
    m_lblPage->setAlignment(Qt::AlignCenter);
    m_toolLayout->add(m_lblPage, {4440, 90, 1860, 540}, textFont);
    m_cmdPrintPage = button(QStringLiteral("cmdPrintPage"), QStringLiteral("列印本頁"), 6420, 90, 1155, 540);
    // The ampersand makes Alt+P press the button.
    m_cmdPrint = button(QStringLiteral("cmdPrint"), QStringLiteral("&P 列印"), 7575, 90, 960, 540);
    m_cmdSavePdf = button(QStringLiteral("cmdSavePdf"), QStringLiteral("存PDF檔"), 8535, 90, 1155, 540);
    QFont exitFont(QStringLiteral("細明體"));
    exitFont.setPointSize(12);
    m_cmdExit = button(QStringLiteral("cmdExit"), QStringLiteral("離開"), 9870, 90, 1110, 540, &exitFont);
    // Only after the last button and the label are registered. It works from the window size set
    // above, as the window has not been shown yet.
    layoutToolBar();

    m_elaMin = new QWidget(this);
    m_elaMin->setObjectName(QStringLiteral("elaMin"));
    auto *panel = new QVBoxLayout(m_elaMin);
    panel->setContentsMargins(0, 0, 0, 0);
    // The document belongs to the window and the view to the panel. Commands go to the document,
    // and the view displays it.
    m_vsp = new PrintDoc(this);
    m_vspView = new PrintDocView(m_elaMin);
    m_vspView->setObjectName(QStringLiteral("vsp"));
    m_vspView->setDocument(m_vsp);
    panel->addWidget(m_vspView);
    // The stretch factor gives the pages all the height that the fixed tool bar leaves.
    layout->addWidget(m_elaMin, 1);

    connect(m_cmdFirst, &QPushButton::clicked, this, &frmPrint::cmdFirst_Click);
    connect(m_cmdPrevious, &QPushButton::clicked, this, &frmPrint::cmdPrevious_Click);
    connect(m_cmdNext, &QPushButton::clicked, this, &frmPrint::cmdNext_Click);
    connect(m_cmdLast, &QPushButton::clicked, this, &frmPrint::cmdLast_Click);
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmPrint::cmdPrint_Click);
    connect(m_cmdPrintPage, &QPushButton::clicked, this, &frmPrint::cmdPrintPage_Click);
    connect(m_cmdSetupPrinter, &QPushButton::clicked, this, &frmPrint::cmdSetupPrinter_Click);
    connect(m_cmdSavePdf, &QPushButton::clicked, this, &frmPrint::cmdSavePdf_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &frmPrint::cmdExit_Click);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &frmPrint::cmdExit_Click);
    // The label follows the document's signals, so the page buttons need not update it themselves.
    connect(m_vsp, &PrintDoc::endDoc, this, &frmPrint::vsp_EndDoc);
    connect(m_vsp, &PrintDoc::pagesChanged, this, &frmPrint::updatePageLabel);
    connect(m_vsp, &PrintDoc::previewPageChanged, this, &frmPrint::updatePageLabel);
}

void frmPrint::Form_Load()
{
    try {
        setWindowTitle(QStringLiteral("報表預覽畫面"));
        // Set first, so there is a picture to draw whatever happens to the configured file.
        m_imgLogo = BuiltInLogo();
        // A logo that cannot be read leaves the built-in picture, without a word.
        try {
            if (!st().LogoFile.isEmpty() && FileExists(st().LogoFile)) {
                // Loaded into an image of its own, because a failed load() empties the image it is
                // called on.
                QImage picture;
                if (picture.load(st().LogoFile))
                    m_imgLogo = picture;
            }
        } catch (const std::exception &) {
        }
        m_vsp->setPreviewPage(1);
        m_vsp->setTableSep(QLatin1Char('#'), QLatin1Char(';'));
        // The margins leave the bands at top and bottom that vsp_EndDoc fills. It reads them back
        // from the document, so a report may change them before it ends.
        m_vsp->setMarginTop(1200);
        m_vsp->setMarginBottom(1000);
        m_vsp->setFontName(QStringLiteral("標楷體"));
        m_vsp->setFontSize(10);
        m_vsp->setZoom(80);
        updatePageLabel();
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("frmPrint_Form_Load"), e);
    }
}

void frmPrint::vsp_EndDoc()
{
    try {
        // The footer shows the page total, which is known only now that the document has ended.
        // That is why these texts are laid over finished pages and not written along with them.
        const int n = m_vsp->PageCount();
        // Taken once, so all pages carry the same time.
        const QString printed = QStringLiteral("列印時間: ") + PrintTimeText(QDateTime::currentDateTime());
        // A logo taller than the room above the top margin would cover the heading row of the
        // continued pages: it is drawn smaller, in its own proportions.
        QSizeF logo = PictureTwips(m_imgLogo);
        const qreal room = m_vsp->MarginTop() - kLogoTop;
        // With a top margin of 1200 the room is 1200 - 500 = 700. A logo of 960 by 1400 is halved
        // to 480 by 700, while the built-in one, 480 high, keeps its size. A margin at or above
        // the logo's top leaves no room to scale to, and the logo then stays as it is.
        if (room > 0 && logo.height() > room)
            logo *= room / logo.height();
        for (int page = 1; page <= n; ++page) {
            m_vsp->StartOverlay(page);
            m_vsp->setFontName(QStringLiteral("標楷體"));
            m_vsp->setFontSize(12);
            m_vsp->setFontBold(false);
            // With a top margin of 1200, the customer name stands at 400, the title at 700 and the
            // print time at 1200 - 300 = 900. The first two are fixed, and the print time moves
            // with the margin.
            m_vsp->setCurrentY(400);
            m_vsp->setTextAlign(PrintDoc::AlignCenter);
            m_vsp->Paragraph(st().CustName);

            // The centring set for the line above still holds for the title.
            m_vsp->setFontSize(15);
            m_vsp->setFontBold(true);
            m_vsp->setCurrentY(700);
            m_vsp->setCurrentX(m_vsp->MarginLeft());
            m_vsp->Paragraph(m_title);

            m_vsp->setCurrentY(m_vsp->MarginTop() - 300);
            m_vsp->setFontSize(8);
            m_vsp->setTextAlign(PrintDoc::AlignRight);
            m_vsp->Paragraph(printed);

            // The three footer texts share one line.
            const qreal footer = m_vsp->PageHeight() - m_vsp->MarginBottom() + 150;
            // Just inside the bottom margin: on a page 16838 twips high with a margin of 1000 the
            // line is at 16838 - 1000 + 150 = 15988.
            m_vsp->setCurrentX(m_vsp->MarginLeft());
            m_vsp->setCurrentY(footer);
            m_vsp->setFontBold(true);
            m_vsp->setFontSize(8);
            m_vsp->setTextAlign(PrintDoc::AlignLeft);
            m_vsp->Paragraph(QStringLiteral("程式編號:") + m_progID);
            // Set again before each of the texts, so that they stay level however far Paragraph()
            // moves the position.
            m_vsp->setCurrentY(footer);
            m_vsp->setTextAlign(PrintDoc::AlignCenter);
            m_vsp->Paragraph(st().CustName);
            m_vsp->setCurrentY(footer);
            m_vsp->setTextAlign(PrintDoc::AlignRight);
            m_vsp->Paragraph(QStringLiteral("頁次:%1/%2").arg(page).arg(n));

            // Takes two corners and not a size: the built-in logo runs from 800, 500 to 1280, 980.
            m_vsp->DrawPicture(m_imgLogo, kLogoLeft, kLogoTop, kLogoLeft + logo.width(), kLogoTop + logo.height());
            m_vsp->EndOverlay();
        }
    } catch (const std::exception &e) {
        // Ends the overlay that a failure in the middle of a page left open, before the error is
        // reported.
        m_vsp->EndOverlay();
        ErrReport(QStringLiteral("frmPrint_vsp_EndDoc"), e);
    }
    // Outside the try block, so the label is right after a failure as well.
    updatePageLabel();
}

void frmPrint::updatePageLabel()
{
    // An empty document shows 0 / 0, although its preview page has been set to 1.
    m_lblPage->setText(QStringLiteral("第 %1 / %2 頁").arg(m_vsp->PageCount() ? m_vsp->PreviewPage() : 0).arg(m_vsp->PageCount()));
}

void frmPrint::cmdFirst_Click()
{
    try {
        m_vsp->setPreviewPage(1);
    } catch (const std::exception &e) {
        ErrReportAnswer(QStringLiteral("cmdFirst_Click"), e);
    }
}

void frmPrint::cmdPrevious_Click()
{
    try {
        // Stops at the first page and does not wrap round to the last.
        if (m_vsp->PreviewPage() > 1)
            m_vsp->setPreviewPage(m_vsp->PreviewPage() - 1);
    } catch (const std::exception &e) {
        ErrReportAnswer(QStringLiteral("cmdPrevious_Click"), e);
    }
}

void frmPrint::cmdNext_Click()
{
    try {
        // Stops at the last page. With no pages the count is 0, so the test fails and nothing
        // moves.
        if (m_vsp->PreviewPage() < m_vsp->PageCount())
            m_vsp->setPreviewPage(m_vsp->PreviewPage() + 1);
    } catch (const std::exception &e) {
        ErrReportAnswer(QStringLiteral("cmdNext_Click"), e);
    }
}

void frmPrint::cmdLast_Click()
{
    try {
        m_vsp->setPreviewPage(m_vsp->PageCount());
    } catch (const std::exception &e) {
        ErrReportAnswer(QStringLiteral("cmdLast_Click"), e);
    }
}

// Nothing to print stays quiet; no printer gets a message instead of a silent PDF somewhere.
bool frmPrint::canPrint()
{
    // Tested before the printer, so an empty preview does not bring up the message about a missing
    // printer. Callers simply return on false, as anything worth saying has been said here.
    if (m_vsp->PageCount() == 0)
        return false;
    if (printerInstalled())
        return true;
    ui().messageBox(QStringLiteral("這台電腦沒有安裝印表機，無法列印。\r\n請按「存PDF檔」把報表存成 PDF 檔。"),
                    MsgIcon::Exclamation, MsgButtons::Ok);
    return false;
}

void frmPrint::cmdPrint_Click()
{
    try {
        if (!canPrint())
            return;
        // Disabled while printing, so a second click cannot start the same job again.
        m_cmdPrint->setEnabled(false);
        ui().setWaitCursor(true);
        // Runs on every way out of the block. After an exception it runs before the handler, so
        // the error is reported with the ordinary pointer and the button enabled.
        const auto restore = qScopeGuard([this] {
            m_cmdPrint->setEnabled(true);
            ui().setWaitCursor(false);
        });
        m_vsp->PrintPages(printer());
    } catch (const std::exception &e) {
        ErrReportAnswer(QStringLiteral("cmdPrint_Click"), e);
    }
}

void frmPrint::cmdPrintPage_Click()
{
    try {
        if (!canPrint())
            return;
        // The same page is first and last of the range: with page 3 on view, pages 3 to 3 are
        // printed.
        const int page = m_vsp->PreviewPage();
        m_vsp->PrintPages(printer(), page, page);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("cmdPrintPage_Click"), e);
    }
}

void frmPrint::cmdSetupPrinter_Click()
{
    try {
        if (!canPrint())
            return;
        // Both calls get the same printer object, so what was chosen in the dialog applies to this
        // job and stays for the window's later ones.
        if (printerDialog(printer()))
            m_vsp->PrintChosenPages(printer());
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("cmdSetupPrinter_Click"), e);
    }
}

void frmPrint::cmdSavePdf_Click()
{
    try {
        // Only the page count matters here, not canPrint(): a PDF needs no printer, and the
        // message there sends the user to this button.
        if (m_vsp->PageCount() == 0)
            return;
        const QString path = pdfFileDialog(DefaultPdfPath());
        // Before the test for an empty path, so the page view gets the keyboard back after a
        // cancelled dialog too.
        takeKeyboard();
        if (path.isEmpty())
            return;
        // Only after the dialog, so the user does not choose a file under a wait pointer.
        ui().setWaitCursor(true);
        const auto restore = qScopeGuard([] { ui().setWaitCursor(false); });
        m_vsp->WritePdf(path, m_title);
    } catch (const std::exception &e) {
        ErrReportAnswer(QStringLiteral("cmdSavePdf_Click"), e);
    }
}

void frmPrint::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    takeKeyboard();
}

void frmPrint::takeKeyboard()
{
    // The window is activated first, because focus set inside an inactive window takes effect only
    // once that window becomes active.
    activateWindow();
    m_vspView->setFocus(Qt::ActiveWindowFocusReason);
}

void frmPrint::cmdExit_Click()
{
    // Also deletes the window, through WA_DeleteOnClose. Qt puts the deletion off until control is
    // back in the event loop, so the click that led here can still finish.
    close();
}

void frmPrint::layoutToolBar()
{
    // The window fills the screen, so its size against the main window's design size is the
    // screen's zoom.
    const double zoomY = height() / (kScreenDesignTwips.height() * PixelsPerTwipY());
    // The bar grows with the zoom but does not shrink below its design height. At 96 dpi 720 twips
    // are 48 pixels: a zoom of 1.5 makes 72, and a zoom of 0.8 still gives 48.
    const int barHeight = qRound(TwipsToPixelsY(kToolBarHeight) * qMax(1.0, zoomY));
    m_vsFrame->setFixedHeight(barHeight);
    m_toolLayout->apply(QSize(width(), barHeight));
}

bool frmPrint::eventFilter(QObject *watched, QEvent *event)
{
    // The window already has its new size when this event arrives, so layoutToolBar() can read
    // width() and height().
    if (watched == this && event->type() == QEvent::Resize)
        layoutToolBar();
    // A click on the free part of the tool bar switches between the zoom and the whole page.
    if (watched == m_vsFrame && event->type() == QEvent::MouseButtonPress)
        m_vspView->setFitWholePage(!m_vspView->fitWholePage());
    // The base class answers false, so the events are only watched here and still reach their
    // widgets.
    return QWidget::eventFilter(watched, event);
}

QPrinter &frmPrint::printer()
{
    // Made when first needed, so a preview that is only read or saved as a PDF creates no printer
    // here. Callers ask canPrint() first.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setDocName(m_title);
    }
    return *m_printer;
}

QString frmPrint::DefaultPdfPath() const
{
    // The suggestion lies beside the settings file, or in the home folder when no such file is
    // named.
    const QString folder = st().IniFile.isEmpty() ? QDir::homePath() : QFileInfo(st().IniFile).absolutePath();
    // Trimmed before the replacement, so a title of blanks alone ends up empty and gets the
    // default name below.
    QString title = safeFileName(m_title.trimmed());
    if (title.isEmpty())
        title = QStringLiteral("報表");
    // Text that is empty or not in this form gives an invalid date, and today's is used. The date
    // is then written without slashes, which a file name cannot hold: title A/B gives "A_B_", the
    // date as yyyyMMdd and ".pdf".
    QDate date = QDate::fromString(m_date, QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid())
        date = QDate::currentDate();
    return QDir(folder).filePath(title + u'_' + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".pdf"));
}

QString frmPrint::PrintTimeText(const QDateTime &when)
{
    // The C locale has no date order of its own: the stores' Windows shows year/month/day.
    const QLocale locale;
    const QString date = locale.language() == QLocale::C ? when.date().toString(QStringLiteral("yyyy/MM/dd"))
                                                         : locale.toString(when.date(), QLocale::ShortFormat);
    // Only the date follows the locale; the time is in 24-hour form everywhere.
    return date + u' ' + when.time().toString(QStringLiteral("HH:mm:ss"));
}

QImage frmPrint::BuiltInLogo()
{
    // 96 pixels at 288 dpi: 480 twips each way.
    static const QImage logo = [] {
        QImage img(96, 96, QImage::Format_ARGB32_Premultiplied);
        // Resolution is stored in whole dots per metre: 288 / 0.0254 is 11338.6, stored as 11339.
        // PictureTwips() gets 479.98 from that and rounds it to 480.
        img.setDotsPerMeterX(qRound(288 / 0.0254));
        img.setDotsPerMeterY(qRound(288 / 0.0254));
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0x00, 0x80));
        p.drawRoundedRect(QRectF(2, 2, 92, 92), 16, 16);
        p.setBrush(QColor(0xFF, 0xC0, 0x00));
        p.drawEllipse(QRectF(20, 20, 56, 56));
        p.setBrush(QColor(0x00, 0x00, 0x80));
        // The two bars cross in the middle of the picture: 44 + 8 / 2 = 48 and 30 + 36 / 2 = 48,
        // half of 96.
        p.drawRect(QRectF(44, 30, 8, 36));
        p.drawRect(QRectF(30, 44, 36, 8));
        return img;
    }();
    return logo;
}

QSizeF frmPrint::PictureTwips(const QImage &picture)
{
    // A picture without a resolution counts as 96 dpi, which is 15 twips a pixel: 200 pixels
    // become 3000 twips. This also keeps the division below from dividing by zero.
    const auto dpi = [](int dotsPerMeter) { return dotsPerMeter > 0 ? dotsPerMeter * 0.0254 : 96.0; };
    // Dots per metre are whole numbers, so 96 dpi comes back as 96.012: round to the twip.
    return {qreal(qRound(picture.width() * 1440.0 / dpi(picture.dotsPerMeterX()))),
            qreal(qRound(picture.height() * 1440.0 / dpi(picture.dotsPerMeterY())))};
}
