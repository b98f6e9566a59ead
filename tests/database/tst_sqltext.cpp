/*
 * Checks the conversions between values and SQL text or dates: quoting strings and dates for a
 * statement, reading dates, and turning a typed date into stored form and back into displayed
 * form. Most functions have a table of inputs and exact results, and a last test sends many dates
 * through display and save together. Dialect, calendar pattern and date separator are process-wide
 * state: init sets a known base before each row, and the tests then set what their row names
 * before calling the function.
 */
#include <QtTest>

#include "database/basadodb.h"
#include "database/sqltext.h"
#include "station/station.h"
#include "support/processstate.h"
#include "support/scriptedui.h"

class tst_SqlText : public QObject
{
    Q_OBJECT

private slots:
    // Calendar is not set here; the tests that depend on it set it from their data row.
    void init()
    {
        resetProcessState();
        st().DBDateQuote = QStringLiteral("'");
        st().DateSep = QStringLiteral("/");
    }

    void quotStr_data();
    void quotStr();
    void readDate_data();
    void readDate();
    void quotDate_data();
    void quotDate();
    void dbDateSave_data();
    void dbDateSave();
    void dbDateDisp_data();
    void dbDateDisp();
    void dateShownReadsBack_data();
    void dateShownReadsBack();
};

// The result is one complete SQL literal: outer blanks go, inner blanks and tabs stay, and each
// quote is doubled.
void tst_SqlText::quotStr_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quote doubled") << QVariant(u"O'Brien"_qs) << u"'O''Brien'"_qs;
    QTest::newRow("blanks trimmed") << QVariant(u"  ab  "_qs) << u"'ab'"_qs;
    QTest::newRow("only blanks") << QVariant(u"   "_qs) << u"''"_qs;
    QTest::newRow("inner blanks kept") << QVariant(u" 牛 肉 "_qs) << u"'牛 肉'"_qs;
    // The text ab' becomes ab'' inside the literal, and the closing quote makes three in a row.
    QTest::newRow("trailing quote") << QVariant(u"ab'"_qs) << u"'ab'''"_qs;
    QTest::newRow("empty") << QVariant(QString()) << u"''"_qs;
    // A null value gives an empty literal, the same as empty text, unlike QuotDate, which writes
    // NULL.
    QTest::newRow("null") << QVariant() << u"''"_qs;
    QTest::newRow("tab kept") << QVariant(u"\tab"_qs) << u"'\tab'"_qs;
    QTest::newRow("injection stays a literal") << QVariant(u"x'; DROP TABLE MATIO; --"_qs)
                                               << u"'x''; DROP TABLE MATIO; --'"_qs;
    QTest::newRow("chinese") << QVariant(u"牛肉 "_qs) << u"'牛肉'"_qs;
    // Numbers are quoted as text too.
    QTest::newRow("number") << QVariant(12) << u"'12'"_qs;
    // A NUL would end the statement inside the literal on both databases.
    QTest::newRow("NUL dropped") << QVariant(u"牛\u0000肉"_qs) << u"'牛肉'"_qs;
    // The NULs must go before the trimming: they shield the outer blanks, and trimming first would
    // leave " a'b " with its blanks.
    QTest::newRow("NULs at the ends, then blanks trimmed") << QVariant(u"\u0000 a'b \u0000"_qs) << u"'a''b'"_qs;
}

void tst_SqlText::quotStr()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(QuotStr(value), expected);
    // The form the save's statements are built with appends the same literal, nothing else.
    QString out = u"VALUES ( "_qs;
    // The text already in out ends in a blank, which shows that trimming applies to the value and
    // not to what was there before.
    AppendQuotStr(out, value);
    QCOMPARE(out, u"VALUES ( "_qs + expected);
}

