/*
 * Runs the search behind Enter: reads the box, asks SheetFind for a row and makes that row
 * current. setTarget must come first, as findNext does nothing without a sheet. The two share
 * m_lastText, which tells a repeated search from a new one; setTarget clears it, and so do the
 * model's signals that rows came or went.
 */
#include "controls/findbox.h"

#include "controls/dispelamsg.h"
#include "controls/elastic.h"
#include "controls/sheet.h"
#include "controls/sheetfind.h"
#include "platform/uihost.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr int kTouchPixels = 48;
}

FindBox::FindBox(const QString &name, QWidget *parent)
    : QWidget(parent), m_caption(new QLabel(QStringLiteral("尋找:"), this)), m_text(new QLineEdit(this))
{
    setObjectName(name + QStringLiteral("Box"));
    m_caption->setObjectName(name + QStringLiteral("Caption"));
    m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_text->setObjectName(name);
    m_text->setPlaceholderText(QStringLiteral("物料編號或名稱"));
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(kTouchPixels);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_caption);
    row->addWidget(m_text, 1);
    connect(m_text, &QLineEdit::returnPressed, this, &FindBox::findNext);
}

void FindBox::setTarget(Sheet *sheet, int numberCol, int nameCol, int quantityCol, ElasticPanel *message)
{
    // Deleting the old finder also ends the connections below that had it as context, so a former
    // sheet no longer clears m_lastText.
    delete m_find;
    m_sheet = sheet;
    m_find = new SheetFind(sheet, numberCol, nameCol, this);
    m_quantityCol = quantityCol;
    m_message = message;
    m_lastText.clear();
    // After a load the next find starts from the top again, whatever the text.
    const QAbstractItemModel *model = sheet->model();
    const auto forget = [this] { m_lastText.clear(); };
    connect(model, &QAbstractItemModel::modelReset, m_find, forget);
    connect(model, &QAbstractItemModel::rowsInserted, m_find, forget);
    connect(model, &QAbstractItemModel::rowsRemoved, m_find, forget);
}

void FindBox::findNext()
{
    try {
        if (!m_sheet)
            return;
        const QString text = m_text->text().trimmed();
        if (text.isEmpty())
            return;
        // An open cell entry ends first; refused, it keeps the sheet where it is.
        if (!m_sheet->finishEdit())
            return;
        // With one fixed row and the current row at 5, the same text searches from row 6 and a new
        // text from row 1. The start is the sheet's current row, so a repeat goes on from wherever
        // the user has moved.
        const bool again = text == m_lastText && m_sheet->row() >= m_sheet->fixedRows();
        m_lastText = text;
        const int from = again ? m_sheet->row() + 1 : m_sheet->fixedRows();
        const SheetFind::Match match = m_find->find(text, from);
        m_text->selectAll();
        if (match.row < 0) {
            if (m_message)
                DispElaMsg(*m_message, QStringLiteral("找不到: ") + text, 1);
            else
                ui().beep();
            return;
        }
        if (m_message)
            m_message->setCaption(QString());
        // Moves before the signal, so that a slot of found sees the new current cell.
        m_sheet->setCurrentCell(match.row, m_quantityCol);
        emit found(match.row, match.exactNumber);
    } catch (const std::exception &e) {
        ui().reportCaught(QStringLiteral("FindBox_findNext"), e);
    }
}
