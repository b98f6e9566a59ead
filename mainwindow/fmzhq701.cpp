#include "controls/designlayout.h"
#include "controls/dispelamsg.h"
#include "controls/elastic.h"
#include "controls/findbox.h"
#include "controls/fonts.h"
#include "controls/indextab.h"
#include "controls/sheet.h"
#include "controls/twips.h"
#include "database/fdmattables.h"
#include "database/sqltext.h"
#include "hqexchange/fmorderlist.h"
#include "hqexchange/orderupload.h"
#include "mainwindow/fmzhq701.h"
#include "mainwindow/movementsheet.h"
#include "mainwindow/ordersheet.h"
#include "mainwindow/sheettextfile.h"
#include "platform/dbconnection.h"
#include "platform/processinfo.h"
#include "platform/settingsstore.h"
#include "platform/startuptrace.h"
#include "platform/uihost.h"
#include "reports/movementreport.h"
#include "reports/orderreport.h"
#include "station/errlog.h"
#include "station/initglobal.h"
#include "station/station.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <optional>

namespace {
// Design client size in twips.
constexpr int kDesignWidth = 10905;
constexpr int kDesignHeight = 8040;
// The form's font size at the design size.
constexpr qreal kFormPoints = 11.25;

QFont designFont(const QString &family, qreal points, bool underline = false)
{
    QFont f = ScreenFont(family);
    f.setPointSizeF(points);
    f.setUnderline(underline);
    return f;
}

// The form's own font at the design size, which controls without one of their own inherit.
QFont formFont()
{
    return designFont(QStringLiteral("細明體"), kFormPoints);
}

void setBackColor(QWidget *w, quint32 bgr)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, WinColor(bgr));
    w->setPalette(pal);
}

QString versionText()
{
    return QStringLiteral("%1.%2.%3")
        .arg(ProcessInfo::versionMajor())
        .arg(ProcessInfo::versionMinor())
        .arg(ProcessInfo::versionRevision());
}
}

fmZHQ701::fmZHQ701(QWidget *parent)
    : QWidget(parent), m_layout(std::make_unique<DesignLayout>(QSize(kDesignWidth, kDesignHeight), kFormPoints))
{
    setObjectName(QStringLiteral("fmZHQ701"));
    setWindowTitle(QStringLiteral("fmZHQ701"));
    // Opened maximised; without a window manager the maximised state alone does not size it.
    // Sized before the controls are made, so that each is made at its zoomed size.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    else
        resize(kDesignWidth / 15, kDesignHeight / 15);
    m_layout->apply(size());
    setFont(m_layout->zoomed(formFont(), this));

    buildHeader();
    buildPages();
    buildStatusBand();

    m_pupFGMenu = new QMenu(this);
    m_pupFGMenu->setObjectName(QStringLiteral("pupFGMenu"));
    m_pupFGMenu->addAction(QStringLiteral("重設瀏覽視窗"))->setObjectName(QStringLiteral("mnuFGReset"));

    connect(m_tabPage, &IndexTab::switched, this, &fmZHQ701::tabPage_Switch);
    connect(m_elaMsg, &ElasticPanel::clicked, this, [this] { m_elaMsg->setCaption(QString()); });
    connect(m_cmdExit, &QPushButton::clicked, this, &fmZHQ701::cmdExit_Click);
    connectSheetOutputs();
    m_movement = new MovementSheet(
        {{m_tabPage, PageMovement, m_fgEdit, m_cmdAddNew, m_cmdUP, m_cmdDown, m_elaMsg, m_findEdit}, m_txtOPDate,
         m_txtMatType, m_cmdEXEC},
        this);
    m_order = new OrderSheet({{m_tabPage, PageOrder, m_fgOrder, m_cmdSaveOrder, m_cmdUP2, m_cmdDown2, m_elaMsg, m_findOrder},
                              this, m_txtOPDate, m_cmdOrder, m_txtOrderDate},
                             this);

    setWindowState(Qt::WindowMaximized);
    relayout();
}