// Accepts a four-digit year first, slashes or dashes, one or two digits for month and day, and an
// optional time. A missing time reads as midnight and missing seconds as zero.
void tst_SqlText::readDate_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");  // empty: not a date
    QTest::newRow("slashes") << QVariant(u"2024/03/05"_qs) << u"2024-03-05 00:00:00"_qs;
    QTest::newRow("dashes, one digit") << QVariant(u"2024-3-5"_qs) << u"2024-03-05 00:00:00"_qs;
    QTest::newRow("hh:mm") << QVariant(u"2024/03/05 7:05"_qs) << u"2024-03-05 07:05:00"_qs;
    QTest::newRow("hh:mm:ss") << QVariant(u"2024/03/05 14:07:09"_qs) << u"2024-03-05 14:07:09"_qs;
    QTest::newRow("surrounding blanks") << QVariant(u" 2024/03/05 "_qs) << u"2024-03-05 00:00:00"_qs;
    QTest::newRow("date value") << QVariant(QDate(2024, 3, 5)) << u"2024-03-05 00:00:00"_qs;
    QTest::newRow("date-time value") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)))
                                     << u"2024-03-05 14:07:09"_qs;
    QTest::newRow("no such day") << QVariant(u"2024/02/30"_qs) << QString();
    QTest::newRow("hour 24") << QVariant(u"2024/03/05 24:00"_qs) << QString();
    QTest::newRow("two-digit year") << QVariant(u"24/03/05"_qs) << QString();
    QTest::newRow("dots") << QVariant(u"2024.03.05"_qs) << QString();
    QTest::newRow("trailing text") << QVariant(u"2024/03/05x"_qs) << QString();
    // A number is refused and not taken as a count of days.
    QTest::newRow("number") << QVariant(45356) << QString();
    QTest::newRow("empty") << QVariant(QString()) << QString();
    QTest::newRow("null") << QVariant() << QString();
}

void tst_SqlText::readDate()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    const auto dt = ReadDate(value);
    // An empty result and an empty expected text both mean "not a date", so one comparison serves
    // accepted and refused values.
    QCOMPARE(dt ? dt->toString(u"yyyy-MM-dd HH:mm:ss"_qs) : QString(), expected);
}

// The dialect decides the form: quotes in general, # signs for MICROSO and TO_DATE for MSDAORA.
// The date is written as yyyy/MM/dd with a full time in each of them.
void tst_SqlText::quotDate_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("expected");
    const QVariant when(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    const QString quoted = u"'2024/03/05 14:07:09'"_qs;
    const QString toDate = u"TO_DATE('2024/03/05 14:07:09','YYYY/MM/DD HH24:MI:SS')"_qs;
    QTest::newRow("MS_SQL") << u"SQLOLED"_qs << when << QString() << quoted;
    QTest::newRow("PG_SQL postgre") << u"POSTGRE"_qs << when << QString() << quoted;
    QTest::newRow("PG_SQL odbc") << u"MSDASQL"_qs << when << QString() << quoted;
    QTest::newRow("SQL_DB") << u"SQLNCLI"_qs << when << QString() << quoted;
    QTest::newRow("SQLITE") << u"SQLITE"_qs << when << QString() << quoted;
    QTest::newRow("ACCESS") << u"MICROSO"_qs << when << QString() << u"#2024/03/05 14:07:09#"_qs;
    QTest::newRow("ORACLE") << u"MSDAORA"_qs << when << QString() << toDate;
    // An MSDAORA provider overrides the dialect that is set; the next row shows that another
    // provider changes nothing.
    QTest::newRow("MSDAORA provider wins") << u"POSTGRE"_qs << when << u"MSDAORA"_qs << toDate;
    QTest::newRow("other provider ignored") << u"MICROSO"_qs << when << u"SQLOLEDB"_qs << u"#2024/03/05 14:07:09#"_qs;
    // One-digit parts are padded and midnight is added, so 2024/3/5 becomes 2024/03/05 00:00:00.
    QTest::newRow("text date, no time") << u"SQLOLED"_qs << QVariant(u"2024/3/5"_qs) << QString()
                                        << u"'2024/03/05 00:00:00'"_qs;
    QTest::newRow("date value") << u"MICROSO"_qs << QVariant(QDate(2024, 3, 5)) << QString()
                                << u"#2024/03/05 00:00:00#"_qs;
    // Whatever the dialect, even an unknown one, a value that is no date becomes a bare NULL
    // without quotes or # signs, so the column is left empty instead of receiving broken text.
    for (const char *dialect : {"SQLOLED", "MSDAORA", "MSDASQL", "MICROSO", "POSTGRE", "SQLITE", "OTHER"}) {
        QTest::addRow("%s empty text", dialect) << QString::fromLatin1(dialect) << QVariant(QString()) << QString() << u"NULL"_qs;
        QTest::addRow("%s null", dialect) << QString::fromLatin1(dialect) << QVariant() << QString() << u"NULL"_qs;
        QTest::addRow("%s not a date", dialect) << QString::fromLatin1(dialect) << QVariant(u"2024/13/01"_qs) << QString()
                                                << u"NULL"_qs;
    }
}

