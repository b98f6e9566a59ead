/*
 * Builds a print preview of one day's material orders. PrintOrderReport converts the date, creates
 * the window and has BuildOrderReport fill its document from MATOrder, one table row per record,
 * before the window is shown. OrderReportRow makes the row text, using the station's calendar
 * pattern for the time each line was written. A failure at any step deletes the window and is
 * reported, so the caller gets either a finished preview or null.
 */
#include "controls/printdoc.h"
#include "database/sqltext.h"
#include "platform/dbconnection.h"
#include "platform/numval.h"
#include "platform/recordset.h"
#include "reports/frmprint.h"
#include "reports/orderreport.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QStringList>

namespace {
// Four columns, matching kHeading and the cell order in OrderReportRow; the three have to change
// together.
const QString kFormat = QStringLiteral("<2000#>700#>1500#2000;");
const QString kHeading = QStringLiteral("物料名#數量#備註說明#異動日;");
constexpr int kYellow = 0x0000FFFF;

// A name or note holding the table's separators would split the row; print look-alikes.
QString cellText(const QString &text)
{
    QString out = text;
    out.replace(u'#', u'＃');
    out.replace(u';', u'；');
    return out;
}

QString fieldText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// A value that is no date prints as it is stored; nothing prints as nothing.
QString writtenAt(const QVariant &fileDate, const QString &calendarPattern)
{
    // A readable date gets the time added to its pattern: an empty calendarPattern gives
    // "YYYY/MM/DD hh:mm". Other values skip the formatting, and null becomes an empty cell.
    const auto dt = ReadDate(fileDate);
    if (!dt)
        return fieldText(fileDate);
    const QString pattern = calendarPattern.isEmpty() ? QStringLiteral("YYYY/MM/DD") : calendarPattern;
    return FormatDate(*dt, pattern + QStringLiteral(" hh:mm"));
}
}

QString OrderReportSQL(const QString &opDate)
{
    // The quantity test drops zero lines and, because SQL comparisons with null are not true,
    // lines with no quantity. Negative quantities stay.
    return QStringLiteral(" SELECT  *  ") + QStringLiteral(" FROM MATOrder ") + QStringLiteral(" Where ")
           + QuotDay(QStringLiteral("OrderDate"), opDate) + QStringLiteral(" And Qty <> 0 ") + QStringLiteral("  Order By RNo ");
}

QString OrderReportRow(const Recordset &rst, const QString &calendarPattern)
{
    // The date cell goes through cellText as well, since a value that is no date is printed as
    // stored and could hold a separator.
    const QStringList cells{cellText(fieldText(rst.value(QStringLiteral("MatName")))),
                            NumText(NumVal(rst.value(QStringLiteral("Qty")))),
                            cellText(fieldText(rst.value(QStringLiteral("Remark")))),
                            cellText(writtenAt(rst.value(QStringLiteral("FileDate")), calendarPattern))};
    return cells.join(u'#') + u';';
}

void BuildOrderReport(PrintDoc &doc, DbConnection &conn, const QString &opDate)
{
    Recordset rst = conn.query(OrderReportSQL(opDate));

    doc.StartDoc();
    doc.setCurrentY(doc.CurrentY() + 200);
    doc.setTextAlign(PrintDoc::AlignLeft);
    doc.Paragraph(QStringLiteral("  訂貨日期: ") + opDate);
    doc.setCurrentY(doc.CurrentY() + 200);
    // Set after the date line, so the size applies from the table on and not to that line.
    doc.setFontSize(10);
    doc.setTextAlign(PrintDoc::AlignCenter);
    doc.AddTable(kFormat, QString(), kHeading, PrintDoc::NoShade, kYellow);
    // Read once, so every row of the list is written with the same pattern.
    const QString calendar = st().Calendar;
    for (rst.moveFirst(); !rst.eof(); rst.moveNext())
        doc.AddTable(kFormat, kHeading, OrderReportRow(rst, calendar), kYellow, PrintDoc::NoShade, true);
    doc.EndDoc();
}

frmPrint *PrintOrderReport(const QString &dateText, QWidget *parent)
{
    frmPrint *w = nullptr;
    try {
        const QString opDate = DBDateSave(dateText);
        w = new frmPrint(parent);
        w->setReport(QStringLiteral("訂貨記錄表"), QStringLiteral("ZM0217(B) "), opDate);
        BuildOrderReport(*w->document(), storeConnection(), opDate);
        w->show();
        return w;
    } catch (const std::exception &e) {
        // The window was never shown or returned, so nobody else would delete it when the build
        // fails.
        delete w;
        ErrReport(QStringLiteral("fmZM0215_cmdPrintOrder_Click"), e);
    }
    return nullptr;
}
