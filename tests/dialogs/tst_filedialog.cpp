#include "controls/filedialog.h"
#include "controls/fonts.h"
#include "dialogs/qtuihost.h"
#include "support/drawntext.h"
#include "support/modaldriver.h"

#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// What one use of the dialog showed.
struct Shown
{
    QPointer<QFileDialog> dialog;
    QPointer<QFileSystemModel> model;
    QList<qint64> iconKeys;        // the tool buttons' icons and the list's folder icon
    bool loaded = false;
    QString title;
    QString folder;
    QStringList filters;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString typedName;
    int selectedRows = -1;
    QStringList history;
    bool backShown = true;
    QStringList drawn;             // every text the dialog draws
    QStringList tooNarrow;         // texts wider than their column, or cut
    QHash<QString, QStringList> rows;   // a row's name: its size, type and date as drawn
    QHash<QString, QString> types;      // a row's name: the type the model orders it by
};

// Once the folder's rows are in, notes what the dialog shows, then leaves it as a user would
// who picked something and cancelled, so that a later use can show whether it was kept.
void look(QWidget *window, int rowsExpected, Shown &shown)
{
    auto *dialog = qobject_cast<QFileDialog *>(window);
    if (!dialog) {
        window->close();
        return;
    }
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    QAbstractItemModel *model = tree->model();
    shown.loaded = QTest::qWaitFor([&] { return model->rowCount(tree->rootIndex()) == rowsExpected; }, 10000);
    // The columns fit themselves to the rows once the view has laid them out.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    shown.dialog = dialog;
    shown.model = dialog->findChild<QFileSystemModel *>();
    for (const char *name : {"toParentButton", "newFolderButton", "listModeButton", "detailModeButton"})
        shown.iconKeys << dialog->findChild<QToolButton *>(QLatin1String(name))->icon().cacheKey();
    shown.iconKeys << shown.model->iconProvider()->icon(QAbstractFileIconProvider::Folder).cacheKey();
    shown.title = dialog->windowTitle();
    shown.folder = dialog->directory().absolutePath();
    shown.filters = dialog->nameFilters();
    shown.mode = dialog->acceptMode();
    shown.typedName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
    shown.selectedRows = tree->selectionModel()->selectedRows().size();
    shown.history = dialog->history();
    shown.backShown = dialog->findChild<QToolButton *>(QStringLiteral("backButton"))->isVisible();

    DrawnText page(96);
    dialog->render(&page);
    const QFontMetrics fm(tree->font());
    QHeaderView *header = tree->header();
    for (int column = 0; column < header->count(); ++column) {
        const QString heading = model->headerData(column, Qt::Horizontal).toString();
        if (fm.horizontalAdvance(heading) > header->sectionSize(column))
            shown.tooNarrow << heading;
    }
    // Every text drawn in the list, headings and cells, within its column and uncut.
    const int left = tree->viewport()->mapTo(dialog, QPoint(0, 0)).x();
    const QRect list(tree->header()->mapTo(dialog, QPoint(0, 0)),
                     tree->viewport()->mapTo(dialog, QPoint(tree->viewport()->width(), tree->viewport()->height())));
    struct Piece
    {
        QRect at;
        QString text;
    };
    QMultiMap<int, Piece> byLine;
    for (const DrawnText::Run &run : page.runs) {
        shown.drawn << run.text;
        const QRect at = QRectF(run.rect.topLeft() / 15, run.rect.size() / 15).toAlignedRect();
        if (run.text.contains(QChar(0x2026)))
            shown.tooNarrow << run.text;
        if (!list.contains(at.center()))
            continue;
        const int column = header->logicalIndexAt(at.left() - left);
        if (column < 0 || at.right() - left > header->sectionViewportPosition(column) + header->sectionSize(column))
            shown.tooNarrow << run.text;
        if (at.center().y() > tree->viewport()->mapTo(dialog, QPoint(0, 0)).y())
            byLine.insert(at.center().y(), {at, run.text});
    }
    // The texts drawn in each row, left to right; a text of two faces comes in touching runs.
    for (int y : byLine.uniqueKeys()) {
        QList<Piece> pieces = byLine.values(y);
        std::sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.at.left() < b.at.left(); });
        QStringList texts;
        int right = INT_MIN;
        for (const Piece &piece : pieces) {
            if (piece.at.left() <= right + 1)
                texts.last() += piece.text;
            else
                texts << piece.text;
            right = piece.at.right();
        }
        shown.rows.insert(texts.takeFirst(), texts);
    }

    for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row)
        shown.types.insert(model->index(row, 0, tree->rootIndex()).data().toString(),
                           model->index(row, 2, tree->rootIndex()).data().toString());

    // Picked a file and typed a name, then cancelled.
    if (auto first = model->index(0, 0, tree->rootIndex()); first.isValid())
        tree->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("上次的名字.txt"));
    QTest::keyClick(keyTarget(window), Qt::Key_Escape);
}