void tst_SqlText::quotDate()
{
    QFETCH(QString, dialect);
    QFETCH(QVariant, value);
    QFETCH(QString, provider);
    QFETCH(QString, expected);
    // QuotDate reads the dialect from process state, so it must be set first. No connection is
    // needed for that.
    SetDBType(nullptr, dialect);
    QCOMPARE(QuotDate(value, provider), expected);
}

// The result is yyyy/MM/dd whatever the calendar pattern, or empty text when the input is refused.
// CC years count from 1911: 99 + 1911 = 2010 and 113 + 1911 = 2024.
void tst_SqlText::dbDateSave_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CC slashes") << u"CC/MM/DD"_qs << u"99/12/31"_qs << u"2010/12/31"_qs;
    QTest::newRow("CC dashes") << u"CC/MM/DD"_qs << u"99-12-31"_qs << u"2010/12/31"_qs;
    // With CC/MM/DD the parts are taken by position, so any character may stand between them.
    QTest::newRow("CC separators not examined") << u"CC/MM/DD"_qs << u"99x12x31"_qs << u"2010/12/31"_qs;
    QTest::newRow("CC three-digit year, as shown after 2010") << u"CC/MM/DD"_qs << u"113/03/05"_qs << u"2024/03/05"_qs;
    QTest::newRow("CC three-digit year, dashes") << u"CC/MM/DD"_qs << u"113-03-05"_qs << u"2024/03/05"_qs;
    // Nine characters pass the length test, but the year part reads as 7,000,000,000. It must be
    // refused and not overflow into some other year.
    QTest::newRow("CC year Val reads as a power of ten") << u"CC/MM/DD"_qs << u"7E9/01/01"_qs << QString();
    // CC/MM/DD takes 8 or 9 characters, for a two- or three-digit year. This row and the next lie
    // just outside that range.
    QTest::newRow("CC 10 characters") << u"CC/MM/DD"_qs << u"1113/03/05"_qs << QString();
    QTest::newRow("CC 7 characters") << u"CC/MM/DD"_qs << u"99/1/31"_qs << QString();
    QTest::newRow("CC no such month") << u"CC/MM/DD"_qs << u"99/13/01"_qs << QString();
    QTest::newRow("CC empty") << u"CC/MM/DD"_qs << QString() << QString();
    QTest::newRow("YYYY") << u"YYYY/MM/DD"_qs << u"2024/03/05"_qs << u"2024/03/05"_qs;
    // YYYY/MM/DD demands ten characters, so a valid date typed with one-digit parts is refused.
    QTest::newRow("YYYY one-digit parts, 8 characters") << u"YYYY/MM/DD"_qs << u"2024/3/5"_qs << QString();
    // Stored and compared as YYYY/MM/DD: a date typed with dashes must land on the same rows.
    QTest::newRow("YYYY dashes stored with slashes") << u"YYYY/MM/DD"_qs << u"2024-03-05"_qs << u"2024/03/05"_qs;
    QTest::newRow("YYYY leading blank, 11 characters") << u"YYYY/MM/DD"_qs << u" 2024/03/05"_qs << QString();
    // The length is counted before trimming: "2024/3/05" has nine characters and the blank makes
    // ten, so it passes and is then read as a date.
    QTest::newRow("YYYY 10 characters with a blank") << u"YYYY/MM/DD"_qs << u"2024/3/05 "_qs << u"2024/03/05"_qs;
    QTest::newRow("YYYY no such day") << u"YYYY/MM/DD"_qs << u"2024/02/30"_qs << QString();
    QTest::newRow("YY") << u"YY/MM/DD"_qs << u"24/03/05"_qs << u"2024/03/05"_qs;
    QTest::newRow("YY trimmed, no length test") << u"YY/MM/DD"_qs << u"  24/3/5 "_qs << u"2024/03/05"_qs;
    QTest::newRow("YY four-digit year refused") << u"YY/MM/DD"_qs << u"2024/03/05"_qs << QString();
    QTest::newRow("YYMMDD as shown") << u"YYMMDD"_qs << u"240305"_qs << u"2024/03/05"_qs;
    QTest::newRow("YYMMDD typed with separators") << u"YYMMDD"_qs << u"24/03/05"_qs << u"2024/03/05"_qs;
    QTest::newRow("YYMMDD no such day") << u"YYMMDD"_qs << u"240230"_qs << QString();
    QTest::newRow("YYMMDD 5 digits") << u"YYMMDD"_qs << u"24035"_qs << QString();
    // Without separators the last four digits are month and day and the rest is the year: 1130305
    // splits into 113, 03, 05, and 991231 into 99, 12, 31.
    QTest::newRow("CCMMDD three-digit year") << u"CCMMDD"_qs << u"1130305"_qs << u"2024/03/05"_qs;
    QTest::newRow("CCMMDD two-digit year") << u"CCMMDD"_qs << u"991231"_qs << u"2010/12/31"_qs;
    // The sixth character is the letter O and not a zero.
    QTest::newRow("CCMMDD with a letter") << u"CCMMDD"_qs << u"11303O5"_qs << QString();
    QTest::newRow("YYYY/MM whole date") << u"YYYY/MM"_qs << u"2024/03/05"_qs << u"2024/03/05"_qs;
    QTest::newRow("YYYY/MM month alone names no day") << u"YYYY/MM"_qs << u"2024/03"_qs << QString();
    QTest::newRow("YY garbage") << u"YY/MM/DD"_qs << u"ab/cd/ef"_qs << QString();
}

