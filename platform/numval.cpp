/*
 * Reads texts and database values as doubles and writes doubles as plain decimal text. parse()
 * serves both NumVal() and QuantityFits(), so the check judges the same number that NumVal() gives
 * for that text. The difference is in overflow: NumVal() turns it into 0, QuantityFits() refuses
 * it.
 */
#include "platform/numval.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The number as read, infinite when it overflows; digitsRead receives the digits and the point
// before the exponent.
double parse(const QString &text, std::string *digitsRead = nullptr)
{
    std::string num;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skip = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    // Blanks are skipped between digits as well, so "1 234" reads as 1234. Returns whether at
    // least one digit was found.
    auto digits = [&] {
        bool any = false;
        for (skip(); i < n && text[i] >= u'0' && text[i] <= u'9'; skip()) {
            num += char(text[i].unicode());
            ++i;
            any = true;
        }
        return any;
    };
    skip();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        num += char(text[i].unicode());
        ++i;
    }
    bool any = digits();
    if (i < n && text[i] == u'.') {
        num += '.';
        ++i;
        // digits() stands first so that the fraction is read even when digits came before the
        // point; the other way round, "1.5" would read as 1.
        any = digits() || any;
    }
    // A sign or a point alone is no number; digitsRead then stays empty.
    if (!any)
        return 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        // Only a complete exponent counts: "1e" and "1e+" read as 1.
        std::string exp = "e";
        qsizetype j = i + 1;
        while (j < n && isBlank(text[j]))
            ++j;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            exp += char(text[j++].unicode());
        bool expDigits = false;
        for (; j < n && ((text[j] >= u'0' && text[j] <= u'9') || isBlank(text[j])); ++j) {
            if (!isBlank(text[j])) {
                exp += char(text[j].unicode());
                expDigits = true;
            }
        }
        if (expDigits)
            num += exp;
    }
    if (digitsRead) {
        // Only the part before the exponent, without its sign: "-1.50e3" gives "1.50".
        const auto exp = num.find('e');
        for (char c : num.substr(0, exp))
            if ((c >= '0' && c <= '9') || c == '.')
                *digitsRead += c;
    }
    return std::strtod(num.c_str(), nullptr);
}
}

double NumVal(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const double v = value.toDouble();
        return std::isfinite(v) ? v : 0;
    }
    default: {
        const double v = parse(value.toString());
        return std::isfinite(v) ? v : 0;
    }
    }
}

// A text without a number reads as 0 and therefore fits.
bool QuantityFits(const QString &text)
{
    std::string digits;
    const double v = parse(text, &digits);
    if (!std::isfinite(v) || std::fabs(v) >= 1e14)
        return false;
    // Significant digits: leading zeros and the zeros that end a fraction do not count.
    const auto point = digits.find('.');
    // Once the point is erased, its old index marks where the whole part ends, and zeros are
    // dropped only beyond it: "100.0" becomes "1000" and then "100", keeping the zeros that count.
    if (point != std::string::npos) {
        digits.erase(point, 1);
        while (digits.size() > point && digits.back() == '0')
            digits.pop_back();
    }
    // "0.00120" has become "00012" here and counts as 2 digits. A text of zeros only has no first
    // digit and fits.
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos || digits.size() - first <= 15;
}

QString NumText(double value)
{
    QString text;
    AppendNumText(text, value);
    return text;
}

void AppendNumText(QString &out, double value)
{
    // Negative zero equals 0 too, so it is written without a sign.
    if (!std::isfinite(value) || value == 0) {
        out += u'0';
        return;
    }
    // Shortest text that reads back as the same double, never in exponent form.
    char buf[400];
    // The buffer holds every finite double: the largest has 309 digits before the point, and the
    // smallest need fewer than 330 characters. So the result's error code needs no test.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    out += QLatin1StringView(buf, res.ptr - buf);
}
