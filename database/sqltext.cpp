/*
 * Converts values to and from the texts that SQL statements and date boxes use. The dates all pass
 * through ReadDate: QuotDate and QuotDay turn its result into the dialect's SQL, DBDateDisp shows
 * it in the station's calendar, and DBDateSave rebuilds a typed date as yyyy/MM/dd. Text literals
 * are stripped of outer blanks and have their quotes doubled, and the Append functions write list
 * items into a growing statement. The station state supplies dialect, calendar and separator, so
 * the same input can give other text under other settings.
 */
#include "database/sqltext.h"
#include "platform/numval.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

namespace {
// "00" / "0000": at least that many digits, sign in front.
QString padded(int value, int width)
{
    // The width is a minimum and does not count the sign: padded(5, 2) is "05", padded(113, 2) is
    // "113" and padded(-3, 2) is "-03".
    const QString digits = QStringLiteral("%1").arg(qAbs(value), width, 10, QLatin1Char('0'));
    return value < 0 ? u'-' + digits : digits;
}

const QString kMonthShort[] = {u"Jan"_qs, u"Feb"_qs, u"Mar"_qs, u"Apr"_qs, u"May"_qs, u"Jun"_qs,
                               u"Jul"_qs, u"Aug"_qs, u"Sep"_qs, u"Oct"_qs, u"Nov"_qs, u"Dec"_qs};
const QString kMonthLong[] = {u"January"_qs, u"February"_qs, u"March"_qs, u"April"_qs, u"May"_qs,
                              u"June"_qs, u"July"_qs, u"August"_qs, u"September"_qs, u"October"_qs,
                              u"November"_qs, u"December"_qs};
// Monday comes first because QDate::dayOfWeek() counts from 1 for Monday; the lookups subtract 1.
const QString kDayShort[] = {u"Mon"_qs, u"Tue"_qs, u"Wed"_qs, u"Thu"_qs, u"Fri"_qs, u"Sat"_qs, u"Sun"_qs};
const QString kDayLong[] = {u"Monday"_qs, u"Tuesday"_qs, u"Wednesday"_qs, u"Thursday"_qs,
                            u"Friday"_qs, u"Saturday"_qs, u"Sunday"_qs};

} // namespace

// Walks the pattern in runs of one repeated letter, whatever its case, and the length of a run
// chooses the form. dt must be valid, since its month and weekday index the name tables. With
// 2024-03-05 14:07, "yyyy/mm/dd hh:mm" gives "2024/03/05 14:07".
QString FormatDate(const QDateTime &dt, const QString &pattern)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    QString out;
    bool afterHour = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        if (c == u'"') {
            const qsizetype end = pattern.indexOf(u'"', i + 1);
            // Quoted text is copied without its quotes; one that is never closed runs to the
            // pattern's end.
            out += pattern.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        qsizetype run = 1;
        while (i + run < n && pattern[i + run].toLower() == lc)
            ++run;
        switch (lc.unicode()) {
        case 'y':
            out += run >= 3 ? padded(date.year(), 4) : padded(date.year() % 100, 2);
            break;
        case 'c':
            // The era year counts from 1911, so 2024 is 113 and 2010 is 99; the number of letters
            // makes no difference.
            out += padded(date.year() - 1911, 2);
            break;
        case 'm':
            // An "m" or "mm" means minutes when the last letter run was hours, otherwise the
            // month. Three or more letters name the month even after hours.
            if (afterHour && run <= 2)
                out += run == 2 ? padded(time.minute(), 2) : QString::number(time.minute());
            else if (run >= 4)
                out += kMonthLong[date.month() - 1];
            else if (run == 3)
                out += kMonthShort[date.month() - 1];
            else
                out += run == 2 ? padded(date.month(), 2) : QString::number(date.month());
            break;
        case 'd':
            if (run >= 4)
                out += kDayLong[date.dayOfWeek() - 1];
            else if (run == 3)
                out += kDayShort[date.dayOfWeek() - 1];
            else
                out += run == 2 ? padded(date.day(), 2) : QString::number(date.day());
            break;
        case 'h':
            out += run >= 2 ? padded(time.hour(), 2) : QString::number(time.hour());
            break;
        case 'n':
            out += run >= 2 ? padded(time.minute(), 2) : QString::number(time.minute());
            break;
        case 's':
            out += run >= 2 ? padded(time.second(), 2) : QString::number(time.second());
            break;
        default:
            out += pattern.mid(i, run);
            break;
        }
        // Separators leave the flag alone, so the ":" in "hh:mm" does not break the link, while
        // another letter does: in "hh:mm mm" the second "mm" is the month again.
        if (lc == u'h')
            afterHour = true;
        else if (lc.isLetter())
            afterHour = false;
        i += run;
    }
    return out;
}

