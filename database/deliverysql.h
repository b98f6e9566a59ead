#pragma once
#include <QList>
#include <QString>

#include "database/matrecords.h"

class DbConnection;

// The posting of a checked delivery: the date's order rows and receipts.

// One row of the check list: the material name and the confirmed quantity as the list holds it
// (read with NumVal: empty or not a number posts 0).
struct DeliveryPosting
{
    QString matName;
    QString qty;
};

// The longest material name the tables hold (VARCHAR(50), in characters).
constexpr int kDeliveryNameChars = 50;

// The name a delivery line is listed, looked up and written under: control characters (a NUL
// among them) dropped, then outer blanks, as QuotStr drops them. Cleaning twice changes nothing.
QString CleanDeliveryName(const QString &name);

// Why a row cannot be posted as it stands, in a few words, or empty text: a quantity the
// quantity columns do not keep (QuantityFits: 10^14 or more, over 15 significant digits, not
// finite) or a cleaned name longer than the column.
QString DeliveryRowFault(const DeliveryPosting &row);

// In one transaction: deletes every MATORDER row of opDate (storage form), whatever its store
// mark; writes one order row per list row (OrderNo the date as YYYYMMDD, store mark rowStoreID)
// and sets InQty of the date's MATIO rows of rowStoreID with the material's name, or inserts
// one (MatNo from the first MATLIST row of that name, else empty) when there is none. A name
// listed twice takes its last quantity. Names are cleaned (CleanDeliveryName) for the lookup
// and the writing alike, so posting again gives the same rows.
// False on any failure, with nothing written: a row with a DeliveryRowFault is refused before
// anything is sent, reported under location with its row number (from 1) and the reason; an
// insert builder's failure is reported as the builder reports it ("ADD_MATIO", "ADD_MATORDER");
// any other under location.
bool PostDelivery(DbConnection &conn, const QString &opDate, const QList<DeliveryPosting> &rows,
                  const QString &rowStoreID = kRowStoreID,
                  const QString &location = QStringLiteral("fmOrderList_cmdOK_Click"));

// The statements PostDelivery starts with and looks up by, for tests and the benchmark.
QString DeliveryOrderDeleteSql(const QString &opDate);
