#pragma once
#include <QString>
#include <QVariant>

// How every quantity text and database value is read as a number: blanks skipped, optional
// sign, digits, decimal point, exponent; reading stops at the first other character; no number
// gives 0.
double NumVal(const QVariant &value);
// The plain decimal text of a number: no grouping, "." for decimals, no trailing zeros.
QString NumText(double value);
// NumText(value) appended to out: the save's statements are built of thousands of them.
void AppendNumText(QString &out, double value);
// Whether the number a text reads as (as NumVal reads it) is one the quantity columns of the
// store keep as entered: under 10^14 (14 digits before the point, NUMERIC(18,4)) and at most 15
// significant digits, all a double holds. Leading zeros and zeros ending a fraction do not count.
bool QuantityFits(const QString &text);
