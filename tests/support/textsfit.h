#pragma once
// What a person cannot read on a window: every text of its visible controls measured in the
// control's own font against the room the control gives it. One finding per line, "" when all
// fit. Header-only: the windows it measures are above the support library's floor.
//
//     const QStringList misfits = TextsThatDoNotFit(window, {"fgEdit:1"});
//
// Labels, buttons, check boxes, line edits, the status panels, tab captions, the headers and
// cells of tables and lists; a line edit holding a path may scroll to show the path's end. A cell of a column named in eliding ("view name:column") may show
// its start and "…" where its view elides; every other text is whole. Every text with Chinese in it is in the Ming face, and
// every control lies inside its window.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include "controls/elastic.h"

namespace textsfit {

inline bool hasChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// The widest line of text, its mnemonic marks dropped.
inline int widest(const QFontMetrics &fm, QString text, bool mnemonic = false)
{
    if (mnemonic)
        text.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    int w = 0;
    for (const QString &line : text.split(u'\n'))
        w = qMax(w, fm.horizontalAdvance(line));
    return w;
}

inline QString name(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u' '
           + (w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName());
}

// The face that draws each Chinese character, as the text layout picks it (the widget's
// family may be a Latin one, with the Chinese drawn by a fallback face).
inline void checkFace(QStringList &out, const QWidget *w, const QFont &font, const QString &text)
{
    if (!hasChinese(text))
        return;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    QSet<QString> faces;
    for (int i = 0; i < text.size(); ++i) {
        if (!hasChinese(QString(text[i])))
            continue;
        for (const QGlyphRun &run : layout.glyphRuns(i, 1))
            faces.insert(run.rawFont().familyName());
    }
    faces.removeIf([](const QString &face) { return face.compare(QLatin1String("AR PL UMing TW"), Qt::CaseInsensitive) == 0; });
    if (!faces.isEmpty())
        out << QStringLiteral("%1: \"%2\" drawn in %3, not the Ming face").arg(name(w), text, QStringList(faces.values()).join(u','));
}

inline void checkWidth(QStringList &out, const QWidget *w, const QString &text, int needed, int room)
{
    if (needed > room)
        out << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(name(w), text).arg(needed).arg(room);
}

inline void checkItemView(QStringList &out, QAbstractItemView *view, const QSet<QString> &eliding)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const auto *table = qobject_cast<QTableView *>(view);
    const auto *tree = qobject_cast<QTreeView *>(view);
    QHeaderView *header = table ? table->horizontalHeader() : tree ? tree->header() : nullptr;
    const int cols = model->columnCount(view->rootIndex());
    const auto hidden = [&](int c) {
        return (table && table->isColumnHidden(c)) || (tree && tree->isColumnHidden(c))
               || (header && header->sectionSize(c) == 0);
    };
    if (header && header->isVisible()) {
        const QFontMetrics fm(header->font());
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < cols; ++c) {
            if (hidden(c))
                continue;
            const QString text = model->headerData(c, Qt::Horizontal).toString();
            checkFace(out, header, header->font(), text);
            checkWidth(out, header, text, widest(fm, text) + 2 * margin, header->sectionSize(c));
        }
    }
    // A sheet shows all its columns: a column scrolled out of view is as hidden as a cut text.
    if (table && table->horizontalScrollBar()->maximum() > 0)
        out << QStringLiteral("%1: scrolls sideways by %2 px").arg(name(view)).arg(table->horizontalScrollBar()->maximum());
    const bool elides = view->textElideMode() != Qt::ElideNone;
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
        for (int c = 0; c < cols; ++c) {
            if (hidden(c))
                continue;
            const QModelIndex at = model->index(r, c, view->rootIndex());
            const QString text = at.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            QFont font = view->font();
            if (const QVariant f = at.data(Qt::FontRole); f.isValid())
                font = f.value<QFont>();
            checkFace(out, view, font, text);
            // Measured as the delegate draws it (its own text, icon and margins), and as the view
            // sizes a column: a table's pixel of grid line beside it.
            QStyleOptionViewItem opt;
            opt.initFrom(view);
            opt.widget = view;
            opt.font = font;
            const int needed = view->itemDelegateForIndex(at)->sizeHint(opt, at).width() + (table && table->showGrid() ? 1 : 0);
            const int room = table ? table->columnWidth(c) : tree ? tree->columnWidth(c) : view->viewport()->width();
            if (needed <= room)
                continue;
            // A column too narrow for a name shows its start and the ellipsis, never a cut glyph.
            if (elides && eliding.contains(view->objectName() + u':' + QString::number(c)))
                continue;
            checkWidth(out, view, QStringLiteral("%1 (column %2)").arg(text).arg(c), needed, room);
        }
}

