/*
 * Checks the CSV copy of a sheet byte for byte, first by calling SaveSheetTextFile directly and
 * then by pressing the buttons of a real fmZHQ701 window. Expected bytes are built here with
 * iconv, so the program's own conversion is judged against a separate one. The cases share a
 * fixture folder, a message panel and a scripted user interface that records boxes and beeps. A
 * DAT folder is made before each case and removed after it, so files from one case cannot satisfy
 * another. The later cases also cover the stored tick box and the printed report, with SQLite
 * files made inside the fixture folder.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <iconv.h>

#include "controls/elastic.h"
#include "controls/printdoc.h"
#include "controls/sheet.h"
#include "database/basadodb.h"
#include "database/sqltext.h"
#include "mainwindow/fmzhq701.h"
#include "mainwindow/sheettextfile.h"
#include "platform/dbconnection.h"
#include "platform/settingsstore.h"
#include "reports/frmprint.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/filesizelimit.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/stationfixture.h"

namespace {
// The nine captions stand here split by bars and in kHeaderLine split by commas with CR LF at the
// end. The two must change together, along with the column count in setUpMovementSheet.
const QString kFormat = QStringLiteral("物料編號|物料名稱|單位|入庫量|轉入|轉出|損耗|備註|異動日期");
const QString kHeaderLine = QStringLiteral("物料編號,物料名稱,單位,入庫量,轉入,轉出,損耗,備註,異動日期\r\n");

// Big5 through glibc, apart from the program's own code page routines.
QByteArray big5(const QString &text)
{
    // The failure markers below hold text no saved sheet starts with, so a failed conversion shows
    // up as a plain mismatch in QCOMPARE rather than as two equal empty arrays.
    iconv_t cd = iconv_open("BIG5", "UTF-8");
    if (cd == iconv_t(-1))
        return QByteArrayLiteral("<no iconv>");
    QByteArray in = text.toUtf8();
    // Big5 needs at most two bytes for a character, so twice the UTF-8 length plus 16 is always
    // room enough.
    QByteArray out(in.size() * 2 + 16, '\0');
    char *src = in.data();
    char *dst = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    // iconv moves src and dst forward and counts both lengths down, so outLeft afterwards is the
    // part of the buffer that was not filled.
    const size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        return QByteArrayLiteral("<not Big5>");
    // Cuts the zero padding off. For 牛肉, 6 bytes of UTF-8 give a 28-byte buffer; 4 bytes are
    // written, outLeft is 24, and 4 bytes remain.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from one that is there but empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<missing>");
}

// Leaves a sheet with only its header row, so the first addItem becomes row 1. The one fixed row
// set here is what the cases look for again after a save.
void setUpMovementSheet(Sheet &sheet)
{
    sheet.setCols(9);
    sheet.setRows(1);
    sheet.setFixedRows(1);
    sheet.setFixedCols(3);
    sheet.setFormatString(kFormat);
}
}

// The sheet's CSV copy, and the movement page's print, tick box and text-file buttons.
class TstSheetTextFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { resetProcessState(); }

    void headerOnlySheet();
    void cellsReadBackInBig5();
    void textBig5CannotHoldStaysWhole();
    void formulaLikeTextIsWrittenAsText_data();
    void formulaLikeTextIsWrittenAsText();
    void secondPressReplacesTheFile();
    void fileNameAndMessage_data();
    void fileNameAndMessage();
    void missingDatFolder();
    void fullDiskKeepsTheEarlierCopy();

    void saveButtonWritesTheMovementSheet();
    void saveButtonTakesAnOpenEntry();
    void tickBoxRememberedAcrossStarts();
    void printButtonBuildsTheReport();
    void printButtonWithoutDatabase();

private:
    QString datFile(const QString &name) const { return m_fixture.filePath(QStringLiteral("DAT/") + name); }
    // Saves with the same prefix and handler name that the window cases expect from the real
    // button. The result is the path written, or an empty string when the save failed; the message
    // goes to m_panel.
    QString save(Sheet &sheet, const QString &date)
    {
        return SaveSheetTextFile(&sheet, date, QStringLiteral("出入庫記錄_"), QStringLiteral("出入庫記錄_"),
                                 QStringLiteral("cmdSaveFGEdit_Click"), &m_panel);
    }

    StationFixture m_fixture;
    ElasticPanel m_panel;
    // Made anew for each case, so boxes and beeps count from zero.
    std::unique_ptr<ScriptedUi> m_ui;
};

void TstSheetTextFile::initTestCase()
{
    QVERIFY(m_fixture.isValid());
}

void TstSheetTextFile::init()
{
    m_fixture.startCase();
    QDir(m_fixture.path()).mkpath(QStringLiteral("DAT"));
    // A known text stands in the panel beforehand, so a caption found empty later was emptied by
    // the save itself.
    m_panel.setCaption(QStringLiteral("訊息列"));
    m_ui = std::make_unique<ScriptedUi>();
}

void TstSheetTextFile::cleanup()
{
    m_ui.reset();
    QDir(m_fixture.filePath(QStringLiteral("DAT"))).removeRecursively();
}

void TstSheetTextFile::headerOnlySheet()
{
    Sheet sheet;
    setUpMovementSheet(sheet);
    const QString path = save(sheet, QStringLiteral("2024/03/05"));
    // Canonical paths make two spellings of the same place equal. A missing file gives an empty
    // canonical path, so it is the byte comparison below that proves the file is there.
    QCOMPARE(QFileInfo(path).canonicalFilePath(), QFileInfo(datFile(QStringLiteral("出入庫記錄_20240305.CSV"))).canonicalFilePath());
    QCOMPARE(readFile(path), big5(kHeaderLine));
    // The save must hand the sheet back with its header row still fixed and its captions still in
    // place.
    QCOMPARE(sheet.fixedRows(), 1);
    QCOMPARE(sheet.textMatrix(0, 1), QStringLiteral("物料名稱"));
    QVERIFY(m_ui->boxes.isEmpty());
}

void TstSheetTextFile::cellsReadBackInBig5()
{
    Sheet sheet;
    setUpMovementSheet(sheet);
    // addItem splits at tabs. The tab at the end makes a tenth, empty piece beyond the nine
    // columns, and the expected line shows that it adds no field.
    sheet.addItem(QStringLiteral("A01\t牛肉,特級\t公斤\t12\t\t\t\t說\"明\"\t2024/03/05 09:30\t"));
    sheet.addItem(QStringLiteral("A02\t雞肉\t包\t-1.5\t2\t0\t3\t第一行\n第二行\t\t"));
    const QString path = save(sheet, QStringLiteral("2024/03/05"));
    // A field is quoted when it holds a comma, a quote or a line feed, and inner quotes are
    // doubled: 說"明" becomes "說""明""". A line feed inside a cell stays a bare LF, while each row
    // ends in CR LF. Empty cells keep their commas, so every row has nine fields.
    const QString expected = kHeaderLine
                             + QStringLiteral("A01,\"牛肉,特級\",公斤,12,,,,\"說\"\"明\"\"\",2024/03/05 09:30\r\n"
                                              "A02,雞肉,包,-1.5,2,0,3,\"第一行\n第二行\",\r\n");
    QCOMPARE(readFile(path), big5(expected));
    QCOMPARE(sheet.fixedRows(), 1);
}

void TstSheetTextFile::textBig5CannotHoldStaysWhole()
{
    Sheet sheet;
    setUpMovementSheet(sheet);
    // 菓 and 堃 are not in Big5: the whole file goes as UTF-8 with a byte-order mark.
    sheet.addItem(QStringLiteral("A01\t水菓\t盒\t2\t\t\t\t堃哥訂,急\t\t"));
    const QString path = save(sheet, QStringLiteral("2024/03/05"));
    const QByteArray bytes = readFile(path);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // The three bytes skipped are the byte-order mark. The header is compared as UTF-8 too, since
    // one file cannot mix encodings, and the comma in the note is still quoted.
    QCOMPARE(QString::fromUtf8(bytes.mid(3)),
             kHeaderLine + QStringLiteral("A01,水菓,盒,2,,,,\"堃哥訂,急\",\r\n"));
    QCOMPARE(sheet.fixedRows(), 1);
}

// Each row gives a cell's text and the field expected in the file. An apostrophe goes before text
// that starts like a formula, unless the whole text is a plain signed number: -1.5 stays as it is,
// but -2+3 becomes '-2+3.
void TstSheetTextFile::formulaLikeTextIsWrittenAsText_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("field");
    QTest::newRow("equals") << "=1+1" << "'=1+1";
    // The apostrophe is added first and the quoting comes after it, so it ends up inside the outer
    // quotes.
    QTest::newRow("equals, quoted") << "=HYPERLINK(\"http://x\",\"y\")" << "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"";
    QTest::newRow("equals with a comma") << "=SUM(1,2)" << "\"'=SUM(1,2)\"";
    QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
    QTest::newRow("plus") << "+A1" << "'+A1";
    QTest::newRow("minus, then a cell") << "-A1" << "'-A1";
    QTest::newRow("minus, then a sum") << "-2+3" << "'-2+3";
    QTest::newRow("minus alone") << "-" << "'-";
    // A leading tab or CR counts as a formula start as well. The CR also forces quotes around the
    // field; the tab does not.
    QTest::newRow("tab first") << "\t=1+1" << "'\t=1+1";
    QTest::newRow("CR first") << "\r=1+1" << "\"'\r=1+1\"";
    // The full-width signs are treated like their ASCII forms.
    QTest::newRow("full-width equals") << "＝1+1" << "'＝1+1";
    QTest::newRow("full-width minus") << "－A1" << "'－A1";
    QTest::newRow("negative number") << "-3" << "-3";
    QTest::newRow("negative fraction") << "-1.5" << "-1.5";
    QTest::newRow("negative, no integer part") << "-.5" << "-.5";
    QTest::newRow("signed number") << "+5" << "+5";
    QTest::newRow("exponent") << "-1.5E3" << "-1.5E3";
    // Only the first character decides: a sign further in, or a blank in front, leaves the text
    // unchanged.
    QTest::newRow("sign inside") << "a=b-c" << "a=b-c";
    QTest::newRow("blank first") << " =1" << " =1";
}

void TstSheetTextFile::formulaLikeTextIsWrittenAsText()
{
    QFETCH(QString, cell);
    QFETCH(QString, field);
    Sheet sheet;
    setUpMovementSheet(sheet);
    sheet.addItem(QStringLiteral("A01\t牛肉\t公斤\t12\t\t\t\t\t"));
    // Set cell by cell because addItem would split the text of the "tab first" row at its tab. The
    // text goes into a note column and a quantity column, so the rule is shown to hold in both.
    sheet.setTextMatrix(1, 7, cell);
    sheet.setTextMatrix(1, 4, cell);
    const QString path = save(sheet, QStringLiteral("2024/03/05"));
    // arg replaces both %1 marks at once, the one for column 4 and the one for column 7.
    QCOMPARE(readFile(path), big5(kHeaderLine + QStringLiteral("A01,牛肉,公斤,12,%1,,,%1,\r\n").arg(field)));
}

void TstSheetTextFile::secondPressReplacesTheFile()
{
    Sheet sheet;
    setUpMovementSheet(sheet);
    sheet.addItem(QStringLiteral("A01\t牛肉\t公斤\t12\t\t\t\t很長很長的備註\t"));
    sheet.addItem(QStringLiteral("A02\t雞肉\t包\t1\t\t\t\t\t"));
    // An empty date is allowed: the file name then has no date part, and both saves go to the same
    // name.
    QVERIFY(!save(sheet, QString()).isEmpty());
    // Keeps the header and A01, and the next line clears the long note. The second file is
    // therefore shorter than the first, and any bytes left from the first would show at its end.
    sheet.setRows(2);
    sheet.setTextMatrix(1, 7, QString());
    const QString path = save(sheet, QString());
    QCOMPARE(readFile(path), big5(kHeaderLine + QStringLiteral("A01,牛肉,公斤,12,,,,,\r\n")));
    QCOMPARE(QDir(m_fixture.filePath(QStringLiteral("DAT"))).entryList(QDir::Files).size(), 1);
}

void TstSheetTextFile::fileNameAndMessage_data()
{
    QTest::addColumn<QString>("dateBox");
    QTest::addColumn<QString>("date");
    // The date box is read as a date and written as eight digits. An empty box, or month 13 with
    // day 45, leaves the date part out, and the save still goes ahead.
    QTest::newRow("storage form") << "2024/03/05" << "20240305";
    QTest::newRow("typed loosely") << "2024-03-05" << "20240305";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("no date") << "2024/13/45" << "";
}

void TstSheetTextFile::fileNameAndMessage()
{
    QFETCH(QString, dateBox);
    QFETCH(QString, date);
    Sheet sheet;
    setUpMovementSheet(sheet);
    save(sheet, dateBox);
    // The file on disk ends in .CSV while the message says .csv; both spellings are fixed here.
    QCOMPARE(QDir(m_fixture.filePath(QStringLiteral("DAT"))).entryList(QDir::Files),
             QStringList{QStringLiteral("出入庫記錄_") + date + QStringLiteral(".CSV")});
    QCOMPARE(m_panel.caption(), QStringLiteral("存入DAT目錄下出入庫記錄_") + date + QStringLiteral(".csv - EXCEL資料檔"));
    QCOMPARE(m_ui->beeps, 2);
}

void TstSheetTextFile::missingDatFolder()
{
    // Takes away the folder that init made, so the write has nowhere to go.
    QDir(m_fixture.filePath(QStringLiteral("DAT"))).removeRecursively();
    Sheet sheet;
    setUpMovementSheet(sheet);
    sheet.addItem(QStringLiteral("A01\t牛肉\t公斤\t12\t\t\t\t\t"));
    QCOMPARE(save(sheet, QStringLiteral("2024/03/05")), QString());
    QCOMPARE(m_ui->boxes.size(), 1);
    // The box names the handler whose name was passed in, which tells the user's report apart by
    // button.
    QVERIFY2(m_ui->boxes[0].text.contains(QStringLiteral("(cmdSaveFGEdit_Click)")), qPrintable(m_ui->boxes[0].text));
    // The earlier message went before the write, so no old "存入DAT目錄下..." stands for this one.
    QCOMPARE(m_panel.caption(), QString());
    // The save must not make the folder itself, and the sheet must come through the failure with
    // its rows and fixed row intact.
    QVERIFY(!QFileInfo::exists(m_fixture.filePath(QStringLiteral("DAT"))));
    QCOMPARE(sheet.fixedRows(), 1);
    QCOMPARE(sheet.rows(), 2);
    QCOMPARE(sheet.textMatrix(1, 1), QStringLiteral("牛肉"));
}

// The disk fills up during the write: the box tells the user, the copy saved before stays
// byte for byte, and no temporary file is left beside it.
void TstSheetTextFile::fullDiskKeepsTheEarlierCopy()
{
    Sheet sheet;
    setUpMovementSheet(sheet);
    sheet.addItem(QStringLiteral("A01\t牛肉\t公斤\t12\t\t\t\t\t"));
    const QString path = save(sheet, QStringLiteral("2024/03/05"));
    const QByteArray before = readFile(path);
    // Forty rows of at least 19 bytes add 760 bytes or more, far beyond the 64 spare bytes allowed
    // below, so the second save is sure to hit the limit.
    for (int i = 0; i < 40; ++i)
        sheet.addItem(QStringLiteral("B%1\t雞肉\t包\t%1\t\t\t\t\t").arg(i));
    // Put back because the first, successful save changed the caption; the empty caption checked
    // later must come from the failing one.
    m_panel.setCaption(QStringLiteral("訊息列"));
    {
        // The limit lasts only for this block, so the checks after it run without it. isActive is
        // tested first, since without a working limit the save would simply succeed.
        FileSizeLimit full(rlim_t(before.size() + 64));
        QVERIFY(full.isActive());
        QCOMPARE(save(sheet, QStringLiteral("2024/03/05")), QString());
    }
    QCOMPARE(m_ui->boxes.size(), 1);
    QVERIFY2(m_ui->boxes[0].text.contains(QStringLiteral("(cmdSaveFGEdit_Click)")), qPrintable(m_ui->boxes[0].text));
    QCOMPARE(m_panel.caption(), QString());
    QCOMPARE(readFile(path), before);
    // Hidden files are listed too, so a temporary file with a leading dot would also be found.
    QCOMPARE(QDir(m_fixture.filePath(QStringLiteral("DAT"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(path).fileName()});
    QCOMPARE(sheet.fixedRows(), 1);
}

void TstSheetTextFile::saveButtonWritesTheMovementSheet()
{
    fmZHQ701 w;
    w.ensureLoaded();
    Sheet *sheet = child<Sheet>(w, "fgEdit");
    // Gives the window's own sheet the test's columns, so the expected line is the same as in the
    // direct cases.
    setUpMovementSheet(*sheet);
    sheet->addItem(QStringLiteral("A01\t牛肉\t公斤\t12\t\t\t\t\t"));
    // The date box feeds the file name: 2024/03/05 gives 20240305.
    child<QLineEdit>(w, "txtOPDate")->setText(QStringLiteral("2024/03/05"));
    child<QPushButton>(w, "cmdSaveFGEdit")->click();
    QCOMPARE(readFile(datFile(QStringLiteral("出入庫記錄_20240305.CSV"))),
             big5(kHeaderLine + QStringLiteral("A01,牛肉,公斤,12,,,,,\r\n")));
    QCOMPARE(child<ElasticPanel>(w, "elaMsg")->caption(), QStringLiteral("存入DAT目錄下出入庫記錄_20240305.csv - EXCEL資料檔"));
    QCOMPARE(sheet->fixedRows(), 1);
}

// An entry still being typed must reach the file: the 3 typed into column 4 has to be in the saved
// line although Enter was not pressed.
void TstSheetTextFile::saveButtonTakesAnOpenEntry()
{
    fmZHQ701 w;
    w.ensureLoaded();
    Sheet *sheet = child<Sheet>(w, "fgEdit");
    setUpMovementSheet(*sheet);
    sheet->addItem(QStringLiteral("A01\t牛肉\t公斤\t12\t\t\t\t\t"));
    sheet->setEditable(true);
    child<QLineEdit>(w, "txtOPDate")->setText(QStringLiteral("2024/03/05"));
    sheet->setCurrentCell(1, 4);
    sheet->setFocus();
    QTest::keyClick(sheet, Qt::Key_F2);
    // The cell editor is a child of the viewport while it is open, so it can only be looked up
    // after F2.
    auto *editor = sheet->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor && sheet->isEditing());
    QTest::keyClicks(editor, QStringLiteral("3"));
    QTest::mouseClick(child<QPushButton>(w, "cmdSaveFGEdit"), Qt::LeftButton);
    QVERIFY(!sheet->isEditing());
    QCOMPARE(readFile(datFile(QStringLiteral("出入庫記錄_20240305.CSV"))),
             big5(kHeaderLine + QStringLiteral("A01,牛肉,公斤,12,3,,,,\r\n")));
}

void TstSheetTextFile::tickBoxRememberedAcrossStarts()
{
    // Starts from an empty stored value, so the first window must show the box unticked whatever
    // was stored before. Each window in its own block is gone before the next one is built, which
    // stands for a new start of the program.
    SettingsStore::blank(QStringLiteral("ZM3"), QStringLiteral("ZHQ701"), QStringLiteral("chkSkipIdleMat"));
    {
        fmZHQ701 w;
        w.ensureLoaded();
        QVERIFY(!child<QCheckBox>(w, "chkSkipIdleMat")->isChecked());
        child<QCheckBox>(w, "chkSkipIdleMat")->click();
        QCOMPARE(SettingsStore::get(QStringLiteral("ZM3"), QStringLiteral("ZHQ701"), QStringLiteral("chkSkipIdleMat")),
                 QStringLiteral("Y"));
    }
    {
        fmZHQ701 w;
        w.ensureLoaded();
        QVERIFY(child<QCheckBox>(w, "chkSkipIdleMat")->isChecked());
        child<QCheckBox>(w, "chkSkipIdleMat")->click();
        // Unticking stores an empty string, not "N".
        QCOMPARE(SettingsStore::get(QStringLiteral("ZM3"), QStringLiteral("ZHQ701"), QStringLiteral("chkSkipIdleMat")),
                 QString());
    }
    fmZHQ701 w;
    w.ensureLoaded();
    QVERIFY(!child<QCheckBox>(w, "chkSkipIdleMat")->isChecked());
    QVERIFY(m_ui->boxes.isEmpty());
}

void TstSheetTextFile::printButtonBuildsTheReport()
{
    const QString db = m_fixture.filePath(QStringLiteral("store.db"));
    QFile::remove(db);
    // SQLite takes a file of zero length as an empty database, so creating the file is all the
    // setup it needs before the tables.
    QFile(db).open(QIODevice::WriteOnly);
    st().StoreConn = std::make_unique<DbConnection>();
    DbConnection &conn = *st().StoreConn;
    conn.open(QStringLiteral("Provider=SQLite;Data Source=") + db);
    SetDBType(&conn);
    conn.execute(QStringLiteral("CREATE TABLE MATLIST (MatNo TEXT, MatName TEXT, MatType TEXT)"));
    conn.execute(QStringLiteral("CREATE TABLE MATIO (RNo INTEGER PRIMARY KEY AUTOINCREMENT, OPDate DATETIME, MatNo TEXT,"
                                " MatName TEXT, MatType TEXT, InQty NUMERIC, SInQty NUMERIC, SOutQty NUMERIC,"
                                " ScrapQty NUMERIC, Remark TEXT, StoreID TEXT)"));
    conn.execute(QStringLiteral("INSERT INTO MATLIST VALUES ('M01', '牛肉', '肉類'), ('M02', '雞肉', '肉類'), ('V01', '青菜', '蔬菜')"));
    const QString day = QuotDate(QStringLiteral("2024/03/05"));
    // One row should print and two should not: M01 has a quantity and the right category, M02 is
    // all zeros, and V01 belongs to 蔬菜. MatType is left null here, so the category can only come
    // from MATLIST.
    conn.execute(QStringLiteral("INSERT INTO MATIO (OPDate, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, StoreID) VALUES"
                                " (%1, 'M01', '牛肉', 3, 0, 0, 0, 'ZHQ'), (%1, 'M02', '雞肉', 0, 0, 0, 0, 'ZHQ'),"
                                " (%1, 'V01', '青菜', 5, 0, 0, 0, 'ZHQ')").arg(day));

    fmZHQ701 w;
    w.ensureLoaded();
    child<QLineEdit>(w, "txtOPDate")->setText(QStringLiteral("2024/03/05"));
    // The blanks around the category are meant: the filter must still match 肉類.
    child<QLineEdit>(w, "txtMatType")->setText(QStringLiteral(" 肉類 "));
    child<QCheckBox>(w, "chkSkipIdleMat")->setChecked(true);
    child<QPushButton>(w, "cmdPrint")->click();
    // The report is looked up as a child of the window, so it must be created with the window as
    // its parent.
    frmPrint *report = w.findChild<frmPrint *>();
    QVERIFY(report);
    QVERIFY(report->isVisible());
    const QStringList texts = report->document()->PageTexts(1);
    QVERIFY(texts.contains(QStringLiteral("  異動日期: 2024/03/05")));
    QVERIFY(texts.contains(QStringLiteral("牛肉")));
    QVERIFY2(!texts.contains(QStringLiteral("雞肉")), "idle row printed with the box ticked");
    QVERIFY2(!texts.contains(QStringLiteral("青菜")), "row of another category printed");
    QVERIFY(m_ui->boxes.isEmpty());
}

// The database opens but has no tables, so the print query fails. The user must see one box naming
// the handler, and no report window may be left under the main window.
void TstSheetTextFile::printButtonWithoutDatabase()
{
    const QString db = m_fixture.filePath(QStringLiteral("empty.db"));
    QFile(db).open(QIODevice::WriteOnly);
    st().StoreConn = std::make_unique<DbConnection>();
    st().StoreConn->open(QStringLiteral("Provider=SQLite;Data Source=") + db);
    SetDBType(st().StoreConn.get());
    fmZHQ701 w;
    w.ensureLoaded();
    child<QPushButton>(w, "cmdPrint")->click();
    QCOMPARE(m_ui->boxes.size(), 1);
    QVERIFY(m_ui->boxes[0].text.contains(QStringLiteral("(fmZM0215_cmdPrint_Click)")));
    QVERIFY(!w.findChild<frmPrint *>());
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included here
// after it.
QTEST_MAIN(TstSheetTextFile)
#include "tst_sheettextfile.moc"
