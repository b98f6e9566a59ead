#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "controls/elastic.h"
#include "controls/sheet.h"
#include "mainwindow/fmzhq701.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"
#include "support/storedb.h"
#include "support/storerows.h"

// The find boxes over the main window's movement and order sheets, driven after a real load,
// the keypad answered by the scripted host.
class TestFindMaterial : public QObject
{
    Q_OBJECT
private:
    struct SheetCase
    {
        const char *sheet;
        const char *load;
        const char *find;
        int quantityCol;
    };
    static constexpr SheetCase kSheets[] = {
        {"fgEdit", "cmdEXEC", "txtFindEdit", 3},
        {"fgOrder", "cmdOrder", "txtFindOrder", 3},
    };

    StationFixture m_fixture;
    StoreDb m_store;

    // Materials M000..M059 named 料000..料059, more than either sheet shows at once.
    void seedSixtyMaterials()
    {
        m_store.open(QStringLiteral("sqlite"));
        materials(60, 3, QVariant());
    }

    static Sheet *loadSheet(fmZHQ701 &w, const SheetCase &c)
    {
        child<QLineEdit>(w, "txtOPDate")->setText(QStringLiteral("2024/03/05"));
        QTest::mouseClick(child<QPushButton>(w, c.load), Qt::LeftButton);
        return child<Sheet>(w, c.sheet);
    }

    // Types (or scans) text into the find box and presses Enter.
    static void enter(QLineEdit *find, const QString &text)
    {
        find->setFocus();
        find->selectAll();
        // As an input method puts them: key events carry ASCII only.
        find->insert(text);
        QTest::keyClick(find, Qt::Key_Return);
    }

    static bool wholeInView(Sheet *fg, int row, int col)
    {
        return fg->viewport()->rect().contains(fg->visualRect(fg->model()->index(row - 1, col)));
    }

private slots:
    void initTestCase()
    {
    }

    void init()
    {
        m_fixture.startCase();
        st().Ordering = true;
    }

    void cleanupTestCase() { resetProcessState(); }

    void sheets_data()
    {
        QTest::addColumn<int>("sheet");
        for (int s = 0; s < 2; ++s)
            QTest::addRow("%s", kSheets[s].sheet) << s;
    }
    // A number, then part of a name with Enter going on and wrapping, then no match; only a
    // scan on the movement sheet opens the keypad.
    void sheets()
    {
        QFETCH(int, sheet);
        const SheetCase &c = kSheets[sheet];
        ScriptedUi ui;
        ui.keypadAnswers = {std::nullopt};
        seedSixtyMaterials();
        fmZHQ701 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Sheet *fg = loadSheet(w, c);
        QCOMPARE(fg->rows(), 61);
        auto *find = child<QLineEdit>(w, c.find);
        QVERIFY(find->isVisible());
        QVERIFY(find->height() >= 48);
        QCOMPARE(find->placeholderText(), QStringLiteral("物料編號或名稱"));
        // Shown whole, inside the frame and the box's own margins.
        QVERIFY(find->fontMetrics().horizontalAdvance(find->placeholderText()) <= find->width() - 8);
        QCOMPARE(child<QLabel>(w, QStringLiteral("%1Caption").arg(QLatin1String(c.find)))->text(), QStringLiteral("尋找:"));
        // Clear of the sheet it finds on.
        QVERIFY(find->mapTo(&w, QPoint(0, find->height())).y() <= fg->mapTo(&w, QPoint(0, 0)).y());

        enter(find, QStringLiteral("M045"));
        QCOMPARE(fg->row(), 46);
        QCOMPARE(fg->col(), c.quantityCol);
        QVERIFY(wholeInView(fg, 46, c.quantityCol));
        QCOMPARE(ui.keypadHeads.size(), sheet == 0 ? 1 : 0);

        QList<int> rows;
        enter(find, QStringLiteral("料05"));
        rows << fg->row();
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(find, Qt::Key_Return);
            rows << fg->row();
        }
        QCOMPARE(rows, (QList<int>{51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 51}));
        QCOMPARE(ui.keypadHeads.size(), sheet == 0 ? 1 : 0);
        QCOMPARE(ui.beeps, 0);

        enter(find, QStringLiteral("XYZ"));
        QCOMPARE(ui.beeps, 1);
        QCOMPARE(child<ElasticPanel>(w, "elaMsg")->caption(), QStringLiteral("找不到: XYZ"));
        QCOMPARE(fg->row(), 51);
        QCOMPARE(fg->col(), c.quantityCol);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
    }

    // On the movement sheet a scanned code and the keypad's digits are the whole entry, and
    // the save keeps them.
    void scanAndKeypadEnterAQuantity()
    {
        ScriptedUi ui;
        ui.keypadAnswers = {QStringLiteral("12"), QStringLiteral("3.5")};
        seedSixtyMaterials();
        fmZHQ701 w;
        w.show();
        Sheet *fg = loadSheet(w, kSheets[0]);
        auto *find = child<QLineEdit>(w, "txtFindEdit");
        enter(find, QStringLiteral("M045"));
        enter(find, QStringLiteral("m002"));
        QCOMPARE(ui.keypadHeads, (QStringList{"輸入入庫數量", "輸入入庫數量"}));
        QCOMPARE(fg->textMatrix(46, 3), QStringLiteral("12"));
        QCOMPARE(fg->textMatrix(3, 3), QStringLiteral("3.5"));
        // The next scan replaces the last.
        QCOMPARE(find->selectedText(), QStringLiteral("m002"));

        QTest::mouseClick(child<QPushButton>(w, "cmdAddNew"), Qt::LeftButton);
        QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.shownTexts().join(u'\n')));
        const Recordset rs = st().StoreConn->query(QStringLiteral("SELECT MatNo, InQty FROM MATIO ORDER BY MatNo"));
        QStringList saved;
        for (const QVariantList &r : rs.rows())
            saved << r[0].toString() + u'=' + QString::number(r[1].toDouble());
        QCOMPARE(saved, (QStringList{"M002=3.5", "M045=12"}));
    }
};

QTEST_MAIN(TestFindMaterial)
#include "tst_findmaterial.moc"
