#include "controls/dispelamsg.h"
#include "controls/elastic.h"
#include "controls/sheet.h"
#include "controls/sheetcsv.h"
#include "database/sqltext.h"
#include "mainwindow/sheettextfile.h"
#include "platform/processinfo.h"
#include "station/errlog.h"

namespace {
QString datePart(const QString &dateText)
{
    QString date = DBDateSave(dateText);
    date.remove(u'/');
    return date;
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
        SaveSheetCsv(*sheet, path);
        if (msgPanel)
            DispElaMsg(*msgPanel, QStringLiteral("存入DAT目錄下") + msgPrefix + date + QStringLiteral(".csv - EXCEL資料檔"));
        return path;
    } catch (const std::exception &e) {
        ErrReport(location, e);
    }
    return QString();
}