fmZHQ701::~fmZHQ701() = default;

void fmZHQ701::buildHeader()
{
    m_elaHead = new ElasticPanel(this);
    m_elaHead->setObjectName(QStringLiteral("elaHead"));
    m_elaHead->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_layout->add(m_elaHead, {0, 0, 10905, 495});

    struct HeadDef
    {
        QRect rect;
        const char16_t *text;
        const char16_t *family;
        qreal points;
    };
    const HeadDef heads[3] = {
        {{90, 120, 1830, 330}, u"ZHQ701", u"Times New Roman", 15.75},
        {{2520, 75, 5655, 405}, u"總部進貨入庫作業", u"細明體", 18},
        {{8070, 120, 2745, 330}, u"2000/00/00", u"Times New Roman", 15.75},
    };
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(QString::fromUtf16(heads[i].text), m_elaHead);
        label->setObjectName(QStringLiteral("lblHead%1").arg(i));
        label->setAlignment(Qt::AlignCenter);
        m_lblHead[i] = label;
        m_layout->add(label, heads[i].rect, designFont(QString::fromUtf16(heads[i].family), heads[i].points));
    }
}

void fmZHQ701::buildPages()
{
    m_tabPage = new IndexTab(this);
    m_tabPage->setObjectName(QStringLiteral("tabPage"));
    m_tabPage->setCaptions(QStringLiteral("設定|入庫記錄|訂貨作業|配送檔轉入"));
    m_layout->add(m_tabPage, {30, 480, 10785, 7035});

    const QFont boxFont = designFont(QStringLiteral("新細明體"), 14.25);
    auto caption = [&](QWidget *page, const QString &name, const QString &text, const QRect &rect) {
        auto *l = new QLabel(text, page);
        l->setObjectName(name);
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_layout->add(l, rect, boxFont);
        return l;
    };
    auto textBox = [&](QWidget *page, const QString &name, quint32 backColor, const QRect &rect) {
        auto *t = new QLineEdit(page);
        t->setObjectName(name);
        setBackColor(t, backColor);
        m_layout->add(t, rect, boxFont);
        return t;
    };
    auto button = [&](QWidget *page, const QString &name, const QString &text, const QRect &rect,
                      const std::optional<QFont> &f = std::nullopt) {
        auto *b = new QPushButton(text, page);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::TabFocus);
        if (f)
            m_layout->add(b, rect, *f);
        else
            m_layout->add(b, rect);
        return b;
    };
    auto sheet = [&](QWidget *page, const QString &name, const QRect &rect) {
        auto *g = new Sheet(page);
        g->setObjectName(name);
        m_layout->add(g, rect);
        return g;
    };

    // Page 0: date, category and the load.
    QWidget *p0 = m_tabPage->page(PageSetup);
    caption(p0, QStringLiteral("Labels1"), QStringLiteral("選擇日期:"), {720, 1290, 2535, 375});
    m_txtOPDate = textBox(p0, QStringLiteral("txtOPDate"), 0x00FFFF80, {3270, 1290, 1740, 375});
    m_txtOPDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption(p0, QStringLiteral("Labels3"), QStringLiteral("指定類別:"), {1770, 1860, 1485, 375});
    m_txtMatType = textBox(p0, QStringLiteral("txtMatType"), 0x00FFFF80, {3270, 1860, 1740, 375});
    m_txtMatType->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cmdEXEC = button(p0, QStringLiteral("cmdEXEC"), QStringLiteral("進貨入庫作業"), {5310, 1260, 2100, 1005},
                       designFont(QStringLiteral("細明體"), 12));
    m_cmdOrder = button(p0, QStringLiteral("cmdOrder"), QStringLiteral("訂貨作業"), {7740, 3090, 2100, 915});
    m_cmdOrder->hide();
    m_cmdSendZHQ = button(p0, QStringLiteral("cmdSendZHQ"), QStringLiteral("總公司連線傳送"), {7770, 4350, 2100, 915});
    m_cmdSendZHQ->hide();

    // Page 1: the movement sheet.
    QWidget *p1 = m_tabPage->page(PageMovement);
    m_chkSkipIdleMat = new QCheckBox(QStringLiteral("不列印銷售/庫存都是0的項目"), p1);
    m_chkSkipIdleMat->setObjectName(QStringLiteral("chkSkipIdleMat"));
    m_layout->add(m_chkSkipIdleMat, {240, 405, 3585, 525});
    m_cmdAddNew = button(p1, QStringLiteral("cmdAddNew"), QStringLiteral("確認寫入"), {6810, 180, 1350, 645});
    m_cmdPrint = button(p1, QStringLiteral("cmdPrint"), QStringLiteral("&P 列印"), {8190, 180, 1080, 645});
    m_cmdSaveFGEdit = button(p1, QStringLiteral("cmdSaveFGEdit"), QStringLiteral("存文字檔"), {9300, 180, 1140, 645});
    // The find boxes stand between the page's top controls and the sheet, a finger tall.
    const QFont findFont = designFont(QStringLiteral("新細明體"), kFormPoints);
    m_findEdit = new FindBox(QStringLiteral("txtFindEdit"), p1);
    m_layout->add(m_findEdit, {3870, 180, 2880, 720}, findFont);
    m_fgEdit = sheet(p1, QStringLiteral("fgEdit"), {120, 930, 10515, 5460});
    m_cmdUP = button(p1, QStringLiteral("cmdUP"), QStringLiteral("上移"), {9870, 900, 780, 645});
    m_cmdDown = button(p1, QStringLiteral("cmdDown"), QStringLiteral("下移"), {9870, 5760, 780, 645});

    // Page 2: the order sheet.
    QWidget *p2 = m_tabPage->page(PageOrder);
    caption(p2, QStringLiteral("Labels0"), QStringLiteral("訂貨日期:"), {180, 270, 2535, 375});
    m_txtOrderDate = textBox(p2, QStringLiteral("txtOrderDate"), 0x00E0E0E0, {2730, 270, 1740, 375});
    m_txtOrderDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // It shows the date the order sheet holds; the sheet is saved under that date.
    m_txtOrderDate->setReadOnly(true);
    m_cmdSaveOrder = button(p2, QStringLiteral("cmdSaveOrder"), QStringLiteral("確認寫入"), {6900, 120, 1350, 645});
    m_cmdPrintOrder = button(p2, QStringLiteral("cmdPrintOrder"), QStringLiteral("&P 列印"), {8280, 120, 1080, 645});
    m_cmdSaveFGOrder = button(p2, QStringLiteral("cmdSaveFGOrder"), QStringLiteral("存文字檔"), {9390, 120, 1140, 645});
    m_findOrder = new FindBox(QStringLiteral("txtFindOrder"), p2);
    m_layout->add(m_findOrder, {4490, 120, 2390, 720}, findFont);
    m_fgOrder = sheet(p2, QStringLiteral("fgOrder"), {60, 870, 10515, 5460});
    m_cmdUP2 = button(p2, QStringLiteral("cmdUP2"), QStringLiteral("上移"), {9870, 840, 780, 645});
    m_cmdDown2 = button(p2, QStringLiteral("cmdDown2"), QStringLiteral("下移"), {9870, 5790, 780, 645});

    // Page 3: the delivery file.
    QWidget *p3 = m_tabPage->page(PageDelivery);
    auto *l2 = caption(p3, QStringLiteral("Labels2"), QStringLiteral("總部配送檔"), {930, 420, 1695, 375});
    l2->setFrameStyle(QFrame::NoFrame);
    m_txtSendFileDir = textBox(p3, QStringLiteral("txtSendFileDir"), 0x00FFFF80, {2610, 420, 5070, 375});
    m_cmdSelectFile = button(p3, QStringLiteral("cmdSelectFile"), QStringLiteral("..."), {7680, 330, 600, 525});
    m_cmdImportSendFile = button(p3, QStringLiteral("cmdImportSendFile"), QStringLiteral("轉入配送檔"), {5610, 1890, 2595, 825});

    // The scroll buttons stay above the sheet they scroll.
    m_cmdUP->raise();
    m_cmdDown->raise();
    m_cmdUP2->raise();
    m_cmdDown2->raise();
}

