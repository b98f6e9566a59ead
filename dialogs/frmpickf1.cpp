/*
 * Fills a one-column list from a recordset and lets the user take one row with a tap. PickItem
 * reads the records, opens the window modally and afterwards reads the current row of the list;
 * tapped() sets that row and m_picked before it closes the window. Cancel, Esc and closing the
 * frame leave m_picked false, and that flag, not the dialog's result, tells a choice from a
 * cancel. The window is reused, so PickItem clears the rows and the flag at the start.
 */
#include "dialogs/frmpickf1.h"

#include "controls/placement.h"
#include "controls/sheet.h"
#include "controls/twips.h"
#include "platform/recordset.h"
#include "station/errlog.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>

namespace {
// The grey Cancel button, with its class's palette, one for every picker: a palette of its own
// (a style sheet makes one) would be new to the style, which caches what it draws under the
// palette's key, at each picker.
class PickF1CancelButton final : public QPushButton
{
    Q_OBJECT
public:
    explicit PickF1CancelButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
    {
        // The class name comes from this class's own meta object, which Q_OBJECT provides. Without
        // the macro it would be QPushButton, and the grey would be set for the push buttons of the
        // whole application.
        if (QApplication::palette(metaObject()->className()).color(QPalette::Button) != WinColor(0xC0C0C0)) {
            QPalette pal = QApplication::palette();
            pal.setColor(QPalette::Button, WinColor(0xC0C0C0));
            pal.setResolveMask(0);
            QApplication::setPalette(pal, metaObject()->className());
        }
    }
};
} // namespace

frmPickF1::frmPickF1(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    try {
        setObjectName(QStringLiteral("frmPickF1"));
        setWindowTitle(QStringLiteral("選取項目輔助視窗"));
        setFixedSize(TwipsToPixelsX(4140), TwipsToPixelsY(7185));
        DrawOwnFrame(this);

        m_fgCode = new Sheet(this);
        m_fgCode->setObjectName(QStringLiteral("fgCode"));
        m_fgCode->setGeometry(TwipsRect(30, 0, 4110, 6435));
        QFont listFont(QStringLiteral("新細明體"));
        listFont.setPointSizeF(19.5);
        m_fgCode->setFont(listFont);
        // With no heading row, row 0 is the first record, and the row number of a tap needs no
        // correction.
        m_fgCode->setFixedRows(0);
        m_fgCode->setRows(0);
        m_fgCode->setCols(1);
        m_fgCode->horizontalHeader()->setStretchLastSection(true);
        // Rows are tapped.
        m_fgCode->verticalHeader()->setDefaultSectionSize(
            qMax(kFingerPixels, QFontMetrics(listFont).height() + TwipsToPixelsY(150)));
        m_fgCode->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_fgCode->installEventFilter(this);
        connect(m_fgCode, &Sheet::click, this, &frmPickF1::tapped);

        m_cmdCancel = new PickF1CancelButton(QStringLiteral("離開"), this);
        m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
        m_cmdCancel->setGeometry(TwipsRect(3090, 6450, 1020, 720));
        QFont cancelFont(QStringLiteral("細明體"));
        cancelFont.setPointSize(12);
        m_cmdCancel->setFont(cancelFont);
        m_cmdCancel->setAutoDefault(false);
        connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("載入代碼輸入輔助視窗"), e);
    }
}

bool frmPickF1::eventFilter(QObject *watched, QEvent *e)
{
    // Esc belongs to the window, not to the list.
    if (watched == m_fgCode && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void frmPickF1::tapped(int row, int col)
{
    Q_UNUSED(col);
    try {
        // A tap below the last row is on no row.
        if (m_fgCode->row() < 0 || row < 0 || row >= m_fgCode->rows())
            return;
        // PickItem reads the choice from the current row after exec() returns, so the row must be
        // set before accept().
        m_fgCode->setRow(row);
        m_picked = true;
        accept();
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fgCode_Click"), e);
    }
}

bool frmPickF1::PickItem(Recordset &pRST, QString &pvItem)
{
    try {
        m_picked = false;
        m_fgCode->setRows(0);
        // Painting is held back while rows are added one by one. Every way out has to switch it on
        // again, which is why the catch block does so too.
        m_fgCode->setRedraw(false);
        while (!pRST.eof()) {
            const QVariant v = pRST.value(0);
            const int r = m_fgCode->rows();
            m_fgCode->setRows(r + 1);
            // A null becomes an empty row that can still be tapped, so each record read has
            // exactly one row.
            m_fgCode->setTextMatrix(r, 0, v.isNull() ? QString() : v.toString());
            pRST.moveNext();
        }
        m_fgCode->setRedraw(true);
        if (m_fgCode->rows() == 0)
            return false;
        // Placed only the first time it opens; later calls leave the window where the user has
        // moved it.
        if (!m_placed) {
            PlaceAtBottomRight(this);
            m_placed = true;
        }
        m_fgCode->setFocus();
        exec();
        if (!m_picked)
            return false;
        pvItem = m_fgCode->textMatrix(m_fgCode->row(), 0);
        return true;
    } catch (const std::exception &e) {
        m_fgCode->setRedraw(true);
        ErrReport(QStringLiteral("DispCode"), e);
        return false;
    }
}

#include "frmpickf1.moc"
