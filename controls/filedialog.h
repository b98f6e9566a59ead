#pragma once
#include <QFileDialog>
#include <QString>

class QWidget;

// One use of the program's file dialog.
struct FileDialogRequest
{
    QString title;
    QString filter;           // e.g. "配送檔 (*.txt)"
    QString start;            // a folder, or a file whose folder it opens in and whose name it offers
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;   // open an existing file, or save under any name
    QString defaultSuffix;    // added to a name typed without one
};

// The program's file dialog: Qt's own (a platform dialog cannot be placed or given focus
// without a window manager), in Traditional Chinese and the Ming face throughout (sizes, types
// and dates included, whatever the system locale), sized to its owner's window (else the
// screen) with its columns whole, finger-sized rows and buttons.
//
// Each use is a dialog of its own, deleted when it closes with the records Qt's model kept of
// the folder's files; nothing of the last use (its choice, typed name, folders visited) is
// left. Every use draws the same icons, made once for the process, so that Qt's pixmap cache
// does not fill with each dialog's. While it runs it belongs to owner (placed over it,
// answering even while owner is disabled). Returns the chosen path, "" when cancelled.
QString RunFileDialog(QWidget *owner, const FileDialogRequest &request);

// The dialog as RunFileDialog shows it for request, without showing it; the next
// RunFileDialog runs and deletes it.
QFileDialog &PrepareFileDialog(QWidget *owner, const FileDialogRequest &request);
