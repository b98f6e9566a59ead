/*
 * Checks the CSV export of a Sheet, as text from SheetCsvText and as the bytes SaveSheetCsv puts
 * on disk. The file tests write under one temporary folder and compare against the legacy code
 * page; the table-driven one stays in memory and looks at a single cell. Each test builds its own
 * Sheet, so they do not depend on order.
 */
#include "controls/sheet.h"
#include "controls/sheetcsv.h"
#include "platform/codepage.h"
#include "platform/zhqerror.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSheetCsv : public QObject
{
    Q_OBJECT

private slots:
    void headerOnly();
    void quotingInLegacyCodePage();
    void unwritableFolder();
    void formulaOrNumber_data();
    void formulaOrNumber();

private:
    QTemporaryDir m_dir;
};

void TestSheetCsv::headerOnly()
{
    Sheet sheet;
    sheet.setFormatString(QStringLiteral("物料編號|物料名稱|單位"));
    sheet.setFixedRows(0);
    const QString path = m_dir.filePath(QStringLiteral("header.csv"));
    SaveSheetCsv(sheet, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), CodePage::toLegacy(QStringLiteral("物料編號,物料名稱,單位\r\n")));
}

void TestSheetCsv::quotingInLegacyCodePage()
{
    Sheet sheet;
    sheet.setFormatString(QStringLiteral("入庫|b|c"));
    sheet.addItem(QStringLiteral("1,5\t他說\"好\"\t兩\n行"));
    // Two tabs make three empty cells, which must come out as two commas, not as a blank line.
    sheet.addItem(QStringLiteral("\t\t"));
    const QString path = m_dir.filePath(QStringLiteral("cells.csv"));
    QFile::remove(path);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The export is 42 bytes, so anything left of these 500 would break the exact comparison
    // below.
    old.write(QByteArray(500, 'x'));
    old.close();

    SaveSheetCsv(sheet, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 入 is A4 4A in Big5; the old, longer file is replaced.
    QVERIFY(bytes.startsWith(QByteArray("\xA4\x4A\xAE\x77,b,c\r\n")));
    // A comma, a quote or a line feed puts the cell in quotes. The line feed inside a cell stays
    // bare, while rows end in CR LF.
    QCOMPARE(bytes, CodePage::toLegacy(QStringLiteral("入庫,b,c\r\n\"1,5\",\"他說\"\"好\"\"\",\"兩\n行\"\r\n,,\r\n")));
    QCOMPARE(CodePage::fromLegacy(bytes), SheetCsvText(sheet));
}

void TestSheetCsv::unwritableFolder()
{
    Sheet sheet;
    sheet.setFormatString(QStringLiteral("a"));
    // The folder is never created, so the file cannot be opened for writing.
    const QString path = m_dir.filePath(QStringLiteral("no-such-folder/x.csv"));
    bool threw = false;
    try {
        SaveSheetCsv(sheet, path);
    } catch (const ZhqError &e) {
        threw = true;
        QVERIFY(e.description().contains(path));
    }
    QVERIFY(threw);
    QVERIFY(!QFile::exists(path));
}

// Where a signed cell stops being a number a spreadsheet would run it as a formula; the
// main window's text file checks the common cases, these are the edges of the number.
void TestSheetCsv::formulaOrNumber_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("field");
    QTest::newRow("exponent without digits") << u"-1e"_qs << u"'-1e"_qs;
    QTest::newRow("exponent sign without digits") << u"+1E+"_qs << u"'+1E+"_qs;
    QTest::newRow("signed exponent") << u"+2.5e-3"_qs << u"+2.5e-3"_qs;
    QTest::newRow("number, then text") << u"-12kg"_qs << u"'-12kg"_qs;
    QTest::newRow("point alone") << u"-."_qs << u"'-."_qs;
    QTest::newRow("trailing point") << u"-3."_qs << u"-3."_qs;
    QTest::newRow("full-width plus") << u"\uFF0B1"_qs << u"'\uFF0B1"_qs;
    QTest::newRow("full-width at") << u"\uFF20A"_qs << u"'\uFF20A"_qs;
    // The apostrophe goes in first; the quotes in the cell then cause wrapping and doubling.
    QTest::newRow("formula with a quote") << u"=\"a\""_qs << u"\"'=\"\"a\"\"\""_qs;
    QTest::newRow("unsigned number") << u"007"_qs << u"007"_qs;
}

void TestSheetCsv::formulaOrNumber()
{
    QFETCH(QString, cell);
    QFETCH(QString, field);
    Sheet sheet;
    sheet.setFormatString(u"a"_qs);
    sheet.setFixedRows(0);
    sheet.setRows(1);
    // Overwrites the heading "a" in row 0, so the export is this one field.
    sheet.setTextMatrix(0, 0, cell);
    QCOMPARE(SheetCsvText(sheet), field + u"\r\n"_qs);
}

QTEST_MAIN(TestSheetCsv)
#include "tst_sheetcsv.moc"
