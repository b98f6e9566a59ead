#pragma once
#include <QString>
#include <QVariant>

// How every quantity text and database value is read as a number: blanks skipped, optional
// sign, digits, decimal point, exponent; reading stops at the first other character; no number
// gives 0.
double NumVal(const QVariant &value);
// The plain decimal text of a number: no grouping, "." for decimals, no trailing zeros.
QString NumText(double value);
