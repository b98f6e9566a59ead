#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// A box that reports files by name: a heading (the count, say) and below it a scrolling list,
// one name a line, in the Ming face with rows and a scroll bar a finger can work; one OK button
// closes it, as do Enter and Esc. A fresh window each time.
class frmFileList : public QDialog
{
    Q_OBJECT

public:
    explicit frmFileList(QWidget *parent = nullptr);

    // Shows the box and returns when it has closed.
    void SHOWLIST(const QString &title, const QString &heading, const QStringList &names);

    QString headingText() const;
    QStringList names() const;

    // Least height of a row and of the OK button, in pixels: a fingertip.
    static constexpr int kTouchPixels = 48;

private:
    void fill(const QString &title, const QString &heading, const QStringList &names);

    QLabel *m_lblHeading;
    QListWidget *m_lstFiles;
    QPushButton *m_cmdOK;
};