// Every finding on window and its visible controls.
inline QStringList TextsThatDoNotFit(QWidget *window, const QSet<QString> &eliding = {})
{
    QStringList out;
    QList<QWidget *> all = window->findChildren<QWidget *>();
    all.prepend(window);
    for (QWidget *w : all) {
        if (!w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0)
            continue;
        // Inside a scrolling view the viewport shows what does not fit; the view itself is checked.
        bool scrolled = false;
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(p) && !qobject_cast<QAbstractItemView *>(w)) {
                scrolled = true;
                break;
            }
        if (w != window && !qobject_cast<QScrollBar *>(w)) {
            const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
            if (!scrolled && !window->rect().contains(r))
                out << QStringLiteral("%1: at %2,%3 %4x%5 outside the window %6x%7")
                           .arg(name(w))
                           .arg(r.x())
                           .arg(r.y())
                           .arg(r.width())
                           .arg(r.height())
                           .arg(window->width())
                           .arg(window->height());
        }
        const QFontMetrics fm(w->font());
        const QRect inner = w->contentsRect();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = label->text();
            if (text.isEmpty() || label->textFormat() == Qt::RichText)
                continue;
            checkFace(out, w, w->font(), text);
            const int indent = qMax(0, label->indent()) + label->margin();
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                if (!scrolled && needed > label->height())
                    out << QStringLiteral("%1: \"%2\" needs %3 px high, has %4").arg(name(w), text).arg(needed).arg(label->height());
            } else {
                checkWidth(out, w, text, widest(fm, text, label->buddy()) + 2 * indent, inner.width());
                const int lines = int(text.count(u'\n')) + 1;
                if (fm.height() * lines > inner.height() + 1)
                    out << QStringLiteral("%1: \"%2\" needs %3 px high, has %4")
                               .arg(name(w), text)
                               .arg(fm.height() * lines)
                               .arg(inner.height());
            }
        } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
            checkFace(out, w, w->font(), check->text());
            QStyleOptionButton opt;
            opt.initFrom(check);
            const int box = check->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, check)
                            + check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, check);
            checkWidth(out, w, check->text(), box + widest(fm, check->text(), true), w->width());
        } else if (auto *radio = qobject_cast<QRadioButton *>(w)) {
            checkFace(out, w, w->font(), radio->text());
            QStyleOptionButton opt;
            opt.initFrom(radio);
            const int box = radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, radio)
                            + radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &opt, radio);
            checkWidth(out, w, radio->text(), box + widest(fm, radio->text(), true), w->width());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            const QString text = button->text();
            if (text.isEmpty())
                continue;
            checkFace(out, w, w->font(), text);
            // Two pixels of frame each side, as a flat or raised button draws.
            checkWidth(out, w, text, widest(fm, text, true) + 4, w->width());
            const int lines = int(text.count(u'\n')) + 1;
            if (fm.height() * lines > w->height())
                out << QStringLiteral("%1: \"%2\" needs %3 px high, has %4").arg(name(w), text).arg(fm.height() * lines).arg(w->height());
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->displayText();
            if (text.isEmpty() || edit->echoMode() != QLineEdit::Normal)
                continue;
            checkFace(out, w, w->font(), text);
            const QMargins m = edit->textMargins();
            const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
            // Qt's line edit keeps two pixels of horizontal margin inside its frame. A path
            // longer than the box may scroll, as long as its end (the file's name) shows.
            const int needed = widest(fm, text) + 2 * frame + 4 + m.left() + m.right();
            if (needed > w->width() && text.contains(u'/') && edit->cursorPosition() == edit->text().size())
                continue;
            checkWidth(out, w, text, needed, w->width());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i) {
                checkFace(out, w, w->font(), combo->itemText(i));
                QStyleOptionComboBox opt;
                opt.initFrom(combo);
                const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
                checkWidth(out, w, combo->itemText(i), widest(fm, combo->itemText(i)), field.width());
            }
        } else if (auto *panel = qobject_cast<ElasticPanel *>(w)) {
            const QString text = panel->caption();
            if (text.isEmpty())
                continue;
            checkFace(out, w, w->font(), text);
            checkWidth(out, w, text, widest(fm, text), inner.width());
        } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < bar->count(); ++i) {
                checkFace(out, w, w->font(), bar->tabText(i));
                checkWidth(out, w, bar->tabText(i), widest(fm, bar->tabText(i), true), bar->tabRect(i).width());
            }
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && !qobject_cast<QHeaderView *>(w)) {
            checkItemView(out, view, eliding);
        }
    }
    return out;
}

}   // namespace textsfit

using textsfit::TextsThatDoNotFit;
