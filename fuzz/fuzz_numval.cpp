// NumVal, NumText and QuantityFits over any text, and NumText over any double.
#include "fuzzsupport.h"
#include "platform/numval.h"

#include <cmath>
#include <cstring>

// The same bytes are used twice: as the raw bits of a double when there are enough of them, then
// as UTF-8 text to be parsed. Nonzero numbers from either source go through checkText, which
// checks the written form and reads it back.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInit();
    return 0;
}

namespace {
// The plain number text: optional "-", digits, optionally "." and digits not ending in 0.
void checkText(const QString &text, double value)
{
    bool plain = !text.isEmpty();
    const qsizetype point = text.indexOf(u'.');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only the first point passes, so 1.2.3 fails, as does a minus after the start. The next
        // test refuses 1.50 and "1." but accepts 10, which has no point.
        plain = plain && (c.isDigit() || (c == u'-' && i == 0) || i == point);
    }
    if (!plain || (point >= 0 && (text.endsWith(u'0') || text.endsWith(u'.'))))
        fuzzFail("NumText is not plain decimal text", text);
    if (NumVal(text) != value)
        fuzzFail("NumText does not read back as the same number", text);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        if (std::isfinite(raw) && raw != 0)
            checkText(NumText(raw), raw);
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const double value = NumVal(text);
    if (!std::isfinite(value))
        fuzzFail("NumVal gave a number that is not finite", text);
    if (value != 0)
        checkText(NumText(value), value);
    // Tested one way only: a refused quantity is not a failure, whatever its size.
    if (QuantityFits(text) && std::fabs(value) >= 1e14)
        fuzzFail("QuantityFits accepted a number of 14 digits or more", text);
    return 0;
}
