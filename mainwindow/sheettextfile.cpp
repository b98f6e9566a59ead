#include "controls/dispelamsg.h"
#include "controls/elastic.h"
#include "controls/sheet.h"
#include "controls/sheetcsv.h"
#include "database/sqltext.h"
#include "mainwindow/sheettextfile.h"
#include "platform/codepage.h"
#include "platform/processinfo.h"
#include "platform/savefile.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"

#include <QSaveFile>

namespace {
QString datePart(const QString &dateText)
{
    QString date = DBDateSave(dateText);
    date.remove(u'/');
    return date;
}

// The legacy code page when it holds every character; otherwise UTF-8 with a byte-order
// mark, which spreadsheets open as such, so that no name or note turns into '?'.
void writeCsv(const Sheet &sheet, const QString &path)
{
    const QString text = SheetCsvText(sheet);
    QByteArray bytes;
    if (CodePage::canEncode(text))
        bytes = CodePage::toLegacy(text);
    else
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !writeWhole(file, bytes))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法寫入檔案 %1: %2").arg(path, file.errorString()));
}
}

QString SheetTextFilePath(const QString &dateText, const QString &filePrefix)
{
    return ProcessInfo::programFolder() + QStringLiteral("/../DAT/") + filePrefix + datePart(dateText)
           + QStringLiteral(".CSV");
}

QString SaveSheetTextFile(Sheet *sheet, const QString &dateText, const QString &filePrefix,
                          const QString &msgPrefix, const QString &location, ElasticPanel *msgPanel)
{
    try {
        // An earlier message must not stand for this copy, written or not.
        if (msgPanel)
            msgPanel->setCaption(QString());
        const QString date = datePart(dateText);
        const QString path = SheetTextFilePath(dateText, filePrefix);
        // The text holds the fixed header row already; the sheet itself is left untouched,
        // so the clerk's current cell and view stay where they were.
        writeCsv(*sheet, path);
        if (msgPanel)
            DispElaMsg(*msgPanel, QStringLiteral("存入DAT目錄下") + msgPrefix + date + QStringLiteral(".csv - EXCEL資料檔"));
        return path;
    } catch (const std::exception &e) {
        ErrReport(location, e);
    }
    return QString();
}
