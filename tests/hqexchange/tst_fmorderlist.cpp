/*
 * Drives the delivery check window from order file to database by playing the user's part. A test
 * writes a file in the legacy code page, sets up a ModalDriver and calls ShowForm; the driver's
 * callback then works the window's controls and copies what it sees into locals, which are
 * compared once ShowForm has returned. ScriptedUi supplies the keypad's answers and records
 * notices, boxes and beeps. The tests share one temporary folder and one StoreDb, while init sets
 * the station settings again before each of them. Tests that look at posted rows open the store
 * first, because the SQL helpers use the station's connection.
 */
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "controls/elastic.h"
#include "controls/sheet.h"
#include "database/msgcatalog.h"
#include "database/sqltext.h"
#include "hqexchange/fmorderlist.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "station/station.h"
#include "support/childnamed.h"
#include "support/modaldriver.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/storedb.h"

// The delivery quantity check window, driven as the user would, with a scripted keypad and notices.
class TestFmOrderList : public QObject
{
    Q_OBJECT
private:
    // Holds the files of the whole run; the folder is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    StoreDb m_store;
    // Counts up before use, so the first file is MatOrder1.txt. A test that writes two files, as
    // listsAndCorrects does, gets two names and cannot overwrite the first.
    int m_files = 0;

    QString writeFile(const QStringList &lines)
    {
        const QString path = m_dir.filePath(QStringLiteral("MatOrder%1.txt").arg(++m_files));
        QFile f(path);
        // QVERIFY cannot be used in a function that returns a value, as it leaves with a bare
        // return; qFatal ends the program instead.
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        QStringList all{QStringLiteral("StoreID,OrderDate,OrderNo,MatName,Qty,Remark")};
        all << lines;
        // Joining puts CR LF between the lines only, so one more is added to end the last line.
        f.write(CodePage::toLegacy(all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return path;
    }

    // Three lines for a station S001: one in single quotes with a comma inside the name, one of
    // another store that must be left out, and one with a double-quoted store number and a later
    // date. The window should list Milk, whole with 12 and Tea with 2.5, dated 2024/03/06.
    QString twoDates()
    {
        return writeFile({"'S001','2024/03/05 00:00:00','20240305','Milk, whole',12,''", "S002,2024/03/09,x,Egg,9",
                          "\"S001\",2024/03/06,x,Tea,2.5"});
    }

    // Dereferences the station's connection unchecked, so a test must have opened m_store before
    // it calls this or query.
    static DbConnection &db() { return *st().StoreConn; }

    // Turns each result row into one string with its cells joined by a bar, so a whole result
    // compares with a QStringList. Rows keep the order the SQL gives them, so a query expecting
    // several needs an ORDER BY.
    static QStringList query(const QString &sql)
    {
        const Recordset rs = db().query(sql);
        QStringList out;
        for (const QVariantList &r : rs.rows()) {
            QStringList cells;
            // Anything that is not text goes through double, so a quantity reads 12 whether the
            // driver reports an integer or a floating value, and a NULL number reads 0.
            for (const QVariant &v : r)
                cells << (v.typeId() == QMetaType::QString ? v.toString() : QString::number(v.toDouble()));
            out << cells.join(u'|');
        }
        return out;
    }

    // Reads the sheet with its heading, which is row 0; the first delivery line is therefore row 1
    // here and in the tests.
    static QStringList sheetRows(Sheet *fg)
    {
        QStringList out;
        for (int r = 0; r < fg->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < fg->cols(); ++c)
                cells << fg->textMatrix(r, c);
            out << cells.join(u'|');
        }
        return out;
    }

    // Types text into a cell's editor and presses Enter; true when the entry was taken.
    static bool typeInto(Sheet *fg, int row, int col, const QString &text)
    {
        // F2 edits the current cell of the widget that gets the key, so the cell is chosen first.
        fg->setCurrentCell(row, col);
        fg->setFocus();
        QTest::keyClick(fg, Qt::Key_F2);
        // An item view makes its cell editor a child of the viewport. When the column refuses
        // editing there is none, and the function returns before typing anything.
        auto *editor = fg->viewport()->findChild<QLineEdit *>();
        if (!editor || !fg->isEditing())
            return false;
        editor->setText(text);
        // Enter goes to the editor and not to the sheet, so the entry is checked as it would be
        // for a user. A refused entry leaves the editor open, which makes the result false.
        QTest::keyClick(editor, Qt::Key_Return);
        return !fg->isEditing();
    }

private slots:
    void init()
    {
        // Runs before every test and every data row. The reset comes first so that it cannot undo
        // the settings below: the store number picks the file's lines and the calendar shapes the
        // date shown.
        resetProcessState();
        st().StoreID = QStringLiteral("S001");
        st().Calendar = QStringLiteral("YYYY/MM/DD");
        st().DateSep = QStringLiteral("/");
    }

    void noLinesShowsNoticeOnly_data()
    {
        QTest::addColumn<QStringList>("lines");
        // The second line has a blank before S001, so it does not count as this store's: the store
        // number is compared without trimming.
        QTest::newRow("other stores only") << QStringList{"S002,2024/03/05,x,Milk,1", " S001,2024/03/05,x,Tea,2"};
        QTest::newRow("header only") << QStringList{};
        // A marker, not file content; the test turns it into the path of a file that was never
        // written.
        QTest::newRow("no such file") << QStringList{"(none)"};
    }
    void noLinesShowsNoticeOnly()
    {
        QFETCH(QStringList, lines);
        ScriptedUi ui;
        fmOrderList w;
        // Should the window open after all, this closes it so that the test fails on the count
        // below instead of waiting in the modal window.
        ModalDriver driver([](QWidget *modal) { modal->hide(); });
        w.ShowForm(lines == QStringList{"(none)"} ? m_dir.filePath(QStringLiteral("none.txt")) : writeFile(lines));
        QCOMPARE(driver.fired, 0);
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(ui.notices, QStringList{QStringLiteral("本日無配送資料")});
        QVERIFY(!w.isVisible());
    }

    // The list, the date of the last line, the keypad's correction and cancel, then 取消:
    // nothing written; the next ShowForm starts afresh.
    void listsAndCorrects()
    {
        // The store is opened only so that the query further down can show that cancelling posted
        // nothing.
        m_store.open(QStringLiteral("sqlite"));
        ScriptedUi ui;
        // Answers are used in order: no value stands for a cancelled keypad, then 7.5 for the
        // second line.
        ui.keypadAnswers = {std::nullopt, QStringLiteral("7.5")};
        fmOrderList w;
        QStringList rows;
        QString date;
        bool modal = false;
        ModalDriver driver([&](QWidget *shown) {
            modal = shown == &w && w.isModal();
            Sheet *fg = child<Sheet>(w, "fgList");
            date = child<QLineEdit>(w, "txtSendDate")->text();
            fg->setCurrentCell(1, 2);
            child<QPushButton>(w, "cmdFixQty")->click();   // cancelled: stays 12
            // The double click lands on column 1, the delivered quantity, yet the answer must go
            // to column 2 and leave 2.5 beside it.
            fg->setCurrentCell(2, 1);
            emit fg->dblClick(2, 1);                          // 7.5 into 確認配送
            rows = sheetRows(fg);
            child<QPushButton>(w, "cmdCancel")->click();
        });
        w.ShowForm(twoDates());
        QVERIFY(modal);
        QCOMPARE(date, QStringLiteral("2024/03/06"));
        QCOMPARE(rows, (QStringList{"物料名稱|配送量|確認配送", "Milk, whole|12|12", "Tea|2.5|7.5"}));
        QCOMPARE(ui.keypadHeads, (QStringList{"修改配送量", "修改配送量"}));
        QVERIFY(!w.isVisible());
        QVERIFY(query("SELECT MatName FROM MATORDER").isEmpty());

        ModalDriver again([&](QWidget *) {
            rows = sheetRows(child<Sheet>(w, "fgList"));
            w.hide();
        });
        // The same window object is shown again, so rows of the first file or the corrected 7.5
        // would turn up here if ShowForm kept them.
        w.ShowForm(writeFile({"S001,2024/03/07,x,Egg,4"}));
        QCOMPARE(rows, (QStringList{"物料名稱|配送量|確認配送", "Egg|4|4"}));
    }

    // The window opens on the first line's quantity, with the keyboard, so 修改數量 and typing
    // work at once; a tap anywhere on a line, its name included, chooses that line.
    void opensOnTheFirstQuantityAndATapChoosesALine()
    {
        ScriptedUi ui;
        ui.keypadAnswers = {QStringLiteral("5"), QStringLiteral("6")};
        fmOrderList w;
        // Starts at values no cell has, so the comparisons fail if the callback never runs.
        int row = -1, col = -1;
        bool keyboard = false;
        QStringList rows;
        ModalDriver driver([&](QWidget *) {
            Sheet *fg = child<Sheet>(w, "fgList");
            row = fg->row();
            col = fg->col();
            // Focus may arrive only after further events, so this keeps the event loop running
            // until the sheet has it or the wait times out.
            keyboard = QTest::qWaitFor([&] { return QApplication::focusWidget() == fg; });
            child<QPushButton>(w, "cmdFixQty")->click();
            // The sheet counts its heading as row 0 but the model does not, so sheet row 3 is
            // model row 2. visualRect gives viewport coordinates, which is why the click goes to
            // the viewport.
            const auto tap = [fg](int r, int c) {
                QTest::mouseClick(fg->viewport(), Qt::LeftButton, {},
                                  fg->visualRect(fg->model()->index(r - 1, c)).center());
            };
            tap(3, 0);   // the name
            tap(2, 1);   // the delivered quantity
            // No cell is set by code here: the 6 must reach row 2, the line tapped last, while Egg
            // keeps its 3.
            child<QPushButton>(w, "cmdFixQty")->click();
            rows = sheetRows(fg);
            w.hide();
        });
        w.ShowForm(writeFile({"S001,2024/03/05,x,Milk,12", "S001,2024/03/05,x,Tea,1", "S001,2024/03/05,x,Egg,3"}));
        QCOMPARE(row, 1);
        QCOMPARE(col, 2);
        QVERIFY(keyboard);
        QCOMPARE(rows, (QStringList{"物料名稱|配送量|確認配送", "Milk|12|5", "Tea|1|6", "Egg|3|3"}));
    }

    // The find box above the list finds a line by part of its name, Enter going on to the
    // next; no match beeps, says so and leaves the line chosen.
    void findBoxFindsALine()
    {
        ScriptedUi ui;
        fmOrderList w;
        QList<int> rows;
        int height = 0, beeps = 0;
        QString message;
        ModalDriver driver([&](QWidget *) {
            Sheet *fg = child<Sheet>(w, "fgList");
            auto *find = child<QLineEdit>(w, "txtFindList");
            height = find->height();
            // Selecting everything first makes the insert replace the earlier search text instead
            // of adding to it.
            const auto enter = [find](const QString &text) {
                find->setFocus();
                find->selectAll();
                find->insert(text);
                QTest::keyClick(find, Qt::Key_Return);
            };
            enter(QStringLiteral("tea"));
            // Packs the cell into one number, row times ten plus column: 22 is row 2, column 2.
            rows << fg->row() * 10 + fg->col();
            QTest::keyClick(find, Qt::Key_Return);
            rows << fg->row() * 10 + fg->col();
            QTest::keyClick(find, Qt::Key_Return);
            rows << fg->row() * 10 + fg->col();
            enter(QStringLiteral("豬肉"));
            rows << fg->row() * 10 + fg->col();
            beeps = ui.beeps;
            message = child<ElasticPanel>(w, "elaMsg")->caption();
            w.hide();
        });
        w.ShowForm(writeFile({"S001,2024/03/05,x,Milk,12", "S001,2024/03/05,x,Green Tea,1", "S001,2024/03/05,x,Egg,3",
                              "S001,2024/03/05,x,TEA bags,2"}));
        QVERIFY(height >= 48);
        // The search ignores case and wraps round: tea finds Green Tea in row 2, Enter goes on to
        // TEA bags in row 4, and the next Enter comes back to row 2. The search without a match
        // leaves 22 as it was.
        QCOMPARE(rows, (QList<int>{22, 42, 22, 22}));
        QCOMPARE(beeps, 1);
        QCOMPARE(message, QStringLiteral("找不到: 豬肉"));
    }

    void typedEntries_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("message");
        QTest::newRow("number") << "8" << "8" << "";
        // An accepted entry stays in the cell exactly as typed, blanks and exponent included.
        QTest::newRow("blanks and exponent") << " 1e2 " << " 1e2 " << "";
        QTest::newRow("letters") << "abc" << "12" << "一定要是數字";
        QTest::newRow("empty") << "" << "12" << "一定要是數字";
        // A grouping comma is refused when typed, whereas the same text in a file is listed and
        // marked, as marksWhatWasNotClean shows.
        QTest::newRow("grouping comma") << "1,000" << "12" << "一定要是數字";
    }
    void typedEntries()
    {
        QFETCH(QString, typed);
        QFETCH(QString, cell);
        QFETCH(QString, message);
        ScriptedUi ui;
        fmOrderList w;
        QString text, shown;
        ModalDriver driver([&](QWidget *) {
            Sheet *fg = child<Sheet>(w, "fgList");
            // A refused entry keeps its editor open and the cell its text.
            typeInto(fg, 1, 2, typed);
            text = fg->textMatrix(1, 2);
            shown = child<ElasticPanel>(w, "elaMsg")->caption();
            w.hide();
        });
        w.ShowForm(writeFile({"S001,2024/03/05,x,Milk,12"}));
        QCOMPARE(text, cell);
        QCOMPARE(shown, message);
    }