std::optional<QDateTime> ReadDate(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        if (value.toDate().isValid())
            return QDateTime(value.toDate(), QTime(0, 0));
        return std::nullopt;
    case QMetaType::QDateTime:
        if (value.toDateTime().isValid())
            return value.toDateTime();
        return std::nullopt;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        break;
    // Numbers and an invalid QVariant end here: only date types and text are read as dates.
    default:
        return std::nullopt;
    }
    // Wants a four-digit year first and allows one-digit parts, so "2024-3-5T7:08" reads as
    // 2024/03/05 07:08:00. Fractions of a second are dropped. The anchors refuse trailing text
    // such as a zone mark.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})[/-](\d{1,2})[/-](\d{1,2})(?:(?:\s+|T)(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.\d+)?)?)?\s*$)"));
    const auto m = re.match(value.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks only the digit counts; a day such as 2024/02/30 is refused here.
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0);
        // A bad time voids the whole value instead of falling back to the date alone.
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

namespace {
// The part of text inside its leading and trailing blanks, as [begin, end).
std::pair<qsizetype, qsizetype> insideBlanks(QStringView text)
{
    // Only the plain blank counts, so tabs and line breaks stay. On text that is all blanks the
    // first loop runs to the end and the range is empty.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    return {b, e};
}
} // namespace

QStringView TrimmedBlanks(QStringView text)
{
    const auto [b, e] = insideBlanks(text);
    // Points into the caller's characters without copying, so it must not outlive them.
    return text.sliced(b, e - b);
}

QString TrimBlanks(const QString &text)
{
    const auto [b, e] = insideBlanks(text);
    return text.mid(b, e - b);
}

QString QuotStr(const QVariant &value)
{
    QString text = value.isNull() ? QString() : value.toString();
    // Both drivers take the statement as a C string: a NUL would cut it short mid-literal.
    text.remove(QChar(u'\0'));
    // Doubling keeps a quote inside the literal: " it's " becomes 'it''s' with the outer blanks
    // gone.
    text.replace(u'\'', u"''"_qs);
    return u'\'' + TrimBlanks(text) + u'\'';
}

void AppendQuotStr(QString &out, const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    // Only text that needs changing takes the slower way through QuotStr; the rest is trimmed as a
    // view and appended without a temporary string. Both ways must give the same literal.
    if (text.contains(QChar(u'\0')) || text.contains(u'\'')) {
        out += QuotStr(value);
        return;
    }
    const auto [b, e] = insideBlanks(text);
    out += u'\'';
    out += QStringView(text).sliced(b, e - b);
    out += u'\'';
}

void AppendTextValue(QString &out, const QVariant &value)
{
    AppendQuotStr(out, value);
    // The separator is always added, so a row's last value must be appended by other means, as the
    // insert builders do with the current time.
    out += u", ";
}

void AppendNumberValue(QString &out, const QVariant &value)
{
    AppendNumText(out, NumVal(value));
    out += u", ";
}

QString QuotDate(const QVariant &value, const QString &provider)
{
    QString result;
    try {
        const auto dt = ReadDate(value);
        // The bare word, without quotes, so the column receives a real NULL. After an exception
        // the result is empty text instead.
        if (!dt)
            return result = QStringLiteral("NULL");
        // An Oracle provider named by the caller overrides the station's dialect.
        const bool oracle = provider.compare(u"MSDAORA", Qt::CaseInsensitive) == 0;
        result = (oracle ? Dialect::forKey(u"MSDAORA") : st().dialect()).dateLiteral(*dt);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("QuotDate"), e);
    }
    return result;
}

QString QuotDay(const QString &column, const QVariant &value)
{
    QString result;
    try {
        const auto dt = ReadDate(value);
        // In SQL a comparison with NULL is not true for any row, so an unreadable date selects
        // nothing, and a delete built on it removes nothing.
        result = dt ? st().dialect().dayCondition(column, dt->date()) : column + u" = NULL"_qs;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("QuotDay"), e);
    }
    return result;
}

namespace {
// The era or common year, month and day of a run of digits that ends in MMDD, as storage-form
// candidate text; empty when the text is not yearDigits digits followed by four.
QString compactCandidate(const QString &text, std::initializer_list<int> yearDigits, int yearBase)
{
    // The length alone decides how many digits are the year. With {2, 3} and base 1911, "990305"
    // gives "2010/03/05" and "1130305" gives "2024/03/05". Month and day are not checked here;
    // DBDateSave passes the candidate to ReadDate for that.
    for (const int digits : yearDigits) {
        if (text.size() != digits + 4)
            continue;
        if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return QString();
        return QString::number(text.left(digits).toInt() + yearBase) + u'/' + text.mid(digits, 2) + u'/'
            + text.right(2);
    }
    return QString();
}
} // namespace