void tst_SqlText::dbDateSave()
{
    QFETCH(QString, calendar);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    st().Calendar = calendar;
    QCOMPARE(DBDateSave(input), expected);
}

void tst_SqlText::dbDateDisp_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("dateSep");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // One sample is a QDate and the other is text, so each pattern is shown from both kinds of
    // value.
    const QVariant mar5(QDate(2024, 3, 5));
    const QVariant dec31(u"2010/12/31"_qs);
    // The CC years are the reverse of the save: 2024 - 1911 = 113 and 2010 - 1911 = 99, the latter
    // without a leading zero.
    const struct { const char *pattern, *mar5, *dec31; } rows[] = {
        {"CCMMDD", "1130305", "991231"},   {"YYYY/MM", "2024/03/05", "2010/12/31"},
        {"YYMMDD", "240305", "101231"},    {"CC/MM/DD", "113/03/05", "99/12/31"},
        {"YYYY/MM/DD", "2024/03/05", "2010/12/31"}, {"YY/MM/DD", "24/03/05", "10/12/31"},
    };
    for (const auto &r : rows) {
        QTest::addRow("%s 2024-03-05", r.pattern) << QString::fromLatin1(r.pattern) << u"/"_qs << mar5 << QString::fromLatin1(r.mar5);
        QTest::addRow("%s 2010-12-31", r.pattern) << QString::fromLatin1(r.pattern) << u"/"_qs << dec31 << QString::fromLatin1(r.dec31);
    }
    QTest::newRow("YYYY/MM/DD with DateSep -") << u"YYYY/MM/DD"_qs << u"-"_qs << mar5 << u"2024-03-05"_qs;
    QTest::newRow("CC/MM/DD with DateSep -") << u"CC/MM/DD"_qs << u"-"_qs << mar5 << u"113-03-05"_qs;
    // This pattern shows the whole date including the day, and keeps its slashes whatever DateSep
    // holds.
    QTest::newRow("YYYY/MM ignores DateSep") << u"YYYY/MM"_qs << u"-"_qs << mar5 << u"2024/03/05"_qs;
    QTest::newRow("time of day dropped") << u"YYYY/MM/DD"_qs << u"/"_qs
                                         << QVariant(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59))) << u"2024/03/05"_qs;
    QTest::newRow("text with time dropped") << u"CC/MM/DD"_qs << u"/"_qs << QVariant(u"2024/03/05 14:07"_qs) << u"113/03/05"_qs;
    QTest::newRow("general pattern") << u"MM-DD-YYYY"_qs << u"/"_qs << mar5 << u"03-05-2024"_qs;
    // Text in double quotes is copied as it stands, and a single m or d gives the number without a
    // leading zero.
    QTest::newRow("general pattern, literal text") << u"yyyy\"年\"m\"月\"d\"日\""_qs << u"/"_qs << mar5 << u"2024年3月5日"_qs;
    QTest::newRow("not a date") << u"YYYY/MM/DD"_qs << u"/"_qs << QVariant(u"abc"_qs) << QString();
    // The digits look like a date, but a number is refused here as in ReadDate.
    QTest::newRow("number") << u"YYYY/MM/DD"_qs << u"/"_qs << QVariant(20240305) << QString();
    QTest::newRow("null") << u"YYYY/MM/DD"_qs << u"/"_qs << QVariant() << QString();
}

