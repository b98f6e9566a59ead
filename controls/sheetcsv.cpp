#include "controls/sheetcsv.h"

#include "controls/sheet.h"
#include "platform/codepage.h"
#include "platform/savefile.h"
#include "platform/zhqerror.h"

#include <QSaveFile>
#include <QStringList>

namespace {

// A spreadsheet opening the copy runs a text cell that starts like a formula (or with a tab or
// CR, which some strip before looking; CJK spreadsheets take the full-width signs as well);
// such text gets a leading apostrophe. A cell that is wholly a number ("-3", "+5", "-1.5E3")
// is data, not a formula, and stays a number.
bool startsLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (QStringView(u"=@\t\r\uFF1D\uFF0B\uFF0D\uFF20").contains(c))
        return true;
    if (c != u'+' && c != u'-')
        return false;
    qsizetype i = 1;
    const auto digits = [&text, &i] {
        const qsizetype from = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - from;
    };
    qsizetype mantissa = digits();
    if (i < text.size() && text[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return true;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (digits() == 0)
            return true;
    }
    return i < text.size();
}

QString csvField(const QString &input)
{
    const QString text = startsLikeFormula(input) ? QLatin1Char('\'') + input : input;
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString SheetCsvText(const Sheet &sheet)
{
    QString out;
    for (int r = 0; r < sheet.rows(); ++r) {
        QStringList fields;
        fields.reserve(sheet.cols());
        for (int c = 0; c < sheet.cols(); ++c)
            fields.append(csvField(sheet.textMatrix(r, c)));
        out += fields.join(QLatin1Char(','));
        out += QLatin1String("\r\n");
    }
    return out;
}

void SaveSheetCsv(const Sheet &sheet, const QString &path)
{
    const QString text = SheetCsvText(sheet);
    // UTF-8 with a byte-order mark, which spreadsheets open as such, where the code page
    // would turn a name or note into '?'.
    const QByteArray bytes = CodePage::canEncode(text) ? CodePage::toLegacy(text)
                                                       : QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !writeWhole(file, bytes))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法寫入檔案 %1: %2").arg(path, file.errorString()));
}
