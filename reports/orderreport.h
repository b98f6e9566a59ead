#pragma once
#include <QString>

class DbConnection;
class PrintDoc;
class QWidget;
class Recordset;
class frmPrint;

// The day's material order list ("訂貨記錄表"), read from MATORDER.

// The query of one order date's lines with a quantity, in RNo order; every store mark.
QString OrderReportSQL(const QString &opDate);

// The current record as one table body row ("a#b#...;"): name, quantity, remark and the time
// the line was written, in calendarPattern + " hh:mm" ("YYYY/MM/DD" when the pattern is empty).
QString OrderReportRow(const Recordset &rst, const QString &calendarPattern);

// Builds the list on doc, StartDoc to EndDoc: the date line, the yellow heading row and one
// row per order line. opDate is in storage form. Throws on a database or document failure.
void BuildOrderReport(PrintDoc &doc, DbConnection &conn, const QString &opDate);

// The order sheet's print button: a new preview window with the list for the date box's text,
// shown and returned. On any failure ErrReport("fmZM0215_cmdPrintOrder_Click") and nullptr.
frmPrint *PrintOrderReport(const QString &dateText, QWidget *parent = nullptr);