void makeFile(const QString &path, int bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}
} // namespace

class TestFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chineseAndWholeAtEachUse_data();
    void chineseAndWholeAtEachUse();
    void unusedItLeavesTheFolder();
    void afterUseTheFreeHeapGoesBack();

private:
    QTemporaryDir m_tmp;
};

void TestFileDialog::initTestCase()
{
    InstallFontSubstitutes();
    QVERIFY(QtUiHost::installTranslations());
    QVERIFY(m_tmp.isValid());
    QVERIFY(QDir(m_tmp.path()).mkpath(QStringLiteral("配送/舊檔")));
    QVERIFY(QDir(m_tmp.path()).mkpath(QStringLiteral("報表")));
    makeFile(m_tmp.filePath(QStringLiteral("配送/MatOrder_20261214.txt")), 300);
    makeFile(m_tmp.filePath(QStringLiteral("配送/總部配送檔.txt")), 5000);
    makeFile(m_tmp.filePath(QStringLiteral("報表/出入庫記錄表_20261213.pdf")), 250000);
}

void TestFileDialog::chineseAndWholeAtEachUse_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1280x1024") << QSize(1280, 1024);
}

// The delivery import opens a file and a report saves its PDF in the same dialog: in Chinese
// (sizes, types and dates too), every column whole, and each use shows only what it asked for.
void TestFileDialog::chineseAndWholeAtEachUse()
{
    QFETCH(QSize, screen);
    QtUiHost host;
    QWidget owner;
    owner.resize(screen);
    owner.show();
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));

    Shown open;
    {
        ModalDriver driver([&](QWidget *w) { look(w, 3, open); });
        QCOMPARE(host.openFileName(QStringLiteral("總部配送檔"), QStringLiteral("配送檔 (*.txt)"),
                                   m_tmp.filePath(QStringLiteral("配送"))),
                 QString());
    }
    const QString pdf = m_tmp.filePath(QStringLiteral("報表/訂貨明細表_20261214.pdf"));
    Shown save;
    {
        ModalDriver driver([&](QWidget *w) { look(w, 1, save); });
        QCOMPARE(RunFileDialog(&owner, {QStringLiteral("存PDF檔"), QStringLiteral("PDF 檔 (*.pdf)"), pdf,
                                        QFileDialog::AcceptSave, QStringLiteral("pdf")}),
                 QString());
    }
    QVERIFY(open.loaded);
    QVERIFY(save.loaded);
    // Each use a dialog of its own, drawing the same icons: new ones would be new keys in Qt's
    // pixmap cache at every use.
    QVERIFY(!open.dialog);
    QCOMPARE(save.iconKeys, open.iconKeys);

    for (const Shown *shown : {&open, &save}) {
        const QString all = shown->drawn.join(u'|');
        QVERIFY2(shown->tooNarrow.isEmpty(), qPrintable(shown->tooNarrow.join(u'|')));
        QVERIFY2(!all.contains(QLatin1String("byte"), Qt::CaseInsensitive), qPrintable(all));
        for (const char *month : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
            QVERIFY2(!all.contains(QLatin1String(month)), qPrintable(all));
        // Qt's own words, had its translation or the locale not reached them.
        for (const char *english : {"Name", "Size", "Type", "Kind", "Date Modified", "Look in", "File name",
                                    "Files of type", "Open", "Save", "Cancel", "Folder", "document", "Computer"}) {
            const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QLatin1String(english)));
            QVERIFY2(!all.contains(word), qPrintable(QLatin1String(english) + QStringLiteral(" in ") + all));
        }
        QVERIFY2(!shown->backShown, "the way back leads into earlier uses");
    }
    const bool mimeTexts = !QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime/text/plain.xml")).isEmpty();
    const QRegularExpression date(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d$"));
    const QStringList txt = open.rows.value(QStringLiteral("MatOrder_20261214.txt"));
    QCOMPARE(txt.mid(0, 2), (QStringList{QStringLiteral("300 位元組"), mimeTexts ? QStringLiteral("純文字文件") : QStringLiteral("TXT 檔案")}));
    QVERIFY2(date.match(txt.value(2)).hasMatch(), qPrintable(txt.join(u'|')));
    QCOMPARE(open.rows.value(QStringLiteral("總部配送檔.txt")).value(0), QStringLiteral("4.9 KB"));
    QCOMPARE(open.rows.value(QStringLiteral("舊檔")).value(0), QStringLiteral("資料夾"));
    // Ordered by type, the rows follow the type drawn.
    for (const Shown *shown : {&open, &save}) {
        QCOMPARE(shown->types.size(), shown->rows.size());
        for (auto it = shown->rows.constBegin(); it != shown->rows.constEnd(); ++it)
            QCOMPARE(shown->types.value(it.key()), it.value().value(it.value().size() - 2));
    }

    QCOMPARE(open.title, QStringLiteral("總部配送檔"));
    QCOMPARE(open.folder, m_tmp.filePath(QStringLiteral("配送")));
    QCOMPARE(open.filters, QStringList{QStringLiteral("配送檔 (*.txt)")});
    QCOMPARE(open.mode, QFileDialog::AcceptOpen);
    QCOMPARE(open.typedName, QString());

    // The second use: its own title, filter, folder and offered name; nothing picked or typed
    // in the first, and none of its folders among those to go back to.
    QCOMPARE(save.title, QStringLiteral("存PDF檔"));
    QCOMPARE(save.folder, m_tmp.filePath(QStringLiteral("報表")));
    QCOMPARE(save.filters, QStringList{QStringLiteral("PDF 檔 (*.pdf)")});
    QCOMPARE(save.mode, QFileDialog::AcceptSave);
    QCOMPARE(save.typedName, QStringLiteral("訂貨明細表_20261214.pdf"));
    QCOMPARE(save.selectedRows, 0);
    QCOMPARE(save.history, QStringList{QDir::toNativeSeparators(m_tmp.filePath(QStringLiteral("報表")))});
    QCOMPARE(save.rows.value(QStringLiteral("出入庫記錄表_20261213.pdf")).value(0), QStringLiteral("244.1 KB"));
}

