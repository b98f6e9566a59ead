#include "controls/elastic.h"
#include "controls/findbox.h"
#include "controls/sheet.h"
#include "support/materialrows.h"
#include "support/scriptedui.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {
constexpr int kNumber = 0, kName = 1, kQuantity = 3;

// A find box over a shown movement-shaped sheet of the bench's materials, and a status line.
struct Station
{
    QWidget window;
    FindBox *find = new FindBox(QStringLiteral("txtFind"), &window);
    Sheet *sheet = new Sheet(&window);
    ElasticPanel *message = new ElasticPanel(&window);
    QLineEdit *text = window.findChild<QLineEdit *>(QStringLiteral("txtFind"));

    explicit Station(int materials)
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(find);
        column->addWidget(sheet, 1);
        column->addWidget(message);
        sheet->setFormatString(QStringLiteral("物料編號|物料名稱|單位|入庫量|轉入|轉出|損耗|備註|異動日期"));
        sheet->setFixedCols(kQuantity);
        find->setTarget(sheet, kNumber, kName, kQuantity, message);
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Loaded as the windows load a sheet: shown, laid out.
        load(materials);
    }
    void load(int materials)
    {
        sheet->setRows(sheet->fixedRows());
        sheet->addItems(materialRows(materials));
        sheet->setCurrentCell(1, kQuantity);
    }
    // Types or scans text into the box and presses Enter.
    void enter(const QString &typed)
    {
        text->setFocus();
        text->clear();
        text->insert(typed);
        QTest::keyClick(text, Qt::Key_Return);
    }
    bool wholeInView(int row) const
    {
        const QRect cell = sheet->visualRect(sheet->model()->index(row - 1, kQuantity));
        return sheet->viewport()->rect().contains(cell);
    }
};
} // namespace

