#include "controls/filedialog.h"

#include "controls/fonts.h"
#include "controls/twips.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QMutex>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QXmlStreamReader>
#include <malloc.h>

namespace {
enum Column { Name, Size, Type, Modified };

QPointer<QFileDialog> theDialog;
QHash<QString, QIcon> buttonIcons;   // a tool button's name: its icon

// The shared MIME database's own Traditional Chinese comment for a type: Qt picks the comment's
// language from the default locale, which the program leaves alone (report dates follow it).
QString zhTwComment(const QString &mimeName)
{
    QFile file(QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                      QStringLiteral("mime/") + mimeName + QStringLiteral(".xml")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("comment")
            && xml.attributes().value(QLatin1String("xml:lang")) == QLatin1String("zh_TW"))
            return xml.readElementText();
    }
    return QString();
}

QString typeText(const QFileInfo &info, bool dir)
{
    if (dir)
        return QStringLiteral("資料夾");
    const QString suffix = info.suffix().toLower();
    // Looked up once a suffix: painting asks for every row again, and the model's listing
    // thread for every file.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    static QHash<QString, QString> bySuffix;
    if (const auto it = bySuffix.constFind(suffix); it != bySuffix.constEnd())
        return *it;
    QString text;
    if (!suffix.isEmpty()) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        if (!type.isDefault())
            text = zhTwComment(type.name());
        if (text.isEmpty())
            text = suffix.toUpper() + QStringLiteral(" 檔案");
    } else {
        text = QStringLiteral("檔案");
    }
    bySuffix.insert(suffix, text);
    return text;
}

QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" 位元組");
    // As Windows writes them: 1,024 bytes a KB.
    double size = double(bytes);
    const char *unit = "";
    for (const char *larger : {"KB", "MB", "GB", "TB"}) {
        if (size < 1024 && *unit)
            break;
        size /= 1024;
        unit = larger;
    }
    return QString::number(size, 'f', 1) + u' ' + QLatin1String(unit);
}

// Qt's model words its sizes and dates by the system locale (English under C); the columns are
// drawn here in Chinese instead, and the rows are finger-high.
class FileColumns final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), TwipsToPixelsY(480)));
        // Room between a column's text and the next one's.
        size.rwidth() += TwipsToPixelsX(150);
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto *model = qobject_cast<const QFileSystemModel *>(index.model());
        if (!model)
            return;
        const bool dir = model->isDir(index);
        switch (index.column()) {
        case Size: option->text = dir ? QString() : sizeText(model->size(index)); break;
        case Type: option->text = typeText(model->fileInfo(index), dir); break;
        case Modified: option->text = model->lastModified(index).toString(QStringLiteral("yyyy/MM/dd HH:mm")); break;
        default: break;
        }
    }
};

// Qt's model asks its provider for every file of a folder as it lists it, shown or not (the data
// folder gains five a day): by suffix, each is looked up once for the process. The type is
// the text the list draws, so that ordering by type follows it.
class FileIcons final : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isDir() || info.isSymLink() || info.suffix().isEmpty())
            return QFileIconProvider::icon(info);
        const QString suffix = info.suffix().toLower();
        const QMutexLocker lock(&m_mutex);
        auto it = m_bySuffix.find(suffix);
        if (it == m_bySuffix.end())
            it = m_bySuffix.insert(suffix, QFileIconProvider::icon(info));
        return *it;
    }
    using QFileIconProvider::icon;
    QString type(const QFileInfo &info) const override { return typeText(info, info.isDir()); }

private:
    mutable QMutex m_mutex;
    mutable QHash<QString, QIcon> m_bySuffix;
};

// The icons every dialog draws, made once for the process: each dialog's own would be new keys
// in Qt's pixmap cache at every use. The list's come from one provider, the tool buttons'
// from the first dialog.
QFileIconProvider *sharedIcons()
{
    static QFileIconProvider *provider = nullptr;
    if (!provider) {
        provider = new FileIcons;
        // A dialog prepared and not run goes first: its model draws with the provider.
        qAddPostRoutine([] {
            delete theDialog.data();
            buttonIcons.clear();
            delete provider;
            provider = nullptr;
        });
    }
    return provider;
}

void shareButtonIcons(QFileDialog &dialog)
{
    for (auto *b : dialog.findChildren<QToolButton *>()) {
        if (b->objectName().isEmpty())
            continue;
        const auto it = buttonIcons.constFind(b->objectName());
        if (it == buttonIcons.constEnd())
            buttonIcons.insert(b->objectName(), b->icon());
        else
            b->setIcon(*it);
    }
}