// After a use nothing holds the folder: Qt's model keeps a record of every file of every folder
// it has listed for as long as it lives, and watches the last one (the data folder gains five
// files a day). The next use lists it afresh.
void TestFileDialog::unusedItLeavesTheFolder()
{
    const QString folder = m_tmp.filePath(QStringLiteral("日報"));
    QVERIFY(QDir().mkpath(folder));
    makeFile(folder + QStringLiteral("/訂貨記錄表_20261201.pdf"), 100);
    const FileDialogRequest request{QStringLiteral("存PDF檔"), QStringLiteral("PDF 檔 (*.pdf)"), folder,
                                    QFileDialog::AcceptOpen, QString()};
    Shown first;
    {
        ModalDriver driver([&](QWidget *w) { look(w, 1, first); });
        QCOMPARE(RunFileDialog(nullptr, request), QString());
    }
    QVERIFY(first.loaded);
    QVERIFY(!first.model);
    for (int day = 2; day <= 4; ++day)
        makeFile(folder + QStringLiteral("/訂貨記錄表_2026120%1.pdf").arg(day), 100);

    Shown second;
    {
        ModalDriver driver([&](QWidget *w) { look(w, 4, second); });
        QCOMPARE(RunFileDialog(nullptr, request), QString());
    }
    QVERIFY(second.loaded);
    QCOMPARE(second.folder, folder);
    QVERIFY(!second.model);
}

namespace {
qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
} // namespace

// A use ends at a quiet moment: the heap's free memory, here 8 MB in holes between blocks still
// in use, goes back to the system then, not weeks later.
void TestFileDialog::afterUseTheFreeHeapGoesBack()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer's heap holds freed memory in quarantine");
#endif
    const FileDialogRequest request{QStringLiteral("存PDF檔"), QStringLiteral("PDF 檔 (*.pdf)"), m_tmp.path(),
                                    QFileDialog::AcceptOpen, QString()};
    const auto use = [&] {
        ModalDriver driver([](QWidget *w) { QTest::keyClick(keyTarget(w), Qt::Key_Escape); });
        QCOMPARE(RunFileDialog(nullptr, request), QString());
    };
    // The first use in the process loads what every later one finds (fonts, style, icons).
    use();
    constexpr int kBlocks = 256, kBlockBytes = 64 * 1024;
    std::vector<char *> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(static_cast<char *>(std::malloc(kBlockBytes)));
        std::memset(blocks.back(), 1, kBlockBytes);
    }
    for (int i = 0; i < kBlocks; i += 2)
        std::free(blocks[i]);
    const qint64 before = residentKb();
    use();
    const qint64 after = residentKb();
    for (int i = 1; i < kBlocks; i += 2)
        std::free(blocks[i]);
    QVERIFY2(after < before - 4 * 1024, qPrintable(QStringLiteral("%1 KB -> %2 KB").arg(before).arg(after)));
}

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
