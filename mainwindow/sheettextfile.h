#pragma once
#include <QString>

class ElasticPanel;
class Sheet;

// "存文字檔": the sheet, header row included, as a comma-separated file in the DAT folder
// beside the program folder, named filePrefix + YYYYMMDD of the date box + ".CSV" (an invalid
// date leaves the date part empty); an existing file is replaced and the DAT folder is never
// created. Then "存入DAT目錄下" + msgPrefix + date + ".csv - EXCEL資料檔" on the status panel.
// A failure is reported under location. The sheet, its current cell and its view are left as
// they were.
// Returns the file written, or empty text after a failure.
QString SaveSheetTextFile(Sheet *sheet, const QString &dateText, const QString &filePrefix,
                          const QString &msgPrefix, const QString &location, ElasticPanel *msgPanel);

// The file SaveSheetTextFile writes for a date box text.
QString SheetTextFilePath(const QString &dateText, const QString &filePrefix);