// Made in the folder it is to show, which its model then lists once.
QFileDialog *makeDialog(QWidget *owner, const QString &folder)
{
    auto *dialog = new QFileDialog(owner, QString(), folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setIconProvider(sharedIcons());
    shareButtonIcons(*dialog);
    dialog->setLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
    QFont ming = ScreenFont(QStringLiteral("新細明體"));
    ming.setPointSizeF(12);
    dialog->setFont(ming);
    for (auto *view : dialog->findChildren<QAbstractItemView *>())
        if (view->objectName() == QLatin1String("treeView") || view->objectName() == QLatin1String("listView"))
            view->setItemDelegate(new FileColumns(view));
    // Going back and forth would walk into the folders of earlier uses.
    for (const char *name : {"backButton", "forwardButton"})
        if (auto *b = dialog->findChild<QToolButton *>(QLatin1String(name)))
            b->hide();
    const QSize finger(TwipsToPixelsX(600), TwipsToPixelsY(600));
    for (auto *b : dialog->findChildren<QToolButton *>())
        b->setMinimumSize(finger);
    for (auto *w : dialog->findChildren<QWidget *>())
        if (qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w))
            w->setMinimumHeight(finger.height());
    return dialog;
}

// What Qt restores from its settings file (a user's hidden columns, widths, list view) and
// what the last use left is set again.
void layOut(QFileDialog &dialog, QWidget *owner)
{
    dialog.setViewMode(QFileDialog::Detail);
    // The mode makes its buttons anew.
    if (auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
        for (QAbstractButton *b : box->buttons())
            b->setMinimumSize(TwipsToPixelsX(1500), TwipsToPixelsY(720));
    if (auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = tree->header();
        header->setStretchLastSection(false);
        header->setMinimumSectionSize(TwipsToPixelsX(600));
        for (int column = Name; column <= Modified; ++column) {
            header->showSection(column);
            header->setSectionResizeMode(column, column == Name ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
        }
    }
    // Over the owner's window (the program's are full-screen), else the screen.
    const QScreen *screen = QGuiApplication::primaryScreen();
    QSize room = screen ? screen->availableSize() : QSize(1024, 768);
    if (owner)
        room = owner->window()->size().expandedTo(QSize(800, 600));
    const QSize size(room.width() * 9 / 10, room.height() * 4 / 5);
    dialog.resize(size);
    if (auto *splitter = dialog.findChild<QSplitter *>(QStringLiteral("splitter")))
        splitter->setSizes({size.width() / 6, size.width() - size.width() / 6});
}
} // namespace

QFileDialog &PrepareFileDialog(QWidget *owner, const FileDialogRequest &request)
{
    const QFileInfo start(request.start.isEmpty() ? QDir::currentPath() : request.start);
    const bool offersFile = !start.isDir();
    const QString folder = offersFile ? start.absolutePath() : start.absoluteFilePath();
    if (!theDialog)
        theDialog = makeDialog(owner, folder);
    QFileDialog &dialog = *theDialog;
    if (dialog.parentWidget() != owner)
        dialog.setParent(owner, dialog.windowFlags());
    // A child window of a disabled owner would be greyed with it.
    dialog.setEnabled(true);
    dialog.setWindowTitle(request.title);
    dialog.setAcceptMode(request.mode);
    dialog.setFileMode(request.mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setNameFilter(request.filter);
    if (!dialog.nameFilters().isEmpty())
        dialog.selectNameFilter(dialog.nameFilters().constFirst());

    dialog.setDirectory(folder);
    dialog.setHistory({});
    for (const char *name : {"treeView", "listView"})
        if (auto *view = dialog.findChild<QAbstractItemView *>(QLatin1String(name)); view && view->selectionModel())
            view->selectionModel()->clear();
    if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->clear();
    if (offersFile && (request.mode == QFileDialog::AcceptSave || start.isFile()))
        dialog.selectFile(start.fileName());
    layOut(dialog, owner);
    return dialog;
}

QString RunFileDialog(QWidget *owner, const FileDialogRequest &request)
{
    QPointer<QFileDialog> dialog = &PrepareFileDialog(owner, request);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return QString();
    const QString path = chosen ? dialog->selectedFiles().value(0) : QString();
    // Qt's model keeps a record of every file of every folder it has listed, for as long as it
    // lives, and watches the last one: the data folder gains five files a day. The next use
    // makes a dialog of its own.
    delete dialog.data();
    // A quiet moment (a report saved, a file picked), with the dialog's memory just freed: the
    // free heap back to the system. Kept, it is a step of megabytes in the resident size that
    // stays for weeks.
    malloc_trim(0);
    return path;
}
