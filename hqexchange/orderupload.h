#pragma once
#include <QString>
#include <functional>

#include "hqexchange/zmftp.h"

class DbConnection;
class Recordset;

// The order upload: the day's MATORDER rows as an order file for headquarters, sent by FTP
// after headquarters' delivery files have been fetched.

// The order file's query for a date in storage form ("YYYY/MM/DD"): every row of the date,
// whatever its StoreID column holds, under the store id given, in record order.
QString OrderFileQuery(const QString &storageDate, const QString &storeId);
// "DDMO" + YYYYMMDD + "_" + store id + ".txt".
QString OrderFileName(const QString &storageDate, const QString &storeId);
// The station's DAT folder: the program folder + "/../DAT", unnormalised.
QString DatFolder();

// Writes rst from its current row to its end as comma-separated text in the legacy code page,
// CR LF line ends: a header line of the column names, then one line per row, each value by
// its column type (text quoted by QuotStr, dates 'YYYY/MM/DD hh:mm:ss' or NULL, numbers as
// plain number text, 0 when missing). A first column named RNO is left out. A comma inside a
// value becomes "，" and a line break a blank, so every line keeps its fields. The file is
// replaced only once complete; a symbolic link at path is replaced, its target never written.
// False when rst has no rows (no file is made) or on a failure (reported under "SaveRST2CSV").
bool SaveRST2CSV(Recordset &rst, const QString &path);
// True when path names an existing folder.
bool FolderExists(const QString &path);

// The "總公司連線傳送" exchange between disabling and enabling the main window: fetches the
// delivery files "MatOrder*.txt" into datFolder, writes the order file of the date (display
// form) for storeId there and sends it. The fetched files go to the file list box (heading
// "收到配送檔: N 個", one name a line), other messages to the confirmation box; notice gets the
// one status-line notice ("沒有當日訂貨資料"), progress the name of the file that moves.
// Never throws: failures are reported under "fmZM0217_cmdSendZHQ_Click".
void SendOrderToHq(DbConnection &conn, const QString &dateText, const QString &storeId, const QString &datFolder,
                   const std::function<void(const QString &)> &notice, const FtpStatusLine &progress = {});
