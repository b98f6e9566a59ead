/*
 * Writes small delivery files byte by byte, reads them back through ReadDeliveryFile and compares
 * the listed lines, their fault marks and the message boxes shown. The later tests hand rows to
 * PostDelivery on an SQLite or PostgreSQL store and compare what then stands in MATORDER (order
 * rows) and MATIO (movement rows). Files are read for store S001, while posted rows are expected
 * under the mark ZHQ. The row helpers turn lines and table rows into texts joined with "|", so one
 * comparison covers a whole result.
 */
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include "database/deliverysql.h"
#include "database/sqltext.h"
#include "hqexchange/deliveryfile.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/scriptedui.h"
#include "support/storedb.h"

// Headquarters' delivery file read for this store, and the posting of the checked quantities.
class TestDeliveryFile : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Shared by the posting tests, which insert their rows without deleting anything first. They
    // rely on tryOpen to hand over empty tables for every data row.
    StoreDb m_store;
    // Numbers the file names, so a file written later in the run never replaces an earlier one.
    int m_files = 0;

    // A delivery file in the legacy code page; lines joined with CR LF, the last one ended too.
    QString writeFile(const QStringList &lines, bool endLast = true)
    {
        const QString path = m_dir.filePath(QStringLiteral("MatOrder%1.txt").arg(++m_files));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        QString text = lines.join(QStringLiteral("\r\n"));
        // An empty list gets no line end and gives a file of zero bytes, which the "empty file"
        // case needs.
        if (endLast && !lines.isEmpty())
            text += QStringLiteral("\r\n");
        // The data reaches the disk when f is destroyed on return, before the caller can open the
        // path.
        f.write(CodePage::toLegacy(text));
        return path;
    }

    // Takes the bytes as they are, for content that writeFile cannot produce: malformed Big5, a
    // byte-order mark, or line ends other than CR LF. The file is not opened in text mode, so no
    // line end is translated.
    QString writeBytes(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("MatOrder%1.txt").arg(++m_files));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The Big5 characters whose two bytes are also valid UTF-8 (a lead byte C2-DF and a
    // continuation byte), each with its bytes.
    static QList<std::pair<QByteArray, QString>> big5Utf8Pairs()
    {
        QList<std::pair<QByteArray, QString>> pairs;
        // The ranges are wider than the valid Big5 pairs on purpose; pairs without a character
        // drop out at the check below.
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                const QByteArray bytes(pair, 2);
                const QString big5 = CodePage::fromLegacy(bytes);
                // A pair can also decode to two characters, for instance a bad lead byte followed
                // by an ASCII one, so the size is checked as well as the replacement character.
                if (big5.size() != 1 || big5[0] == QChar(QChar::ReplacementCharacter))
                    continue;
                // A new decoder for each pair, because a decoder keeps an unfinished sequence and
                // would join it to the next pair.
                QStringDecoder utf8(QStringDecoder::Utf8);
                const QString asUtf8 = utf8.decode(bytes);
                // The start of a three-byte sequence can be held back without an error and then
                // gives no character, hence the size test beside hasError.
                if (!utf8.hasError() && asUtf8.size() == 1)
                    pairs.append({bytes, big5});
            }
        }
        return pairs;
    }

    // The wording does not matter to the reader: the first line is skipped, and some tests write
    // just "h" there.
    static QString header() { return QStringLiteral("StoreID,OrderDate,OrderNo,MatName,Qty,Remark"); }

    // "name|file quantity|posted quantity" per line taken.
    static QStringList rowTexts(const DeliveryList &list)
    {
        QStringList out;
        for (const DeliveryLine &l : list.lines)
            out << l.name + u'|' + l.fileQty + u'|' + l.qty;
        return out;
    }

    // Dereferences the store connection without a check, so a test must have called
    // m_store.tryOpen with success before using it or the two row helpers below.
    static DbConnection &db() { return *st().StoreConn; }

    // "name|qty|MatNo|StoreID" of the date's rows of a table, by name then RNo.
    static QStringList movementRows(const QString &date = QStringLiteral("2024/03/05"))
    {
        // Each text has six cells: name, InQty, MatNo, StoreID, SInQty and MatIONo, as in
        // "Milk|12.5|M01|ZHQ|4|20240305". Rows of other stores are included, so a test also sees
        // when one of those was touched.
        const Recordset rs = db().query(QStringLiteral("SELECT MatName, InQty, MatNo, StoreID, SInQty, MatIONo FROM MATIO "
                                                       "WHERE OPDate = %1 ORDER BY MatName, RNo").arg(QuotDate(date)));
        QStringList out;
        for (const QVariantList &r : rs.rows())
            out << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(r[0].toString(), QString::number(r[1].toDouble()), r[2].toString(),
                                                          r[3].toString(), QString::number(r[4].toDouble()), r[5].toString());
        return out;
    }

    // Sorted by RNo alone, so the expected lists also check that rows are kept in the order
    // posted. NULL and empty text both come out as an empty cell, which is why MatNo and Remark
    // end a row as "||".
    static QStringList orderRows(const QString &date = QStringLiteral("2024/03/05"))
    {
        const Recordset rs = db().query(QStringLiteral("SELECT MatName, Qty, OrderNo, StoreID, MatNo, Remark FROM MATORDER "
                                                       "WHERE OrderDate = %1 ORDER BY RNo").arg(QuotDate(date)));
        QStringList out;
        for (const QVariantList &r : rs.rows())
            out << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(r[0].toString(), QString::number(r[1].toDouble()), r[2].toString(),
                                                          r[3].toString(), r[4].toString(), r[5].toString());
        return out;
    }