void fmZHQ701::buildStatusBand()
{
    m_elaSBar = new ElasticPanel(this);
    m_elaSBar->setObjectName(QStringLiteral("elaSBar"));
    m_elaSBar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_layout->add(m_elaSBar, {0, 7485, 10905, 555});

    m_lblMode = new QLabel(QStringLiteral("作業模式"), m_elaSBar);
    m_lblMode->setObjectName(QStringLiteral("lblMode"));
    m_lblMode->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_lblMode->setAlignment(Qt::AlignCenter);
    m_layout->add(m_lblMode, {120, 105, 1320, 360}, designFont(QStringLiteral("細明體"), 12));

    m_elaMsg = new ElasticPanel(m_elaSBar);
    m_elaMsg->setObjectName(QStringLiteral("elaMsg"));
    m_elaMsg->setCaption(QStringLiteral("訊息列"));
    m_layout->add(m_elaMsg, {1530, 105, 6525, 360});

    m_lblStatus = new QLabel(QStringLiteral("連線狀態"), m_elaSBar);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_layout->add(m_lblStatus, {8130, 195, 1470, 330}, designFont(QStringLiteral("細明體"), 11.25, true));

    m_cmdExit = new QPushButton(QStringLiteral("&Z結束"), m_elaSBar);
    m_cmdExit->setObjectName(QStringLiteral("cmdExit"));
    // As the page buttons: after "否" the keys still go where the user was typing.
    m_cmdExit->setFocusPolicy(Qt::TabFocus);
    m_layout->add(m_cmdExit, {9675, 15, 1110, 525});
}

