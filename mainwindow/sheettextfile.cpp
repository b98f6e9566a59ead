#include "sheettextfile.h"
#include "dispelamsg.h"
#include "errlog.h"
#include "processinfo.h"
#include "sheet.h"
#include "sqltext.h"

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
        const QString date = datePart(dateText);
        const QString path = SheetTextFilePath(dateText, filePrefix);
        sheet->setFixedRows(0);
        try {
            sheet->saveCsv(path);
        } catch (const std::exception &) {
            sheet->setFixedRows(1);
            throw;
        }
        sheet->setFixedRows(1);
        DispElaMsg(msgPanel, QStringLiteral("存入DAT目錄下") + msgPrefix + date + QStringLiteral(".csv - EXCEL資料檔"));
        return path;
    } catch (const std::exception &e) {
        ErrReport(location, e);
    }
    return QString();
}
