#pragma once
#include <QString>
#include <QWidget>

class ElasticPanel;
class QLabel;
class QLineEdit;
class Sheet;
class SheetFind;

// "尋找:" and a box for a material's number or part of its name, above a sheet; at least
// 48 pixels tall for a finger. Typing or scanning (the scanner types and presses Enter) and
// Enter finds: a new text from the top, the same text again from the row after the current
// one, wrapping to the top. A match becomes the current cell in its row's quantity column,
// scrolled whole into view; the keyboard stays in the box with its text selected, so the next
// scan replaces it. No match beeps and says "找不到: <text>" on the status line; the current
// cell stays.
class FindBox : public QWidget
{
    Q_OBJECT
public:
    // name: the object name of the text box (the caption's is name + "Caption").
    explicit FindBox(const QString &name, QWidget *parent = nullptr);

    // The sheet searched, its columns (numberCol -1: names only) and the status line.
    void setTarget(Sheet *sheet, int numberCol, int nameCol, int quantityCol, ElasticPanel *message);

    // What Enter in the box does.
    void findNext();

signals:
    // A find moved to row; exactNumber when the row's number is the box's text (a scan).
    void found(int row, bool exactNumber);

private:
    QLabel *m_caption;
    QLineEdit *m_text;
    Sheet *m_sheet = nullptr;
    SheetFind *m_find = nullptr;
    ElasticPanel *m_message = nullptr;
    int m_quantityCol = 0;
    QString m_lastText;   // the text of the last find, as typed
};