void fmZHQ701::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    Form_Load();
}

void fmZHQ701::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureLoaded();
}

void fmZHQ701::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void fmZHQ701::relayout()
{
    m_layout->apply(size());
    setFont(m_layout->zoomed(formFont(), this));
    // The sheets' columns and rows are sized in twips by their set-up; they zoom with the fonts.
    for (Sheet *sheet : {m_fgEdit, m_fgOrder})
        sheet->setScale(m_layout->zoomX(), m_layout->zoomY());
    fitHeaderFonts();
}

void fmZHQ701::fitHeaderFonts()
{
    // The Latin faces standing in for the design's are wider and taller; shrink rather than cut
    // the date, or the program's name on a short band.
    for (QLabel *label : m_lblHead) {
        QFont font = FitFontToWidth(label->font(), label->text(), label->contentsRect().width(), *label);
        while (font.pointSizeF() > 6 && QFontMetrics(font, label).height() > label->contentsRect().height())
            font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
    }
}

void fmZHQ701::Form_Load()
{
    try {
        const QString exe = ProcessInfo::programFolder() + u'/' + ProcessInfo::exeName();
        if (FileExists(exe))
            m_lblHead[0]->setToolTip(QStringLiteral("檔案日期:")
                                     + QFileInfo(exe).lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        m_lblHead[1]->setToolTip(u'V' + versionText());
        m_lblHead[2]->setText(DBDateDisp(QDate::currentDate()));
        m_lblStatus->setText(st().UserID);
        // Data Source names the database file or server only; the password is never in it.
        m_lblStatus->setToolTip(st().StoreConn ? st().StoreConn->property(QStringLiteral("Data Source")) : QString());
        m_lblMode->clear();
        m_elaMsg->setCaption(QStringLiteral("V.") + versionText());
        if (!isVisible())
            show();
        qCDebug(lcStartup, "form-shown");
        ui().processEvents();
        qCDebug(lcStartup, "form-events");
        InitForm();
        qCDebug(lcStartup, "form-init");
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("Form_Load"), e);
    }
}