// Each calendar branch only builds a candidate with a four-digit year; ReadDate at the end decides
// whether it is a date. Whatever is refused on the way gives empty text, so callers can tell a bad
// entry by that.
QString DBDateSave(const QString &text)
{
    QString result;
    try {
        const QString &calendar = st().Calendar;
        // A date shown with the station's own separator reads back: the parser knows "/" and "-".
        QString typed = text;
        const QString &sep = st().DateSep;
        // With "." as separator, "113.03.05" becomes "113/03/05". A digit is left out because
        // replacing it would change the numbers themselves.
        if (sep.size() == 1 && sep != u"/" && sep != u"-" && !sep[0].isDigit() && sep[0] != u' ')
            typed.replace(sep[0], u'/');
        const QString trimmed = TrimBlanks(typed);
        QString candidate;
        if (calendar == u"CC/MM/DD") {
            // The era year has two digits before 2011 and three from then on.
            if (typed.size() != 8 && typed.size() != 9)
                return result;
            // Six characters belong to "/MM/DD", the rest is the year: "113/03/05" has 9, so 3 are
            // the year, and 113 + 1911 gives 2024.
            const qsizetype yearDigits = typed.size() - 6;
            // Val reads "7E9" as a number too: an era year past any calendar is no date.
            const double era = NumVal(typed.left(yearDigits));
            // Written as a negated range so that a NaN, which fails both comparisons, is refused
            // too. The upper limit keeps the year at four digits: 999 gives 2910.
            if (!(era >= 0 && era <= 999))
                return result;
            const int year = int(era) + 1911;
            candidate = QString::number(year) + u'/' + typed.mid(yearDigits + 1, 2) + u'/' + typed.right(2);
        } else if (calendar == u"YYYY/MM/DD") {
            if (typed.size() != 10)
                return result;
            candidate = trimmed;
        } else if (calendar == u"YYYY/MM") {
            // Shown as the whole date (a month alone names no day): read it as typed.
            candidate = trimmed;
        } else {
            // The compact forms as shown, digits only; anything else as a two-digit year typed
            // with separators.
            if (calendar == u"YYMMDD")
                candidate = compactCandidate(trimmed, {2}, 2000);
            else if (calendar == u"CCMMDD")
                candidate = compactCandidate(trimmed, {2, 3}, 1911);
            // Completes the century: "24/3/5" becomes "2024/3/5". Compact text with a stray letter
            // also arrives here and is then refused by ReadDate.
            if (candidate.isEmpty())
                candidate = u"20"_qs + trimmed;
        }
        // Always the storage form: a date typed with "-" or one-digit parts must still match
        // the "YYYY/MM/DD" text that every query compares with.
        if (const auto dt = ReadDate(candidate))
            result = dt->date().toString(QStringLiteral("yyyy/MM/dd"));
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("DBDateSave"), e);
    }
    return result;
}

// The forms compared by name come first because the separated ones, "YYYY/MM" apart, use the
// station's separator, while FormatDate copies a "/" as it stands. The comparison minds letter
// case, so "yyyy/mm/dd" goes to FormatDate. An unreadable value gives empty text.
QString DBDateDisp(const QVariant &value, const QString &pattern)
{
    QString result;
    try {
        const auto dt = ReadDate(value);
        if (!dt)
            return result;
        const QDate date = dt->date();
        const QString pat = pattern.isEmpty() ? st().Calendar : pattern;
        const QString &sep = st().DateSep;
        const QString mm = padded(date.month(), 2);
        const QString dd = padded(date.day(), 2);
        // For 2024-03-05 this gives "1130305", and for the same day in 2010 "990305";
        // compactCandidate tells the two apart by length when the text is read back.
        if (pat == u"CCMMDD")
            result = padded(date.year() - 1911, 2) + mm + dd;
        else if (pat == u"YYYY/MM")
            // The day follows the month: a date box that showed only the month could not be
            // read back as the day it holds.
            result = padded(date.year(), 4) + u'/' + mm + u'/' + dd;
        else if (pat == u"YYMMDD")
            result = padded(date.year() % 100, 2) + mm + dd;
        else if (pat == u"CC/MM/DD")
            result = padded(date.year() - 1911, 2) + sep + mm + sep + dd;
        else if (pat == u"YYYY/MM/DD")
            result = padded(date.year(), 4) + sep + mm + sep + dd;
        else if (pat == u"YY/MM/DD")
            result = padded(date.year() % 100, 2) + sep + mm + sep + dd;
        else
            result = FormatDate(QDateTime(date, QTime(0, 0)), pat);
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("DBDateDisp"), e);
    }
    return result;
}
