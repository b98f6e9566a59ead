// DBDateSave, DBDateDisp and QuotDate under each calendar pattern and date separator.
#include "database/sqltext.h"
#include "fuzzsupport.h"
#include "station/station.h"

#include <QDate>

// Every input runs the date routines once. The fuzzed bytes first choose the calendar pattern,
// separator and SQL dialect, which are put into the shared station settings; what remains becomes
// the text to test. That text is saved, displayed and quoted, and each answer is held against the
// storage form or the date parser. The settings outlive a run, so all three are set before a date
// routine is called.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInit();
    return 0;
}

namespace {
const char *const kCalendars[] = {"CC/MM/DD", "YYYY/MM/DD", "YY/MM/DD", "CCMMDD", "YYMMDD", "YYYY/MM"};
const char *const kSeps[] = {"/", "-", "."};

bool isStorageForm(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy/MM/dd")).isValid() && text.size() == 10;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    // The range includes its upper end: 0 to 5 pick a listed pattern, 6 lets fuzzed text be the
    // pattern. The separator below works alike.
    const uint8_t calendar = fdp.ConsumeIntegralInRange<uint8_t>(0, std::size(kCalendars));
    const uint8_t sep = fdp.ConsumeIntegralInRange<uint8_t>(0, std::size(kSeps));
    st().Calendar = calendar < std::size(kCalendars) ? QString::fromLatin1(kCalendars[calendar]) : fuzzText(fdp, 24);
    st().DateSep = sep < std::size(kSeps) ? QString::fromLatin1(kSeps[sep]) : fuzzText(fdp, 4);
    st().setDialect(Dialect::forKey(fdp.PickValueInArray({u"PG_SQL"_qs, u"MS_SQL"_qs, u"ACCESS"_qs, u"ORACLE"_qs, u"SQL_DB"_qs})));
    const QString text = fuzzRest(fdp);

    const QString saved = DBDateSave(text);
    if (!saved.isEmpty() && !isStorageForm(saved))
        fuzzFail("DBDateSave gave text that is not the storage form", text + u" -> "_qs + saved);
    const QString shown = DBDateDisp(text);
    // Equality is the failure here: a date that shows as nothing, or a non-date that shows as
    // something.
    if (calendar < std::size(kCalendars) && ReadDate(text).has_value() == shown.isEmpty())
        fuzzFail("DBDateDisp answered for a value that does not read as a date, or not for one that does", text);
    const QString literal = QuotDate(text);
    if (ReadDate(text).has_value() == (literal == u"NULL"_qs))
        fuzzFail("QuotDate and the date parser disagree", text + u" -> "_qs + literal);

    // A date shown in the display form and typed back is the same date, under every pattern the
    // station may set and any one-character separator that is not a digit or a blank, for the
    // years a pattern carries: YY 2000-2099, CC era years 1-999.
    const QString &sepText = st().DateSep;
    const bool plainSep = sepText.size() == 1 && !sepText[0].isDigit() && sepText[0] != u' ';
    if (!saved.isEmpty() && calendar < std::size(kCalendars) && plainSep) {
        const QDate date = QDate::fromString(saved, QStringLiteral("yyyy/MM/dd"));
        const QString &cal = st().Calendar;
        const bool twoDigitYear = cal == u"YY/MM/DD"_qs || cal == u"YYMMDD"_qs;
        const bool eraYear = cal == u"CC/MM/DD"_qs || cal == u"CCMMDD"_qs;
        // Skips years the pattern cannot give back: 1999 under YY (1999 / 100 is 19), or 1911
        // under CC, which would be era year 0. 2023 is era year 112 and is tested.
        const bool carried = twoDigitYear ? date.year() / 100 == 20
                             : eraYear    ? date.year() > 1911 && date.year() - 1911 < 1000
                                          : true;
        if (carried && DBDateSave(DBDateDisp(saved)) != saved)
            fuzzFail("a date shown and typed back changed", saved + u" -> "_qs + DBDateDisp(saved));
    }
    // A message box counts as a failure even when the answers above were right.
    const QString box = fuzzTakeBox();
    if (!box.isEmpty())
        fuzzFail("a date routine reported an error", text + u"\n"_qs + box);
    return 0;
}