void fmZHQ701::InitForm()
{
    try {
        m_chkSkipIdleMat->setChecked(
            SettingsStore::get(kSettingsApp, ProcessInfo::exeName(), QStringLiteral("chkSkipIdleMat"))
            == QLatin1String("Y"));
        m_rowStoreID = kRowStoreID;
        m_movement->setRowStoreID(m_rowStoreID);
        m_order->setRowStoreID(m_rowStoreID);
        // Ordering is offered only where the station's settings turn it on.
        m_cmdOrder->setVisible(st().Ordering);
        m_cmdSendZHQ->setVisible(st().HQExchange);
        m_tabPage->setCurrentPage(PageSetup);
        const QDate today = QDate::currentDate();
        m_lblHead[2]->setText(QStringLiteral("營業日:") + DBDateDisp(today));
        fitHeaderFonts();
        m_txtOPDate->setText(DBDateDisp(today.addDays(1)));
        InitMovementSheet();
        InitOrderSheet();
        InitSendFileDir();
        m_tabPage->setPageAvailable(PageMovement, false);
        m_tabPage->setPageAvailable(PageOrder, false);
        m_tabPage->setPageAvailable(PageDelivery, st().HQExchange);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("InitForm"), e);
    }
}

void fmZHQ701::InitMovementSheet()
{
    m_movement->InitSheet();
}

void fmZHQ701::InitOrderSheet()
{
    m_order->InitSheet();
}

void fmZHQ701::InitSendFileDir()
{
    // The exchange fetches delivery files into DAT; a store whose file server holds them names
    // that folder instead.
    const QString folder = st().DeliveryDir.isEmpty() ? DatFolder() : st().DeliveryDir;
    m_txtSendFileDir->setText(QDir::cleanPath(folder + QStringLiteral("/MatOrder.txt")));
}

void fmZHQ701::tabPage_Switch(int oldPage, int newPage)
{
    try {
        m_elaMsg->setCaption(QString());
        // The movement page opens only through a new load. Page 0 is where the date changes,
        // so the page closes whenever page 0 shows, whichever page the user came from.
        Q_UNUSED(oldPage);
        if (newPage == PageSetup)
            m_tabPage->setPageAvailable(PageMovement, false);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0215_tabPage_Switch"), e);
    }
}

void fmZHQ701::cmdExit_Click()
{
    try {
        m_elaMsg->setCaption(QString());
        if (ui().messageBox(QStringLiteral("確定要離開嗎?"), MsgIcon::Information, MsgButtons::YesNo) == MsgAnswer::Yes)
            ui().endProgram(0);
    } catch (const std::exception &) {
        // Leaving must never be blocked by a failure here.
    }
}

void fmZHQ701::closeEvent(QCloseEvent *event)
{
    m_elaMsg->setCaption(QString());
    if (m_cmdExit->isEnabled())
        cmdExit_Click();
    // The window closes only by ending the program.
    event->ignore();
}

void fmZHQ701::connectSheetOutputs()
{
    connect(m_cmdPrint, &QPushButton::clicked, this, &fmZHQ701::cmdPrint_Click);
    connect(m_chkSkipIdleMat, &QCheckBox::clicked, this, &fmZHQ701::chkSkipIdleMat_Click);
    connect(m_cmdSaveFGEdit, &QPushButton::clicked, this, &fmZHQ701::cmdSaveFGEdit_Click);
    connect(m_cmdSaveFGOrder, &QPushButton::clicked, this, &fmZHQ701::cmdSaveFGOrder_Click);
    connect(m_cmdPrintOrder, &QPushButton::clicked, this, &fmZHQ701::cmdPrintOrder_Click);
    connect(m_cmdSendZHQ, &QPushButton::clicked, this, &fmZHQ701::cmdSendZHQ_Click);
    connect(m_cmdSelectFile, &QPushButton::clicked, this, &fmZHQ701::cmdSelectFile_Click);
    connect(m_cmdImportSendFile, &QPushButton::clicked, this, &fmZHQ701::cmdImportSendFile_Click);
}

