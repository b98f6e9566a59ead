/*
 * Shows a modal message with one or two buttons and, when a recordset is given, its records as
 * columns of a grid. SHOWMSG drives each call: it stores the text, fills or clears the grid,
 * chooses the panels and buttons to show and sets the outer height. It then calls layoutPanels,
 * which has to come before the message is broken into lines, because the usable width is read from
 * the laid-out scroll area. exec blocks until the window closes, and the result is what the button
 * handlers left in m_answer.
 */
#include "dialogs/frmsure.h"

#include "controls/placement.h"
#include "controls/sheet.h"
#include "controls/twips.h"
#include "platform/recordset.h"
#include "station/errlog.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

namespace {
// Sizes are kept in twips, 1440 to the inch, and turned into pixels only when a geometry is
// applied.
constexpr int kClientWidth = 6195;
constexpr int kButtonPanelHeight = 795;
constexpr int kButtonWidth = 1875;

QFrame *panel(QWidget *parent, const char *name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// Lines of text no wider than width, broken only after a colon or a comma (between file
// names) or where the text breaks itself: Qt's own wrap breaks between any two Chinese
// characters, "完" from "成", and not at all inside a run of file names. A piece wider than
// width stays whole on a line of its own.
QString BreakAtPauses(const QString &text, const QFontMetrics &fm, int width)
{
    // Half-width and full-width colon and comma. The mark stays at the end of its piece: "a:b,c"
    // is cut into "a:", "b," and "c".
    static const QString pauses = QStringLiteral(":：,，");
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        QString line;
        qsizetype start = 0;
        while (start < paragraph.size()) {
            qsizetype end = start;
            while (end < paragraph.size() && !pauses.contains(paragraph[end]))
                ++end;
            // Steps past the pause mark. A last piece without one has end at the paragraph's size
            // already, and qMin keeps it there.
            end = qMin(end + 1, paragraph.size());
            const QString piece = paragraph.mid(start, end - start);
            // An empty line accepts a piece of whatever width, so a wide piece never puts an empty
            // line ahead of itself.
            if (!line.isEmpty() && fm.horizontalAdvance(line + piece) > width) {
                lines << line;
                line.clear();
            }
            line += piece;
            start = end;
        }
        // Runs for an empty paragraph too, which keeps the blank lines of the message.
        lines << line;
    }
    return lines.join(u'\n');
}
}

frmSure::frmSure(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    try {
        setObjectName(QStringLiteral("frmSure"));
        m_upper = panel(this, "upperPanel");
        m_ela1 = panel(m_upper, "ela1");
        m_msgScroll = new QScrollArea(m_ela1);
        m_msgScroll->setFrameShape(QFrame::NoFrame);
        // The label follows the width of the view, so a long message scrolls up and down only.
        m_msgScroll->setWidgetResizable(true);
        m_msgScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_elaMsg = new QLabel;
        m_elaMsg->setObjectName(QStringLiteral("elaMsg"));
        m_elaMsg->setWordWrap(true);
        m_elaMsg->setAlignment(Qt::AlignCenter);
        // Text that looks like HTML is shown as typed instead of being taken for rich text.
        m_elaMsg->setTextFormat(Qt::PlainText);
        QFont msgFont(QStringLiteral("Times New Roman"));
        msgFont.setPointSizeF(15.75);
        msgFont.setBold(true);
        m_elaMsg->setFont(msgFont);
        // The scroll area takes ownership of the label, which is why the label was made without a
        // parent.
        m_msgScroll->setWidget(m_elaMsg);

        m_elaList = panel(m_upper, "elaList");
        m_fgList = new Sheet(m_elaList);
        m_fgList->setObjectName(QStringLiteral("fgList"));

        m_elaSure = panel(this, "elaSure");
        QFont buttonFont(QStringLiteral("新細明體"));
        buttonFont.setPointSizeF(14.25);
        buttonFont.setBold(true);
        m_cmdOK = new QPushButton(QStringLiteral("確定"), m_elaSure);
        m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
        m_cmdCancel = new QPushButton(QStringLiteral("取消"), m_elaSure);
        m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
        for (QPushButton *b : {m_cmdOK, m_cmdCancel}) {
            b->setFont(buttonFont);
            // With autoDefault off, Enter presses the default 確定 even while 取消 has the focus;
            // Space presses the focused button.
            b->setAutoDefault(false);
        }
        m_cmdOK->setDefault(true);
        connect(m_cmdOK, &QPushButton::clicked, this, [this] {
            m_answer = true;
            accept();
        });
        connect(m_cmdCancel, &QPushButton::clicked, this, [this] {
            m_answer = false;
            reject();
        });

        // A call without a recordset shows no list.
        m_fgList->setFixedRows(0);
        m_fgList->setRows(0);
        m_fgList->setCols(0);
        m_elaList->hide();
        layoutPanels();
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("frmSure_Form_Load"), e);
    }
}

QString frmSure::messageText() const
{
    return m_message;
}

