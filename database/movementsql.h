#pragma once
#include <QString>

#include "database/matrecords.h"

// The statements of the day's stock movement (MATIO): the sheet's load and save, ADD_MATIO and
// the movement report build them here, so they agree on which rows a date and a category hold.
// Dates are in storage form; the dialect is the station's.

// The one query that reads the movement sheet for a date and a category (empty: every category
// but "PM"): the materials in MatNo order, each with the date's lowest-RNo MATIO row of the
// store mark whose MatName equals the material's name as the database compares it (the name
// trimmed of blanks, a missing name as empty text). Columns: MatNo, MatName, MatUnit, the four
// quantities (NULL without a movement row, else a missing value as 0), the note (the movement
// row's, else the material's) and the movement row's FileDate.
QString MovementRowsSql(const QString &opDate, const QString &matType, const QString &rowStoreID = kRowStoreID);

// "  AND RNo in (...)": the date's rows of the store mark whose material (same name and number in
// MATLIST, the master's blanks around them ignored) is of the category. MATIO.MatType is never
// filled by the save, so the material master decides. The category must not be empty.
QString MovementCategoryFilter(const QString &opDate, const QString &matType, const QString &rowStoreID);

// The delete a save starts with: the date's rows of the store mark, only those of matType's
// materials when it is not empty.
QString MovementDeleteSql(const QString &opDate, const QString &matType, const QString &rowStoreID = kRowStoreID);

// "INSERT INTO MATIO ( ...the columns ADD_MATIO writes... ) VALUES ( ".
const QString &MatIOInsertHead();
// One row's values as ADD_MATIO writes them, after the opening "( " and up to and including
// the closing ") "; dateLiteral is QuotDate(rec.OPDate), given so a batch formats it once.
QString MatIOInsertValues(const MatIORecord &rec, const QString &dateLiteral);
// The same appended to out, as a batch builds its statement.
void AppendMatIOValues(QString &out, const MatIORecord &rec, const QString &dateLiteral);