void fmZHQ701::cmdPrint_Click()
{
    // The report reports its own failures and then opens no window. It lists the day and
    // category the sheet was loaded for, as the save writes them.
    const bool loaded = !m_movement->sheetDate().isEmpty();
    PrintMovementReport(loaded ? m_movement->sheetDateText() : m_txtOPDate->text(),
                        loaded ? m_movement->sheetMatType() : m_txtMatType->text(), m_rowStoreID,
                        m_chkSkipIdleMat->isChecked(), this);
}

void fmZHQ701::chkSkipIdleMat_Click()
{
    try {
        SettingsStore::save(kSettingsApp, ProcessInfo::exeName(), QStringLiteral("chkSkipIdleMat"),
                            m_chkSkipIdleMat->isChecked() ? QStringLiteral("Y") : QString());
    } catch (const std::exception &) {
        // A setting that cannot be kept only means the box starts unticked next time.
    }
}

void fmZHQ701::cmdSaveFGEdit_Click()
{
    // The button takes no focus, so an entry still open would be missing from the copy.
    if (!m_fgEdit->finishEdit())
        return;
    // Named for the day the sheet was loaded for, as the save writes it.
    const QString &loaded = m_movement->sheetDateText();
    SaveSheetTextFile(m_fgEdit, loaded.isEmpty() ? m_txtOPDate->text() : loaded, QStringLiteral("出入庫記錄_"),
                      QStringLiteral("出入庫記錄_"), QStringLiteral("cmdSaveFGEdit_Click"), m_elaMsg);
}

void fmZHQ701::cmdSaveFGOrder_Click()
{
    if (!m_fgOrder->finishEdit())
        return;
    SaveSheetTextFile(m_fgOrder, m_order->orderDateText(), QStringLiteral("訂貨記錄_"), QStringLiteral("訂貨記錄_"),
                      QStringLiteral("fmZM0217_cmdSaveFGOrder_Click"), m_elaMsg);
}

void fmZHQ701::cmdPrintOrder_Click()
{
    if (!m_fgOrder->finishEdit())
        return;
    // The page shows the order of the date it was loaded for; the report matches it.
    PrintOrderReport(m_order->orderDateText().isEmpty() ? m_txtOPDate->text() : m_order->orderDateText(), this);
}

void fmZHQ701::cmdSendZHQ_Click()
{
    setEnabled(false);
    ui().setWaitCursor(true);
    const auto restore = qScopeGuard([this] {
        ui().setWaitCursor(false);
        setEnabled(true);
    });
    try {
        SendOrderToHq(
            storeConnection(), m_txtOPDate->text(), st().StoreID, DatFolder(),
            [this](const QString &text) { DispElaMsg(*m_elaMsg, text); },
            [this](const QString &text) {
                m_elaMsg->setCaption(text);
                ui().processEvents();
            });
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0217_cmdSendZHQ_Click"), e);
    }
}

void fmZHQ701::cmdSelectFile_Click()
{
    try {
        const QString path =
            ui().openFileName(QStringLiteral("總部配送檔"), QStringLiteral("配送檔 (*.txt)"), m_txtSendFileDir->text());
        if (!path.isEmpty())
            m_txtSendFileDir->setText(QDir::toNativeSeparators(path));
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0217_cmdSelectFile_Click"), e);
    }
}

void fmZHQ701::cmdImportSendFile_Click()
{
    try {
        const QString path = m_txtSendFileDir->text();
        if (!FileExists(path)) {
            DispElaMsg(*m_elaMsg, QStringLiteral("檔案不存在: ") + path);
            return;
        }
        if (!m_orderList)
            m_orderList = new fmOrderList(m_rowStoreID, this);
        // The posting replaced the day's order rows and receipts: a sheet loaded before it would
        // save its old figures over them, so both sheets open again only through a new load.
        if (m_orderList->ShowForm(path)) {
            m_tabPage->setPageAvailable(PageMovement, false);
            m_tabPage->setPageAvailable(PageOrder, false);
        }
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0217_cmdImportSendFile_Click"), e);
    }
}
