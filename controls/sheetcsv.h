#pragma once
#include <QString>

class Sheet;

// The sheet as a spreadsheet's comma-separated text: every row, fixed ones included, CR LF line
// ends; a cell holding a comma, quote or line break is quoted (quotes doubled), and a text cell
// that a spreadsheet would run as a formula gets a leading apostrophe.
QString SheetCsvText(const Sheet &sheet);

// The same text in the legacy code page, or as UTF-8 with a byte-order mark when the code page
// cannot hold every character, replacing the file whole. Throws ZhqError when the file cannot
// be written.
void SaveSheetCsv(const Sheet &sheet, const QString &path);
