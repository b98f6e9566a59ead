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

// One line of this store as the check list shows it and the posting writes it.
struct DeliveryLine
{
    QString name;        // field 3 cleaned (CleanDeliveryName), as listed and posted
    QString fileQty;     // field 4 as the file gives it
    QString qty;         // as it will be posted: NumVal's number in plain text; the file's text
                         // (trimmed) when the quantity columns cannot keep it, which the posting
                         // refuses until it is corrected
    QString nameFault;   // why the name is not as clean as the file should give it, or empty
    QString qtyFault;    // why qty differs from a clean number in the file, or empty
    qsizetype fileLine = 0;   // the line's number in the file, the header being 1
};

// This store's lines of a delivery file, in file order.
struct DeliveryList
{
    QList<DeliveryLine> lines;
    QString date;              // field 1 of the last line taken, as it stands in the file
};

// Reads the file line by line, keeping only this store's lines, so memory does not grow with
// other stores' lines. Decoded as CodePage::HqFileDecoder decides (the station's code page unless
// the file starts with a UTF-8 byte-order mark). Lines end in CR LF, LF or CR. The header line is
// dropped; lines whose store field equals storeId exactly are taken. An empty file, an empty
// line, a line longer than kMaxDeliveryLineBytes, a line of the store with fewer than five fields
// or a file that cannot be read stops the reading there: what was read stays in list, the
// failure is reported under "LoadTextToDB" and the result is false. True when read to the end.
constexpr qsizetype kMaxDeliveryLineBytes = 1 << 20;
bool ReadDeliveryFile(const QString &path, const QString &storeId, DeliveryList &list);