// The find box over a sheet: what it matches, its next and wrap, no match, the index kept
// right across reloads, and the bench's large sheets.
class TestFindBox : public QObject
{
    Q_OBJECT
private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("exact");
        // Row r holds material r - 1; row 2's name also holds "M25".
        QTest::newRow("number") << "M12" << 13 << true;
        QTest::newRow("number, not the longer ones it starts") << "M1" << 2 << true;
        QTest::newRow("number beats an earlier name") << "M25" << 26 << true;
        QTest::newRow("lower case") << "m12" << 13 << true;
        QTest::newRow("full width") << QStringLiteral("ｍ１２") << 13 << true;
        QTest::newRow("blanks around") << "  M12 " << 13 << true;
        QTest::newRow("part of a name") << QStringLiteral("名稱7") << 8 << false;
        QTest::newRow("part of a name, where a number holds it too") << QStringLiteral("含M2") << 2 << false;
        QTest::newRow("part of a number") << "9" << 10 << false;
    }
    void matches()
    {
        QFETCH(QString, typed);
        QFETCH(int, row);
        QFETCH(bool, exact);
        ScriptedUi ui;
        Station s(30);
        s.sheet->setTextMatrix(2, kName, QStringLiteral("含M25的料"));
        s.sheet->setCurrentCell(20, 5);
        QSignalSpy found(s.find, &FindBox::found);
        s.enter(typed);
        QCOMPARE(s.sheet->row(), row);
        QCOMPARE(s.sheet->col(), kQuantity);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0][0].toInt(), row);
        QCOMPARE(found[0][1].toBool(), exact);
        QCOMPARE(ui.beeps, 0);
        QCOMPARE(s.text->selectedText(), s.text->text());
        QVERIFY(s.text->hasFocus());
    }

    void enterFindsTheNextAndWraps()
    {
        ScriptedUi ui;
        Station s(30);
        // 物料名稱2 and 物料名稱20..29.
        QList<int> rows;
        s.enter(QStringLiteral("名稱2"));
        rows << s.sheet->row();
        for (int i = 0; i < 11; ++i) {
            QTest::keyClick(s.text, Qt::Key_Return);
            rows << s.sheet->row();
        }
        QCOMPARE(rows, (QList<int>{3, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 3}));
        // A new text starts from the top again.
        s.enter(QStringLiteral("名稱29"));
        QCOMPARE(s.sheet->row(), 30);
        s.enter(QStringLiteral("名稱2"));
        QCOMPARE(s.sheet->row(), 3);
        QCOMPARE(ui.beeps, 0);
    }

    void noMatchBeepsAndStays_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("unknown") << "XYZ";
        QTest::newRow("across two rows") << QStringLiteral("1物料");
    }
    void noMatchBeepsAndStays()
    {
        QFETCH(QString, typed);
        ScriptedUi ui;
        Station s(30);
        s.sheet->setCurrentCell(7, 5);
        s.message->setCaption(QStringLiteral("舊訊息"));
        QSignalSpy found(s.find, &FindBox::found);
        s.enter(typed);
        QCOMPARE(ui.beeps, 1);
        QCOMPARE(s.message->caption(), QStringLiteral("找不到: ") + typed);
        QCOMPARE(s.sheet->row(), 7);
        QCOMPARE(s.sheet->col(), 5);
        QCOMPARE(found.size(), 0);
        // Found again, the notice goes.
        s.enter(QStringLiteral("M3"));
        QCOMPARE(s.sheet->row(), 4);
        QCOMPARE(s.message->caption(), QString());
    }

    // The index follows the sheet: a reload, and a name changed in place.
    void findsWhatTheSheetHoldsNow()
    {
        ScriptedUi ui;
        Station s(30);
        s.enter(QStringLiteral("M25"));
        QCOMPARE(s.sheet->row(), 26);
        s.load(10);
        s.enter(QStringLiteral("M25"));
        QCOMPARE(ui.beeps, 1);
        s.enter(QStringLiteral("M5"));
        QCOMPARE(s.sheet->row(), 6);
        // The same text after a reload starts from the top, not after the current row.
        s.load(12);
        s.enter(QStringLiteral("名稱1"));
        QCOMPARE(s.sheet->row(), 2);
        s.load(12);
        s.sheet->setCurrentCell(2, kQuantity);
        QTest::keyClick(s.text, Qt::Key_Return);
        QCOMPARE(s.sheet->row(), 2);
        s.sheet->setTextMatrix(9, kName, QStringLiteral("新品"));
        s.enter(QStringLiteral("新品"));
        QCOMPARE(s.sheet->row(), 9);
        // Quantities typed in leave the names found as they were.
        s.sheet->setTextMatrix(9, kQuantity, QStringLiteral("3"));
        s.enter(QStringLiteral("名稱11"));
        QCOMPARE(s.sheet->row(), 12);
    }

    // The bench's sheets: the last material, by number and by name, is found and shown whole.
    void largeSheets_data()
    {
        QTest::addColumn<int>("materials");
        QTest::newRow("2,000") << 2000;
        QTest::newRow("200,000") << 200000;
    }
    void largeSheets()
    {
        QFETCH(int, materials);
        ScriptedUi ui;
        Station s(materials);
        const int last = materials;   // sheet row of material materials - 1
        s.enter(QStringLiteral("M%1").arg(materials - 1));
        QCOMPARE(s.sheet->row(), last);
        QVERIFY(s.wholeInView(last));
        s.enter(QStringLiteral("M1"));
        QCOMPARE(s.sheet->row(), 2);
        QVERIFY(s.wholeInView(2));
        s.enter(QStringLiteral("名稱%1").arg(materials - 1));
        QCOMPARE(s.sheet->row(), last);
        // Material 1's name starts every name of 1, 10, 100...: Enter goes through them in order.
        s.enter(QStringLiteral("名稱1"));
        QCOMPARE(s.sheet->row(), 2);
        QTest::keyClick(s.text, Qt::Key_Return);
        QCOMPARE(s.sheet->row(), 11);
        QTest::keyClick(s.text, Qt::Key_Return);
        QCOMPARE(s.sheet->row(), 12);
        s.enter(QStringLiteral("M%1").arg(materials));
        QCOMPARE(ui.beeps, 1);
        QCOMPARE(s.sheet->row(), 12);
    }
};

QTEST_MAIN(TestFindBox)
#include "tst_findbox.moc"