    // Only 確認配送 opens for editing; the others say so from the catalogue.
    void otherColumnsRefuseEditing()
    {
        ScriptedUi ui;
        // Gives the catalogue its one message, so the text compared below can only come from there
        // and not from a built-in wording.
        LoadMsgTable(Recordset({"MsgID", "MsgText"}, {{"CanNotEditThisCol", "此欄位不可修改"}}));
        fmOrderList w;
        bool refused = false, allowed = true;
        QString shown;
        ModalDriver driver([&](QWidget *) {
            Sheet *fg = child<Sheet>(w, "fgList");
            // The last argument is a cancel flag: true after the signal means the edit is refused.
            // That is the outcome wanted for column 1, and false the one for column 2. The handler
            // runs within the emit, so the flag can be read straight after it.
            emit fg->beforeEdit(1, 2, &refused);
            emit fg->beforeEdit(1, 1, &allowed);
            shown = child<ElasticPanel>(w, "elaMsg")->caption();
            w.hide();
        });
        w.ShowForm(writeFile({"S001,2024/03/05,x,Milk,12"}));
        QVERIFY(!refused);
        QVERIFY(allowed);
        QCOMPARE(shown, QStringLiteral("此欄位不可修改"));
    }

    void enterMovesOnAsTab()
    {
        ScriptedUi ui;
        fmOrderList w;
        int row = -1;
        ModalDriver driver([&](QWidget *) {
            Sheet *fg = child<Sheet>(w, "fgList");
            // Column 2 is the last one, so moving on as Tab does means going to the next row.
            fg->setCurrentCell(1, 2);
            fg->setFocus();
            QTest::keyClick(fg, Qt::Key_Return);
            row = fg->row();
            w.hide();
        });
        w.ShowForm(writeFile({"S001,2024/03/05,x,Milk,12", "S001,2024/03/05,x,Tea,1"}));
        QCOMPARE(row, 2);
    }

