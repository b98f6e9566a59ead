/*
 * Builds a print preview of one day's stock movements for one store mark, optionally narrowed to a
 * material category. PrintMovementReport converts the date, creates the window and passes its
 * document to BuildMovementReport, which runs the query and turns each record into one
 * '#'-separated, ';'-ended table row. The window is shown after EndDoc, when the pages are
 * complete. An exception from any of these steps reaches the one catch, which discards the window.
 */
#include "controls/printdoc.h"
#include "database/movementsql.h"
#include "database/sqltext.h"
#include "platform/dbconnection.h"
#include "platform/numval.h"
#include "platform/recordset.h"
#include "reports/frmprint.h"
#include "reports/movementreport.h"
#include "station/errlog.h"
#include "station/station.h"

#include <QStringList>

namespace {
// Seven columns, in the order MovementReportRow writes its cells: adding or moving one means
// changing this, kHeading and the row together.
const QString kFormat = QStringLiteral("<1500#<2400#>800#>800#>800#>800#<2100;");
const QString kHeading = QStringLiteral("編號#  品 名#入庫#轉入#轉出#損耗#  備註說明;");
constexpr int kYellow = 0x0000FFFF;

// A name or note holding the table's separators would split the row; print look-alikes.
QString cellText(const QVariant &value)
{
    QString text = value.toString();
    text.replace(u'#', u'＃');
    text.replace(u';', u'；');
    return text;
}
}

QString MovementReportSQL(const QString &opDate, const QString &matType, const QString &rowStoreID)
{
    const QString category = TrimBlanks(matType);
    QString sql = QStringLiteral(" SELECT  *  ") + QStringLiteral(" FROM MATIO ") + QStringLiteral(" Where ")
                  + QuotDay(QStringLiteral("OPDate"), opDate) + QStringLiteral("    And storeID = ") + QuotStr(rowStoreID);
    // A category of blanks alone trims to empty and adds no filter. The filter has to go in ahead
    // of Order By, which ends the statement.
    if (!category.isEmpty())
        sql += MovementCategoryFilter(opDate, category, rowStoreID);
    sql += QStringLiteral("  Order By RNo ");
    return sql;
}

QString MovementReportRow(const Recordset &rst, bool skipIdleMat)
{
    const double qty[4] = {NumVal(rst.value(QStringLiteral("InQty"))), NumVal(rst.value(QStringLiteral("SInQty"))),
                           NumVal(rst.value(QStringLiteral("SOutQty"))),
                           NumVal(rst.value(QStringLiteral("ScrapQty")))};
    // One quantity other than zero keeps the row: 0, 0, 0 and a loss of 3 still prints.
    if (skipIdleMat && qty[0] == 0 && qty[1] == 0 && qty[2] == 0 && qty[3] == 0)
        return QString();
    QStringList cells{cellText(rst.value(QStringLiteral("MatNo"))), cellText(rst.value(QStringLiteral("MatName")))};
    for (double q : qty)
        cells << NumText(q);
    cells << cellText(rst.value(QStringLiteral("Remark")));
    return cells.join(u'#') + u';';
}

void BuildMovementReport(PrintDoc &doc, DbConnection &conn, const QString &opDate, const QString &matType,
                         const QString &rowStoreID, bool skipIdleMat)
{
    // Queried before StartDoc, so a failing query throws while the document is not yet begun.
    Recordset rst = conn.query(MovementReportSQL(opDate, matType, rowStoreID));

    doc.StartDoc();
    doc.setCurrentY(doc.CurrentY() + 200);
    doc.setTextAlign(PrintDoc::AlignLeft);
    doc.Paragraph(QStringLiteral("  異動日期: ") + opDate);
    doc.setCurrentY(doc.CurrentY() + 200);
    doc.setTextAlign(PrintDoc::AlignCenter);
    doc.AddTable(kFormat, QString(), kHeading, PrintDoc::NoShade, kYellow);
    // The heading row is already down, so a day with no records, or with idle ones alone, still
    // gives a page with date and heading.
    for (rst.moveFirst(); !rst.eof(); rst.moveNext()) {
        const QString row = MovementReportRow(rst, skipIdleMat);
        if (!row.isEmpty())
            doc.AddTable(kFormat, kHeading, row, kYellow, PrintDoc::NoShade, true);
    }
    doc.EndDoc();
}

frmPrint *PrintMovementReport(const QString &dateText, const QString &matType, const QString &rowStoreID,
                              bool skipIdleMat, QWidget *parent)
{
    // Declared outside the try so that the catch can delete a half-built window; it is still null
    // if the date conversion throws, and deleting null does nothing.
    frmPrint *w = nullptr;
    try {
        const QString opDate = DBDateSave(dateText);
        w = new frmPrint(parent);
        w->setReport(QStringLiteral("出入庫記錄表"), QStringLiteral("ZHQ701"), opDate);
        BuildMovementReport(*w->document(), storeConnection(), opDate, matType, rowStoreID, skipIdleMat);
        w->show();
        return w;
    } catch (const std::exception &e) {
        delete w;
        ErrReport(QStringLiteral("fmZM0215_cmdPrint_Click"), e);
    }
    return nullptr;
}
