#pragma once
#include <QString>

#include "database/matrecords.h"

// The statements of the store's order (MATORDER): the order sheet's load and save and
// ADD_MATORDER build them here, so they agree on which rows a date holds. Dates are in storage
// form; the dialect is the station's.

// Every material of the master, whatever its category: MatNo, MatName, MatUnit by MatNo.
QString OrderMaterialsSql();

// The date's order rows of the store mark, in the order they were written: MatName, Qty,
// Remark, FileDate, MatNo.
QString OrderRowsSql(const QString &orderDate, const QString &rowStoreID = kRowStoreID);

// The delete a save starts with: the date's order rows of the store mark.
QString OrderDeleteSql(const QString &orderDate, const QString &rowStoreID = kRowStoreID);

// "INSERT INTO MATORDER ( ...the columns ADD_MATORDER writes... ) VALUES ( ".
const QString &MatOrderInsertHead();
// One row's values as ADD_MATORDER writes them (MatPrice empty as 0, FileDate now), after the
// opening "( " and up to and including the closing ") "; dateLiteral is QuotDate(rec.OrderDate),
// given so a batch formats it once.
QString MatOrderInsertValues(const MatOrderRecord &rec, const QString &dateLiteral);
// The same appended to out, as a batch builds its statement.
void AppendMatOrderValues(QString &out, const MatOrderRecord &rec, const QString &dateLiteral);
