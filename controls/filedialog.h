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

// The process's one file dialog, made on first use and deleted with the application: Qt's own
// (a platform dialog cannot be placed or given focus without a window manager), in Traditional
// Chinese and the Ming face throughout (sizes, types and dates included, whatever the system
// locale), sized to its owner's window (else the screen) with its columns whole, finger-sized rows and buttons. One
// dialog for every use keeps Qt's pixmap cache from filling with each new dialog's icons.
//
// Each use sets the title, filter, folder, mode and offered name anew; nothing of the last use
// (its choice, typed name, folders visited) is left. While it runs it belongs to owner (placed
// over it, answering even while owner is disabled); afterwards to no window, so owner may go,
// and in the root folder, so that Qt's file model does not follow the files of the last one.
// Returns the chosen path, "" when cancelled.
QString RunFileDialog(QWidget *owner, const FileDialogRequest &request);

// The dialog as RunFileDialog shows it for request, without showing it.
QFileDialog &PrepareFileDialog(QWidget *owner, const FileDialogRequest &request);
