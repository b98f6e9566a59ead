#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Headquarters' material master file, read and checked whole before the master is touched.
//
// The file: UTF-8 when it starts with a UTF-8 byte-order mark, else the station's code page
// (Big5); UTF-16 and UTF-32 are refused. Line 1 names the columns, comma-separated, in any order
// and letter case: MatNo and MatName are required, MatUnit, MatType, MatPrice, SafeQty,
// StandardQty and Remark may follow. Every further line is one material with as many fields.
// Fields are separated by commas; a field may be enclosed in double quotes (a quote inside
// doubled), which it must be when it holds a comma; blanks around a field are dropped. Lines
// end in CR LF or LF; blank lines are skipped. Numbers are plain decimals (no sign, no grouping,
// at most 14 digits before and 4 after the point); an empty number is 0.
//
//     MatNo,MatName,MatUnit,MatType,MatPrice,SafeQty,StandardQty,Remark
//     A0101,豬里肌肉片,公斤,肉類,220,5,10,
//     B0101,高麗菜,顆,蔬菜,45,10,20,"產地: 雲林, 彰化"

// One material of the file; a column the header does not name stays empty (0).
struct MatListEntry
{
    int line = 0;   // the file's line number: the header is line 1
    QString MatNo;
    QString MatName;
    QString MatUnit;
    QString MatType;
    double MatPrice = 0;
    double SafeQty = 0;
    double StandardQty = 0;
    QString Remark;
};

struct MatListFile
{
    // The columns the header names, spelt as in MatListFileColumns(), in the header's order.
    QStringList columns;
    // The materials in file order; no two with the same MatNo.
    QList<MatListEntry> entries;
    bool has(const QString &column) const { return columns.contains(column); }
};

// Every column a material file may name, MatNo first.
const QStringList &MatListFileColumns();

// Reads and checks the whole file. Throws ZhqError when it cannot be read, holds no material,
// or on the lines found bad (up to 20 told, each with its line number, in one Traditional
// Chinese text).
MatListFile ReadMatListFile(const QString &path);
