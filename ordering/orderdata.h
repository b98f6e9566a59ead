#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "database/matrecords.h"

class DbConnection;
class Sheet;

// The database side of the order sheet: the rows a load shows and the save's write.

// The sheet's six cell texts per row: every material of the master in MatNo order (number,
// name, unit, then empty quantity, note and change time), each stored order row of the date
// and store mark written onto the first row with its material number and name, else the first
// row with its name, else a row appended for it at the bottom (name only). Numbers and names
// compare as a save stores them, outer blanks dropped, so a load and an unchanged save leave
// the order as it was. Quantities are plain decimal text (a missing one
// 0), change times "yyyy/MM/dd HH:mm:ss". Empty when the master holds no material (the order
// rows are not read then). Two queries; throws on a database failure.
QList<QStringList> ReadOrderRows(DbConnection &conn, const QString &orderDate, const QString &rowStoreID = kRowStoreID);

// Replaces the date's MATORDER rows of rowStoreID with one row per sheet row whose quantity is
// not 0 (MatPrice 0, OrderNo the date's eight digits), in one transaction: on any failure
// nothing changes, "無法存檔" is shown (an insert's failure logged under "ADD_MATORDER",
// any other reported under "fmZM0217_SaveMatOrder") and the result is false. False without a
// message when orderDate is not a date.
bool SaveMatOrder(Sheet *sheet, const QString &orderDate, const QString &rowStoreID = kRowStoreID);
