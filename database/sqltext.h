#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

// SQL literals and the three forms of a date (display, storage "YYYY/MM/DD", SQL literal).

// Leading and trailing blanks removed; tabs and line breaks stay, as the store's routines trim.
QString TrimBlanks(const QString &text);
// The same, as a view into text: no copy.
QStringView TrimmedBlanks(QStringView text);
// 'text' with quotes doubled, NUL characters dropped and outer blanks removed. Never fails.
QString QuotStr(const QVariant &value);
// QuotStr(value) appended to out, without the copies of building it apart.
void AppendQuotStr(QString &out, const QVariant &value);
// A VALUES list's text and number literals, each appended with the ", " after it: the text
// as QuotStr quotes it, the number as the leading number of the value in plain decimal text.
void AppendTextValue(QString &out, const QVariant &value);
void AppendNumberValue(QString &out, const QVariant &value);
// The dialect's date-time literal, or NULL when the value does not read as a date.
QString QuotDate(const QVariant &value, const QString &provider = QString());
// The condition that picks the rows of value's day from the date column, as the dialect
// compares dates; "column = NULL" (no row) when the value does not read as a date.
QString QuotDay(const QString &column, const QVariant &value);
// Typed display form -> storage form, or empty text. Under each pattern the station may set,
// what DBDateDisp shows reads back as the same date (YY years 2000-2099, CC era years 1-999).
QString DBDateSave(const QString &text);
// A date value or text -> display form (pattern defaults to Calendar), or empty text.
// "YYYY/MM" shows the day after the month, so that a date box holds the whole date.
QString DBDateDisp(const QVariant &value, const QString &pattern = QString());

// The general date-pattern formatter: y, m, d, h, n, s runs in any letter case ("m" right
// after an hour is minutes), "C"/"CC" the Republic of China era year, "..." literal text;
// every other character is written as it stands. "YYYY/MM/DD hh:mm" -> 2004/05/01 14:05.
QString FormatDate(const QDateTime &dt, const QString &pattern);

// The date parser: a date value, or text yyyy/m/d or yyyy-m-d with an optional time.
std::optional<QDateTime> ReadDate(const QVariant &value);