void tst_SqlText::dbDateDisp()
{
    QFETCH(QString, calendar);
    QFETCH(QString, dateSep);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    st().Calendar = calendar;
    st().DateSep = dateSep;
    QCOMPARE(DBDateDisp(value), expected);
    // An explicit pattern wins over Calendar.
    st().Calendar = u"YYYY/MM/DD"_qs;
    // For rows whose own pattern is YYYY/MM/DD this repeats the first check; for the others it
    // fails if Calendar were used.
    QCOMPARE(DBDateDisp(value, calendar), expected);
}

// Every pattern the station set-up offers, with each separator: a date shown in the date box
// reads back as the same date, over every day this century (three months a step, each day of
// a month once) and at the ends of the years each pattern can carry.
void tst_SqlText::dateShownReadsBack_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("dateSep");
    // Six patterns with three separators give 18 rows, each running the full set of dates.
    for (const char *calendar : {"YYYY/MM/DD", "YY/MM/DD", "CC/MM/DD", "YYYY/MM", "YYMMDD", "CCMMDD"})
        for (const char *sep : {"/", "-", "."})
            QTest::addRow("%s, DateSep %s", calendar, sep) << QString::fromLatin1(calendar) << QString::fromLatin1(sep);
}

void tst_SqlText::dateShownReadsBack()
{
    QFETCH(QString, calendar);
    QFETCH(QString, dateSep);
    st().Calendar = calendar;
    st().DateSep = dateSep;
    // These are the edges: the first and last year of this century, which two-digit years can
    // carry, a leap day, and the change from 99/12/31 to 100/01/01, where CC years gain a digit.
    QList<QDate> dates{QDate(2000, 1, 1), QDate(2010, 12, 31), QDate(2011, 1, 1), QDate(2024, 2, 29), QDate(2099, 12, 31)};
    // Goes 2000-01-01, 2000-04-02, 2000-07-03 and so on, so month and day both vary. It stops
    // before 2100, which a two-digit year cannot tell from 2000.
    for (QDate d(2000, 1, 1); d.year() < 2100; d = d.addMonths(3).addDays(1))
        dates << d;
    for (const QDate &date : std::as_const(dates)) {
        const QString shown = DBDateDisp(date);
        // The message names the date, the text shown and what was read back, because one row
        // covers hundreds of dates and its name alone would not tell which one failed.
        QVERIFY2(DBDateSave(shown) == date.toString(u"yyyy/MM/dd"_qs),
                 qPrintable(date.toString(Qt::ISODate) + u" shown as "_qs + shown + u" reads back as "_qs + DBDateSave(shown)));
    }
}

QTEST_GUILESS_MAIN(tst_SqlText)
#include "tst_sqltext.moc"