    void confirms_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("shownDate");
        QTest::newRow("sqlite") << "sqlite" << "YYYY/MM/DD" << "2024/03/06";
        // The display form of a date after 2010 does not read back: the file's date is posted.
        QTest::newRow("sqlite, era calendar") << "sqlite" << "CC/MM/DD" << "113/03/06";
        QTest::newRow("postgresql") << "pg" << "YYYY/MM/DD" << "2024/03/06";
    }
    // 確定 posts every row under the last line's date with the store mark, says so and closes.
    void confirms()
    {
        QFETCH(QString, backend);
        QFETCH(QString, calendar);
        QFETCH(QString, shownDate);
        // When the backend does not open, the data row ends here without checking anything.
        if (!m_store.tryOpen(backend))
            return;
        st().Calendar = calendar;
        ScriptedUi ui;
        // Only Tea is in the material list, so one posting covers both cases: Tea gets its number
        // M07, and the milk is posted with an empty one.
        db().execute("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType) VALUES ('M07', 'Tea', '包', 'A')");
        fmOrderList w;
        QString date;
        ModalDriver driver([&](QWidget *) {
            date = child<QLineEdit>(w, "txtSendDate")->text();
            child<QPushButton>(w, "cmdOK")->click();
            w.hide();   // a refused posting keeps the window open
        });
        w.ShowForm(twoDates());
        QCOMPARE(date, shownDate);
        // The window must be usable again after the posting, not left disabled.
        QVERIFY(w.isEnabled());
        QCOMPARE(ui.notices, QStringList{QStringLiteral("轉入配送資料完成")});
        // Both rows take their date, store and order number from the posting, not from their own
        // lines: the milk line says 2024/03/05, S001 and 20240305 in the file but is stored under
        // 2024/03/06, ZHQ and 20240306.
        QCOMPARE(query("SELECT MatName, Qty, StoreID, OrderNo FROM MATORDER WHERE OrderDate = " + QuotDate("2024/03/06")
                       + " ORDER BY RNo"),
                 (QStringList{"Milk, whole|12|ZHQ|20240306", "Tea|2.5|ZHQ|20240306"}));
        QCOMPARE(query("SELECT MatName, MatNo, InQty, StoreID FROM MATIO WHERE OPDate = " + QuotDate("2024/03/06")
                       + " ORDER BY MatName"),
                 (QStringList{"Milk, whole||12|ZHQ", "Tea|M07|2.5|ZHQ"}));
        QVERIFY(ui.boxes.isEmpty());
    }

    // Names and quantities as they will be posted; every one that was not clean in the file is
    // marked, clicking its row says why, and correcting a quantity clears its mark.
    void marksWhatWasNotClean()
    {
        ScriptedUi ui;
        // The answer has the same digits as the faulty 1,000 in row 3, so correcting it shows the
        // full quantity in place of the 1 that was read.
        ui.keypadAnswers = {QStringLiteral("1000")};
        fmOrderList w;
        QStringList rows, reasons;
        QList<bool> names, quantities;
        QString summary;
        bool cleared = false;
        ModalDriver driver([&](QWidget *) {
            Sheet *fg = child<Sheet>(w, "fgList");
            rows = sheetRows(fg);
            summary = child<ElasticPanel>(w, "elaMsg")->caption();
            for (int r = 1; r < fg->rows(); ++r) {
                names << (fg->cellBackColor(r, 0) == fmOrderList::kFaultColour);
                quantities << (fg->cellBackColor(r, 2) == fmOrderList::kFaultColour);
                // Clicks each row in turn and keeps the message it brings up; reasons[0] therefore
                // belongs to sheet row 1.
                emit fg->click(r, 0);
                reasons << child<ElasticPanel>(w, "elaMsg")->caption();
            }
            fg->setCurrentCell(3, 2);
            child<QPushButton>(w, "cmdFixQty")->click();
            // A colour that is not valid means the cell has none of its own, so the mark is gone
            // and not merely changed.
            cleared = !fg->cellBackColor(3, 2).isValid() && fg->textMatrix(3, 2) == QStringLiteral("1000");
            w.hide();
        });
        w.ShowForm(writeFile({"S001,2024/03/05,x,Milk,12", QStringLiteral("S001,2024/03/05,x,豬里%1肌肉片,40").arg(QChar(0)),
                              "S001,2024/03/05,x,Tea,\"1,000\"", "S001,2024/03/05,x,Egg,12kg"}));
        // The delivered column keeps the file's text, while the confirmed one holds the number
        // read from its start: 1,000 gives 1 and 12kg gives 12. The pork name is listed without
        // its control character.
        QCOMPARE(rows, (QStringList{"物料名稱|配送量|確認配送", "Milk|12|12", "豬里肌肉片|40|40", "Tea|1,000|1", "Egg|12kg|12"}));
        QCOMPARE(names, (QList<bool>{false, true, false, false}));
        QCOMPARE(quantities, (QList<bool>{false, false, true, true}));
        // Three of the four lines carry a mark, one for its name and two for their quantities.
        QVERIFY2(summary.contains(QStringLiteral("3 筆")), qPrintable(summary));
        // The first line is clean, so clicking it either empties the message or leaves the summary
        // standing.
        QVERIFY(reasons[0].isEmpty() || reasons[0] == summary);
        QVERIFY2(reasons[1].contains(QStringLiteral("檔案第 3 行")) && reasons[1].contains(QStringLiteral("控制字元")),
                 qPrintable(reasons[1]));
        QVERIFY2(reasons[2].contains(QStringLiteral("1,000")), qPrintable(reasons[2]));
        QVERIFY(cleared);
    }

    void refusesWhatTheTablesCannotKeep_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        // Each case runs on both backends, so the refusal may not depend on what one database
        // happens to accept.
        for (const char *backend : {"sqlite", "pg"}) {
            QTest::addRow("%s, 10^14", backend) << backend << "S001,2024/03/06,x,Tea,100000000000000" << "超出範圍";
            // One character more than the 50 allowed. The name is counted in characters, not in
            // the two bytes each takes in the file.
            QTest::addRow("%s, 51 characters", backend) << backend << "S001,2024/03/06,x," + QString(51, u'茶') + ",1"
                                                        << "超過 50 個字";
        }
    }
    // The line and the reason are named, nothing is written and the window stays open.
    void refusesWhatTheTablesCannotKeep()
    {
        QFETCH(QString, backend);
        QFETCH(QString, line);
        QFETCH(QString, reason);
        if (!m_store.tryOpen(backend))
            return;
        ScriptedUi ui;
        // This row has the date, store mark and order number the posting would use, so a refusal
        // that had already removed or replaced the day's rows would show.
        db().execute("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatName, Qty) VALUES "
                     "('ZHQ', '2024/03/06 00:00:00', '20240306', 'Old', 1)");
        fmOrderList w;
        bool visible = false, enabled = false;
        QString shown;
        int row = -1;
        ModalDriver driver([&](QWidget *) {
            child<QPushButton>(w, "cmdOK")->click();
            visible = w.isVisible();
            enabled = w.isEnabled();
            shown = child<ElasticPanel>(w, "elaMsg")->caption();
            // Read before cancelling: the window must have moved to the line it refused.
            row = child<Sheet>(w, "fgList")->row();
            child<QPushButton>(w, "cmdCancel")->click();
        });
        w.ShowForm(writeFile({"S001,2024/03/06,x,Milk,1", line}));
        QVERIFY(visible);
        QVERIFY(enabled);
        QVERIFY2(shown.contains(QStringLiteral("第 2 筆")) && shown.contains(QStringLiteral("檔案第 3 行"))
                     && shown.contains(reason),
                 qPrintable(shown));
        QCOMPARE(row, 2);
        QVERIFY(ui.notices.isEmpty());
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(query("SELECT MatName FROM MATORDER"), QStringList{"Old"});
        QVERIFY(query("SELECT MatName FROM MATIO").isEmpty());
    }

    void failureKeepsWindowOpen_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "pg";
    }
    // A row that cannot be written: nothing changes, the window stays open and usable.
    void failureKeepsWindowOpen()
    {
        QFETCH(QString, backend);
        if (!m_store.tryOpen(backend))
            return;
        ScriptedUi ui;
        db().execute("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatName, Qty) VALUES "
                     "('ZHQ', '2024/03/06 00:00:00', '20240306', 'Old', 1)");
        // Each backend gets its own rule that refuses Tea in MATIO. Milk, the first line, is
        // acceptable, so anything already written for it must be undone. In SQLite, ABORT takes
        // back only the failing statement, so that undoing has to come from a rollback.
        if (backend == QLatin1String("sqlite"))
            db().execute("CREATE TRIGGER no_tea BEFORE INSERT ON MATIO WHEN NEW.MatName = 'Tea' "
                         "BEGIN SELECT RAISE(ABORT, 'no Tea'); END");
        else
            db().execute("ALTER TABLE MATIO ADD CONSTRAINT no_tea CHECK (MatName <> 'Tea')");
        fmOrderList w;
        bool visible = false, enabled = false;
        QString shown;
        ModalDriver driver([&](QWidget *) {
            child<QPushButton>(w, "cmdOK")->click();
            visible = w.isVisible();
            enabled = w.isEnabled();
            shown = child<ElasticPanel>(w, "elaMsg")->caption();
            child<QPushButton>(w, "cmdCancel")->click();
        });
        w.ShowForm(twoDates());
        QVERIFY(visible);
        QVERIFY(enabled);
        QCOMPARE(shown, QStringLiteral("轉入配送資料失敗"));
        QVERIFY(ui.notices.isEmpty());
        // The earlier row is still there and nothing was added beside it.
        QCOMPARE(query("SELECT MatName FROM MATORDER"), QStringList{"Old"});
        QVERIFY(query("SELECT MatName FROM MATIO").isEmpty());
    }
};

// Widgets need a QApplication, which this main function creates before it runs the tests.
QTEST_MAIN(TestFmOrderList)
#include "tst_fmorderlist.moc"
