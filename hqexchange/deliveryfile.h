#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Headquarters' delivery file: comma-separated lines in the legacy code page, a header line,
// then one line per store and material (store id, delivery date, order number, material name,
// delivered quantity, remark).

// The text without one enclosing quote at each end: shorter than 2 characters unchanged, ''
// gives empty, else one leading and one trailing ' or " dropped, each end on its own; unchanged
// when nothing would remain.
QString StripQuotes(const QString &text);

// The fields of a line, cut at commas. A field enclosed in ' or " (the closing quote followed
// by a comma or the line's end) is one field even when it holds commas, and comes back without
// its quotes, a doubled enclosing quote read as one, so a value written with QuotStr reads back
// as written. Any other field comes back as it stands, for StripQuotes.
// enclosed, when given, tells per field whether it was enclosed.
QStringList SplitDeliveryLine(const QString &line, QList<bool> *enclosed = nullptr);

// This store's lines of a delivery file, in file order.
struct DeliveryList
{
    QList<QStringList> rows;   // material name, delivered quantity, confirmed quantity (= delivered)
    QString date;              // field 1 of the last line taken, as it stands in the file
};

// Reads the file: the header line dropped, lines whose store field equals storeId exactly
// taken. An empty file, an empty line, a line of the store with fewer than five fields or a
// file that cannot be read stops the reading there: what was read stays in list, the failure
// is reported under "LoadTextToDB" and the result is false. True when read to the end.
bool ReadDeliveryFile(const QString &path, const QString &storeId, DeliveryList &list);