// Divides the height in m_outerTwips among message, list and buttons. At 5910 the client height is
// 5400 and the part above the buttons 4605; with both panels shown, the list is 1590 high from
// 2940 and the message panel 2820. Panel visibility must be settled before the call.
void frmSure::layoutPanels()
{
    const int clientTwips = m_outerTwips - kFrameTwips;
    setFixedSize(TwipsToPixelsX(kClientWidth), TwipsToPixelsY(clientTwips));
    const int upperTwips = clientTwips - kButtonPanelHeight;
    m_upper->setGeometry(TwipsRect(0, 0, kClientWidth, upperTwips));
    m_elaSure->setGeometry(TwipsRect(0, upperTwips, kClientWidth, kButtonPanelHeight));

    // isHidden reports the panel's own state; isVisible would be false for both panels while the
    // dialog is not on screen.
    const bool listShown = !m_elaList->isHidden();
    const bool msgShown = !m_ela1->isHidden();
    // Without a message the list takes the whole upper part: 4605 - 165 = 4440, starting at 90.
    const int listHeight = msgShown ? 1590 : upperTwips - 165;
    const int listTop = upperTwips - 75 - listHeight;
    m_elaList->setGeometry(TwipsRect(90, listTop, 6015, listHeight));
    m_fgList->setGeometry(TwipsRect(120, 90, 5790, listHeight - 180));
    const int ela1Height = listShown ? listTop - 120 : upperTwips - 180;
    m_ela1->setGeometry(TwipsRect(90, 90, 6015, ela1Height));
    // The margin above and below is a tenth of the panel height but at most 135: a panel of 2820
    // leaves 2550 for the text.
    m_msgScroll->setGeometry(TwipsRect(60, qMin(135, ela1Height / 10), 5850, ela1Height - 2 * qMin(135, ela1Height / 10)));
}

// Reads on to the end, so the caller's recordset is left at eof. Three fields and two records give
// 3 rows by 3 columns; a set already at eof gives no rows.
void frmSure::PickRST(Recordset &pRST)
{
    try {
        m_fgList->setRedraw(false);
        m_fgList->setCols(1);
        m_fgList->setFixedRows(0);
        m_fgList->setFixedCols(0);
        m_fgList->setRows(0);
        if (!pRST.eof()) {
            const QStringList fields = pRST.fields();
            m_fgList->setRows(int(fields.size()));
            for (int f = 0; f < fields.size(); ++f)
                m_fgList->setTextMatrix(f, 0, fields[f]);
            m_fgList->setFixedCols(1);
            while (!pRST.eof()) {
                const int col = m_fgList->cols();
                m_fgList->setCols(col + 1);
                m_fgList->setColAlignment(col, Sheet::Align::Left);
                for (int f = 0; f < fields.size(); ++f) {
                    const QVariant v = pRST.value(f);
                    m_fgList->setTextMatrix(f, col, v.isNull() ? QString() : v.toString());
                }
                pRST.moveNext();
            }
            m_fgList->autoSize(0, m_fgList->cols() - 1);
        }
        m_fgList->setRedraw(true);
    } catch (const std::exception &e) {
        // Without this, a failure halfway would leave the grid with redraw off.
        m_fgList->setRedraw(true);
        ErrReport(QStringLiteral("frmSure_PickRST"), e);
    }
}

bool frmSure::SHOWMSG(const QString &pvMsg, const QString &pvTitle, const QString &pvReturn, Recordset *pRST,
                      const QString &pvButtonOKTitle, const QString &pvButtonCancelTitle, bool pbShortSize)
{
    try {
        QCoreApplication::processEvents();
        QString shown = pvMsg;
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        m_message = shown;
        if (pRST) {
            PickRST(*pRST);
        } else {
            // The reused window must not show the list of an earlier call.
            m_fgList->setFixedCols(0);
            m_fgList->setRows(0);
            m_fgList->setCols(0);
        }
        // The first column holds only field names, so a second column means at least one record
        // was read.
        const bool listShown = m_fgList->rows() >= 1 && m_fgList->cols() > 1;
        m_elaList->setVisible(listShown);
        // A message of nothing but blanks counts as none and leaves its space to the list.
        m_ela1->setVisible(!pvMsg.trimmed().isEmpty());
        m_cmdOK->setText(pvButtonOKTitle);
        m_cmdCancel->setText(pvButtonCancelTitle);
        setWindowTitle(pvTitle);

        const int panelWidth = kClientWidth;
        if (pvReturn.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0) {
            m_cmdCancel->hide();
            m_cmdOK->setGeometry(TwipsRect((panelWidth - kButtonWidth) / 2, 45, kButtonWidth, 720));
        } else {
            m_cmdCancel->show();
            // Equal gaps left, between and right: (6195 - 3750) / 3 = 815, so OK starts at 815 and
            // Cancel at 3505.
            const int gap = (panelWidth - kButtonWidth - kButtonWidth) / 3;
            m_cmdOK->setGeometry(TwipsRect(gap, 45, kButtonWidth, 720));
            m_cmdCancel->setGeometry(TwipsRect(2 * gap + kButtonWidth, 45, kButtonWidth, 720));
        }
        // The short height needs a grid without rows, which a recordset already at eof also gives.
        m_outerTwips = (m_fgList->rows() == 0 && pbShortSize) ? 4200 : 5910;
        layoutPanels();
        // Room for a scroll bar, in case the lines need one.
        const int room = m_msgScroll->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_msgScroll)
                         - 2 * m_elaMsg->margin() - 2 * m_elaMsg->frameWidth();
        // Measured with the label's own font, so the widths match what is drawn; m_message keeps
        // the unbroken text.
        m_elaMsg->setText(BreakAtPauses(shown, QFontMetrics(m_elaMsg->font()), room));
        PlaceAtCentre(this);
        m_cmdOK->setFocus();
        // Reset before exec because closing by the frame or Esc runs neither button handler, and
        // an earlier OK would otherwise be returned again.
        m_answer = false;
        exec();
        return m_answer;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("frmSure_ShowMsg"), e);
        return false;
    }
}
