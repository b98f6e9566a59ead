#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "database/fdmattables.h"
#include "database/movementsql.h"

class DbConnection;
class Sheet;

// The database side of the movement sheet: the rows a load shows and the save's write.

// The sheet's nine cell texts per material, in MovementRowsSql's order: number, name, unit,
// the four quantities (empty when the material has no movement row, else plain decimal text,
// a missing value 0), the note (the movement row's, else the material's) and the change time
// (display form and " hh:mm"). Throws on a database failure. firstRow, when given, runs once
// the first row has been read, before it is kept: where the caller lets go of a former list,
// so that two are never held at once.
QList<QStringList> ReadMovementRows(DbConnection &conn, const QString &opDate, const QString &matType,
                                    const QString &rowStoreID = kRowStoreID,
                                    const std::function<void()> &firstRow = {});

// Replaces the date's MATIO rows of rowStoreID (only those of matType's materials when it is
// not empty) with one row per sheet row that has a quantity, in one transaction: on any
// failure nothing changes, the failure is reported, "無法存檔" is shown and the result is
// false. False without a message when opDate is not a date.
bool SaveMATIO(Sheet *sheet, const QString &opDate, const QString &matType, const QString &rowStoreID = kRowStoreID);