private slots:
    // Qt Test calls init before every data row, not just once per test function, so no row sees
    // station state left by the one before.
    void init()
    {
        resetProcessState();
        st().StoreID = QStringLiteral("S001");
        st().Calendar = QStringLiteral("YYYY/MM/DD");
        st().DateSep = QStringLiteral("/");
    }

    // One quote is taken from each end independently, and the two need not match. The pairs of
    // quotes alone differ: two apostrophes give an empty text, two double quotes stay as they are.
    void stripQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("apostrophes") << "'abc'" << "abc";
        QTest::newRow("double quotes") << "\"abc\"" << "abc";
        QTest::newRow("leading only") << "'abc" << "abc";
        QTest::newRow("trailing only") << "abc\"" << "abc";
        QTest::newRow("mixed ends") << "\"abc'" << "abc";
        QTest::newRow("two apostrophes: empty") << "''" << "";
        QTest::newRow("two double quotes: nothing left, unchanged") << "\"\"" << "\"\"";
        QTest::newRow("one quote: too short") << "'" << "'";
        QTest::newRow("empty") << "" << "";
        // Just one layer goes: of two apostrophes at each end, the inner one remains.
        QTest::newRow("one each end only") << "''abc''" << "'abc'";
        // The text starts with a blank, so there is no leading quote to take and only the closing
        // one is removed.
        QTest::newRow("blank outside the quote stays") << " 'S001'" << " 'S001";
    }
    void stripQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(StripQuotes(text), expected);
    }

    // Fields as the order file writes them (QuotStr) read back as written; others are cut at
    // every comma and left for StripQuotes.
    void splitLine_data()
    {
        // A field counts as enclosed only when its closing quote stands directly before a comma or
        // the end of the line. Enclosed fields lose their quotes and have doubled ones halved;
        // others keep every character, quotes and blanks included.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("unquoted") << "S001,2024/03/05,x,Milk,12" << QStringList{"S001", "2024/03/05", "x", "Milk", "12"};
        QTest::newRow("order file line") << "'S001','2024/03/05 00:00:00','20240305','Milk',12,''"
                                         << QStringList{"S001", "2024/03/05 00:00:00", "20240305", "Milk", "12", ""};
        QTest::newRow("comma inside apostrophes") << "'a, b',1" << QStringList{"a, b", "1"};
        QTest::newRow("comma inside double quotes") << "\"a,b\",1" << QStringList{"a,b", "1"};
        QTest::newRow("doubled apostrophe") << "'O''Brien',2" << QStringList{"O'Brien", "2"};
        // The outer two apostrophes enclose the field and the inner two stand for one.
        QTest::newRow("only an apostrophe") << "'''',2" << QStringList{"'", "2"};
        // Two commas make three fields, but an empty line makes none, not one empty field. That
        // difference lets the reader tell a blank line from a line of empty values.
        QTest::newRow("empty fields") << ",," << QStringList{"", "", ""};
        QTest::newRow("no closing quote: cut at the comma") << "'ab,c" << QStringList{"'ab", "c"};
        QTest::newRow("blank after the closing quote: not enclosed") << "'S001' ,x" << QStringList{"'S001' ", "x"};
        QTest::newRow("empty line: no fields") << "" << QStringList{};
    }
    void splitLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(SplitDeliveryLine(line), fields);
    }

    // After one quote is taken from each end, the store number must match exactly. A blank or
    // another letter case makes the line another store's, and it is skipped without a message.
    void storeField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("taken");
        QTest::newRow("bare") << "S001" << true;
        QTest::newRow("apostrophes") << "'S001'" << true;
        QTest::newRow("double quotes") << "\"S001\"" << true;
        QTest::newRow("blank before") << " S001" << false;
        QTest::newRow("blank after") << "S001 " << false;
        QTest::newRow("blank inside the quotes") << "' S001'" << false;
        QTest::newRow("letter case") << "s001" << false;
        QTest::newRow("other store") << "S002" << false;
    }
    void storeField()
    {
        QFETCH(QString, field);
        QFETCH(bool, taken);
        ScriptedUi ui;
        DeliveryList list;
        const QString path = writeFile({header(), field + QStringLiteral(",2024/03/05,x,Milk,12")});
        QVERIFY(ReadDeliveryFile(path, QStringLiteral("S001"), list));
        // A line that is not taken is no fault: the read still succeeds and the list is just
        // empty.
        QCOMPARE(list.lines.size(), taken ? 1 : 0);
        QVERIFY(ui.boxes.isEmpty());
    }

    void readsStoreLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("date");
        // The first line would be a valid line for S001, which proves that it is skipped by
        // position and not by content. "S003" has a single field and still does no harm, because
        // the field count matters only on this store's own lines.
        QTest::newRow("header never read, other stores skipped")
            << QStringList{"S001,2024/01/01,x,Header,1", "S002,2024/03/05,x,Tea,3", "S001,2024/03/05,x,鮮奶,12",
                           "S003"}
            << QStringList{"鮮奶|12|12"} << "2024/03/05";
        // The date comes from the last line taken, 2024/03/06; the later S002 line with 2024/03/07
        // has no say.
        QTest::newRow("two dates: the last line's")
            << QStringList{header(), "S001,2024/03/05,x,Milk,1", "S001,2024/03/06,x,Tea,2.5", "S002,2024/03/07,x,Egg,1"}
            << QStringList{"Milk|1|1", "Tea|2.5|2.5"} << "2024/03/06";
        // The missing quantity of the second line stays empty as the file's text and becomes "0"
        // as the quantity to post. The date keeps its time part just as written.
        QTest::newRow("order file's quoting")
            << QStringList{header(), "'S001','2024/03/05 00:00:00','20240305','Milk, whole',12,''",
                           "'S001','2024/03/05 00:00:00','20240305','O''Brien 茶',,''"}
            << QStringList{"Milk, whole|12|12", "O'Brien 茶||0"} << "2024/03/05 00:00:00";
        // A header alone is a good file with nothing for the store, unlike the file of zero bytes
        // in stopsAtFault_data, which is refused.
        QTest::newRow("only the header") << QStringList{header()} << QStringList{} << "";
    }
    void readsStoreLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rows);
        QFETCH(QString, date);
        ScriptedUi ui;
        DeliveryList list;
        QVERIFY(ReadDeliveryFile(writeFile(lines), QStringLiteral("S001"), list));
        QCOMPARE(rowTexts(list), rows);
        QCOMPARE(list.date, date);
        QVERIFY(ui.boxes.isEmpty());
    }

    // Reading stops at the fault; what was read stays and the failure is reported.
    void stopsAtFault_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("endLast");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("empty file") << QStringList{} << false << QStringList{};
        // The Tea line after the gap is valid but must not appear, since reading ends at the empty
        // line.
        QTest::newRow("empty line")
            << QStringList{header(), "S001,2024/03/05,x,Milk,1", "", "S001,2024/03/05,x,Tea,2"} << true
            << QStringList{"Milk|1|1"};
        // The quantity is the fifth field, so a line ending after the name has none. The same
        // shortness on another store's line would pass.
        QTest::newRow("store line of four fields")
            << QStringList{header(), "S001,2024/03/05,x,Milk,1", "S001,2024/03/05,x,Tea", "S001,2024/03/05,x,Egg,3"}
            << true << QStringList{"Milk|1|1"};
        // The long line belongs to S002, so the length limit applies before the store is looked
        // at. The name alone fills the limit and the other fields push the line over it.
        QTest::newRow("line past the longest a delivery file has")
            << QStringList{header(), "S001,2024/03/05,x,Milk,1",
                           "S002,2024/03/05,x," + QString(kMaxDeliveryLineBytes, u'x') + ",1", "S001,2024/03/05,x,Egg,3"}
            << true << QStringList{"Milk|1|1"};
    }
    void stopsAtFault()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, endLast);
        QFETCH(QStringList, rows);
        ScriptedUi ui;
        DeliveryList list;
        QVERIFY(!ReadDeliveryFile(writeFile(lines, endLast), QStringLiteral("S001"), list));
        // The caller gets false together with a partly filled list, so it must go by the return
        // value and not by whether lines are present.
        QCOMPARE(rowTexts(list), rows);
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.contains(QStringLiteral("(LoadTextToDB)")));
    }

    // A file in UTF-16 or UTF-32 has no line that the station could read: refused as a whole
    // with its reason, not taken as a file without this store's lines.
    void wideEncodingRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = header() + u"\r\nS001,2024/03/05,x,牛奶,1\r\n"_qs;
        // The UTF-32 mark contains NUL bytes, so its length is given; without it the text would
        // end after FF FE.
        QByteArray le("\xFF\xFE"), be("\xFE\xFF"), le32("\xFF\xFE\0\0", 4);
        // All characters used here fit in one UTF-16 unit, so each gives two bytes, or four in
        // UTF-32 with the upper two zero. A character outside that range would need its surrogates
        // combined for le32.
        for (const QChar c : text) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            le.append(lo).append(hi);
            be.append(hi).append(lo);
            le32.append(lo).append(hi).append('\0').append('\0');
        }
        QTest::newRow("UTF-16LE") << le;
        QTest::newRow("UTF-16BE") << be;
        QTest::newRow("UTF-32LE") << le32;
    }
    void wideEncodingRefused()
    {
        QFETCH(QByteArray, bytes);
        ScriptedUi ui;
        const QString path = m_dir.filePath(QStringLiteral("wide.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        // Closed explicitly, because f is still in scope when the reader opens the same path and
        // buffered bytes would be missing.
        f.close();
        DeliveryList list;
        QVERIFY(!ReadDeliveryFile(path, QStringLiteral("S001"), list));
        QVERIFY(list.lines.isEmpty());
        QCOMPARE(ui.boxes.size(), 1);
        // The UTF-32LE row expects "UTF-16" in its message too; its mark begins with the same FF
        // FE.
        QVERIFY(ui.boxes[0].text.contains(QStringLiteral("UTF-16")));
        QVERIFY(ui.boxes[0].text.contains(QStringLiteral("(LoadTextToDB)")));
    }

    void lastLineNeedsNoEnd()
    {
        ScriptedUi ui;
        DeliveryList list;
        // The final line has neither CR nor LF and must still be listed, not dropped as
        // incomplete.
        QVERIFY(ReadDeliveryFile(writeFile({header(), "S001,2024/03/05,x,Milk,1"}, false), QStringLiteral("S001"), list));
        QCOMPARE(rowTexts(list), QStringList{"Milk|1|1"});
    }

    // Line ends anywhere around the 64 KiB pieces the file is read in, a CR LF cut in two
    // among them: the lines come out as written.
    void linesAcrossReadPieces_data()
    {
        QTest::addColumn<int>("headerSize");
        QTest::addColumn<QString>("lineEnd");
        for (const char *end : {"\r\n", "\n", "\r"}) {
            // A piece holds 65536 bytes. With a header of 65535 and CR LF, the CR is the last byte
            // of the first piece and the LF the first of the second. With 65534 the line end
            // closes the piece exactly, and with 65528 the cut falls inside the next line.
            for (int size : {65528, 65533, 65534, 65535, 65536, 65537}) {
                // Percent encoding keeps the control characters out of the row name: CR LF shows
                // as "%0D%0A".
                const QByteArray name = QByteArray::number(size) + " " + QByteArray(end).toPercentEncoding();
                QTest::newRow(name.constData()) << size << QString::fromLatin1(end);
            }
        }
    }
    void linesAcrossReadPieces()
    {
        QFETCH(int, headerSize);
        QFETCH(QString, lineEnd);
        ScriptedUi ui;
        QStringList lines{QString(headerSize, u'H')};
        QStringList expected;
        qsizetype lastLine = 0;
        for (int i = 0; i < 3000; ++i) {
            // The padding of 0 to 36 letters varies the line lengths, so the later piece borders
            // do not fall at the same place in each line.
            const QString name = QStringLiteral("物料%1").arg(i) + QString(i % 37, u'x');
            if (i % 3 == 0) {
                lines << QStringLiteral("S001,2024/03/05,x,%1,%2").arg(name).arg(i);
                expected << QStringLiteral("%1|%2|%2").arg(name).arg(i);
                lastLine = lines.size();
            } else {
                lines << QStringLiteral("S002,2024/03/05,x,%1,%2").arg(name).arg(i);
            }
        }
        DeliveryList list;
        QVERIFY(ReadDeliveryFile(writeBytes(CodePage::toLegacy(lines.join(lineEnd) + lineEnd)), QStringLiteral("S001"), list));
        QCOMPARE(rowTexts(list), expected);
        // Equal texts alone would not show a CR LF cut in two being counted as two line ends; the
        // line number does.
        QCOMPARE(list.lines.back().fileLine, lastLine);
        QVERIFY(ui.boxes.isEmpty());
    }

    // Each name and quantity as it will be posted, and which were not clean in the file.
    void cleansLines_data()
    {
        // "listed" is the expected name, file quantity and quantity to post. The two marks say
        // whether the reader noted a fault, and "postable" whether DeliveryRowFault accepts the
        // row, which is a separate question: "12kg" is marked and still posts as 12.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<bool>("nameMarked");
        QTest::addColumn<bool>("qtyMarked");
        QTest::addColumn<bool>("postable");
        QTest::newRow("clean") << "鮮奶" << "12.50" << "鮮奶|12.50|12.5" << false << false << true;
        // The NUL is put in through arg, since a plain literal passed as a C string would end at
        // it.
        QTest::newRow("NUL in the name") << QStringLiteral("豬里%1肌肉片").arg(QChar(0)) << "40" << "豬里肌肉片|40|40"
                                         << true << false << true;
        QTest::newRow("tab and DEL in the name") << "\t茶\x7f葉" << "1" << "茶葉|1|1" << true << false << true;
        // Trimming the outer blanks does not mark the line, whereas a dropped control character
        // does. The file quantity keeps its blanks; just the value to post is trimmed.
        QTest::newRow("outer blanks dropped as stored") << " 鮮奶 " << " 3 " << "鮮奶| 3 |3" << false << false << true;
        // The double quotes keep "1,000" together as one field, but the number is read only up to
        // the comma. It would post as 1, so the mark is what draws attention to it.
        QTest::newRow("grouping comma") << "Milk" << "\"1,000\"" << "Milk|1,000|1" << false << true << true;
        QTest::newRow("letters") << "Milk" << "abc" << "Milk|abc|0" << false << true << true;
        QTest::newRow("unit after the number") << "Milk" << "12kg" << "Milk|12kg|12" << false << true << true;
        QTest::newRow("empty quantity") << "Milk" << "" << "Milk||0" << false << true << true;
        // No usable number comes out, so the text is kept instead of a 0 that could be posted
        // unnoticed.
        QTest::newRow("overflowing exponent: kept for correction") << "Milk" << "1e400" << "Milk|1e400|1e400" << false
                                                                   << true << false;
        QTest::newRow("10^14") << "Milk" << "100000000000000" << "Milk|100000000000000|100000000000000" << false
                               << true << false;
        // The limit itself is excluded: 99999999999999 passes and the next whole number is
        // refused.
        QTest::newRow("just under 10^14") << "Milk" << "99999999999999" << "Milk|99999999999999|99999999999999"
                                          << false << false << true;
        // The length counts characters, not bytes: these 50 take 100 bytes in Big5 and are still
        // accepted.
        QTest::newRow("name of 50 characters") << QString(50, u'茶') << "1" << QString(50, u'茶') + "|1|1" << false
                                               << false << true;
        QTest::newRow("name of 51 characters") << QString(51, u'茶') << "1" << QString(51, u'茶') + "|1|1" << true
                                               << false << false;
    }
    void cleansLines()
    {
        QFETCH(QString, name);
        QFETCH(QString, qty);
        QFETCH(QString, listed);
        QFETCH(bool, nameMarked);
        QFETCH(bool, qtyMarked);
        QFETCH(bool, postable);
        ScriptedUi ui;
        DeliveryList list;
        QVERIFY(ReadDeliveryFile(writeFile({header(), "S001,2024/03/05,x," + name + u',' + qty}), QStringLiteral("S001"), list));
        QCOMPARE(rowTexts(list), QStringList{listed});
        const DeliveryLine &line = list.lines[0];
        QCOMPARE(!line.nameFault.isEmpty(), nameMarked);
        QCOMPARE(!line.qtyFault.isEmpty(), qtyMarked);
        QCOMPARE(line.fileLine, qsizetype(2));
        QCOMPARE(DeliveryRowFault({line.name, line.qty}).isEmpty(), postable);
    }

    // Bytes that are not Big5 show as U+FFFD in the name, which is marked.
    void malformedBig5IsMarked()
    {
        ScriptedUi ui;
        DeliveryList list;
        // Two stray bytes follow the valid character. FF starts no pair, and A5 could start one,
        // but the comma (2C) after it is no valid second byte. The comma must survive as a
        // separator, or the line would have four fields and stop the reading.
        const QByteArray oyster = CodePage::toLegacy(QStringLiteral("蠔"));
        QVERIFY(ReadDeliveryFile(writeBytes("h\r\nS001,2024/03/05,x," + oyster + "\xFF\xA5,1\r\nS001,2024/03/05,x," + oyster
                                            + ",2\r\n"),
                                 QStringLiteral("S001"), list));
        QCOMPARE(list.lines.size(), 2);
        QVERIFY(list.lines[0].name.startsWith(QStringLiteral("蠔")));
        QVERIFY(list.lines[0].name.contains(QChar(QChar::ReplacementCharacter)));
        QVERIFY(!list.lines[0].nameFault.isEmpty());
        // The same character on the next line reads clean, so the damage does not carry over a
        // line end.
        QCOMPARE(list.lines[1].name, QStringLiteral("蠔"));
        QVERIFY(list.lines[1].nameFault.isEmpty());
    }

    // Every Big5 character whose bytes are valid UTF-8 as well reads as Big5: alone in a file,
    // and all of them in one file as headquarters writes it. Only a UTF-8 byte-order mark makes
    // a file UTF-8.
    void big5ThatLooksLikeUtf8()
    {
        ScriptedUi ui;
        const auto pairs = big5Utf8Pairs();
        // 899 in the usual CP950 table; glibc's maps the row C8A1-C8BF (private use) as well.
        QVERIFY2(pairs.size() == 899 || pairs.size() == 930, qPrintable(QString::number(pairs.size())));
        QByteArray whole = "StoreID,OrderDate,OrderNo,MatName,Qty,Remark\r\n";
        QStringList expected;
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const auto &[bytes, big5] = pairs[i];
            DeliveryList alone;
            // Alone in its file, the pair is the only non-ASCII content, the case where guessing
            // the encoding from the bytes would go wrong.
            QVERIFY(ReadDeliveryFile(writeBytes("h\r\nS001,2024/03/05,x," + bytes + ",1\r\n"), QStringLiteral("S001"), alone));
            QCOMPARE(rowTexts(alone), QStringList{big5 + "|1|1"});
            QVERIFY(alone.lines[0].nameFault.isEmpty());
            // The index serves as quantity, so a lost or swapped line shows at its own row. Each
            // pair appears again unquoted on an S002 line, which has to be skipped.
            whole += "'S001','2024/03/05 00:00:00','20240305','" + bytes + CodePage::toLegacy(QStringLiteral("肉羹")) + "',"
                     + QByteArray::number(i) + ",''\r\nS002,2024/03/05,x," + bytes + ",1\r\n";
            expected << big5 + QStringLiteral("肉羹|%1|%1").arg(i);
        }
        DeliveryList list;
        QVERIFY(ReadDeliveryFile(writeBytes(whole), QStringLiteral("S001"), list));
        QCOMPARE(rowTexts(list), expected);

        DeliveryList marked;
        // With the mark in front, the same reader must take the name as UTF-8, and the mark itself
        // belongs to the skipped first line.
        QVERIFY(ReadDeliveryFile(writeBytes("\xEF\xBB\xBFh\r\nS001,2024/03/05,x," + QStringLiteral("蠔油").toUtf8() + ",2\r\n"),
                                 QStringLiteral("S001"), marked));
        QCOMPARE(rowTexts(marked), QStringList{"蠔油|2|2"});
        QVERIFY(ui.boxes.isEmpty());
    }

    void unreadableFileIsReported()
    {
        ScriptedUi ui;
        DeliveryList list;
        // The path is a directory, which exists but cannot be opened as a file.
        QVERIFY(!ReadDeliveryFile(m_dir.path(), QStringLiteral("S001"), list));
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY(ui.boxes[0].text.contains(QStringLiteral("(LoadTextToDB)")));
    }

    void posts_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "pg";
    }
    // Order rows replace the date's (whatever their mark); receipts set InQty of the marked
    // movement row or make one with the master's number; all rows carry the mark.
    void posts()
    {
        QFETCH(QString, backend);
        // A skip or failure raised inside a helper leaves just the helper, so the test has to
        // return by itself when tryOpen answers false.
        if (!m_store.tryOpen(backend))
            return;
        ScriptedUi ui;
        // Tea is in the master twice, and the movement row is expected with M02. The new item 新品
        // is missing here and gets an empty MatNo.
        db().execute("INSERT INTO MATLIST (MatNo, MatName, MatUnit, MatType) VALUES ('M01', 'Milk', '瓶', 'A'), "
                     "('M02', 'Tea', '包', 'A'), ('M09', 'Tea', '包', 'A')");
        // The ZHQ row shows what posting may change: InQty goes from 7 to 12.5, not to 19.5, while
        // SInQty stays 4. The other store's Milk row must keep its 9.
        db().execute("INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, StoreID) VALUES "
                     "('2024/03/05 00:00:00', '20240305', 'M01', 'Milk', 7, 4, 0, 0, 'ZHQ'), "
                     "('2024/03/05 00:00:00', '20240305', 'X', 'Milk', 9, 0, 0, 0, 'OTHER')");
        // "Old" has an empty store mark and must still be replaced, since it has the posted date.
        // "Next" is a day later and must stay.
        db().execute("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatName, Qty) VALUES "
                     "('', '2024/03/05 00:00:00', '20240305', 'Old', 1), ('ZHQ', '2024/03/06 00:00:00', '20240306', 'Next', 1)");
        // Tea is listed twice, first without a quantity. Both become order rows, with 0 and 2, but
        // they share one movement row, which ends with the last quantity, 2.
        const QList<DeliveryPosting> rows{{"Milk", "12.5"}, {"Tea", ""}, {" 新品 ", "3"}, {"Tea", "2"}};
        QVERIFY(PostDelivery(db(), QStringLiteral("2024/03/05"), rows));
        const QStringList orders{"Milk|12.5|20240305|ZHQ||", "Tea|0|20240305|ZHQ||", "新品|3|20240305|ZHQ||",
                                 "Tea|2|20240305|ZHQ||"};
        const QStringList movements{"Milk|12.5|M01|ZHQ|4|20240305", "Milk|9|X|OTHER|0|20240305",
                                    "Tea|2|M02|ZHQ|0|20240305", "新品|3||ZHQ|0|20240305"};
        QCOMPARE(orderRows(), orders);
        QCOMPARE(movementRows(), movements);
        QCOMPARE(orderRows(QStringLiteral("2024/03/06")), QStringList{"Next|1|20240306|ZHQ||"});

        // Again: the same rows, not added to.
        QVERIFY(PostDelivery(db(), QStringLiteral("2024/03/05"), rows));
        QCOMPARE(orderRows(), orders);
        QCOMPARE(movementRows(), movements);
        QVERIFY(ui.boxes.isEmpty());
    }

    // Names with control characters, blanks and quotes: the lookup, the update and the insert
    // all go by the cleaned name, so a day's row is found, none is added beside it, and
    // confirming twice gives the same rows as once.
    void postingAgainChangesNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "pg";
    }
    void postingAgainChangesNothing()
    {
        QFETCH(QString, backend);
        if (!m_store.tryOpen(backend))
            return;
        ScriptedUi ui;
        const QString nul(QChar(0));
        // Includes pieces that cleaning removes and quotes that the SQL must escape, so different
        // raw names can end up equal and some may be left empty. None contains "|", because the
        // movement texts are split at it further down.
        const QStringList alphabet{"豬", "肉", "a", " ", nul, "\t", "\x01", "\x1f", "\x7f", QString(QChar(0x85)), "'",
                                   "\"", "''", "\r", "\n"};
        // A fixed seed gives the same rows in each run and for both backends, so a failure can be
        // repeated.
        QRandomGenerator random(25);
        QList<DeliveryPosting> rows{{QStringLiteral("豬里") + nul + QStringLiteral("肌肉片"), "40"}};
        for (int i = 0; i < 150; ++i) {
            QString name;
            // The upper bound is excluded, so a name has 1 to 7 pieces, far below the 50-character
            // limit that would make PostDelivery refuse the whole list.
            for (int n = random.bounded(1, 8); n > 0; --n)
                name += alphabet[random.bounded(int(alphabet.size()))];
            rows.append({name, QString::number(random.bounded(1, 99))});
        }
        // The day's rows under the cleaned names of some of them, as a movement save left them.
        QStringList existing{QStringLiteral("('2024/03/05 00:00:00', '20240305', 'P01', '豬里肌肉片', 10, 0, 0, 0, 'ZHQ')")};
        QSet<QString> seeded{QStringLiteral("豬里肌肉片")};
        // Row 0 already has its movement row in the list above. From row 1 on, every third name
        // gets one, so both the update and the insert are exercised.
        for (qsizetype i = 1; i < rows.size(); i += 3) {
            const QString clean = CleanDeliveryName(rows[i].matName);
            // Two raw names may clean to the same text; seeding it twice would break the count of
            // one movement row per name.
            if (!seeded.contains(clean)) {
                seeded.insert(clean);
                existing << QStringLiteral("('2024/03/05 00:00:00', '20240305', 'M%1', %2, 10, 0, 0, 0, 'ZHQ')")
                                .arg(i).arg(QuotStr(clean));
            }
        }
        db().execute("INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, StoreID) VALUES "
                     + existing.join(u','));

        QVERIFY(PostDelivery(db(), QStringLiteral("2024/03/05"), rows));
        const QStringList orders = orderRows();
        const QStringList movements = movementRows();
        // One movement row per cleaned name, with the last quantity listed for it.
        QHash<QString, QString> lastQty;
        // insert overwrites an earlier entry, so the last row listed for a name wins, as posting
        // is expected to do.
        for (const DeliveryPosting &row : rows)
            lastQty.insert(CleanDeliveryName(row.matName), row.qty);
        QCOMPARE(movements.size(), lastQty.size());
        for (const QString &m : movements) {
            const QStringList cells = m.split(u'|');
            // The seeded rows started with 10, so this also shows that the quantity was set and
            // not added to. Whole numbers compare as text here without rounding differences.
            QCOMPARE(cells[1], lastQty.value(cells[0]));
        }
        // P01 came from the seeded row. Seeing it again proves that the row was updated in place
        // and not deleted and made anew.
        QVERIFY(movements.contains(QStringLiteral("豬里肌肉片|40|P01|ZHQ|0|20240305")));
        // Order rows are not merged by name: all 151 posted rows are there, duplicates included.
        QCOMPARE(orders.size(), rows.size());

        QVERIFY(PostDelivery(db(), QStringLiteral("2024/03/05"), rows));
        QCOMPARE(orderRows(), orders);
        QCOMPARE(movementRows(), movements);
        QVERIFY(ui.boxes.isEmpty());
    }

    // A quantity of 10^14 or more, or a name longer than the column, is refused before anything
    // is written, named by its row and reason.
    void refusesWhatTheTablesCannotKeep_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("reason");
        for (const char *backend : {"sqlite", "pg"}) {
            QTest::addRow("%s, 10^14", backend) << backend << "Tea" << "100000000000000" << "超出範圍";
            QTest::addRow("%s, overflowing exponent", backend) << backend << "Tea" << "1e400" << "超出範圍";
            QTest::addRow("%s, 51 characters", backend) << backend << QString(51, u'茶') << "1" << "超過 50 個字";
        }
    }
    void refusesWhatTheTablesCannotKeep()
    {
        QFETCH(QString, backend);
        QFETCH(QString, name);
        QFETCH(QString, qty);
        QFETCH(QString, reason);
        if (!m_store.tryOpen(backend))
            return;
        ScriptedUi ui;
        // Posting replaces the date's order rows, so "Old" still being there shows that the
        // refusal came before that step.
        db().execute("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatName, Qty) VALUES "
                     "('ZHQ', '2024/03/05 00:00:00', '20240305', 'Old', 1)");
        // The bad row comes second, so the good Milk row before it must not be written either, and
        // the message has to count rows from 1.
        QVERIFY(!PostDelivery(db(), QStringLiteral("2024/03/05"), {{"Milk", "1"}, {name, qty}}));
        QCOMPARE(orderRows(), QStringList{"Old|1|20240305|ZHQ||"});
        QVERIFY(movementRows().isEmpty());
        QCOMPARE(ui.boxes.size(), 1);
        QVERIFY2(ui.boxes[0].text.contains(QStringLiteral("第 2 筆")) && ui.boxes[0].text.contains(reason),
                 qPrintable(ui.boxes[0].text));
    }

    void failureWritesNothing_data()
    {
        // An empty location means that no message box is expected. The receipt cases expect one
        // box containing the given text.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("location");
        QTest::newRow("sqlite, receipt") << "sqlite" << "MATIO" << "(ADD_MATIO)";
        QTest::newRow("sqlite, order row") << "sqlite" << "MATORDER" << "";
        QTest::newRow("postgresql, receipt") << "pg" << "MATIO" << "(ADD_MATIO)";
        QTest::newRow("postgresql, order row") << "pg" << "MATORDER" << "";
    }
    void failureWritesNothing()
    {
        QFETCH(QString, backend);
        QFETCH(QString, table);
        QFETCH(QString, location);
        if (!m_store.tryOpen(backend))
            return;
        ScriptedUi ui;
        // The posting below would set this quantity from 7 to 1, so the comparison also catches an
        // update that was not undone.
        db().execute("INSERT INTO MATIO (OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, StoreID) VALUES "
                     "('2024/03/05 00:00:00', '20240305', 'M01', 'Milk', 7, 0, 0, 0, 'ZHQ')");
        db().execute("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatName, Qty) VALUES "
                     "('ZHQ', '2024/03/05 00:00:00', '20240305', 'Old', 1)");
        // Either way the database itself refuses a row named "Bad" in the chosen table: SQLite
        // through a trigger that aborts the insert, PostgreSQL through a CHECK that the rows
        // already present satisfy.
        if (backend == QLatin1String("sqlite"))
            db().execute(QStringLiteral("CREATE TRIGGER no_bad BEFORE INSERT ON %1 WHEN NEW.MatName = 'Bad' "
                                        "BEGIN SELECT RAISE(ABORT, 'no Bad'); END").arg(table));
        else
            db().execute(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT no_bad CHECK (MatName <> 'Bad')").arg(table));
        const QStringList orders = orderRows();
        const QStringList movements = movementRows();
        // "Bad" is third, so rows have been written by the time it fails. The comparisons below
        // hold only if the whole posting is rolled back, in both tables.
        QVERIFY(!PostDelivery(db(), QStringLiteral("2024/03/05"), {{"Milk", "1"}, {"New", "2"}, {"Bad", "3"}, {"Egg", "4"}}));
        QCOMPARE(orderRows(), orders);
        QCOMPARE(movementRows(), movements);
        // An order row's builder only logs its failure; a receipt's tells the user.
        QCOMPARE(ui.boxes.size(), location.isEmpty() ? 0 : 1);
        if (!location.isEmpty())
            QVERIFY(ui.boxes[0].text.contains(location));
    }
};

QTEST_MAIN(TestDeliveryFile)
#include "tst_deliveryfile.moc"
