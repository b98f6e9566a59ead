#pragma once
#include <QString>

class DbConnection;
class PrintDoc;
class QWidget;
class Recordset;
class frmPrint;

// The day's stock movement list ("出入庫記錄表"), read from MATIO.

// The query of one storage date's rows of a store mark, in RNo order. With a category, the
// rows whose material (same name and number in MATLIST) is of that category, as a category
// save decides which rows it replaces. The category is used without outer blanks.
QString MovementReportSQL(const QString &opDate, const QString &matType, const QString &rowStoreID);

// The current record as one table body row ("a#b#...;"); empty when skipIdleMat leaves it out.
QString MovementReportRow(const Recordset &rst, bool skipIdleMat);

// Builds the list on doc, StartDoc to EndDoc: the date line, the yellow heading row and one
// row per movement row. opDate is in storage form. Throws on a database or document failure.
void BuildMovementReport(PrintDoc &doc, DbConnection &conn, const QString &opDate, const QString &matType,
                         const QString &rowStoreID, bool skipIdleMat);

// The print button: a new preview window with the list for the date box's text, shown and
// returned. On any failure ErrReport("fmZM0215_cmdPrint_Click") and nullptr: no window.
frmPrint *PrintMovementReport(const QString &dateText, const QString &matType, const QString &rowStoreID,
                              bool skipIdleMat, QWidget *parent = nullptr);
